// Fuzz target: the whole gate on one request. Input: lines of the request
// target, then the values of Range, If-None-Match, If-Range and
// Sec-Fetch-Site (a missing or empty line sends no such header). Whatever
// comes in, the reply has one of the gate's statuses and no control byte in
// a header; 304 answers only an If-None-Match; an endpoint never answers 200
// to a request that a browser marks as coming from another site.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets.hpp"
#include "clock.hpp"
#include "gate.hpp"
#include "paths.hpp"
#include "settings.hpp"

namespace {

const vt::AssetTree& tree() {
    static const std::string page = "<!doctype html>\n";
    static const std::string text(300, 'x');
    static const vt::AssetTree t = vt::AssetTree::from_files(
        {{"index.html", page}, {"style.css", text}, {"js/core.js", text}, {"data/a.json", text}},
        {"\"i1\"", "\"s2\"", "\"c3\"", "\"a4\""});
    return t;
}

// The input's lines: the target, then one header value per line.
std::vector<std::string_view> lines(std::string_view input) {
    std::vector<std::string_view> out;
    for (;;) {
        auto newline = input.find('\n');
        out.push_back(input.substr(0, newline));
        if (newline == std::string_view::npos) return out;
        input.remove_prefix(newline + 1);
    }
}

bool is_endpoint(std::string_view target) {
    auto parts = vt::split_target(target);
    if (!parts) return false;
    auto path = vt::percent_decode(parts->path);
    return path && (*path == "/vantorel/proxy.php" || *path == "/vantorel/bells.php" || *path == "/vantorel/api.php");
}

bool allowed_status(unsigned s) {
    switch (s) {
        case 200: case 204: case 206: case 301: case 302: case 304: case 400: case 403: case 404: case 416:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vt::Settings settings = [] {
        vt::Settings s;
        s.listen_address = "127.0.0.1";
        s.listen_port = 47813;
        s.site_base_address = "https://site.example";
        return s;
    }();
    static vt::LastSeenClock clock([] { return std::int64_t{1000}; });
    static vt::Gate gate(settings, clock, tree(), nullptr);

    auto input = lines(std::string_view(reinterpret_cast<const char*>(data), size));
    auto line = [&](std::size_t i) { return i < input.size() ? input[i] : std::string_view{}; };
    const std::string target(line(0));

    vt::Request req{vt::http::verb::get, target, 11};
    req.set(vt::http::field::host, settings.accepted_host());
    const vt::http::field fields[] = {vt::http::field::range, vt::http::field::if_none_match,
                                      vt::http::field::if_range};
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = line(i + 1);
        if (!value.empty() && value.find('\r') == std::string_view::npos) req.set(fields[i], value);
    }
    auto fetch_site = line(4);
    bool sent_fetch_site = !fetch_site.empty() && fetch_site.find('\r') == std::string_view::npos;
    if (sent_fetch_site) req.set("Sec-Fetch-Site", fetch_site);
    vt::Response res;
    gate.handle(req, res);

    if (res.result_int() == 304 && req[vt::http::field::if_none_match].empty()) std::abort();
    if (sent_fetch_site && !vt::fetch_site_allowed(fetch_site) && res.result_int() == 200 && is_endpoint(target))
        std::abort();
    if (!allowed_status(res.result_int())) std::abort();
    for (const auto& field : res)
        for (char c : field.value())
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') std::abort();
    return 0;
}
