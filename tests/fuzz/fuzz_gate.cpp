// Fuzz target: the whole gate on one request. Input: the request target,
// then after the first newline the Range header value. Whatever comes in,
// the reply has one of the gate's statuses and no control byte in a header.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets.hpp"
#include "clock.hpp"
#include "gate.hpp"
#include "settings.hpp"

namespace {

const vt::AssetTree& tree() {
    static const std::string page = "<!doctype html>\n";
    static const std::string text(300, 'x');
    static const vt::AssetTree t = vt::AssetTree::from_files(
        {{"index.html", page}, {"style.css", text}, {"js/core.js", text}, {"data/a.json", text}});
    return t;
}

bool allowed_status(unsigned s) {
    switch (s) {
        case 200: case 204: case 206: case 301: case 302: case 400: case 403: case 404: case 416:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vt::Settings settings = [] {
        vt::Settings s;
        s.listen_address = "127.0.0.1";
        s.listen_port = 47813;
        s.site_base_address = "https://site.example";
        return s;
    }();
    static vt::LastSeenClock clock([] { return std::int64_t{1000}; });
    static vt::Gate gate(settings, clock, tree(), nullptr);

    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    std::string target(input.substr(0, newline));
    std::string range(newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1));

    vt::Request req{vt::http::verb::get, target, 11};
    req.set(vt::http::field::host, settings.accepted_host());
    if (!range.empty() && range.find_first_of("\r\n") == std::string::npos)
        req.set(vt::http::field::range, range);
    vt::Response res;
    gate.handle(req, res);

    if (!allowed_status(res.result_int())) std::abort();
    for (const auto& field : res)
        for (char c : field.value())
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') std::abort();
    return 0;
}
