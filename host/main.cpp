// The desktop host: bind the port (or hand over to the instance that holds
// it), set the last-seen clock, build the gate, start the idle watchdog,
// open the app window unless VT_NOOPEN is set, and serve. Every way out
// ends with status 0; nothing is printed or logged.
#include <cstdlib>

#include "assets.hpp"
#include "bells.hpp"
#include "clock.hpp"
#include "gate.hpp"
#include "launcher.hpp"
#include "platform/data_folder.hpp"
#include "platform/fd_limit.hpp"
#include "platform/release_memory.hpp"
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

        // 1./2. The port is the single-instance lock.
        vt::Server server;
        if (server.listen(settings.listen_address, settings.listen_port)) {
            vt::open(settings.app_address(), vt::data_folder(settings));
            return 0;
        }
        // 3. The clock starts now.
        vt::LastSeenClock clock;
        // 4. The handler chain.
        vt::Upstream upstream(settings);
        // What a killed instance left half-written; this one holds the port, so none is being written.
        vt::remove_bell_temporaries(upstream.data_folder);
        vt::Gate gate(settings, clock, vt::AssetTree::embedded(), &upstream);
        // 5. The idle watchdog.
        vt::Watchdog watchdog(clock, settings.watchdog_period_seconds, settings.idle_limit_seconds,
                              nullptr);
        watchdog.start();
        // 6. The app window.
        const char* noopen = std::getenv("VT_NOOPEN");
        if (noopen == nullptr || *noopen == '\0') vt::open(settings.app_address(), upstream.data_folder);
        // 7. Serve until the listener breaks.
        server.run(gate, vt::Server::default_io_threads());
    } catch (...) {
    }
    vt::end_process();
}
