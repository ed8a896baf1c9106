// The IMF-fixdate form, in UTC, whole seconds.
#include "http_date.hpp"

#include <cstdio>

namespace vt {

std::string http_date(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    static const char* const day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto s = floor<seconds>(t);
    auto day = floor<days>(s);
    year_month_day d{day};
    hh_mm_ss<seconds> hms{s - day};
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02u %s %04d %02d:%02d:%02d GMT", day_names[weekday{day}.c_encoding()],
                  static_cast<unsigned>(d.day()), month_names[static_cast<unsigned>(d.month()) - 1],
                  static_cast<int>(d.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return out;
}

}  // namespace vt
