// Telling our running copy from another program on the port: the mark of
// the /ping answer, and the question asked of whatever holds the port.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture_tree.hpp"
#include "instance.hpp"
#include "loopback_server.hpp"
#include "test_server.hpp"

namespace {

TEST(PingMark, OnlyA204WithOurProductNameCounts) {
    struct Case {
        unsigned status;
        std::string mark;
        bool ours;
    };
    const Case cases[] = {
        {204, "Vantorel/1.0", true},
        {204, "Vantorel/2.3", true},    // another version of this program is still our copy
        {204, "", false},               // an ordinary 204
        {204, "Vantorel/", false},      // no version
        {204, "Vantorel", false},
        {204, "vantorel/1.0", false},
        {204, "Other/1.0", false},
        {204, " Vantorel/1.0", false},
        {200, "Vantorel/1.0", false},
        {404, "Vantorel/1.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::is_our_ping(c.status, c.mark), c.ours) << c.status << " '" << c.mark << "'";
    EXPECT_EQ(vt::ping_mark(), "Vantorel/" VT_PRODUCT_VERSION);
    EXPECT_TRUE(vt::is_our_ping(204, vt::ping_mark()));
}

TEST(PingMark, TheMessageNamesThePort) {
    EXPECT_EQ(vt::port_taken_message(47813), "Port 47813 is in use by another program; Vantorel cannot start");
    EXPECT_EQ(vt::port_taken_message(27827), "Port 27827 is in use by another program; Vantorel cannot start");
}

TEST(PortHolder, OurServerIsOurCopy) {
    vt::testing::TestServer server{vt::testing::fixture_tree()};
    EXPECT_TRUE(vt::port_held_by_our_copy(server.settings()));
}

// Whatever else holds the port: each answers the first request its way.
TEST(PortHolder, AnythingElseIsAnotherProgram) {
    struct Case {
        std::string name;
        std::string answer;  // sent after the request head; empty: nothing is sent
        bool close_at_once;
    };
    const Case cases[] = {
        {"an ordinary 204", "HTTP/1.1 204 No Content\r\n\r\n", false},
        {"a foreign mark", "HTTP/1.1 204 No Content\r\nX-Vantorel: Other/1.0\r\n\r\n", false},
        {"our mark on a 200", "HTTP/1.1 200 OK\r\nX-Vantorel: Vantorel/1.0\r\nContent-Length: 0\r\n\r\n", false},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", false},
        {"closed at once", "", true},
        {"accepts and never answers", "", false},
    };
    for (const auto& c : cases) {
        vt::testing::LoopbackServer holder(0, [&](int fd, const std::atomic<bool>& stop) {
            if (!c.close_at_once) vt::testing::answer_or_hold(fd, c.answer, stop);
        });
        ASSERT_TRUE(holder.ok()) << c.name;
        vt::Settings settings = vt::Settings::defaults();
        settings.listen_port = holder.port();
        settings.port_holder_wait_milliseconds = 500;
        EXPECT_FALSE(vt::port_held_by_our_copy(settings)) << c.name;
    }
}

TEST(PortHolder, NothingListeningIsNotOurCopy) {
    std::uint16_t free_port = 0;
    {
        vt::testing::LoopbackServer gone(0, [](int, const std::atomic<bool>&) {});
        free_port = gone.port();
    }
    vt::Settings settings = vt::Settings::defaults();
    settings.listen_port = free_port;
    EXPECT_FALSE(vt::port_held_by_our_copy(settings));
}

}  // namespace
