// Who holds the port: this program's running copy or another program. The
// /ping answer of this program carries a mark (a header with the product
// name and version) that another program does not give; a start that finds
// the port taken asks /ping and reads the mark.
#pragma once

#include <string>
#include <string_view>

#include "settings.hpp"

namespace vt {

// The header of the mark and its value ("Vantorel/1.0").
inline constexpr std::string_view ping_mark_field = "X-Vantorel";
std::string ping_mark();

// True for an answer of a copy of this program, of any version: status 204
// and a mark "Vantorel/" followed by a version.
bool is_our_ping(unsigned status, std::string_view mark);

// Ask /ping on the listening address with the accepted Host, waiting
// port_holder_wait_milliseconds at most; true when the answer is our
// copy's. No answer, a refused connection or any other answer is another
// program.
bool port_held_by_our_copy(const Settings& settings);

// The one line that says the port is taken by another program.
std::string port_taken_message(std::uint16_t port);

}  // namespace vt
