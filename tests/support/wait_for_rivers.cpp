// Test executables that generate worlds end only after the background river plans they started:
// those plans read the generator's process-wide tables, which the process takes down as it ends.
#include <gtest/gtest.h>

#include "world/water/rivers.h"

namespace {

class RiverBuildsFinish : public ::testing::Environment {
public:
    void TearDown() override { mf::world::wait_for_river_builds(); }
};

[[maybe_unused]] ::testing::Environment* const kRiverBuildsFinish =
    ::testing::AddGlobalTestEnvironment(new RiverBuildsFinish);

}  // namespace
