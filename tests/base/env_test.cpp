#include "base/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace mf::base {
namespace {

TEST(Env, FirstReadIsKeptForTheProcess) {
    ::setenv("MF_ENV_TEST_ONCE", "first", 1);
    ASSERT_EQ(env_once("MF_ENV_TEST_ONCE"), "first");
    ::setenv("MF_ENV_TEST_ONCE", "second", 1);
    EXPECT_EQ(env_once("MF_ENV_TEST_ONCE"), "first");
    EXPECT_TRUE(env_is("MF_ENV_TEST_ONCE", "first"));
    EXPECT_FALSE(env_is("MF_ENV_TEST_ONCE", "second"));
    EXPECT_EQ(env_now("MF_ENV_TEST_ONCE"), "second");
    ::unsetenv("MF_ENV_TEST_ONCE");
    EXPECT_EQ(env_once("MF_ENV_TEST_ONCE"), "first");
    EXPECT_EQ(env_now("MF_ENV_TEST_ONCE"), std::nullopt);
}

TEST(Env, UnsetIsKeptTooAndDiffersFromEmpty) {
    ::unsetenv("MF_ENV_TEST_UNSET");
    EXPECT_EQ(env_once("MF_ENV_TEST_UNSET"), std::nullopt);
    ::setenv("MF_ENV_TEST_UNSET", "1", 1);
    EXPECT_EQ(env_once("MF_ENV_TEST_UNSET"), std::nullopt);
    EXPECT_FALSE(env_is("MF_ENV_TEST_UNSET", "1"));

    ::setenv("MF_ENV_TEST_EMPTY", "", 1);
    EXPECT_EQ(env_once("MF_ENV_TEST_EMPTY"), "");
    EXPECT_TRUE(env_is("MF_ENV_TEST_EMPTY", ""));
    EXPECT_FALSE(env_is("MF_ENV_TEST_UNSET", ""));
}

TEST(Env, ConcurrentFirstReadsAgreeAndViewsStayValid) {
    ::setenv("MF_ENV_TEST_RACE", "value", 1);
    std::vector<std::string_view> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            // Other names inserted meanwhile must not move the stored strings.
            for (int k = 0; k < 50; ++k)
                env_once("MF_ENV_TEST_FILL_" + std::to_string(i * 100 + k));
            seen[i] = *env_once("MF_ENV_TEST_RACE");
        });
    }
    for (auto& t : threads)
        t.join();
    for (std::string_view v : seen) {
        EXPECT_EQ(v, "value");
        EXPECT_EQ(v.data(), seen[0].data());
    }
}

}  // namespace
}  // namespace mf::base
