// The launcher's choice of program, both platforms' rules, from a fake
// environment and a fake file system.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "launcher.hpp"

namespace {

// Checks which programs, in which order and with which arguments, the launcher would try, without
// starting any of them. A World supplies the variables and files of an imagined machine, and its
// lookup and exists functions are handed to the plan builder in place of the real system. Each
// table row compares the program names of the resulting plan, then the arguments: browser entries
// get the full browser argument list, and the last entry is the system opener, which gets the
// address. This makes the rules of both platforms testable on either.
const std::string app = "http://127.0.0.1:47813/vantorel/";

struct World {
    // The transparent comparator lets find take a string_view directly, without building a string
    // for the search.
    std::map<std::string, std::string, std::less<>> env;
    std::set<std::string> files;
    // The returned function holds a pointer to this World, so the World must outlive it. A
    // variable that is not set and one set to nothing both come back as an empty string, so a plan
    // cannot tell them apart.
    vt::EnvLookup lookup() const {
        return [this](std::string_view name) {
            auto it = env.find(name);
            return it == env.end() ? std::string{} : it->second;
        };
    }
    // Matches the whole path byte for byte, so a path joined with a doubled or lost separator
    // counts as absent. It borrows this World just as lookup does.
    vt::ExistsTest exists() const {
        return [this](const std::string& p) { return files.count(p) > 0; };
    }
};

// Drops the arguments so that a row can state its expected plan as plain names.
std::vector<std::string> programs(const std::vector<vt::LaunchCommand>& plan) {
    std::vector<std::string> out;
    for (const auto& c : plan) out.push_back(c.program);
    return out;
}

TEST(BrowserArguments, FiveInOrder) {
    // The profile folder contains a space on purpose: it must stay inside one argument, with no
    // quotes added.
    auto args = vt::browser_arguments(app, "C:\\Users\\A B\\AppData\\Local\\Vantorel");
    std::vector<std::string> want = {"--app=http://127.0.0.1:47813/vantorel/",
                                     "--user-data-dir=C:\\Users\\A B\\AppData\\Local\\Vantorel",
                                     "--no-first-run", "--no-default-browser-check",
                                     "--window-size=1400,900"};
    EXPECT_EQ(args, want);
}

TEST(WindowsPlan, CandidatesInOrderThenFallback) {
    const std::string x86 = "C:\\Program Files (x86)";
    const std::string pf = "C:\\Program Files";
    const std::string local = "C:\\Users\\A B\\AppData\\Local";
    const std::string edge = "\\Microsoft\\Edge\\Application\\msedge.exe";
    const std::string chrome = "\\Google\\Chrome\\Application\\chrome.exe";
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> env;
        std::set<std::string> files;
        std::vector<std::string> want;
    };
    // Candidates go root by root, Edge before Chrome within each: x86, then ProgramFiles, then
    // LocalAppData, so a per-user Chrome is number (3 - 1) * 2 + 2 = 6. All that exist are kept,
    // not just the first. In the empty-variable row the files include the bare relative path with
    // and without its leading backslash, so a join onto an empty root would be caught as an extra
    // entry.
    const Case cases[] = {
        {"edge under x86 and chrome under ProgramFiles: edge first",
         {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}, {"LocalAppData", local}},
         {x86 + edge, pf + chrome},
         {x86 + edge, pf + chrome, "rundll32"}},
        {"only a per-user chrome: candidate 6",
         {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}, {"LocalAppData", local}},
         {local + chrome},
         {local + chrome, "rundll32"}},
        {"all six present, in order",
         {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}, {"LocalAppData", local}},
         {x86 + edge, x86 + chrome, pf + edge, pf + chrome, local + edge, local + chrome},
         {x86 + edge, x86 + chrome, pf + edge, pf + chrome, local + edge, local + chrome, "rundll32"}},
        {"empty ProgramFiles(x86): skipped even when the relative path exists",
         {{"ProgramFiles(x86)", ""}, {"ProgramFiles", pf}},
         {edge, edge.substr(1), "\\" + edge.substr(1), pf + chrome},
         {pf + chrome, "rundll32"}},
        {"nothing installed: the fallback only",
         {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}, {"LocalAppData", local}},
         {},
         {"rundll32"}},
        {"no variables at all", {}, {x86 + edge}, {"rundll32"}},
        {"root with a trailing backslash joins with one",
         {{"ProgramFiles", pf + "\\"}},
         {pf + edge},
         {pf + edge, "rundll32"}},
    };
    for (const auto& c : cases) {
        World w{c.env, c.files};
        auto plan = vt::windows_launch_plan(w.lookup(), w.exists(), app, local + "\\Vantorel");
        EXPECT_EQ(programs(plan), c.want) << c.name;
        // Has to be an ASSERT, because plan.back() below needs at least one entry and the EXPECT
        // above does not stop the test.
        ASSERT_FALSE(plan.empty());
        // Writing i + 1 < size leaves out the last entry, the fallback, whose arguments differ.
        for (std::size_t i = 0; i + 1 < plan.size(); ++i)
            EXPECT_EQ(plan[i].args, vt::browser_arguments(app, local + "\\Vantorel")) << c.name;
        std::vector<std::string> fallback_args = {"url.dll,FileProtocolHandler", app};
        EXPECT_EQ(plan.back().args, fallback_args) << c.name;
    }
}

