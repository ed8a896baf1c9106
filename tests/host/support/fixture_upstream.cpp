// Child-process management of the fixture upstream server.
#include "fixture_upstream.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "http_client.hpp"

namespace vt::testing {

// Runs the Node fixture server as a child process and steers it over loopback. The constructors
// hand over to one start step, which forks, reads a JSON line naming the ports from the child's
// standard output, and leaves the port at 0 when that fails. Control requests then go over plain
// HTTP to that port, and numbers are picked out of the replies by hand. Beside this, it makes
// temporary folders and, through the openssl command line, certificates of the kind the HTTPS
// constructor takes.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string fixture_body(const std::string& rel) {
    return read_file(std::string(VT_SOURCE_DIR) + "/tests/fixture/bodies/" + rel);
}

namespace {

// The source tree: $VT_SOURCE_DIR, else found from this file's own path.
std::string source_dir() {
    // A variable that is set but empty counts as unset.
    if (const char* v = std::getenv("VT_SOURCE_DIR"); v && *v) return v;
    std::string here = __FILE__;
    const std::string tail = "/tests/host/support/fixture_upstream.cpp";
    // A relative __FILE__ without the leading slash does not match the tail, so the working
    // directory is then taken as the tree.
    if (here.size() > tail.size() && here.compare(here.size() - tail.size(), tail.size(), tail) == 0)
        return here.substr(0, here.size() - tail.size());
    return ".";
}

// Read one line from fd within the time limit; empty on time-out or end.
std::string read_line(int fd, int limit_ms) {
    std::string line;
    char c;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // The limit starts afresh for each byte, so it bounds a silence and not the whole line.
        if (::poll(&p, 1, limit_ms) <= 0) return {};
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
}

std::uint16_t json_port(const std::string& line, const std::string& key) {
    auto at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return 0;
    // The 3 covers two quotes and the colon: in {"port":27824} the key is found at 1, and 1 + 4 +
    // 3 = 8 is the first digit.
    return static_cast<std::uint16_t>(std::atoi(line.c_str() + at + key.size() + 3));
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vt-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer. If
    // it fails, the path stays empty and the destructor removes nothing.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

TestCerts make_test_certs(const std::string& d) {
    TestCerts c;
    c.ca = d + "/ca.pem";
    c.server_cert = d + "/server.pem";
    c.server_key = d + "/server.key";
    c.self_cert = d + "/self.pem";
    c.self_key = d + "/self.key";
    {
        // The inner block closes the stream, so the extensions are on disk before openssl reads
        // them.
        std::ofstream ext(d + "/server.ext");
        ext << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:upstream.invalid\n";
    }
    // With -nodes the keys are stored unencrypted, so openssl asks for no passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    // The order matters: signing needs the CA pair and the server's request from the two steps
    // before it. The first failure skips the rest and leaves ok false.
    c.ok = run("openssl req -x509" + ec + "-keyout " + d + "/ca.key -out " + c.ca +
               " -days 2 -subj '/CN=Vantorel test CA' -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign") &&
           run("openssl req" + ec + "-keyout " + c.server_key + " -out " + d +
               "/server.csr -subj /CN=127.0.0.1") &&
           run("openssl x509 -req -in " + d + "/server.csr -CA " + c.ca + " -CAkey " + d +
               "/ca.key -CAcreateserial -days 2 -out " + c.server_cert + " -extfile " + d + "/server.ext") &&
           run("openssl req -x509" + ec + "-keyout " + c.self_key + " -out " + c.self_cert +
               " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
    return c;
}

FixtureUpstream::FixtureUpstream() { start({}, {}); }
FixtureUpstream::FixtureUpstream(std::uint16_t port) { start({}, {}, port); }
FixtureUpstream::FixtureUpstream(const std::string& cert, const std::string& key) { start(cert, key); }

void FixtureUpstream::start(const std::string& cert, const std::string& key, std::uint16_t port) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::string script = source_dir() + "/tests/fixture/upstream.js";
    std::vector<std::string> args = {"node", script, "--port", std::to_string(port)};
    if (!cert.empty()) args.insert(args.end(), {"--tls-port", "0", "--cert", cert, "--key", key});
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not grow or change from here until
    // the exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The argument list is built before the fork, so the child allocates nothing: another thread
    // might have held the heap lock at that moment.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execvp("node", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    // With the parent's write end closed, a child that dies early, as with status 127 when node
    // cannot be run, ends the pipe and gives an empty line without the 15 s wait. Both ports then
    // become 0.
    std::string line = read_line(out[0], 15000);
    ::close(out[0]);
    port_ = json_port(line, "port");
    tls_port_ = json_port(line, "tlsPort");
}

FixtureUpstream::~FixtureUpstream() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting after the signal reaps the child, so it is gone before the destructor returns.
        int status;
        ::waitpid(pid_, &status, 0);
    }
}

std::string FixtureUpstream::base() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string FixtureUpstream::tls_base() const { return "https://127.0.0.1:" + std::to_string(tls_port_); }

std::string FixtureUpstream::control(const std::string& target) {
    Reply r = get(port_, target, "127.0.0.1:" + std::to_string(port_));
    // A failed request comes back as text starting with "error: ", which the callers that use atoi
    // read as 0.
    return r.ok ? r.body : std::string("error: ") + r.error;
}

std::string FixtureUpstream::mode(const std::string& query) { return control("/__ctl/mode?" + query); }
std::string FixtureUpstream::reset() { return control("/__ctl/reset"); }
int FixtureUpstream::count(const std::string& path) { return std::atoi(control("/__ctl/count?path=" + path).c_str()); }
std::string FixtureUpstream::counts() { return control("/__ctl/count"); }
std::string FixtureUpstream::last_headers(const std::string& path) { return control("/__ctl/last?path=" + path); }
int FixtureUpstream::connections() { return std::atoi(control("/__ctl/conns").c_str()); }
std::string FixtureUpstream::rain_limit(const std::string& query) { return control("/__ctl/limit?" + query); }

// The numbers of {"times":[a,b,...],"refused":n}, read without a JSON library.
std::vector<long long> FixtureUpstream::rain_times() {
    std::string body = control("/__ctl/rainviewer");
    std::vector<long long> out;
    auto open = body.find('['), close = body.find(']');
    // A reply without brackets, such as an error text, gives an empty list.
    if (open == std::string::npos || close == std::string::npos) return out;
    const char* p = body.c_str() + open + 1;
    const char* end = body.c_str() + close;
    while (p < end) {
        char* next = nullptr;
        long long v = std::strtoll(p, &next, 10);
        // Where no number starts, strtoll leaves next at p, and one character is skipped. For
        // [5,12] it reads 5, steps over the comma, then reads 12 and stops at the bracket.
        if (next == p) ++p;
        else out.push_back(v), p = next;
    }
    return out;
}

int FixtureUpstream::rain_refused() {
    std::string body = control("/__ctl/rainviewer");
    auto at = body.find("\"refused\":");
    // The 10 is the length of the quoted key with its colon. A reply without the key gives -1,
    // distinct from a true count of 0.
    return at == std::string::npos ? -1 : std::atoi(body.c_str() + at + 10);
}

}  // namespace vt::testing
