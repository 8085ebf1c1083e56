#include "desktop/Compositing.h"

#include <gtest/gtest.h>

namespace CompositingTests {

using namespace pelmar;

TEST(Compositing, TheScreenADisplayNameNames)
{
    const struct {
        const char* display;
        int screen;
    } cases[] = {{":0", 0}, {":1.2", 2}, {"host:0.1", 1}, {"[::1]:3.4", 4}, {"", 0}, {":0.x", 0}, {"unix:9", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Compositing::screenOf(QByteArray(c.display)), c.screen) << c.display;
}

// Off an X display (the tests run offscreen) the screen is taken as
// composed, as under Wayland.
TEST(Compositing, AnythingButXComposes)
{
    EXPECT_TRUE(Compositing::isRunning());
}

} // namespace CompositingTests
