// The resources of the built Vantorel.exe, read back under Wine the way
// Explorer reads them: the version information (the version of
// CMakeLists.txt, the maker, the copyright line with its sign, and the
// program's name as the description that Task Manager lists), the icon
// group (one PNG image per size of the committed icon file, byte for byte
// as long) and the application manifest as the build wrote it.
#include <gtest/gtest.h>

#include "version.hpp"
#include "fixture_upstream.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

// Compares what a helper program reads out of the built executable with the icon and manifest in
// the source tree. The helper gets its input and output paths through environment variables and
// writes a text file, which is compared as a whole with a text put together here. The icon part of
// that text is computed from the icon file's own directory, after a check that the directory has
// the intended sizes in the intended order.
const fs::path source_dir = VT_SOURCE_DIR;

// Reads a little-endian number by going from the highest byte down: the bytes 34 12 give 0x12,
// then 0x1234. The cast keeps bytes above 0x7f from being sign-extended into the result, and at()
// throws when the file is too short.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

// "icon<TAB><size> <bytes> png" lines for the images of an icon file.
std::string icon_lines(const std::string& ico) {
    std::string lines;
    for (std::uint32_t i = 0, n = le(ico, 4, 2); i < n; ++i) {
        // The directory entries follow a 6-byte header and take 16 bytes each, so entry 0 is at 6
        // and entry 5 at 86.
        std::size_t e = 6 + 16 * i;
        // The size field is a single byte, in which 0 stands for 256.
        std::uint32_t size = le(ico, e, 1) ? le(ico, e, 1) : 256, bytes = le(ico, e + 8, 4);
        bool png = ico.compare(le(ico, e + 12, 4), 4, "\x89PNG") == 0;
        lines += "icon\t" + std::to_string(size) + " " + std::to_string(bytes) + (png ? " png" : " other") + "\n";
    }
    return lines;
}

TEST(Resources, VersionIconAndManifestReadBackFromTheProgram) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    const fs::path out = wine.root / "resources.txt";
    Program reader(wine.exe("vt-resources.exe"),
                   {{"VT_RESOURCES_OF", windows_path(wine.exe("Vantorel.exe"))}, {"VT_RESOURCES_OUT", windows_path(out)}},
                   wine.root / "resources.log");
    ASSERT_EQ(reader.wait_exit(120s), std::optional<int>(0));
    const std::string got = vt::testing::read_file(out);

    const std::string ico = vt::testing::read_file(source_dir / "host/windows/vantorel.ico");
    const std::string icons = icon_lines(ico);
    EXPECT_EQ(icons, "icon\t16 " + std::to_string(le(ico, 6 + 8, 4)) + " png\nicon\t24 " +
                         std::to_string(le(ico, 22 + 8, 4)) + " png\nicon\t32 " + std::to_string(le(ico, 38 + 8, 4)) +
                         " png\nicon\t48 " + std::to_string(le(ico, 54 + 8, 4)) + " png\nicon\t64 " +
                         std::to_string(le(ico, 70 + 8, 4)) + " png\nicon\t256 " +
                         std::to_string(le(ico, 86 + 8, 4)) + " png\n")
        << "the committed icon file must hold PNG images of 16, 24, 32, 48, 64 and 256 pixels, in this order";

    const std::string manifest = vt::testing::read_file(wine.build / "generated/vantorel.manifest");
    EXPECT_NE(manifest.find("name=\"Vantorel\" version=\"" VT_FILE_VERSION "\""), std::string::npos) << manifest;
    const std::string want = "fixed\t" VT_FILE_VERSION "\n"
                             "ProductName\tVantorel\n"
                             "ProductVersion\t" VT_PRODUCT_VERSION "\n"
                             "FileVersion\t" VT_FILE_VERSION "\n"
                             "CompanyName\t" VT_MAKER_NAME "\n"
                             "FileDescription\tVantorel\n"
                             "LegalCopyright\t" VT_COPYRIGHT "\n"
                             "OriginalFilename\tVantorel.exe\n" +
                             icons + "manifest\t" + std::to_string(manifest.size()) + "\n" + manifest + "\n";
    EXPECT_EQ(got, want);
    for (const char* setting : {R"(level="asInvoker")", ">PerMonitorV2, PerMonitor<", ">UTF-8</activeCodePage>",
                                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
}

}  // namespace
