// Redirect targets: the reference resolution examples of the URI standard
// (RFC 3986, 5.4), and the shapes that Location headers take in practice.
#include <gtest/gtest.h>

#include "url_resolve.hpp"

namespace {

// Feeds pairs of base address and reference to `resolve_reference` and compares the resulting text
// exactly. The first table keeps one base and varies the reference; the second changes the base as
// well, to cover ports, other hosts and a base without a path.
TEST(ResolveReference, StandardExamples) {
    // The base has a parameter and a query so that the table shows what survives: `g` replaces the
    // last segment `d;p` and drops `?q`, `?y` keeps the path, and an empty reference keeps both.
    const char* base = "http://a/b/c/d;p?q";
    struct Case {
        const char *ref, *want;
    } cases[] = {
        // Normal examples.
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"}, {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"}, {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"}, {"..", "http://a/b/"}, {"../", "http://a/b/"}, {"../g", "http://a/b/g"},
        {"../..", "http://a/"}, {"../../", "http://a/"}, {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
    };
    // Surplus `..` segments stop at the root, and dots after `?` or `#` stay untouched. `http:g`
    // comes back unchanged: a reference with a scheme is absolute even when the scheme equals the
    // base's.
    for (const auto& c : cases) EXPECT_EQ(vt::resolve_reference(base, c.ref), c.want) << c.ref;
}

TEST(ResolveReference, LocationHeaders) {
    struct Case {
        const char *base, *ref, *want;
    } cases[] = {
        {"http://127.0.0.1:8080/kiwisdr_com.js", "/kiwisdr_com.js?__hop=1",
         "http://127.0.0.1:8080/kiwisdr_com.js?__hop=1"},
        {"https://x.example/a/b?c=1", "https://y.example/z", "https://y.example/z"},
        {"https://x.example/a/b", "//cdn.example/p", "https://cdn.example/p"},
        {"http://x.example", "next", "http://x.example/next"},
        {"http://x.example:81/a/b", "?page=2", "http://x.example:81/a/b?page=2"},
    };
    // `//cdn.example/p` takes only the scheme from its base, `?page=2` replaces just the query and
    // keeps port 81, and `next` gets a slash because its base has no path.
    for (const auto& c : cases) EXPECT_EQ(vt::resolve_reference(c.base, c.ref), c.want) << c.ref;
}

}  // namespace
