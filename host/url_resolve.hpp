// Resolving a redirect's Location against the address that sent it, by the
// reference resolution rules of URIs (both clients follow redirects
// themselves, so that each new address is checked before it is asked).
#pragma once

#include <string>
#include <string_view>

namespace vt {

// The target of reference `ref` seen from absolute address `base`. A `ref`
// with a scheme of its own is returned with its dot segments removed.
std::string resolve_reference(std::string_view base, std::string_view ref);

}  // namespace vt
