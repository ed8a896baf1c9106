// The raw list of embedded files that the build generates from www/.
#pragma once

#include <cstddef>

namespace vt {

struct EmbeddedFile {
    const char* name;             // path relative to www/, "/"-separated
    const unsigned char* begin;
    const unsigned char* end;
    const char* etag;             // strong entity tag, quoted, computed by the build
    const unsigned char* gz_begin;  // the file's gzip form, made by the build; null when none
    const unsigned char* gz_end;
};

// The generated table; count receives the number of files.
const EmbeddedFile* embedded_files(std::size_t& count);

}  // namespace vt
