// Add one recording to the store in a data folder, as the host would have
// made it on fetching the address at that time (the browser tests give the
// pages a past to find).
//   vt-record <data folder> <address> <fetched, Unix ms> <content type> <body file>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "recorder.hpp"
#include "recordings.hpp"
#include "settings.hpp"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <data folder> <address> <fetched ms> <content type> <body file>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[5], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vt-record: cannot read %s\n", argv[5]);
        return 1;
    }
    std::ostringstream body;
    body << in.rdbuf();
    vt::entry e;
    e.body = body.str();
    e.typ = argv[4];
    e.fetched = vt::WallTime(std::chrono::milliseconds(std::atoll(argv[3])));
    vt::Settings s;
    std::filesystem::create_directories(argv[1]);
    vt::Recordings store(vt::recordings_file(argv[1]),
                         {s.store_limit_bytes, std::chrono::seconds(s.picture_keep_seconds),
                          std::chrono::seconds(s.recording_keep_seconds)},
                         std::chrono::system_clock::now());
    if (!store.add(argv[2], e)) {
        std::fprintf(stderr, "vt-record: %s\n", store.problem().c_str());
        return 1;
    }
    return 0;
}
