// Telling the user something when the program cannot go on: a message box
// on Windows, a line on standard error on Linux. Returns once it is said
// (on Windows, once the box is closed).
#pragma once

#include <string>

namespace vt {

void tell_user(const std::string& text);

}  // namespace vt
