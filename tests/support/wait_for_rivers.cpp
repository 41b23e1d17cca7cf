// Test executables that generate worlds end only after the background river plans and planet
// pictures they started: those read the generator's process-wide tables, which the process takes down as it
// ends.
#include <gtest/gtest.h>

#include "world/gen/maps/planet_bake.h"
#include "world/planets/body_relief.h"
#include "world/water/rivers.h"

namespace {

class RiverBuildsFinish : public ::testing::Environment {
public:
    void TearDown() override {
        mf::world::wait_for_river_builds();
        mf::world::stop_planet_bakes();
        mf::world::stop_body_relief_bakes();
    }
};

[[maybe_unused]] ::testing::Environment* const kRiverBuildsFinish =
    ::testing::AddGlobalTestEnvironment(new RiverBuildsFinish);

}  // namespace
