// The proxy each outbound request takes on Windows: the environment's
// variables when any is set, else the user's system proxy settings (read
// once, when the client is made), with a configuration script or automatic
// detection asked through WinHTTP. Loopback is always direct.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "../proxy_choice.hpp"

namespace vt {

class SystemProxy {
public:
    explicit SystemProxy(const std::wstring& user_agent);
    ~SystemProxy();
    SystemProxy(const SystemProxy&) = delete;
    SystemProxy& operator=(const SystemProxy&) = delete;

    // The proxy value for the address (its scheme and host given apart); "" to go direct.
    std::string proxy_for(const std::string& address, std::string_view scheme, std::string_view host);

private:
    // A script's or detection's answer; the static settings where there is none.
    std::string ask(const std::string& address, std::string_view scheme, std::string_view host);

    const ProxyConfig environment_;
    SystemProxySettings system_;
    void* session_ = nullptr;  // WinHTTP session for asking scripts; null when none is needed
    std::mutex lock_;          // guards detection_failed_
    std::chrono::steady_clock::time_point detection_failed_{};  // last failed detection, if any
};

}  // namespace vt
