// The desktop host: bind the port (or hand over to our copy that holds it,
// or say that another program holds it and end with status 1), set the
// last-seen clock, build the gate, start the idle watchdog, put up the
// notification-area icon (Windows), open the app window unless VT_NOOPEN is
// set, and serve. Every other way out ends with status 0; nothing else is
// printed, but for the recorder's log lines on standard error (log.hpp).
//
// With `--site --listen ADDRESS:PORT --public-host NAME...` (command_line.hpp)
// it is the web site's own server instead: it binds that address (or says it
// cannot and ends with status 1) and serves; no hand-over, no watchdog, no
// icon, no app window. A command line it does not understand is said and
// ends it with status 2.
//
// The host's threads, all made here or by what is made here:
// - I/O threads (the Server): one io_context each, as many as the machine
//   has hardware threads (at least 2), this thread the first. The first also
//   holds the listener; each accepted connection goes to the next context in
//   turn and its session runs only there, so its handlers need no strand.
//   The gate decides each request here, once (Gate::decide), and answers
//   everything that needs neither the disk nor an upstream: the checks,
//   static files, refused queries and fresh cache entries.
// - Worker pool (the Server, ServerLimits::worker_threads): the rest of what
//   the gate decided, carried over: a proxy miss joins the fetch of its
//   address and, with a copy at hand, sets the stale wait; a bell request
//   reads the bell file and, when it is old, joins its download. Nothing
//   here waits on the network.
// - Fetch threads (Upstream::flights, flights.hpp): one per fetch under way,
//   at most fetches_running_limit at once and fetches_running_per_source_limit
//   for one source; a fetch beyond them waits in its source's queue and runs
//   on the first fetch thread that comes free. A fetch waits here for its
//   source's request budget (budget.hpp); its landing answers every request
//   that waited for it, on this thread.
// - Timer thread (Upstream::timers): answers the stale copy of a request
//   whose refetch (or bell download) outlasts the stale wait.
// - Recorder thread (Upstream::recorder, recorder.hpp): writes each answer
//   a fetch stored, and each 304's renewal, to the recordings in the data
//   folder, in the order they came; no request waits for it. The reads of
//   the recordings (a miss with nothing in memory, an `at` request) run on
//   the worker that carries the request, never on an I/O thread.
// - The desktop program only: the watchdog thread, the notification-area
//   icon's thread (Windows), and a thread that reaps each app window started
//   (Linux).
// An answer from a worker, fetch or timer thread goes to the connection's own
// I/O thread, which writes it (session.cpp); while a request is away, its
// connection does nothing else. Shared between them: the settings and the
// asset tree (read-only), the last-seen clock (atomic), and the response
// cache, recorder, flights, budgets, holds and timers (each internally locked).
#include <cstdlib>

#include "assets.hpp"
#include "bells.hpp"
#include "clock.hpp"
#include "command_line.hpp"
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

namespace {

// Site mode: listen where told and serve, for as long as the listener lasts.
int serve_site(const vt::Settings& settings) {
    vt::Server server;
    if (auto ec = server.listen(settings.listen_address, settings.listen_port)) {
        vt::tell_user(vt::site_listen_failed_message(settings, ec.message()));
        return 1;
    }
    vt::LastSeenClock clock;
    vt::Upstream upstream(settings);
    vt::Gate gate(settings, clock, vt::AssetTree::embedded(), &upstream);
    server.run(gate, vt::Server::default_io_threads());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Before any thread exists: how the allocator hands memory back.
        vt::keep_memory_returnable();
        vt::Settings settings = vt::Settings::defaults();
        if (auto problem = vt::apply_command_line(std::vector<std::string>(argv + (argc > 0), argv + argc), settings)) {
            vt::tell_user(*problem);
            return 2;
        }
        vt::raise_open_file_limit();
        if (settings.site) {
            int status = serve_site(settings);
            if (status != 0) return status;
            vt::end_process();
        }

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
