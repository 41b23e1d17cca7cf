#include "app/window/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/entry/run.h"
#include "base/switches.h"

namespace mf::app {
namespace {

// SDL lands on a driver without windows by itself when no display the environment names takes its
// connection (an X server that resets refuses the clients connecting meanwhile): the displays
// named are what failed. With SDL_VIDEODRIVER picking the driver, or nothing named, there is no
// display.
TEST(WindowDriver, TheDisplaysNamedThatTookNoConnectionAreNamed) {
    using base::Switch;
    struct Case {
        const char* name;
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::optional<std::string> asked;  // SDL_VIDEODRIVER
        const char* driver;                // where SDL landed
        std::string message;
    };
    const auto none = [](const char* driver) {
        return no_display_text() + " (SDL video driver " + driver + ")";
    };
    const auto refused = [](const char* named, const char* driver) {
        return std::string("No display named in the environment took the game's connection (") + named +
               "): no server answers there, or it refused the connection (SDL video driver " + driver + ")";
    };
    const Case cases[] = {
        {"X", ":7", std::nullopt, std::nullopt, "offscreen", refused("DISPLAY=:7", "offscreen")},
        {"Wayland", std::nullopt, "wayland-1", std::nullopt, "offscreen",
         refused("WAYLAND_DISPLAY=wayland-1", "offscreen")},
        {"both", ":7", "wayland-1", std::nullopt, "dummy",
         refused("DISPLAY=:7, WAYLAND_DISPLAY=wayland-1", "dummy")},
        {"empty", "", "", std::nullopt, "offscreen", none("offscreen")},
        {"unset", std::nullopt, std::nullopt, std::nullopt, "offscreen", none("offscreen")},
        {"driver asked", ":7", std::nullopt, "offscreen", "offscreen", none("offscreen")},
        {"empty driver asked", ":7", std::nullopt, "", "offscreen", refused("DISPLAY=:7", "offscreen")},
    };
    for (const Case& c : cases) {
        const base::ScopedSwitch display(Switch::Display, c.display);
        const base::ScopedSwitch wayland(Switch::WaylandDisplay, c.wayland);
        const base::ScopedSwitch asked(Switch::SdlVideoDriver, c.asked);
        EXPECT_EQ(no_window_driver_error(c.driver).chain(), c.message) << c.name;
    }
}

}  // namespace
}  // namespace mf::app
