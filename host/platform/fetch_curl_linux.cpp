// The outbound client on Linux: libcurl with one share handle (DNS and TLS
// sessions) and a pool of easy handles, each with its own cache of kept-alive
// connections, which it reuses on its next fetch. Connections themselves are
// never shared between threads: libcurl's shared connection cache is not safe
// for concurrent use (its use corrupted the heap). Redirects are followed
// here, one hop at a time, and every hop is checked against the proxy it
// itself takes: direct, every socket against the address rule before it
// connects; through an HTTP proxy or a SOCKS proxy that resolves names, the
// host named against the name rule; through a SOCKS proxy that is handed an
// address, that address against the address rule.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../address_rule.hpp"
#include "../fetch.hpp"
#include "../proxy_value.hpp"
#include "../url_resolve.hpp"

namespace vt {
namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

struct UrlParts {
    std::string scheme, host;  // host: IPv6 in brackets
    std::string port;          // the scheme's when the address names none
};

UrlParts url_parts(const std::string& address) {
    UrlParts parts;
    CURLU* u = curl_url();
    if (!u) return parts;
    if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
        char* v = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &v, 0) == CURLUE_OK) parts.scheme = v, curl_free(v);
        v = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &v, 0) == CURLUE_OK) parts.host = v, curl_free(v);
        v = nullptr;
        if (curl_url_get(u, CURLUPART_PORT, &v, CURLU_DEFAULT_PORT) == CURLUE_OK) parts.port = v, curl_free(v);
    }
    curl_url_cleanup(u);
    return parts;
}

// The proxy schemes this libcurl speaks: plain HTTP and SOCKS always, HTTPS
// (TLS to the proxy) where it was built with it.
bool speaks_proxy_scheme(const std::string& scheme) {
    if (scheme == "http" || scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" || scheme == "socks5h")
        return true;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return scheme == "https" && info && (info->features & CURL_VERSION_HTTPS_PROXY);
}

// Collects the body of a 200 answer up to the limit; refuses any other status.
struct Sink {
    CURL* handle = nullptr;
    std::string body;
    std::size_t limit = 0;
    bool checked = false;
    bool cut = false;
    long refused_status = 0;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t len = size * count;
    if (!sink->checked) {
        long status = 0;
        curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
        // Anything but 200: stop before reading the body.
        if (status != 200) {
            sink->refused_status = status;
            return 0;
        }
        sink->checked = true;
    }
    size_t room = sink->limit - sink->body.size();
    if (len > room) {
        // Keep the first `limit` bytes and drop the rest without error.
        sink->body.append(data, room);
        sink->cut = true;
        return 0;
    }
    sink->body.append(data, len);
    return len;
}

// SOCKS without the name-resolving variants: libcurl resolves the name here
// and hands the proxy the address (IPv4 only over SOCKS4).
bool proxy_resolves_here(const std::string& scheme) { return scheme == "socks4" || scheme == "socks5"; }

// The text form of a resolved address, as a URL host ("a.b.c.d" or "[v6]").
std::string host_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        sockaddr_in in4;
        std::memcpy(&in4, address, sizeof in4);
        if (inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text)) return text;
    } else if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6;
        std::memcpy(&in6, address, sizeof in6);
        if (inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text)) return "[" + std::string(text) + "]";
    }
    return {};
}

// A port written in digits, as a number.
std::uint16_t port_number(const std::string& digits) {
    return static_cast<std::uint16_t>(std::strtoul(digits.c_str(), nullptr, 10));
}

// The stored list of libcurl strings one hop hands over, freed with it.
struct StringList {
    curl_slist* list = nullptr;
    ~StringList() { curl_slist_free_all(list); }
};

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one hop may connect to: where the rule allows, or the outgoing proxy
// the environment names (every socket of a proxied hop goes to it).
struct SocketCheck {
    const AddressRule* rule;
    bool proxied;
};