TEST(LinuxPlan, FirstBrowserOnPathElseXdgOpen) {
    struct Case {
        const char* name;
        std::string path;
        std::set<std::string> files;
        std::vector<std::string> want;
    };
    // Unlike the Windows plan, at most one browser is listed. The search takes a browser name
    // through all folders before trying the next name, so Edge in /opt/bin beats Chrome in
    // /usr/bin although /usr/bin comes first on PATH. The opener always closes the plan, with its
    // full path when found on PATH and as a bare name otherwise. With an empty PATH no default
    // folders are searched, so the chromium in /usr/bin goes unseen.
    const Case cases[] = {
        {"edge before chrome", "/usr/bin:/opt/bin",
         {"/opt/bin/microsoft-edge", "/usr/bin/google-chrome", "/usr/bin/xdg-open"},
         {"/opt/bin/microsoft-edge", "/usr/bin/xdg-open"}},
        {"chromium when it is the only one", "/usr/local/bin:/usr/bin",
         {"/usr/bin/chromium", "/usr/bin/xdg-open"},
         {"/usr/bin/chromium", "/usr/bin/xdg-open"}},
        {"the first folder on PATH wins for the same name", "/a:/b",
         {"/b/chromium-browser", "/a/chromium-browser"},
         {"/a/chromium-browser", "xdg-open"}},
        {"name order beats folder order", "/a:/b",
         {"/a/chromium", "/b/google-chrome"},
         {"/b/google-chrome", "xdg-open"}},
        {"no browser: xdg-open only", "/usr/bin", {"/usr/bin/xdg-open"}, {"/usr/bin/xdg-open"}},
        {"empty PATH", "", {"/usr/bin/chromium"}, {"xdg-open"}},
    };
    for (const auto& c : cases) {
        // The outer braces build the World, the next the map and the innermost its single PATH
        // entry.
        World w{{{"PATH", c.path}}, c.files};
        auto plan = vt::linux_launch_plan(w.lookup(), w.exists(), app, "/home/a b/.local/share/Vantorel");
        EXPECT_EQ(programs(plan), c.want) << c.name;
        // A plan of one entry has only the opener, so there are no browser arguments to compare; a
        // wrong length was already reported above.
        if (plan.size() == 2) {
            EXPECT_EQ(plan[0].args, vt::browser_arguments(app, "/home/a b/.local/share/Vantorel"));
        }
        std::vector<std::string> xdg_args = {app};
        EXPECT_EQ(plan.back().args, xdg_args) << c.name;
    }
}

}  // namespace
