// The SQLite store: opening (and moving a bad file aside), rows in, rows out, pruning.
#include "recordings.hpp"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "sources.hpp"
#include "utf8_path.hpp"

namespace vt {
namespace {

namespace fs = std::filesystem;

// "VTRC" in the file's header, and the layout below as version 1.
constexpr int application_id = 0x56545243;
constexpr int layout_version = 1;

constexpr const char* layout = R"(
CREATE TABLE recording(
  id INTEGER PRIMARY KEY,
  address TEXT NOT NULL,
  fetched INTEGER NOT NULL,      -- Unix milliseconds, first fetch of these bytes
  renewed INTEGER NOT NULL,      -- Unix milliseconds, last fetch that gave or confirmed them
  status INTEGER NOT NULL,
  typ TEXT NOT NULL,
  etag TEXT NOT NULL,
  last_modified TEXT NOT NULL,
  picture INTEGER NOT NULL,      -- 1 for image/* answers, kept for less long
  bytes INTEGER NOT NULL,        -- what the row holds, roughly
  body BLOB NOT NULL);
CREATE INDEX recording_by_address ON recording(address, fetched);
CREATE INDEX recording_by_renewed ON recording(renewed);
)";

std::int64_t unix_ms(WallTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
WallTime from_unix_ms(std::int64_t ms) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::milliseconds(ms)));
}

// One prepared statement, finalized with the object.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    Statement& bind(int i, std::int64_t v) {
        ok_ = ok_ && sqlite3_bind_int64(s_, i, v) == SQLITE_OK;
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        ok_ = ok_ && sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC) == SQLITE_OK;
        return *this;
    }
    Statement& blob(int i, const std::string& v) {
        ok_ = ok_ && sqlite3_bind_blob64(s_, i, v.data(), v.size(), SQLITE_STATIC) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return ok_ ? sqlite3_step(s_) : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }

    std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
    std::string text(int col) const {
        const void* p = sqlite3_column_blob(s_, col);
        int n = sqlite3_column_bytes(s_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
    bool ok_ = false;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The first column of the first row as a number; nothing on an error.
std::optional<std::int64_t> scalar(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return s.integer(0);
}

// A connection to the file, or null with why it could not be opened in `why`.
sqlite3* open_connection(const std::string& file, int flags, std::string* why = nullptr) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (why) *why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, 5000);
    // A small page cache and no mapping: the store's pages stay on disk.
    exec(db, "PRAGMA cache_size=-1024; PRAGMA mmap_size=0;");
    return db;
}

std::string error_of(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// The file as an SQLite URI that opens it read only, unchanging:
// "file:/C:/x/recordings.db?immutable=1" on Windows, "file:/x/..." elsewhere.
std::string immutable_uri(const std::string& file) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    if (file.size() > 1 && file[1] == ':') out += '/';
    for (unsigned char c : file) {
        if (c == '\\') c = '/';
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?immutable=1";
}

// What a connection that opened finds in the file.
enum class Found { ours, empty, foreign, unreadable };

Found examine(sqlite3* db, int& code) {
    auto app = scalar(db, "PRAGMA application_id");
    code = sqlite3_errcode(db);
    if (!app) return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Found::foreign : Found::unreadable;
    auto version = scalar(db, "PRAGMA user_version");
    auto objects = scalar(db, "SELECT count(*) FROM sqlite_master");
    code = sqlite3_errcode(db);
    if (!version || !objects) return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? Found::foreign : Found::unreadable;
    if (*app == 0 && *version == 0 && *objects == 0) return Found::empty;
    if (*app != application_id || *version != layout_version) return Found::foreign;
    Statement probe(db, "SELECT id, address, fetched, renewed, status, typ, etag, last_modified, picture, bytes, body "
                        "FROM recording LIMIT 0");
    return probe.ok() ? Found::ours : Found::foreign;
}

bool make_layout(sqlite3* db) {
    // Free pages can go back to the file system only when the file says so before its first table.
    if (!exec(db, "PRAGMA auto_vacuum=INCREMENTAL")) return false;
    if (!exec(db, "BEGIN")) return false;
    std::string set = "PRAGMA application_id=" + std::to_string(application_id) +
                      "; PRAGMA user_version=" + std::to_string(layout_version) + ";";
    if (exec(db, layout) && exec(db, set.c_str()) && exec(db, "COMMIT")) return true;
    exec(db, "ROLLBACK");
    return false;
}

// Bytes of the file's pages that hold data, as this connection sees them.
std::int64_t pages_in_use(sqlite3* db) {
    auto pages = scalar(db, "PRAGMA page_count");
    auto free_pages = scalar(db, "PRAGMA freelist_count");
    auto size = scalar(db, "PRAGMA page_size");
    return pages && free_pages && size ? (*pages - *free_pages) * *size : 0;
}

bool is_picture(const std::string& typ) { return typ.rfind("image/", 0) == 0; }

Recording row_of(const Statement& s) {
    Recording r;
    r.address = s.text(0);
    r.fetched = from_unix_ms(s.integer(1));
    r.renewed = from_unix_ms(s.integer(2));
    r.status = static_cast<int>(s.integer(3));
    r.typ = s.text(4);
    r.etag = s.text(5);
    r.last_modified = s.text(6);
    r.body = s.text(7);
    return r;
}

}  // namespace

std::string moved_aside_name(const std::string& file, WallTime now) {
    // The ISO instant without the separators, which a Windows file name may not hold.
    std::string stamp;
    for (char c : utc_instant(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count()))
        if (c != '-' && c != ':') stamp += c;
    return file + ".broken-" + stamp;
}

Recordings::Recordings(std::string file, StoreBounds bounds, WallTime now) : file_(std::move(file)), bounds_(bounds) {
    const int rw = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    std::string why;
    writer_ = open_connection(file_, rw, &why);
    int code = SQLITE_OK;
    Found found = writer_ ? examine(writer_, code) : Found::unreadable;
    if (found == Found::foreign) {
        // Not ours or damaged: kept aside for whoever wants to look, and a new one started.
        moved_why_ = error_of(writer_);
        if (code == SQLITE_OK) moved_why_ = "another layout";
        sqlite3_close(writer_);
        writer_ = nullptr;
        std::string aside = moved_aside_name(file_, now);
        std::error_code ec;
        fs::rename(utf8_path(file_), utf8_path(aside), ec);
        if (!ec) {
            moved_to_ = aside;
            for (const char* part : {"-wal", "-shm"}) {
                std::error_code ignored;
                if (fs::exists(utf8_path(file_ + part), ignored))
                    fs::rename(utf8_path(file_ + part), utf8_path(aside + part), ignored);
            }
            writer_ = open_connection(file_, rw, &why);
            found = writer_ ? examine(writer_, code) : Found::unreadable;
        } else {
            problem_ = "the damaged file could not be moved aside: " + ec.message();
            return;
        }
    }
    // A file the system lets us read only is opened that way without a word: not a store to write.
    bool writable = writer_ && sqlite3_db_readonly(writer_, "main") == 0 &&
                    (found == Found::ours || (found == Found::empty && make_layout(writer_)));
    if (writer_ && sqlite3_db_readonly(writer_, "main") == 1) problem_ = "attempt to write a readonly database";
    // WAL: readers and the one writer do not wait for each other, and a
    // killed process loses nothing committed. NORMAL: no flush per commit.
    if (writable) {
        Statement mode(writer_, "PRAGMA journal_mode=WAL");
        writable = mode.step() == SQLITE_ROW && mode.text(0) == "wal" &&
                   exec(writer_, "PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=67108864;");
    }
    if (writable) {
        reader_ = open_connection(file_, SQLITE_OPEN_READONLY);
        state_ = StoreState::writable;
        prune(now);
        return;
    }
    if (problem_.empty()) problem_ = writer_ ? error_of(writer_) : why;
    sqlite3_close(writer_);
    writer_ = nullptr;
    // A folder that cannot be written: what is there can still be read. A WAL
    // file read only needs its shared-memory file beside it, which cannot be
    // made here; nothing can change the file either, so it is read as immutable.
    reader_ = open_connection(immutable_uri(file_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (reader_ && examine(reader_, code) == Found::ours) {
        state_ = StoreState::read_only;
    } else {
        sqlite3_close(reader_);
        reader_ = nullptr;
    }
}

Recordings::~Recordings() {
    sqlite3_close(reader_);
    sqlite3_close(writer_);
}

bool Recordings::write(bool ok) {
    if (!ok) problem_ = writer_ ? error_of(writer_) : problem_;
    else problem_.clear();
    return ok;
}

bool Recordings::add(const std::string& address, const entry& e) {
    if (!writer_) return false;
    Statement s(writer_,
                "INSERT INTO recording(address, fetched, renewed, status, typ, etag, last_modified, picture, bytes, body) "
                "VALUES(?1, ?2, ?2, 200, ?3, ?4, ?5, ?6, ?7, ?8)");
    const std::int64_t bytes = static_cast<std::int64_t>(e.body.size() + e.typ.size() + address.size() +
                                                         e.upstream_etag.size() + e.upstream_last_modified.size());
    s.bind(1, address).bind(2, unix_ms(e.fetched)).bind(3, e.typ).bind(4, e.upstream_etag);
    s.bind(5, e.upstream_last_modified).bind(6, is_picture(e.typ) ? 1 : 0).bind(7, bytes).blob(8, e.body);
    if (!write(s.run())) return false;
    return prune_bound();
}

bool Recordings::renew(const std::string& address, WallTime renewed, const std::string& etag,
                       const std::string& last_modified) {
    if (!writer_) return false;
    Statement s(writer_,
                "UPDATE recording SET renewed=?2, etag=?3, last_modified=?4 WHERE id=("
                "SELECT id FROM recording WHERE address=?1 ORDER BY fetched DESC, id DESC LIMIT 1)");
    s.bind(1, address).bind(2, unix_ms(renewed)).bind(3, etag).bind(4, last_modified);
    return write(s.run());
}

bool Recordings::prune(WallTime now) { return writer_ && prune_ages(now) && prune_bound(); }

bool Recordings::prune_ages(WallTime now) {
    Statement s(writer_, "DELETE FROM recording WHERE (picture=1 AND renewed<?1) OR (picture=0 AND renewed<?2)");
    s.bind(1, unix_ms(now - bounds_.picture_keep)).bind(2, unix_ms(now - bounds_.other_keep));
    return write(s.run());
}

bool Recordings::prune_bound() {
    auto in_use = [this] { return pages_in_use(writer_); };
    if (in_use() <= bounds_.limit_bytes) return true;
    // Down to seven eighths of the bound, so that the next few rows need no pruning.
    const std::int64_t goal = bounds_.limit_bytes / 8 * 7;
    bool ok = exec(writer_, "BEGIN");
    while (ok && in_use() > goal) {
        Statement s(writer_, "DELETE FROM recording WHERE id IN (SELECT id FROM recording ORDER BY renewed, id LIMIT 8)");
        ok = s.run();
        if (ok && sqlite3_changes(writer_) == 0) break;
    }
    ok = ok && exec(writer_, "COMMIT");
    if (!ok) {
        write(false);
        exec(writer_, "ROLLBACK");
        return false;
    }
    return write(exec(writer_, "PRAGMA incremental_vacuum"));
}

std::optional<Recording> Recordings::newest(const std::string& address) const {
    std::lock_guard<std::mutex> g(read_lock_);
    if (!reader_) return std::nullopt;
    Statement s(reader_,
                "SELECT address, fetched, renewed, status, typ, etag, last_modified, body FROM recording "
                "WHERE address=?1 ORDER BY fetched DESC, id DESC LIMIT 1");
    s.bind(1, address);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return row_of(s);
}

std::optional<Recording> Recordings::at_or_before(const std::string& address, WallTime t) const {
    std::lock_guard<std::mutex> g(read_lock_);
    if (!reader_) return std::nullopt;
    Statement s(reader_,
                "SELECT address, fetched, renewed, status, typ, etag, last_modified, body FROM recording "
                "WHERE address=?1 AND fetched<=?2 ORDER BY fetched DESC, id DESC LIMIT 1");
    s.bind(1, address).bind(2, unix_ms(t));
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return row_of(s);
}

std::optional<WallTime> Recordings::earliest(const std::string& address) const {
    std::lock_guard<std::mutex> g(read_lock_);
    if (!reader_) return std::nullopt;
    Statement s(reader_, "SELECT fetched FROM recording WHERE address=?1 ORDER BY fetched LIMIT 1");
    s.bind(1, address);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return from_unix_ms(s.integer(0));
}

std::int64_t Recordings::rows() const {
    std::lock_guard<std::mutex> g(read_lock_);
    return reader_ ? scalar(reader_, "SELECT count(*) FROM recording").value_or(0) : 0;
}

std::int64_t Recordings::used_bytes() const {
    std::lock_guard<std::mutex> g(read_lock_);
    return reader_ ? pages_in_use(reader_) : 0;
}

}  // namespace vt
