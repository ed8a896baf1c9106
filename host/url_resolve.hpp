// Resolving a redirect's Location against the address that sent it, by the
// reference resolution rules of URIs (the Windows client follows redirects
// itself, so it needs this; the Linux client does it inside libcurl).
#pragma once

#include <string>
#include <string_view>

namespace vt {

// The target of reference `ref` seen from absolute address `base`. A `ref`
// with a scheme of its own is returned with its dot segments removed.
std::string resolve_reference(std::string_view base, std::string_view ref);

}  // namespace vt
