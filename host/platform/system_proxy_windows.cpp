// The user's system proxy settings through WinHTTP: the static proxy and
// bypass lists, a configuration script, automatic detection.
#include <windows.h>
#include <winhttp.h>

#include "system_proxy.hpp"
#include "wide_text.hpp"

namespace vt {
namespace {

// A failed detection (no script found on the network) is not tried again
// for this long, so that requests do not each wait for it.
constexpr auto detection_retry = std::chrono::minutes(5);

// Text WinHTTP allocated, taken over and freed.
std::string take(LPWSTR text) {
    if (!text) return {};
    std::string out = narrow(text);
    GlobalFree(text);
    return out;
}

}  // namespace

SystemProxy::SystemProxy(const std::wstring& user_agent) : environment_(ProxyConfig::from_environment()) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
    if (WinHttpGetIEProxyConfigForCurrentUser(&ie)) {
        system_.auto_detect = ie.fAutoDetect != FALSE;
        system_.auto_config_url = take(ie.lpszAutoConfigUrl);
        system_.proxy = take(ie.lpszProxy);
        system_.bypass = take(ie.lpszProxyBypass);
    }
    if (system_.auto_detect || !system_.auto_config_url.empty()) {
        session_ = WinHttpOpen(user_agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
        // Finding and fetching a script is bounded well inside the 45-second limit.
        if (session_) WinHttpSetTimeouts(session_, 5000, 5000, 10000, 10000);
    }
}

SystemProxy::~SystemProxy() {
    if (session_) WinHttpCloseHandle(session_);
}

std::string SystemProxy::proxy_for(const std::string& address, std::string_view scheme, std::string_view host) {
    ProxyRoute route = choose_proxy(environment_, system_, scheme, host);
    if (route.kind == ProxyRoute::Kind::automatic) return ask(address, scheme, host);
    return route.proxy;
}

std::string SystemProxy::ask(const std::string& address, std::string_view scheme, std::string_view host) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    bool detect = system_.auto_detect;
    if (detect) {
        std::lock_guard<std::mutex> g(lock_);
        detect = detection_failed_ == std::chrono::steady_clock::time_point{} ||
                 std::chrono::steady_clock::now() - detection_failed_ > detection_retry;
    }
    if (detect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    const std::wstring script = widen(system_.auto_config_url);
    if (!script.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script.c_str();
    }
    if (session_ && options.dwFlags) {
        WINHTTP_PROXY_INFO info{};
        const std::wstring url = widen(address);
        if (WinHttpGetProxyForUrl(session_, url.c_str(), &options, &info)) {
            std::string list = take(info.lpszProxy), bypass = take(info.lpszProxyBypass);
            if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return {};
            return static_proxy_for(list, bypass, scheme, host);
        }
        if (detect && GetLastError() == ERROR_WINHTTP_AUTODETECTION_FAILED) {
            std::lock_guard<std::mutex> g(lock_);
            detection_failed_ = std::chrono::steady_clock::now();
        }
    }
    // No answer from a script: the static settings, as the system's own clients do.
    return static_proxy_for(system_.proxy, system_.bypass, scheme, host);
}

}  // namespace vt
