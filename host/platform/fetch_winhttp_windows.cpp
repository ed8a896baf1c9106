// The outbound client's hops on Windows: WinHTTP with one session for the
// process (it pools connections per server and checks certificates against
// the system's trust store). WinHTTP follows no redirect itself: the count,
// the proxy of each hop and the whole-exchange limit are the policy's
// (outbound.hpp), on every Windows version alike. A direct hop is checked
// here, before it connects (every address the name resolves to) and after
// (the address WinHTTP connected to).
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../outbound.hpp"
#include "sockets.hpp"
#include "system_proxy.hpp"
#include "wide_text.hpp"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;

// A WinHTTP handle, closed when it goes.
class Handle {
public:
    explicit Handle(HINTERNET h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_) WinHttpCloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HINTERNET h) {
        if (h_) WinHttpCloseHandle(h_);
        h_ = h;
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

std::string describe(const char* step, DWORD error) {
    if (error == ERROR_WINHTTP_TIMEOUT) return std::string(step) + ": timed out";
    return std::string(step) + ": error " + std::to_string(error);
}

struct Address {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // path and query
};

std::optional<Address> crack(const std::string& address) {
    std::wstring wide = widen(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    Address a;
    a.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    a.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    a.port = parts.nPort;
    a.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) {
        std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        // The fragment never goes to the server.
        extra = extra.substr(0, extra.find(L'#'));
        a.path += extra;
    }
    if (a.path.empty()) a.path = L"/";
    if (a.host.empty()) return std::nullopt;
    return a;
}

// The host as a URL carries it, IPv6 in brackets, whichever way WinHTTP gave it.
std::string url_host(const std::wstring& host) {
    std::string h = narrow(host);
    if (h.find(':') != std::string::npos && h.front() != '[') h = "[" + h + "]";
    return h;
}

// A response header as text; nothing when the response has none.
std::optional<std::wstring> header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    DWORD index = 0;  // the first value of the header
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size, &index);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    index = 0;
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size, &index))
        return std::nullopt;
    value.resize(size / sizeof(wchar_t));
    return value;
}

DWORD status_of(HINTERNET request) {
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    return status;
}

void set_dword(HINTERNET h, DWORD option, DWORD value) { WinHttpSetOption(h, option, &value, sizeof value); }

class WinHttpHops final : public HopClient {
public:
    explicit WinHttpHops(const Settings& s)
        : user_agent_(widen(s.user_agent())),
          body_limit_(static_cast<std::size_t>(s.body_limit_bytes)),
          proxies_(user_agent_) {
        direct_ = open_session(nullptr);
        if (direct_) {
            // Transparent gzip where the system offers it (Windows 8.1 and
            // later); elsewhere the request asks for the body as it is.
            DWORD flags = WINHTTP_DECOMPRESSION_FLAG_GZIP;
            decompression_ = WinHttpSetOption(direct_->get(), WINHTTP_OPTION_DECOMPRESSION, &flags, sizeof flags);
        }
    }

    std::optional<AddressParts> parts(const std::string& address) const override {
        auto a = crack(address);
        if (!a) return std::nullopt;
        return AddressParts{a->secure ? "https" : "http", url_host(a->host), a->port};
    }

    std::string proxy_for(const std::string& address, const AddressParts& parts) override {
        return proxies_.proxy_for(address, parts.scheme, parts.host);
    }

    // WinHTTP speaks to plain HTTP proxies only.
    bool speaks_proxy(std::string_view scheme) const override { return scheme == "http"; }

    FetchResult hop(const Hop& hop) override {
        if (!direct_) return {{}, {}, "no outbound client"};
        Exchange ex;
        if (std::string error = start(ex, hop); !error.empty()) return {{}, {}, error};
        DWORD status = status_of(ex.request.get());
        // Anything but 200 is a failure; its body is never read.
        if (status != 200) {
            auto retry = header(ex.request.get(), WINHTTP_QUERY_RETRY_AFTER);
            auto location = header(ex.request.get(), WINHTTP_QUERY_LOCATION);
            FetchResult out{{}, {}, "status " + std::to_string(status), static_cast<int>(status),
                            retry ? narrow(*retry) : "", location ? narrow(*location) : ""};
            read_validators(ex.request.get(), out);
            return out;
        }
        FetchResult out = finish(ex, hop.deadline);
        read_validators(ex.request.get(), out);
        return out;
    }

private:
    struct Exchange {
        Handle connection, request;
    };

