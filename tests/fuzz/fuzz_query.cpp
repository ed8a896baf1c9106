// Fuzz target: the proxy's query parser with `n` and `target`. Whatever the
// query, an address is either refused or built only from the fixed pieces,
// bounded integers and members of the fixed lists.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sources.hpp"

namespace {

// Every character that the fixed pieces, numbers and list members can hold.
bool safe_address(const std::string& a) {
    for (unsigned char c : a) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string_view("/:._-?&=,").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok) return false;
    }
    return a.find("..") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    vt::Query q = vt::parse_query(raw);

    const std::int64_t bounds[][2] = {{100, 4096}, {-90, 90}, {0, 7}, {INT64_MIN, INT64_MAX}, {5, -5}};
    for (const char* name : {"w", "h", "lat", "lon", "z", "x", "y"}) {
        for (const auto& b : bounds) {
            vt::Bounded v = vt::n(q, name, b[0], b[1]);
            if (v.ok && (v.value < b[0] || v.value > b[1])) __builtin_trap();
        }
    }

    static const vt::UpstreamBases bases;
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766318400));
    vt::Target t = vt::target(q, bases, now);
    if (t.address.empty() != (t.fresh.count() == 0)) __builtin_trap();
    if (!t.address.empty()) {
        if (t.address.rfind("http://", 0) != 0 && t.address.rfind("https://", 0) != 0) __builtin_trap();
        if (!safe_address(t.address)) __builtin_trap();
    }
    return 0;
}
