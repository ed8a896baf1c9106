// The bell handler: keep bells.json in the data folder fresh, then serve it.
#include "bells.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "answer_types.hpp"
#include "cache_status.hpp"
#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"
#include "replies.hpp"
#include "utf8_path.hpp"

namespace vt {
namespace {

namespace fs = std::filesystem;
using Time = std::chrono::system_clock::time_point;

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
std::optional<Time> modified(const fs::path& file) {
    std::error_code ec;
    auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(t));
}

bool older_than_refresh_age(Time at, const Upstream& up) {
    return up.clocks.wall() - at > std::chrono::seconds(up.settings.bell_refresh_age_seconds);
}

// The file as it is now, with its age; a landed download says so instead.
void serve(Response& res, const fs::path& file, const Upstream& up, const Landing* landed) {
    auto bytes = read_file(utf8_string(file));
    auto at = modified(file);
    if (!bytes || !at) {
        standard_error_reply(res, http::status::not_found, R"({"error":"not available"})");
        make_inert(res);
        return;
    }
    res.result(http::status::ok);
    res.set(http::field::content_type, "application/json");
    make_inert(res);
    if (landed && landed->stored) {
        fetched_headers(res, landed->had_copy, true);
    } else {
        auto age = std::chrono::duration_cast<std::chrono::seconds>(up.clocks.wall() - *at).count();
        copy_headers(res, age, up.settings.bell_refresh_age_seconds, older_than_refresh_age(*at, up),
                     landed ? landed->status : 0);
    }
    res.body() = std::move(*bytes);
    res.prepare_payload();
}

// The one download that every waiting request shares; a failed or too small
// download leaves the old file as it is.
Landing download(Upstream& up, const fs::path& file, bool had_copy) {
    FetchResult got = up.fetcher->fetch(up.settings.site_base_address + "/vantorel/bells.php");
    Landing out;
    out.status = got.status;
    out.had_copy = had_copy;
    if (got.ok() && static_cast<std::int64_t>(got.body.size()) >= up.settings.bell_min_body_bytes)
        out.stored = replace_file(utf8_string(file), got.body);
    return out;
}

}  // namespace

void bells(const Request&, Upstream& up, Answer done) {
    const fs::path folder = utf8_path(up.data_folder);
    const fs::path file = folder / "bells.json";
    make_folders(folder);

    auto at = modified(file);
    if (at && !older_than_refresh_age(*at, up)) {
        Response res;
        serve(res, file, up, nullptr);
        return done(std::move(res));
    }
    Answer reply = answer_once(std::move(done));
    bool had_copy = at.has_value();
    up.flights.join(
        up.settings.site_base_address + "/vantorel/bells.php", "bells",
        [&up, file, had_copy] { return download(up, file, had_copy); },
        [&up, file, reply](const Landing& l) {
            Response res;
            serve(res, file, up, &l);
            reply(std::move(res));
        });
    // With a file at hand, wait for the download only so long; it still replaces the file.
    if (had_copy) {
        up.timers.after(std::chrono::milliseconds(up.settings.stale_wait_milliseconds), [&up, file, reply] {
            Response res;
            serve(res, file, up, nullptr);
            reply(std::move(res));
        });
    }
}

void bells(const Request& req, Response& res, Upstream& up) {
    wait_for_answer([&](Answer done) { bells(req, up, std::move(done)); }, res);
}

}  // namespace vt
