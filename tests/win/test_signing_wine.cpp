// The signing step (tools/sign-windows.sh) on a copy of Vantorel.exe, with a
// throwaway code-signing certificate made by openssl for this run: without
// a certificate it changes nothing; with a wrong password it fails and
// changes nothing; with the right one the copy verifies against that
// certificate, its Vantorel.exe.sha256 line is the signed file's digest, and
// the signed copy still runs under Wine.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "instance.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;
};

// A shell command line, its status and its output (both streams).
Outcome shell(const std::string& command) {
    Outcome r;
    FILE* p = ::popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string sha256_line(const fs::path& file) {
    Outcome r = shell("cd " + quoted(file.parent_path()) + " && sha256sum " + quoted(file.filename()));
    return r.status == 0 ? r.output : "sha256sum failed: " + r.output;
}

TEST(Signing, SignsACopyThatVerifiesAndStillRuns) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    const fs::path dir = wine.root / "signing";
    fs::create_directories(dir);
    // A password of this run only.
    std::random_device random;
    const std::string password = "t" + std::to_string(random()) + std::to_string(random());
    Outcome made = shell("cd " + quoted(dir) +
                     " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                     " -subj '/CN=Vantorel test signing' -addext extendedKeyUsage=codeSigning"
                     " && openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout pass:" +
                     password);
    ASSERT_EQ(made.status, 0) << made.output;

    const fs::path exe = dir / "Vantorel.exe";
    const std::string script = std::string(VT_SOURCE_DIR) + "/tools/sign-windows.sh";
    struct Case {
        std::string name;
        std::string environment;  // before the script
        int status;
        std::string says;  // in its output
        bool signs;
    };
    const Case cases[] = {
        {"no certificate", "env -u VT_SIGN_PFX VT_SIGN_PASSWORD=" + password, 0, "VT_SIGN_PFX is not set", false},
        {"wrong password", "VT_SIGN_PFX=" + quoted(dir / "cert.p12") + " VT_SIGN_PASSWORD=wrong", 1,
         "signing failed", false},
        {"missing certificate file", "VT_SIGN_PFX=" + quoted(dir / "none.p12") + " VT_SIGN_PASSWORD=" + password, 1,
         "does not exist", false},
        {"certificate and password", "VT_SIGN_PFX=" + quoted(dir / "cert.p12") + " VT_SIGN_PASSWORD=" + password, 0,
         "signed", true},
    };
    for (const auto& c : cases) {
        fs::copy_file(wine.exe("Vantorel.exe"), exe, fs::copy_options::overwrite_existing);
        fs::remove(dir / "Vantorel.exe.sha256");
        const std::string before = vt::testing::read_file(exe);
        Outcome run = shell(c.environment + " bash " + script + " " + quoted(exe));
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find(password), std::string::npos) << c.name << ": the password was printed";
        if (!c.signs) {
            EXPECT_EQ(vt::testing::read_file(exe), before) << c.name << ": the program was changed";
            EXPECT_FALSE(fs::exists(dir / "Vantorel.exe.sha256")) << c.name;
            continue;
        }
        EXPECT_NE(vt::testing::read_file(exe), before);
        Outcome verify = shell("osslsigncode verify -CAfile " + quoted(dir / "cert.pem") + " -in " + quoted(exe));
        EXPECT_EQ(verify.status, 0) << verify.output;
        EXPECT_NE(verify.output.find("Signature verification: ok"), std::string::npos) << verify.output;
        EXPECT_NE(verify.output.find("Vantorel test signing"), std::string::npos) << verify.output;
        ASSERT_TRUE(fs::exists(dir / "Vantorel.exe.sha256"));
        EXPECT_EQ(vt::testing::read_file(dir / "Vantorel.exe.sha256"), sha256_line(exe));
        EXPECT_EQ(shell("cd " + quoted(dir) + " && sha256sum -c Vantorel.exe.sha256").status, 0);
    }

    // The signed copy is still the program.
    Program program(exe, {{"LocalAppData", windows_path(dir)}, {"VT_NOOPEN", "1"}}, dir / "program.log");
    ASSERT_TRUE(vt::wine::wait_serving(47813)) << "the signed Vantorel.exe did not answer /ping";
    auto ping = vt::testing::get(47813, "/ping", "127.0.0.1:47813");
    EXPECT_EQ(ping.header("X-Vantorel"), vt::ping_mark());
    EXPECT_TRUE(program.running());
    wine.end_all();
}

// The build's own digest line beside the program.
TEST(Signing, TheBuildWritesTheDigestBesideTheProgram) {
    const fs::path exe = fs::path(VT_WINDOWS_BUILD_DIR) / "Vantorel.exe";
    ASSERT_TRUE(fs::exists(exe.string() + ".sha256")) << "build the Windows program with tools/build-windows.sh";
    EXPECT_EQ(vt::testing::read_file(exe.string() + ".sha256"), sha256_line(exe));
}

}  // namespace
