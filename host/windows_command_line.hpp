// The command line of a Windows process, built from a program and its
// arguments so that the child's standard parser (CommandLineToArgvW and the
// C runtime's) gives every argument back whole and unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// One argument: as it is when it has no blank, tab, newline, vertical tab or
// quote and is not empty; otherwise in quotes, with each quote escaped and
// the backslashes before a quote (or before the closing quote) doubled.
std::string quote_windows_argument(std::string_view arg);

// The program name (quoted when it holds a blank or tab; it cannot hold a
// quote) followed by each quoted argument, separated by single blanks.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace vt
