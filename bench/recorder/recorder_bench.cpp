// The recorder's benchmark helpers (the release build's library):
//   recorder-bench throughput <folder> <answers>
//       records a mix of answers (2 KiB JSON, 30 KiB tiles, 400 KiB pictures)
//       through the recorder, and appends the same bytes to one plain file
//       (write(2) per answer, one fdatasync at the end), interleaved over
//       three rounds; prints MB/s of each and their ratio.
//   recorder-bench fill <folder> <base> <MiB>
//       fills <folder>/recordings.db with 256 KiB pictures of distinct tile
//       addresses under <base>, fetched now, up to about <MiB>, and records the
//       kp answer of <base> last, so that a host started on the folder finds it fresh.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "recorder.hpp"
#include "recordings.hpp"
#include "settings.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::shared_ptr<vt::entry>> answers(int n) {
    std::vector<std::shared_ptr<vt::entry>> out;
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < n; ++i) {
        auto e = std::make_shared<vt::entry>();
        const std::size_t size = i % 10 == 9 ? 400 * 1024 : i % 2 ? 30 * 1024 : 2 * 1024;
        e->body.assign(size, static_cast<char>('a' + i % 26));
        e->typ = size > 2048 ? "image/png" : "application/json";
        e->fetched = now;
        out.push_back(std::move(e));
    }
    return out;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int throughput(const std::string& folder, int n) {
    auto list = answers(n);
    double bytes = 0;
    for (const auto& e : list) bytes += static_cast<double>(e->body.size());
    double best_rec = 1e30, best_append = 1e30;
    for (int round = 0; round < 3; ++round) {
        const std::string dir = folder + "/round" + std::to_string(round);
        std::filesystem::create_directories(dir);
        {
            vt::Settings s;
            s.keep_recordings = true;
            vt::Recorder recorder(s, dir, [] { return std::chrono::system_clock::now(); },
                                  [](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
            auto t = Clock::now();
            for (int i = 0; i < n; ++i) recorder.record("http://bench.test/a/" + std::to_string(i), list[i]);
            recorder.flush();
            best_rec = std::min(best_rec, seconds_since(t));
        }
        {
            int fd = ::open((dir + "/plain.bin").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);
            auto t = Clock::now();
            for (const auto& e : list)
                if (::write(fd, e->body.data(), e->body.size()) != static_cast<ssize_t>(e->body.size())) return 1;
            ::fdatasync(fd);
            best_append = std::min(best_append, seconds_since(t));
            ::close(fd);
        }
        std::filesystem::remove_all(dir);
    }
    const double mb = bytes / 1e6;
    std::printf("recording throughput: %d answers, %.1f MB; recorder %.1f MB/s (%.0f answers/s), "
                "plain append %.1f MB/s; recorder / append = %.2f\n",
                n, mb, mb / best_rec, n / best_rec, mb / best_append, best_append / best_rec);
    return 0;
}

int fill(const std::string& folder, const std::string& base, long long mib) {
    std::filesystem::create_directories(folder);
    vt::Settings s;
    vt::Recordings store(vt::recordings_file(folder),
                         {s.store_limit_bytes, std::chrono::seconds(s.picture_keep_seconds),
                          std::chrono::seconds(s.recording_keep_seconds)},
                         std::chrono::system_clock::now());
    vt::entry e;
    e.typ = "image/png";
    e.fetched = std::chrono::system_clock::now();
    e.body.assign(256 * 1024, 'p');
    const long long rows = mib * 4;
    for (long long i = 0; i < rows; ++i) {
        e.body[0] = static_cast<char>(i);
        const std::string address = base + "/v2/radar/fill/256/7/" + std::to_string(i % 128) + "/" +
                                    std::to_string(i / 128) + "/2/1_1.png";
        if (!store.add(address, e)) {
            std::fprintf(stderr, "fill: %s\n", store.problem().c_str());
            return 1;
        }
    }
    vt::entry kp;
    kp.typ = "application/json";
    kp.fetched = std::chrono::system_clock::now();
    kp.body = "[[\"time_tag\",\"Kp\"],[\"2026-12-21 12:00:00\",\"3\"]]";
    store.add(base + "/products/noaa-planetary-k-index.json", kp);
    std::printf("filled: %lld rows, %.0f MiB in use\n", store.rows(), store.used_bytes() / 1048576.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "throughput") return throughput(a[1], std::atoi(a[2].c_str()));
    if (a.size() == 4 && a[0] == "fill") return fill(a[1], a[2], std::atoll(a[3].c_str()));
    std::fprintf(stderr, "usage: %s throughput <folder> <answers> | fill <folder> <base> <MiB>\n", argv[0]);
    return 2;
}
