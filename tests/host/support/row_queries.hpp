// A query that each row of the source table accepts, by key, using every
// parameter the row reads (its `time` aside, which only the past pictures read).
#pragma once

#include <map>
#include <string>

namespace vt::testing {

inline const std::map<std::string, std::string>& row_queries() {
    static const std::map<std::string, std::string> queries = {
        {"kp", "k=kp"},
        {"iem", "k=iem&w=620&h=280"},
        {"iris", "k=iris"},
        {"adsb", "k=adsb&lat=51.5&lon=-0.13"},
        {"kiwi", "k=kiwi"},
        {"ndbc", "k=ndbc"},
        {"usgs", "k=usgs&f=all_day"},
        {"radio", "k=radio"},
        {"nexrad", "k=nexrad"},
        {"rvmaps", "k=rvmaps"},
        {"rvtile", "k=rvtile&path=/v2/radar/abc&z=2&x=1&y=1&size=256"},
        {"adsbmil", "k=adsbmil"},
        {"ovation", "k=ovation"},
        {"schumann", "k=schumann"},
        {"celestrak", "k=celestrak&g=stations"},
    };
    return queries;
}

}  // namespace vt::testing
