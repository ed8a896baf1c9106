// The bytes of a gzip stream, for tests that check what went out compressed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt::testing {

// The decompressed bytes of one whole gzip member; none when it is not one.
std::optional<std::string> gunzip(std::string_view packed);

}  // namespace vt::testing
