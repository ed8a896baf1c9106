// Reading a whole file on Linux: a rename over it never disturbs an open
// descriptor. A read error (a folder in the file's place) means unreadable.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "read_file.hpp"

namespace vt {

std::optional<std::string> read_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace vt