// Refuse, before it connects, a socket to an address the rule does not allow.
curl_socket_t open_checked(void* user, curlsocktype, curl_sockaddr* address) {
    const auto* check = static_cast<const SocketCheck*>(user);
    if (!check->proxied && !check->rule->allows(&address->addr)) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

class CurlFetcher final : public Fetcher {
public:
    explicit CurlFetcher(const Settings& s)
        : rule_(s),
          user_agent_(s.user_agent()),
          timeout_ms_(s.fetch_timeout_seconds * 1000),
          redirect_limit_(s.fetch_redirect_limit),
          body_limit_(static_cast<std::size_t>(s.body_limit_bytes)),
          proxies_(ProxyConfig::from_environment()) {
        static std::once_flag init;
        std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        if (!s.extra_ca_file.empty()) load_trust(s.extra_ca_file);
        share_ = curl_share_init();
        if (share_) {
            curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlFetcher::lock);
            curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlFetcher::unlock);
            curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }

    ~CurlFetcher() override {
        for (CURL* h : idle_) curl_easy_cleanup(h);
        if (share_) curl_share_cleanup(share_);
    }

    FetchResult fetch(const std::string& address) override {
        CURL* h = acquire();
        if (!h) return {{}, {}, "no outbound client"};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
        std::string current = address;
        FetchResult result;
        for (std::int64_t hops = 0;; ++hops) {
            std::string next;
            result = run(h, current, deadline, next);
            if (next.empty()) break;
            if (hops >= redirect_limit_) {
                result = {{}, {}, "too many redirects"};
                break;
            }
            current = std::move(next);
        }
        release(h);
        return result;
    }

private:
    // System trust store plus the extra anchors, as one in-memory bundle.
    void load_trust(const std::string& extra_file) {
        std::string extra, system;
        if (!read_file(extra_file, extra)) return;
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (info && info->cainfo) read_file(info->cainfo, system);
        ca_bundle_ = system + "\n" + extra;
    }

    // One hop. A redirect to an address that may be asked sets `next` to it.
    FetchResult run(CURL* h, const std::string& address, std::chrono::steady_clock::time_point deadline,
                    std::string& next) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {{}, {}, "timed out"};
        Sink sink;
        sink.handle = h;
        sink.limit = body_limit_;
        std::array<char, CURL_ERROR_SIZE> error{};

        curl_easy_reset(h);
        curl_easy_setopt(h, CURLOPT_URL, address.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent_.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &open_checked);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error.data());
        if (share_) curl_easy_setopt(h, CURLOPT_SHARE, share_);
        if (!ca_bundle_.empty()) {
            curl_blob blob{ca_bundle_.data(), ca_bundle_.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
        }
        // Proxies come from our reading of the environment only; "" turns
        // off libcurl's own (lower-case only) reading of it.
        UrlParts parts = url_parts(address);
        std::string proxy;
        StringList connect_to;
        if (std::string chosen = proxies_.proxy_for(parts.scheme, parts.host); !chosen.empty()) {
            auto server = parse_proxy_value(chosen);
            if (!server) return {{}, {}, "proxy value not understood"};
            if (!speaks_proxy_scheme(server->scheme))
                return {{}, {}, "proxy scheme " + server->scheme + " not supported"};
            if (proxy_resolves_here(server->scheme)) {
                // The proxy is asked for exactly the address checked here.
                std::string pinned = allowed_address(parts.host, parts.port, server->scheme == "socks4");
                if (pinned.empty()) return {{}, {}, "refused address"};
                connect_to.list = curl_slist_append(nullptr, ("::" + pinned + ":").c_str());
                if (!connect_to.list) return {{}, {}, "out of memory"};
                curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.list);
            } else if (!rule_.allows_named(parts.host, port_number(parts.port))) {
                // The proxy resolves the name: only the name itself can be checked.
                return {{}, {}, "refused host"};
            }
            proxy = server->address();
            if (!server->user.empty()) {
                curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, server->user.c_str());
                curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, server->password.c_str());
            }
            if (!ca_bundle_.empty()) {  // an https:// proxy is checked against the same anchors
                curl_blob blob{ca_bundle_.data(), ca_bundle_.size(), CURL_BLOB_NOCOPY};
                curl_easy_setopt(h, CURLOPT_PROXY_CAINFO_BLOB, &blob);
            }
        }
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        SocketCheck check{&rule_, !proxy.empty()};
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &check);

        CURLcode rc = curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

        FetchResult out;
        if (is_redirect(status) && (rc == CURLE_OK || sink.refused_status != 0)) {
            curl_header* location = nullptr;
            if (curl_easy_header(h, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK && location &&
                location->value && *location->value) {
                std::string to_address = resolve_reference(address, location->value);
                // The next hop checks itself against the proxy it takes.
                UrlParts to = url_parts(to_address);
                if (to.scheme != "http" && to.scheme != "https") return {{}, {}, "redirect to another scheme"};
                next = std::move(to_address);
                return out;
            }
        }
        if (sink.refused_status != 0 || rc == CURLE_HTTP_RETURNED_ERROR) {
            out.status = static_cast<int>(sink.refused_status ? sink.refused_status : status);
            out.error = "status " + std::to_string(out.status);
            out.retry_after = header_value(h, "Retry-After");
            return out;
        }
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.cut)) {
            out.error = error[0] ? std::string(error.data()) : std::string(curl_easy_strerror(rc));
            out.body = std::move(sink.body);  // what arrived before the failure
            return out;
        }
        if (status != 200) {  // an empty answer never reaches the body check
            out.status = static_cast<int>(status);
            out.error = "status " + std::to_string(status);
            out.retry_after = header_value(h, "Retry-After");
            return out;
        }
        out.body = std::move(sink.body);
        out.typ = content_type(h);
        return out;
    }

    // The first value of a header of the final answer, or "".
    static std::string header_value(CURL* h, const char* name) {
        curl_header* header = nullptr;
        if (curl_easy_header(h, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header && header->value)
            return header->value;
        return {};
    }

    // The first address `host` resolves to here that the rule allows, as a
    // URL host; "" when it resolves to none. Blocks for the system resolver.
    std::string allowed_address(const std::string& host, const std::string& port, bool ipv4_only) const {
        std::string name = host;
        if (name.size() > 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
        addrinfo hints{};
        hints.ai_family = ipv4_only ? AF_INET : AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0) return {};
        std::string out;
        for (addrinfo* i = found; i && out.empty(); i = i->ai_next)
            if (rule_.allows(i->ai_addr)) out = host_text(i->ai_addr);
        freeaddrinfo(found);
        return out;
    }

    // The first Content-Type value of the final answer, as sent.
    static std::string content_type(CURL* h) {
        curl_header* header = nullptr;
        CURLHcode hc = curl_easy_header(h, "Content-Type", 0, CURLH_HEADER, -1, &header);
        if (hc == CURLHE_OK && header && header->value) return header->value;
        if (hc == CURLHE_NOT_BUILT_IN) {
            char* ct = nullptr;
            if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) return ct;
        }
        return {};
    }

    CURL* acquire() {
        {
            std::lock_guard<std::mutex> g(pool_lock_);
            if (!idle_.empty()) {
                CURL* h = idle_.back();
                idle_.pop_back();
                return h;
            }
        }
        return curl_easy_init();
    }

    void release(CURL* h) {
        std::lock_guard<std::mutex> g(pool_lock_);
        idle_.push_back(h);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<CurlFetcher*>(user)->share_locks_[static_cast<std::size_t>(data) % lock_count].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<CurlFetcher*>(user)->share_locks_[static_cast<std::size_t>(data) % lock_count].unlock();
    }

    static constexpr std::size_t lock_count = CURL_LOCK_DATA_LAST;

    const AddressRule rule_;
    const std::string user_agent_;
    const std::int64_t timeout_ms_;
    const std::int64_t redirect_limit_;
    const std::size_t body_limit_;
    const ProxyConfig proxies_;
    std::string ca_bundle_;  // empty: the system store as libcurl finds it

    CURLSH* share_ = nullptr;
    std::array<std::mutex, lock_count> share_locks_;  // one per kind of shared data

    std::mutex pool_lock_;     // guards idle_
    std::vector<CURL*> idle_;  // easy handles not in use
};

}  // namespace

std::unique_ptr<Fetcher> make_fetcher(const Settings& settings) {
    return std::make_unique<CurlFetcher>(settings);
}

}  // namespace vt
