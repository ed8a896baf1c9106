// The bell handler: keep bells.json in the data folder fresh, then serve it;
// where the folder cannot be written, a good download is kept in memory instead.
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

std::string inventory_address(const Upstream& up) { return up.settings.site_base_address + "/vantorel/bells.php"; }

// One copy of the inventory at hand, and when it was downloaded.
struct Copy {
    std::string bytes;
    Time at;
};

// The newest copy at hand: the file, or the one kept in memory (in the
// response cache) after a download that could not be written.
std::optional<Copy> newest_copy(const fs::path& file, const Upstream& up) {
    std::optional<Copy> out;
    auto at = modified(file);
    if (at) {
        if (auto bytes = read_file(utf8_string(file))) out = Copy{std::move(*bytes), *at};
    }
    if (auto kept = up.cache.find(inventory_address(up))) {
        Time kept_at = up.clocks.wall() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                              up.clocks.mono() - kept->at);
        if (!out || kept_at > out->at) out = Copy{kept->body, kept_at};
    }
    return out;
}

void inventory_reply(Response& res, std::string bytes) {
    res.result(http::status::ok);
    res.set(http::field::content_type, "application/json");
    make_inert(res);
    res.body() = std::move(bytes);
}

// A copy at hand, with its age (and the site's status when a download just failed).
void serve_copy(Response& res, std::optional<Copy> copy, const Upstream& up, int fwd_status = 0) {
    if (!copy) {
        standard_error_reply(res, http::status::not_found, R"({"error":"not available"})");
        make_inert(res);
        return;
    }
    auto age = std::chrono::duration_cast<std::chrono::seconds>(up.clocks.wall() - copy->at).count();
    copy_headers(res, age, up.settings.bell_refresh_age_seconds, older_than_refresh_age(copy->at, up), fwd_status);
    inventory_reply(res, std::move(copy->bytes));
    res.prepare_payload();
}

// What a download left: the inventory it brought, else the newest copy at hand.
void serve_landing(Response& res, const fs::path& file, const Upstream& up, const Landing& landed) {
    if (!landed.got) return serve_copy(res, newest_copy(file, up), up, landed.status);
    fetched_headers(res, landed.had_copy, landed.stored);
    inventory_reply(res, landed.got->body);
    res.prepare_payload();
}

// The one download that every waiting request shares. A good one replaces
// the file, or where the file cannot be written is kept in memory; a failed
// or too small one leaves every copy as it is.
Landing download(Upstream& up, const fs::path& file, bool had_copy) {
    FetchResult got = up.fetcher->fetch(inventory_address(up));
    Landing out;
    out.status = got.status;
    out.had_copy = had_copy;
    if (!got.ok() || static_cast<std::int64_t>(got.body.size()) < up.settings.bell_min_body_bytes) return out;
    auto e = std::make_shared<entry>();
    e->body = std::move(got.body);
    e->typ = "application/json";
    e->at = up.clocks.mono();
    e->fetched = up.clocks.wall();
    e->upstream_etag = got.etag;
    e->upstream_last_modified = got.last_modified;
    out.stored = replace_file(utf8_string(file), e->body) || up.cache.store(inventory_address(up), e);
    // Recorded as every upstream answer is, unless too large for the cache.
    if (e->body.size() <= up.cache.limit() / 4) up.recorder.record(inventory_address(up), e);
    out.got = std::move(e);
    return out;
}

// Site mode: the site is where the inventory comes from, so nothing is
// downloaded; the operator's file is served as it lies, or "not built yet".
void site_inventory(Response& res, const fs::path& file) {
    auto bytes = read_file(utf8_string(file));
    if (!bytes) {
        standard_error_reply(res, http::status::not_found, "bell tower inventory not built yet");
        make_inert(res);
        return;
    }
    inventory_reply(res, std::move(*bytes));
    res.prepare_payload();
}

}  // namespace

void remove_bell_temporaries(const std::string& data_folder) {
    std::error_code ec;
    for (fs::directory_iterator it(utf8_path(data_folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8_string(it->path().filename());
        std::error_code ignored;
        if (name.starts_with("bells.json.tmp.") && it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

void bells(const Request&, Upstream& up, Answer done) {
    const fs::path folder = utf8_path(up.data_folder);
    const fs::path file = folder / "bells.json";
    if (up.settings.site) {
        Response res;
        site_inventory(res, file);
        return done(std::move(res));
    }
    make_folders(folder);

    std::optional<Copy> copy = newest_copy(file, up);
    if (copy && !older_than_refresh_age(copy->at, up)) {
        Response res;
        serve_copy(res, std::move(copy), up);
        return done(std::move(res));
    }
    Answer reply = answer_once(std::move(done));
    bool had_copy = copy.has_value();
    up.flights.join(
        inventory_address(up), "bells", [&up, file, had_copy] { return download(up, file, had_copy); },
        [&up, file, reply](const Landing& l) {
            Response res;
            serve_landing(res, file, up, l);
            reply(std::move(res));
        });
    // With a copy at hand, wait for the download only so long; it still replaces the copy.
    if (had_copy) {
        up.timers.after(std::chrono::milliseconds(up.settings.stale_wait_milliseconds), [&up, file, reply] {
            Response res;
            serve_copy(res, newest_copy(file, up), up);
            reply(std::move(res));
        });
    }
}

void bells(const Request& req, Response& res, Upstream& up) {
    wait_for_answer([&](Answer done) { bells(req, up, std::move(done)); }, res);
}

}  // namespace vt