    static void read_validators(HINTERNET request, FetchResult& out) {
        if (auto v = header(request, WINHTTP_QUERY_ETAG)) out.etag = narrow(*v);
        if (auto v = header(request, WINHTTP_QUERY_LAST_MODIFIED)) out.last_modified = narrow(*v);
    }

    // Before connecting: every address the host resolves to must be allowed
    // (the check after connecting then catches an answer that changed
    // meanwhile). A name that resolves to nothing fails in WinHTTP.
    static bool resolves_allowed(const AddressRule& rule, const Address& a) {
        for (const Endpoint& e : resolve_host(url_host(a.host), a.port, false))
            if (!rule.allows(e.address, e.port)) return false;
        return true;
    }

    // The server this request is connected to must be one the rule allows.
    static bool connected_allowed(const AddressRule& rule, HINTERNET request) {
        WINHTTP_CONNECTION_INFO info{};
        info.cbSize = sizeof info;
        DWORD size = sizeof info;
        if (!WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) return false;
        auto end = endpoint_of(reinterpret_cast<const sockaddr*>(&info.RemoteAddress));
        return end && rule.allows(end->address, end->port);
    }

    // Milliseconds left before the deadline; 0 once it has passed.
    static DWORD remaining_ms(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        return left > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(left);
    }

    // Every single wait of WinHTTP is bounded by what is left of the whole.
    static bool bound_waits(HINTERNET request, Clock::time_point deadline) {
        DWORD left = remaining_ms(deadline);
        if (left == 0) return false;
        int ms = static_cast<int>(left);
        WinHttpSetTimeouts(request, ms, ms, ms, ms);
        set_dword(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, left);
        return true;
    }

