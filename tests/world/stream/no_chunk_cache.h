#pragma once
// A fixture that keeps the chunk cache out of the user's settings folder while a test runs.
#include <gtest/gtest.h>

#include "base/switches.h"

class NoChunkCacheTest : public ::testing::Test {
private:
    mf::base::ScopedSwitch cache_{mf::base::Switch::ChunkCache, ""};
};
