// The bell handler: keep bells.json in the data folder fresh, then serve it.
#include "bells.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"
#include "replies.hpp"
#include "utf8_path.hpp"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Create the folder and any missing parents with mode 0755; failures are ignored.
void make_folders(const fs::path& folder) {
    std::error_code ec;
    fs::path walked;
    for (const auto& part : folder) {
        walked /= part;
        if (fs::create_directory(walked, ec))
            fs::permissions(walked, fs::perms(0755), fs::perm_options::replace, ec);
    }
}

// When the file was last written, or nothing when it cannot be examined.
std::optional<std::chrono::system_clock::time_point> modified(const fs::path& file) {
    std::error_code ec;
    auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(t));
}

}  // namespace

void bells(const Request&, Response& res, Upstream& up) {
    const fs::path folder = utf8_path(up.data_folder);
    const fs::path file = folder / "bells.json";
    make_folders(folder);

    auto at = modified(file);
    auto limit = std::chrono::seconds(up.settings.bell_refresh_age_seconds);
    if (!at || up.clocks.wall() - *at > limit) {
        // Refresh; a failed or too small download leaves the old file as it is.
        FetchResult got = up.fetcher->fetch(up.settings.site_base_address + "/vantorel/bells.php");
        if (got.ok() && static_cast<std::int64_t>(got.body.size()) >= up.settings.bell_min_body_bytes)
            replace_file(utf8_string(file), got.body);
    }

    auto bytes = read_file(utf8_string(file));
    if (!bytes) {
        standard_error_reply(res, http::status::not_found, R"({"error":"not available"})");
        return;
    }
    res.result(http::status::ok);
    res.set(http::field::content_type, "application/json");
    res.body() = std::move(*bytes);
    res.prepare_payload();
}

}  // namespace vt
