// Writing IMF-fixdate.
#include "http_date.hpp"

#include <array>
#include <cstdio>

namespace vt {

// Splits a time point into calendar day and time of day, in UTC, and prints both with fixed
// English names, so the locale cannot change them.
std::string http_date(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    constexpr std::array<const char*, 7> day_names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr std::array<const char*, 12> month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rounds towards the past, so a time before 1970 still gets the right day and a time of
    // day that is not negative.
    auto s = floor<seconds>(t);
    auto day = floor<days>(s);
    year_month_day d{day};
    hh_mm_ss<seconds> hms{s - day};
    // c_encoding counts from Sunday as 0, matching day_names; months count from 1, hence the - 1
    // below.
    unsigned weekday = year_month_weekday{day}.weekday().c_encoding();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02u %s %04d %02d:%02d:%02d GMT", day_names[weekday],
                  static_cast<unsigned>(d.day()), month_names[static_cast<unsigned>(d.month()) - 1],
                  static_cast<int>(d.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return buf;
}

}  // namespace vt
