// The fixture upstream server (tests/fixture/upstream.js) as a child process
// on an ephemeral loopback port, ended when the object goes; and a throw-away
// test CA with a server certificate it signs and a self-signed one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt::testing {

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Certificates made with the openssl command line for 127.0.0.1 (the server
// certificate also for upstream.invalid, a name only a proxy reaches).
struct TestCerts {
    std::string ca;                          // the test CA's certificate
    std::string server_cert, server_key;     // signed by the test CA
    std::string self_cert, self_key;         // self-signed
    bool ok = false;
};
TestCerts make_test_certs(const std::string& folder);

// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The bytes of a fixture body, by its path below tests/fixture/bodies/.
std::string fixture_body(const std::string& rel);

class FixtureUpstream {
public:
    // Plain HTTP only, or HTTP plus HTTPS with the given certificate and key.
    FixtureUpstream();
    // Plain HTTP on a fixed port (the test programs' compiled-in fixture address).
    explicit FixtureUpstream(std::uint16_t port);
    FixtureUpstream(const std::string& cert, const std::string& key);
    ~FixtureUpstream();
    FixtureUpstream(const FixtureUpstream&) = delete;
    FixtureUpstream& operator=(const FixtureUpstream&) = delete;

    bool running() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    std::string base() const;       // http://127.0.0.1:<port>
    std::string tls_base() const;   // https://127.0.0.1:<tls port>

    // The control requests of upstream.js; each returns the reply body.
    std::string mode(const std::string& query);
    std::string reset();
    int count(const std::string& path);
    std::string counts();                       // JSON of every path's count
    std::string last_headers(const std::string& path);
    int connections();
    // RainViewer's limit ("requests=N&seconds=S") and the times (ms) of the requests it counted.
    std::string rain_limit(const std::string& query);
    std::vector<long long> rain_times();
    int rain_refused();

private:
    void start(const std::string& cert, const std::string& key, std::uint16_t port = 0);
    std::string control(const std::string& target);

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t tls_port_ = 0;
};

}  // namespace vt::testing
