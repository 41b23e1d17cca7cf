#pragma once
// A fixture that keeps the chunk cache out of the user's settings folder while a test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

class NoChunkCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("MORROWFEN_CHUNK_CACHE")) saved_ = v;
        ::setenv("MORROWFEN_CHUNK_CACHE", "", 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("MORROWFEN_CHUNK_CACHE", saved_->c_str(), 1);
        } else {
            ::unsetenv("MORROWFEN_CHUNK_CACHE");
        }
    }

private:
    std::optional<std::string> saved_;
};
