// Windows: a message box with the program's name as its title (the program
// has no console to write to).
#include <windows.h>

#include "notice.hpp"
#include "wide_text.hpp"

namespace vt {

void tell_user(const std::string& text) {
    MessageBoxW(nullptr, widen(text).c_str(), L"Vantorel", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace vt
