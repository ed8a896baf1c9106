// The system's proxy settings under Wine, written to the prefix's registry
// as the system's settings dialog stores them: a static proxy, its bypass
// list, proxies by scheme, a configuration script, detection that finds
// nothing; the variables winning over them; loopback never through a proxy;
// and proxy schemes WinHTTP cannot speak refused. vantorel-wineproxy.exe
// (port 27835) has its sources on a name only a proxy (the fixture server on
// 27834, which answers absolute-form requests) can reach; vantorel-wine.exe
// (27833) has them on the fixture itself, on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

#include "http_client.hpp"
#include "loopback_server.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
namespace fs = std::filesystem;

const std::string kp_path = "/products/noaa-planetary-k-index.json";
using vt::wine::direct;
using vt::wine::detect;
using vt::wine::use_proxy;
using vt::wine::use_script;

// One configuration script served on 127.0.0.1:27836, to every request.
class ScriptServer {
public:
    explicit ScriptServer(std::string script)
        : script_(std::move(script)), server_(27836, [this](int fd, const std::atomic<bool>&) { handle(fd); }) {}
    bool ok() const { return server_.ok(); }
    int served() const { return served_; }

private:
    void handle(int fd) {
        if (vt::testing::read_head(fd).empty()) return;
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\nContent-Length: " +
                            std::to_string(script_.size()) + "\r\nConnection: close\r\n\r\n" + script_;
        if (::write(fd, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size())) ++served_;
    }

    std::string script_;
    std::atomic<int> served_{0};
    vt::testing::LoopbackServer server_;  // last: it calls handle() until it goes
};

class SystemProxy : public ::testing::Test {
protected:
    const Wine& wine = Wine::get();
    std::unique_ptr<Fixture> fixture;

    void SetUp() override {
        ASSERT_TRUE(wine.ok()) << wine.error;
        fixture = std::make_unique<Fixture>(27834);
        ASSERT_TRUE(fixture->running());
    }
    void TearDown() override {
        wine.end_all();
        wine.reg(vt::wine::forget_proxy_settings());
    }
    void store(std::uint32_t flags, const std::string& proxy, const std::string& bypass = "",
               const std::string& script = "") {
        ASSERT_TRUE(wine.reg(vt::wine::store_proxy_settings(flags, proxy, bypass, script)));
    }
    // Start a build with the environment, ask it for the kp source once, end it.
    unsigned kp_status(const std::string& exe, std::uint16_t port, std::map<std::string, std::string> env,
                       const std::string& name) {
        fixture->control("/__ctl/reset");
        env["VT_NOOPEN"] = "1";
        // A data folder per start: no earlier start's recording answers for the source.
        env["LocalAppData"] = vt::wine::windows_path(
            wine.root / "system-proxy" /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + std::to_string(++starts)));
        Program program(wine.exe(exe), env, wine.root / ("system-proxy-" + name + ".log"));
        if (!vt::wine::wait_serving(port)) return 0;
        auto r = vt::testing::get(port, "/vantorel/proxy.php?k=kp", "127.0.0.1:" + std::to_string(port));
        wine.end_all();
        return r.ok ? r.status : 0;
    }
    unsigned through_name(std::map<std::string, std::string> env, const std::string& name) {
        return kp_status("vantorel-wineproxy.exe", 27835, std::move(env), name);
    }
    int starts = 0;
    bool proxied() { return fixture->last_headers(kp_path).find(R"("host":"upstream.invalid")") != std::string::npos; }
};

TEST_F(SystemProxy, StaticProxyByScheme) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char* proxy;
        bool through_proxy;
    } cases[] = {
        {"for-all", direct | use_proxy, "127.0.0.1:27834", true},
        {"for-http", direct | use_proxy, "http=127.0.0.1:27834;https=127.0.0.1:1", true},
        {"for-https-only", direct | use_proxy, "https=127.0.0.1:27834", false},
        {"proxy-off", direct, "127.0.0.1:27834", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.flags, c.proxy);
        unsigned status = through_name({}, c.name);
        if (c.through_proxy) {
            EXPECT_EQ(status, 200u);
            EXPECT_TRUE(proxied()) << fixture->last_headers(kp_path);
        } else {
            EXPECT_EQ(status, 502u);
            EXPECT_EQ(fixture->count(kp_path), 0);
        }
    }
}

TEST_F(SystemProxy, BypassListSendsMatchingHostsDirect) {
    for (const char* bypass : {"*.invalid", "<local>;upstream.invalid", "UPSTREAM.*"}) {
        SCOPED_TRACE(bypass);
        store(direct | use_proxy, "127.0.0.1:27834", bypass);
        EXPECT_EQ(through_name({}, "bypass"), 502u);
        EXPECT_EQ(fixture->count(kp_path), 0);
    }
    store(direct | use_proxy, "127.0.0.1:27834", "*.example.org;<local>");
    EXPECT_EQ(through_name({}, "not-bypassed"), 200u);
    EXPECT_TRUE(proxied());
}

TEST_F(SystemProxy, ConfigurationScriptIsAsked) {
    ScriptServer script(
        "function FindProxyForURL(url, host) {\n"
        "  if (shExpMatch(host, \"*.invalid\")) return \"PROXY 127.0.0.1:27834\";\n"
        "  return \"DIRECT\";\n"
        "}\n");
    ASSERT_TRUE(script.ok()) << "port 27836 is taken";
    // The static proxy is dead: only the script's answer can reach the fixture.
    store(direct | use_script | use_proxy, "127.0.0.1:1", "", "http://127.0.0.1:27836/proxy.pac");
    EXPECT_EQ(through_name({}, "script"), 200u);
    EXPECT_TRUE(proxied()) << fixture->last_headers(kp_path);
    EXPECT_GE(script.served(), 1);
}

TEST_F(SystemProxy, FailedDetectionFallsBackToTheStaticProxy) {
    // No network to find a script on in the tests' namespace.
    store(direct | detect | use_proxy, "127.0.0.1:27834");
    EXPECT_EQ(through_name({}, "detect"), 200u);
    EXPECT_TRUE(proxied());
}

TEST_F(SystemProxy, VariablesWinOverTheSystemSettings) {
    store(direct | use_proxy, "127.0.0.1:27834");
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
    } cases[] = {
        {"dead-variable", {{"HTTP_PROXY", "http://127.0.0.1:1"}}},
        {"no-proxy-only", {{"NO_PROXY", "example.org"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(through_name(c.env, c.name), 502u);
        EXPECT_EQ(fixture->count(kp_path), 0);
    }
}

TEST_F(SystemProxy, LoopbackNeverGoesThroughTheSystemProxy) {
    store(direct | use_proxy, "127.0.0.1:1");
    EXPECT_EQ(kp_status("vantorel-wine.exe", 27833, {}, "loopback"), 200u);
    EXPECT_EQ(fixture->count(kp_path), 1);
}

// WinHTTP speaks to plain HTTP proxies only: a SOCKS or https:// proxy is a
// failed fetch, never the same server spoken to as a plain HTTP proxy.
TEST_F(SystemProxy, SchemesWinHttpCannotSpeakAreRefused) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* system;
    } cases[] = {
        {"env-socks5", {{"HTTP_PROXY", "socks5://127.0.0.1:27834"}}, ""},
        {"env-https", {{"HTTP_PROXY", "https://127.0.0.1:27834"}}, ""},
        {"system-socks", {}, "socks=127.0.0.1:27834"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.system) store(direct | use_proxy, c.system);
        EXPECT_EQ(through_name(c.env, c.name), 502u);
        EXPECT_EQ(fixture->count(kp_path), 0);
    }
}

}  // namespace
