// The desktop host: bind the port (or hand over to our copy that holds it,
// or say that another program holds it and end with status 1), set the
// last-seen clock, build the gate, start the idle watchdog, put up the
// notification-area icon (Windows), open the app window unless VT_NOOPEN is
// set, and serve. Every other way out ends with status 0; nothing else is
// printed or logged.
#include <cstdlib>

#include "assets.hpp"
#include "bells.hpp"
#include "clock.hpp"
#include "gate.hpp"
#include "instance.hpp"
#include "launcher.hpp"
#include "platform/data_folder.hpp"
#include "platform/fd_limit.hpp"
#include "platform/notice.hpp"
#include "platform/release_memory.hpp"
#include "platform/tray.hpp"
#include "server.hpp"
#include "settings.hpp"
#include "upstream.hpp"
#include "watchdog.hpp"

int main() {
    try {
        // Before any thread exists: how the allocator hands memory back.
        vt::keep_memory_returnable();
        const vt::Settings settings = vt::Settings::defaults();
        vt::raise_open_file_limit();

        // 1./2. The port is the single-instance lock; whoever holds it is asked who it is.
        vt::Server server;
        if (server.listen(settings.listen_address, settings.listen_port)) {
            if (vt::port_held_by_our_copy(settings)) {
                vt::open(settings.app_address(), vt::data_folder(settings));
                return 0;
            }
            vt::tell_user(vt::port_taken_message(settings.listen_port));
            return 1;
        }
        // 3. The clock starts now.
        vt::LastSeenClock clock;
        // 4. The handler chain.
        vt::Upstream upstream(settings);
        // What a killed instance left half-written; this one holds the port, so none is being written.
        vt::remove_bell_temporaries(upstream.data_folder);
        vt::Gate gate(settings, clock, vt::AssetTree::embedded(), &upstream);
        // 5. The idle watchdog; the icon goes with the process.
        vt::Watchdog watchdog(clock, settings.watchdog_period_seconds, settings.idle_limit_seconds, [] {
            vt::remove_tray_icon();
            vt::end_process();
        });
        watchdog.start();
        // The notification-area icon: "Open Vantorel" and "Quit", which ends the host at once.
        const std::string app_address = settings.app_address();
        vt::show_tray_icon("Vantorel: " + app_address,
                           {[&] { vt::open(app_address, upstream.data_folder); }, [] { vt::end_process(); }});
        // 6. The app window.
        const char* noopen = std::getenv("VT_NOOPEN");
        if (noopen == nullptr || *noopen == '\0') vt::open(settings.app_address(), upstream.data_folder);
        // 7. Serve until the listener breaks, then end at once: no fetch still
        // under way is waited for.
        server.run(gate, vt::Server::default_io_threads());
        vt::end_process();
    } catch (...) {
    }
    vt::end_process();
}
