#pragma once
// A fixture that keeps the chunk cache out of the user's settings folder while a test runs.
#include <gtest/gtest.h>

#include "support/scoped_env.h"

class NoChunkCacheTest : public ::testing::Test {
private:
    mf::test::ScopedEnv cache_{"MORROWFEN_CHUNK_CACHE", ""};
};
