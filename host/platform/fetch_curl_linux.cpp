// The outbound client's hops on Linux: libcurl with one share handle (DNS and
// TLS sessions) and a pool of easy handles, each with its own cache of
// kept-alive connections, which it reuses on its next hop. Connections
// themselves are never shared between threads: libcurl's shared connection
// cache is not safe for concurrent use (its use corrupted the heap). The
// redirects and the proxy of each hop are the policy's (outbound.hpp); here a
// direct hop checks every socket against the address rule before it connects.
#include <curl/curl.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../outbound.hpp"
#include "sockets.hpp"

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

std::optional<AddressParts> url_parts(const std::string& address) {
    CURLU* u = curl_url();
    if (!u) return std::nullopt;
    std::optional<AddressParts> out;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        out = AddressParts{scheme, host, static_cast<std::uint16_t>(std::strtoul(port, nullptr, 10))};
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return out;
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

// The stored list of libcurl strings one hop hands over, freed with it.
struct StringList {
    curl_slist* list = nullptr;
    ~StringList() { curl_slist_free_all(list); }
};

// Refuse, before it connects, a socket to an address the hop's rule does not
// allow; a hop through a proxy has none (its sockets go to the proxy).
curl_socket_t open_checked(void* user, curlsocktype, curl_sockaddr* address) {
    const auto* rule = static_cast<const AddressRule*>(user);
    if (rule) {
        auto end = endpoint_of(&address->addr);
        if (!end || !rule->allows(end->address, end->port)) return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

class CurlHops final : public HopClient {
public:
    explicit CurlHops(const Settings& s)
        : user_agent_(s.user_agent()),
          body_limit_(static_cast<std::size_t>(s.body_limit_bytes)),
          proxies_(ProxyConfig::from_environment()) {
        static std::once_flag init;
        std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        if (!s.extra_ca_file.empty()) load_trust(s.extra_ca_file);
        share_ = curl_share_init();
        if (share_) {
            curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlHops::lock);
            curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlHops::unlock);
            curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }

    ~CurlHops() override {
        for (CURL* h : idle_) curl_easy_cleanup(h);
        if (share_) curl_share_cleanup(share_);
    }

    std::optional<AddressParts> parts(const std::string& address) const override { return url_parts(address); }

    std::string proxy_for(const std::string&, const AddressParts& parts) override {
        return proxies_.proxy_for(parts.scheme, parts.host);
    }

    // Plain HTTP and SOCKS always, HTTPS (TLS to the proxy) where this
    // libcurl was built with it.
    bool speaks_proxy(std::string_view scheme) const override {
        if (scheme == "http" || scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" || scheme == "socks5h")
            return true;
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return scheme == "https" && info && (info->features & CURL_VERSION_HTTPS_PROXY);
    }

    FetchResult hop(const Hop& hop) override {
        CURL* h = acquire();
        if (!h) return {{}, {}, "no outbound client"};
        FetchResult out = run(h, hop);
        release(h);
        return out;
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

    // One exchange on handle `h`, as the policy hands it over.
    FetchResult run(CURL* h, const Hop& hop) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(hop.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {{}, {}, "timed out"};
        Sink sink;
        sink.handle = h;
        sink.limit = body_limit_;
        std::array<char, CURL_ERROR_SIZE> error{};

        curl_easy_reset(h);
        curl_easy_setopt(h, CURLOPT_URL, hop.address.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent_.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &open_checked);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, hop.connect_rule);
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
        // The proxy is the policy's choice only; "" turns off libcurl's own
        // (lower-case only) reading of the environment.
        StringList conditions;
        for (const std::string& line : condition_lines(hop.validators)) {
            curl_slist* more = curl_slist_append(conditions.list, line.c_str());
            if (!more) return {{}, {}, "out of memory"};
            conditions.list = more;
        }
        if (conditions.list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, conditions.list);
        std::string proxy;
        StringList connect_to;
        if (hop.proxy) {
            if (!hop.pinned.empty()) {
                // The proxy is asked for exactly the address the policy checked.
                connect_to.list = curl_slist_append(nullptr, ("::" + hop.pinned + ":").c_str());
                if (!connect_to.list) return {{}, {}, "out of memory"};
                curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.list);
            }
            proxy = hop.proxy->address();
            if (!hop.proxy->user.empty()) {
                curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, hop.proxy->user.c_str());
                curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, hop.proxy->password.c_str());
            }
            if (!ca_bundle_.empty()) {  // an https:// proxy is checked against the same anchors
                curl_blob blob{ca_bundle_.data(), ca_bundle_.size(), CURL_BLOB_NOCOPY};
                curl_easy_setopt(h, CURLOPT_PROXY_CAINFO_BLOB, &blob);
            }
        }
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");

        CURLcode rc = curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

        FetchResult out;
        // A status other than 200 stops before its body is read (the
        // check of the first block, or libcurl's own for 400 and above).
        bool refused = sink.refused_status != 0 || rc == CURLE_HTTP_RETURNED_ERROR;
        if (!refused && rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.cut)) {
            out.error = error[0] ? std::string(error.data()) : std::string(curl_easy_strerror(rc));
            out.body = std::move(sink.body);  // what arrived before the failure
            return out;
        }
        if (refused || status != 200) {  // an empty answer never reaches the body check
            out.status = static_cast<int>(sink.refused_status ? sink.refused_status : status);
            out.error = "status " + std::to_string(out.status);
            out.retry_after = header_value(h, "Retry-After");
            out.location = header_value(h, "Location");
            out.etag = header_value(h, "ETag");
            out.last_modified = header_value(h, "Last-Modified");
            return out;
        }
        out.body = std::move(sink.body);
        out.typ = content_type(h);
        out.etag = header_value(h, "ETag");
        out.last_modified = header_value(h, "Last-Modified");
        return out;
    }

    // The first value of a header of the final answer, or "".
    static std::string header_value(CURL* h, const char* name) {
        curl_header* header = nullptr;
        if (curl_easy_header(h, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header && header->value)
            return header->value;
        return {};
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
        static_cast<CurlHops*>(user)->share_locks_[static_cast<std::size_t>(data) % lock_count].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<CurlHops*>(user)->share_locks_[static_cast<std::size_t>(data) % lock_count].unlock();
    }

    static constexpr std::size_t lock_count = CURL_LOCK_DATA_LAST;

    const std::string user_agent_;
    const std::size_t body_limit_;
    const ProxyConfig proxies_;
    std::string ca_bundle_;  // empty: the system store as libcurl finds it

    CURLSH* share_ = nullptr;
    std::array<std::mutex, lock_count> share_locks_;  // one per kind of shared data

    std::mutex pool_lock_;     // guards idle_
    std::vector<CURL*> idle_;  // easy handles not in use
};

}  // namespace

std::unique_ptr<HopClient> make_hop_client(const Settings& settings) {
    return std::make_unique<CurlHops>(settings);
}

}  // namespace vt
