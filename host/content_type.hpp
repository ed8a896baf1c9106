// Content types of served files: by extension, else judged from the content.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// Type for a file name by its extension; empty when the table has none.
std::string_view type_by_extension(std::string_view name);

// Type judged from the first 512 bytes of content.
std::string_view sniff_content_type(std::string_view bytes);

// The Content-Type a file is served with.
std::string_view content_type_for(std::string_view name, std::string_view bytes);

}  // namespace vt
