// The compiled-in settings. Each program compiles this file with its own
// macros (port, site, upstream base, idle times), so every value that a
// macro gives is assigned here explicitly.
#include "settings.hpp"

namespace vt {

Settings Settings::defaults() {
    Settings s;
    s.listen_port = VT_LISTEN_PORT;
    s.site_base_address = VT_SITE_BASE_ADDRESS;
    s.idle_limit_seconds = VT_IDLE_LIMIT_SECONDS;
    s.watchdog_period_seconds = VT_WATCHDOG_PERIOD_SECONDS;
    s.keep_recordings = true;
#ifdef VT_UPSTREAM_BASE
    s.upstream = UpstreamBases::all(VT_UPSTREAM_BASE);
#else
    s.upstream = UpstreamBases{};
#endif
    return s;
}

}  // namespace vt
