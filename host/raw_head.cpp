// Line-by-line scan of a request head.
#include "raw_head.hpp"

#include "text.hpp"

namespace vt {

namespace {

// Walks a request head one CRLF-ended line at a time, cutting each line off the front of a
// string_view, so nothing is copied. Both functions find headers through name_is, which ignores
// case and wants the colon straight after the name.
bool name_is(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' && equals_ignoring_case(line.substr(0, name.size()), name);
}

}  // namespace

HeadVerdict check_raw_head(std::string_view head) {
    if (head.find('\0') != std::string_view::npos) return HeadVerdict::bad;
    int hosts = 0, lengths = 0, encodings = 0;
    bool first = true;
    while (!head.empty()) {
        auto end = head.find("\r\n");
        if (end == std::string_view::npos) return HeadVerdict::bad;
        auto line = head.substr(0, end);
        head.remove_prefix(end + 2);
        if (line.empty()) break;  // the blank line ends the head
        // A bare CR or LF inside a line hides a line break from one reader or another.
        if (line.find_first_of("\r\n") != std::string_view::npos) return HeadVerdict::bad;
        // The request line has passed the CR/LF check above but is no header, so it skips the
        // folding and name tests.
        if (first) {
            first = false;
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t') return HeadVerdict::bad;  // folded
        if (name_is(line, "host")) ++hosts;
        if (name_is(line, "content-length")) ++lengths;
        if (name_is(line, "transfer-encoding")) ++encodings;
    }
    if (hosts > 1 || lengths > 1 || (lengths && encodings)) return HeadVerdict::bad;
    return HeadVerdict::ok;
}

bool expects_continue(std::string_view head) {
    auto first_end = head.find("\r\n");
    if (first_end == std::string_view::npos || head.substr(0, first_end).find(" HTTP/1.1") ==
                                                   std::string_view::npos)
        return false;
    head.remove_prefix(first_end + 2);
    while (!head.empty()) {
        auto end = head.find("\r\n");
        auto line = head.substr(0, end);
        // Without this break, end + 2 would wrap from npos to 1 and the loop would creep on byte
        // by byte.
        if (line.empty() || end == std::string_view::npos) break;
        head.remove_prefix(end + 2);
        if (!name_is(line, "expect")) continue;
        // 7 is the length of "expect:". The first Expect line decides; later ones are not read.
        return equals_ignoring_case(trim(line.substr(7)), "100-continue");
    }
    return false;
}

}  // namespace vt
