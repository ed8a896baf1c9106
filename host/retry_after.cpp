// Reading Retry-After: delta-seconds, or an IMF-fixdate such as
// "Sun, 03 Jan 2027 14:22:00 GMT" (the obsolete date forms are not read).
#include "retry_after.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "text.hpp"

namespace vt {
namespace {

// Turns a Retry-After value into a wait counted from a given moment. An all-digit value is taken
// as seconds; anything else must match the fixed-position date, whose number fields are read here
// with an exact width, so a sign or space fails. Failures travel up as an empty optional, which
// keeps an unreadable value distinct from a wait of zero.
std::optional<std::int64_t> digits(std::string_view s, std::size_t count) {
    if (s.size() != count) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<std::chrono::sys_seconds> imf_fixdate(std::string_view s) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": fixed positions, 29 characters.
    constexpr std::array<std::string_view, 7> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, so the fixed positions used here and below stay inside the
    // string.
    if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' ||
        s[19] != ':' || s[22] != ':' || s.substr(25) != " GMT")
        return std::nullopt;
    bool day_ok = false;
    for (auto d : days) day_ok = day_ok || s.substr(0, 3) == d;
    unsigned month = 0;
    for (unsigned i = 0; i < months.size(); ++i)
        if (s.substr(8, 3) == months[i]) month = i + 1;
    auto day = digits(s.substr(5, 2), 2), year = digits(s.substr(12, 4), 4);
    auto hh = digits(s.substr(17, 2), 2), mm = digits(s.substr(20, 2), 2), ss = digits(s.substr(23, 2), 2);
    // Second 60 is let in for leap seconds; 23:59:60 then adds up to midnight of the next day.
    if (!day_ok || !month || !day || !year || !hh || !mm || !ss || *hh > 23 || *mm > 59 || *ss > 60)
        return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year_month_day{std::chrono::year(static_cast<int>(*year)), std::chrono::month(month),
                                      std::chrono::day(static_cast<unsigned>(*day))}};
    // Refuses days the month lacks, such as 31 Apr, which sys_days would otherwise roll over into
    // 1 May.
    if (!ymd.ok()) return std::nullopt;
    return sys_days(ymd) + hours(*hh) + minutes(*mm) + seconds(*ss);
}

}  // namespace

std::optional<std::chrono::seconds> retry_after_delay(std::string_view value, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    value = trim(value);
    if (value.empty()) return std::nullopt;
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        // Beyond a day the exact number no longer matters; the caller caps it.
        if (value.size() > 9) return seconds(999999999);
        // At most nine digits get here, so stoll cannot overflow.
        return seconds(std::stoll(std::string(value)));
    }
    auto at = imf_fixdate(value);
    if (!at) return std::nullopt;
    // Rounding up keeps the wait from ending before the date: 1.2 seconds left gives 2.
    auto left = ceil<seconds>(*at - now);
    return left.count() > 0 ? left : seconds(0);
}

}  // namespace vt
