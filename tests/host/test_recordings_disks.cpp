// The recordings on a disk that fills up and in a folder that cannot be
// written: the host answers from memory, says so once, and loses nothing it
// had recorded. These tests mount a small tmpfs and read-only binds of their
// own, so they run only in a mount namespace made for them
// (tests/host/own_mounts.sh, which ctest runs); elsewhere they are skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_upstream.hpp"
#include "recording_host.hpp"

namespace {

namespace fs = std::filesystem;
using vt::testing::RecordingHost;
using vt::testing::TempDir;

bool own_mounts() {
    const char* v = std::getenv("VT_TEST_OWN_MOUNT_NAMESPACE");
    return v && std::string(v) == "1";
}

#define NEED_OWN_MOUNTS()                                                                             \
    if (!own_mounts())                                                                                \
    GTEST_SKIP() << "needs a mount namespace of its own: run by tests/host/own_mounts.sh (ctest "    \
                    "recordings_on_full_and_read_only_disks)"

std::string tile(int i) {
    return "/vantorel/proxy.php?k=rvtile&path=/v2/radar/full&z=7&x=" + std::to_string(i) + "&y=5";
}

int lines_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

void make_read_only(const std::string& folder) {
    ASSERT_EQ(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << folder;
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << folder;
}

TEST(StoreOnDisks, AFullDiskLeavesTheHostAnsweringFromMemorySaidOnceAndKeepsWhatWasRecorded) {
    NEED_OWN_MOUNTS();
    TempDir dir;
    const std::string small = dir.path() + "/small";
    fs::create_directories(small);
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m"), 0);
    RecordingHost host(small + "/Vantorel");
    host.start();
    host.fetcher->pad_to(48 * 1024);
    constexpr int tiles = 60;  // about three times what fits
    for (int i = 0; i < tiles; ++i) {
        vt::Response r = host.ask(tile(i));
        ASSERT_EQ(r.result_int(), 200) << i;
        EXPECT_TRUE(std::string(r.body().view()) == host.fetcher->current(host.address_of(tile(i)))) << i;
    }
    host.up->recorder.flush();
    EXPECT_EQ(host.log().size(), 1u);
    EXPECT_EQ(lines_with(host.log(), "Recordings cannot be written"), 1);
    // What was recorded before the disk filled is there, whole.
    std::vector<int> recorded;
    for (int i = 0; i < tiles; ++i) {
        auto r = host.up->recorder.newest(host.address_of(tile(i)));
        if (!r) continue;
        recorded.push_back(i);
        EXPECT_TRUE(r->body == host.fetcher->current(host.address_of(tile(i)))) << i;
    }
    EXPECT_GT(recorded.size(), 3u);
    EXPECT_LT(recorded.size(), static_cast<std::size_t>(tiles));
    std::vector<std::string> expected;
    for (int i : recorded) expected.push_back(host.fetcher->current(host.address_of(tile(i))));
    host.stop();

    // A start on the full disk, offline: every recording answers.
    host.start();
    host.fetcher->fail(true);
    for (std::size_t j = 0; j < recorded.size(); ++j) {
        vt::Response r = host.ask(tile(recorded[j]));
        ASSERT_EQ(r.result_int(), 200) << recorded[j];
        EXPECT_TRUE(std::string(r.body().view()) == expected[j]) << recorded[j];
    }
}

TEST(StoreOnDisks, AReadOnlyFolderIsSaidOnceItsRecordingsAnswerAndNewAnswersStayInMemory) {
    NEED_OWN_MOUNTS();
    TempDir dir;
    const std::string folder = dir.path() + "/ro";
    const std::string kp = "/vantorel/proxy.php?k=kp";
    RecordingHost host(folder + "/Vantorel");
    host.start();
    ASSERT_EQ(host.ask(kp).result_int(), 200);
    const std::string recorded = host.fetcher->current(host.address_of(kp));
    const long long fetched = *host.time.wall_s;
    host.stop();
    make_read_only(folder);

    host.start();
    ASSERT_EQ(host.log().size(), 1u);
    EXPECT_EQ(lines_with(host.log(), "Recordings cannot be written"), 1);
    EXPECT_EQ(lines_with(host.log(), "read only"), 1);
    host.fetcher->fail(true);
    vt::Response old = host.ask(kp);
    EXPECT_EQ(old.result_int(), 200);
    EXPECT_TRUE(std::string(old.body().view()) == recorded);
    EXPECT_EQ(host.ask(kp + "&at=" + std::to_string(fetched)).result_int(), 200);

    host.fetcher->fail(false);
    const std::string usgs = "/vantorel/proxy.php?k=usgs&f=all_day";
    EXPECT_EQ(host.ask(usgs).result_int(), 200);
    EXPECT_EQ(std::string(host.ask(usgs)["Cache-Status"]).substr(0, 14), "vantorel; hit;") << "kept in memory";
    host.up->recorder.flush();
    EXPECT_EQ(host.log().size(), 1u) << "said once";
}

TEST(StoreOnDisks, AReadOnlyFolderWithoutAStoreLeavesEverythingToMemory) {
    NEED_OWN_MOUNTS();
    TempDir dir;
    const std::string folder = dir.path() + "/empty";
    fs::create_directories(folder);
    make_read_only(folder);
    RecordingHost host(folder + "/Vantorel");
    host.start();
    EXPECT_EQ(lines_with(host.log(), "Recordings cannot be written"), 1);
    EXPECT_FALSE(host.up->recorder.keeps());
    const std::string kp = "/vantorel/proxy.php?k=kp";
    EXPECT_EQ(host.ask(kp).result_int(), 200);
    EXPECT_EQ(std::string(host.ask(kp)["Cache-Status"]).substr(0, 14), "vantorel; hit;");
    // The copy in memory is a recording too, for `at`; before it there is none.
    EXPECT_EQ(host.ask(kp + "&at=" + std::to_string(*host.time.wall_s)).result_int(), 200);
    EXPECT_EQ(host.ask(kp + "&at=" + std::to_string(*host.time.wall_s - 1)).result_int(), 404);
    EXPECT_EQ(host.log().size(), 1u);
}

}  // namespace
