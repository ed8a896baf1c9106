// Windows command-line quoting: exact forms, and a round trip through a
// parser that follows the rules the child's C runtime applies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher.hpp"
#include "windows_command_line.hpp"

namespace {

// Split a command line as the Microsoft C runtime does: the program name up
// to a blank (or between quotes, no escapes), then arguments where 2n
// backslashes before a quote give n and open or close quoting, 2n+1 give n
// and a literal quote, and other backslashes stand for themselves.
std::vector<std::string> parse(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    std::string program;
    if (i < line.size() && line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i) program.push_back(line[i]);
        if (i < line.size()) ++i;
    } else {
        for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) program.push_back(line[i]);
    }
    out.push_back(program);
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    arg.push_back('"');
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg.push_back('"');  // "" inside quotes: a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg.push_back(line[i++]);
            }
        }
        out.push_back(arg);
    }
    return out;
}

TEST(WindowsCommandLine, QuotesOnlyWhereNeeded) {
    struct Case {
        std::string arg, quoted;
    } cases[] = {
        {"--no-first-run", "--no-first-run"},
        {"url.dll,FileProtocolHandler", "url.dll,FileProtocolHandler"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"new\nline", "\"new\nline\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\path\\to\\file", "C:\\path\\to\\file"},               // no quoting, backslashes as they are
        {"C:\\Users\\A B\\", "\"C:\\Users\\A B\\\\\""},             // trailing backslash doubled
        {"x\\\"y", "\"x\\\\\\\"y\""},                               // backslash before a quote
        {"--user-data-dir=C:\\Users\\Jo Ann\\AppData\\Local\\Vantorel",
         "\"--user-data-dir=C:\\Users\\Jo Ann\\AppData\\Local\\Vantorel\""},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::quote_windows_argument(c.arg), c.quoted) << c.arg;
}

TEST(WindowsCommandLine, EveryArgumentComesBackWhole) {
    const std::vector<std::string> args = {
        "plain", "", " ", "two words", "\"", "\\", "\\\\", "a\\", "a\\\\", "a \\", "\\\"", "\\\\\"",
        "end\\\\\"", "mid\"dle", "\"both\"", "tab\t", "C:\\Program Files (x86)\\x\\", "ünï cödé",
        "--app=http://127.0.0.1:47813/vantorel/"};
    for (const std::string program : {"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                                      "rundll32", "C:\\x.exe"}) {
        auto parsed = parse(vt::windows_command_line(program, args));
        ASSERT_EQ(parsed.size(), args.size() + 1) << vt::windows_command_line(program, args);
        EXPECT_EQ(parsed[0], program);
        for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(parsed[i + 1], args[i]) << "argument " << i;
    }
}

TEST(WindowsCommandLine, ProfileFolderWithBlanksStaysOneBrowserArgument) {
    const std::string local = "C:\\Users\\Jo Ann\\AppData\\Local";
    auto env = [&](std::string_view name) -> std::string {
        return name == "LocalAppData" ? local : "";
    };
    auto plan = vt::windows_launch_plan(env, [](const std::string&) { return true; },
                                        "http://127.0.0.1:47813/vantorel/", local + "\\Vantorel");
    ASSERT_EQ(plan.size(), 3u);  // Edge and Chrome under LocalAppData, then rundll32
    for (const auto& command : plan) {
        auto parsed = parse(vt::windows_command_line(command.program, command.args));
        ASSERT_EQ(parsed.size(), command.args.size() + 1);
        EXPECT_EQ(parsed[0], command.program);
        EXPECT_EQ(std::vector<std::string>(parsed.begin() + 1, parsed.end()), command.args);
    }
    EXPECT_EQ(vt::windows_command_line(plan.back().program, plan.back().args),
              "rundll32 url.dll,FileProtocolHandler http://127.0.0.1:47813/vantorel/");
}

}  // namespace