    // Send the GET and receive the response head; "" on success.
    std::string start(Exchange& ex, const Hop& hop) {
        auto a = crack(hop.address);
        if (!a) return "not an http or https address";
        const std::optional<ProxyServer>& proxy = hop.proxy;
        if (hop.connect_rule && !resolves_allowed(*hop.connect_rule, *a)) return "refused address";
        HINTERNET session = proxy ? session_via(proxy->host_port) : direct_->get();
        if (!session) return "no session for proxy " + proxy->host_port;
        ex.connection.reset(WinHttpConnect(session, a->host.c_str(), a->port, 0));
        if (!ex.connection) return describe("connect", GetLastError());
        ex.request.reset(WinHttpOpenRequest(ex.connection.get(), L"GET", a->path.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            a->secure ? WINHTTP_FLAG_SECURE : 0));
        if (!ex.request) return describe("open request", GetLastError());
        HINTERNET r = ex.request.get();
        set_dword(r, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER);
        set_dword(r, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
        set_dword(r, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, WINHTTP_PROTOCOL_FLAG_HTTP2);
        if (proxy && !proxy->user.empty()) {
            std::wstring user = widen(proxy->user), password = widen(proxy->password);
            WinHttpSetOption(r, WINHTTP_OPTION_PROXY_USERNAME, user.data(), static_cast<DWORD>(user.size()));
            WinHttpSetOption(r, WINHTTP_OPTION_PROXY_PASSWORD, password.data(), static_cast<DWORD>(password.size()));
        }
        if (!bound_waits(r, hop.deadline)) return "timed out";
        std::wstring extra = decompression_ ? L"" : L"Accept-Encoding: identity\r\n";
        for (const std::string& line : condition_lines(hop.validators)) extra += widen(line) + L"\r\n";
        const wchar_t* extra_text = extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str();
        DWORD extra_length = extra.empty() ? 0 : static_cast<DWORD>(-1L);
        if (!WinHttpSendRequest(r, extra_text, extra_length, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return describe("send", GetLastError());
        if (hop.connect_rule && !connected_allowed(*hop.connect_rule, r)) return "connected to a refused address";
        if (!bound_waits(r, hop.deadline)) return "timed out";
        if (!WinHttpReceiveResponse(r, nullptr)) return describe("receive", GetLastError());
        return {};
    }

    // The session through one proxy server, made on first use: a proxy is a
    // session's setting on every system, while a request's own proxy is not
    // honoured everywhere.
    HINTERNET session_via(const std::string& host_port) {
        std::lock_guard<std::mutex> g(via_lock_);
        auto it = via_.find(host_port);
        if (it == via_.end()) {
            it = via_.emplace(host_port, open_session(&host_port)).first;
            DWORD flags = WINHTTP_DECOMPRESSION_FLAG_GZIP;
            if (it->second && decompression_)
                WinHttpSetOption(it->second->get(), WINHTTP_OPTION_DECOMPRESSION, &flags, sizeof flags);
        }
        return it->second ? it->second->get() : nullptr;
    }

    // A session with the product's user agent, direct or through one proxy.
    std::unique_ptr<Handle> open_session(const std::string* proxy) {
        std::wstring name = proxy ? widen(*proxy) : std::wstring();
        auto session = std::make_unique<Handle>(
            WinHttpOpen(user_agent_.c_str(), proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                        proxy ? name.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!*session) return nullptr;
        // HTTP/2 where the system offers it; HTTP/1.1 otherwise.
        set_dword(session->get(), WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, WINHTTP_PROTOCOL_FLAG_HTTP2);
        return session;
    }

    // Read the body of a 200 answer up to the limit, within the deadline.
    FetchResult finish(Exchange& ex, Clock::time_point deadline) {
        HINTERNET r = ex.request.get();
        FetchResult out;
        if (!decompression_) {
            // The body could not be decoded here: not the bytes the caller needs.
            auto encoding = header(r, WINHTTP_QUERY_CONTENT_ENCODING);
            if (encoding && !encoding->empty() && _wcsicmp(encoding->c_str(), L"identity") != 0)
                return {{}, {}, "content encoding " + narrow(*encoding) + " cannot be decoded"};
        }
        std::vector<char> buffer(64 * 1024);
        while (out.body.size() < body_limit_) {
            if (!bound_waits(r, deadline)) {
                out.error = "timed out";
                return out;
            }
            // Ask what has arrived first: a read of more than that may wait
            // for the rest, however slowly it trickles in.
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(r, &available)) {
                out.error = describe("read", GetLastError());
                return out;  // with the bytes read so far
            }
            if (available == 0) break;
            DWORD want = static_cast<DWORD>(
                std::min<std::size_t>({buffer.size(), body_limit_ - out.body.size(), available}));
            DWORD got = 0;
            if (!WinHttpReadData(r, buffer.data(), want, &got)) {
                out.error = describe("read", GetLastError());
                return out;  // with the bytes read so far
            }
            if (got == 0) break;
            out.body.append(buffer.data(), got);
        }
        // Past the limit the rest is dropped; the handles close with the exchange.
        if (auto type = header(r, WINHTTP_QUERY_CONTENT_TYPE)) out.typ = narrow(*type);
        return out;
    }

    const std::wstring user_agent_;
    const std::size_t body_limit_;
    SystemProxy proxies_;
    // Sessions are safe for concurrent use and pool their connections.
    std::unique_ptr<Handle> direct_;
    std::mutex via_lock_;                                 // guards via_
    std::map<std::string, std::unique_ptr<Handle>> via_;  // by proxy "host:port"
    bool decompression_ = false;
};

}  // namespace

std::unique_ptr<HopClient> make_hop_client(const Settings& settings) {
    return std::make_unique<WinHttpHops>(settings);
}

}  // namespace vt
