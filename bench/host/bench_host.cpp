// The host's own server, gate, file server and proxy (the release build's
// library) on a port of the benchmark's choosing, with every upstream pointed
// at the benchmark's fixture server. No watchdog and no app window: the
// benchmark ends it.
//   vantorel-bench <port> <upstream base> <io threads> [cache limit MiB]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets.hpp"
#include "clock.hpp"
#include "gate.hpp"
#include "platform/release_memory.hpp"
#include "server.hpp"
#include "settings.hpp"
#include "upstream.hpp"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <port> <upstream base> <io threads> [cache limit MiB]\n", argv[0]);
        return 2;
    }
    vt::keep_memory_returnable();
    vt::Settings settings = vt::Settings::defaults();
    settings.listen_port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    settings.upstream = vt::UpstreamBases::all(argv[2]);
    settings.site_base_address = argv[2];
    std::size_t threads = static_cast<std::size_t>(std::atoi(argv[3]));
    if (argc == 5) settings.cache_limit_bytes = std::atoll(argv[4]) << 20;

    vt::Server server;
    if (server.listen(settings.listen_address, settings.listen_port)) {
        std::fprintf(stderr, "port %s is taken\n", argv[1]);
        return 1;
    }
    vt::LastSeenClock clock;
    vt::Upstream upstream(settings);
    vt::Gate gate(settings, clock, vt::AssetTree::embedded(), &upstream);
    server.run(gate, threads);
    return 0;
}
