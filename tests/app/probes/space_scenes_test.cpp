#include "app/probes/space_scenes.h"

#include <gtest/gtest.h>

#include "sky/planets.h"

namespace mf::app {
namespace {

// The capture spheres reach 120 m beyond each planet, tested in planet order.
TEST(SpaceScenes, CaptureSpheresOfThePlanets) {
    struct Case {
        std::array<float, 3> point;
        std::optional<uint8_t> planet;
    };
    const auto above = [](uint8_t k, float over) {
        const sky::SolarBody& b = sky::PLANETS[k];
        return std::array<float, 3>{b.center[0], b.center[1] + b.radius + over, b.center[2]};
    };
    const Case cases[] = {
        {above(0, 119.0f), 0},
        {above(0, 121.0f), std::nullopt},
        {above(3, 0.0f), 3},
        {above(4, 60.0f), 4},
        {{0.0f, 100.0f, 0.0f}, std::nullopt},
        // The Belt and the gas giants capture nothing.
        {{17000.0f, 25000.0f, -3000.0f}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planet_captured_at(c.point), c.planet)
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
}

}  // namespace
}  // namespace mf::app
