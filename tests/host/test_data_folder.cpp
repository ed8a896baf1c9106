// The Linux data folder rule: the setting, then LocalAppData, XDG_DATA_HOME, HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/data_folder.hpp"

namespace {

// Sets the environment case by case and checks which variable names the data folder, keeping an
// absent variable apart from an empty one. The environment belongs to the whole process, so the
// old values are saved first and put back at the end.
void set(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
}

TEST(DataFolder, FollowsTheFirstRuleThatApplies) {
    struct Case {
        std::string setting;
        std::optional<std::string> local, xdg, home;
        std::string want;
    };
    // An empty variable is passed over like an absent one. A trailing slash is not doubled, so
    // "/l/" and "/l" give the same folder, and only HOME gets .local/share added.
    const Case cases[] = {
        {"/set/here", "/l", "/x", "/h", "/set/here"},
        {"", "/l", "/x", "/h", "/l/Vantorel"},
        {"", "/l/", "/x", "/h", "/l/Vantorel"},
        {"", "/with space/app data", std::nullopt, "/h", "/with space/app data/Vantorel"},
        {"", "", "/x", "/h", "/x/Vantorel"},
        {"", std::nullopt, "/x", "/h", "/x/Vantorel"},
        {"", std::nullopt, "", "/h", "/h/.local/share/Vantorel"},
        {"", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Vantorel"},
    };
    std::optional<std::string> saved[3];
    const char* names[3] = {"LocalAppData", "XDG_DATA_HOME", "HOME"};
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    for (const auto& c : cases) {
        set("LocalAppData", c.local);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        vt::Settings s;
        s.data_folder = c.setting;
        EXPECT_EQ(vt::data_folder(s), c.want) << c.want;
    }
    for (int i = 0; i < 3; ++i) set(names[i], saved[i]);
}

}  // namespace
