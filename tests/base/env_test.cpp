#include "base/env.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/scoped_env.h"

namespace mf::base {
namespace {

using test::ScopedEnv;

TEST(Env, FirstReadIsKeptForTheProcess) {
    ScopedEnv once("MF_ENV_TEST_ONCE", "first");
    ASSERT_EQ(env_once("MF_ENV_TEST_ONCE"), "first");
    once.set("second");
    EXPECT_EQ(env_once("MF_ENV_TEST_ONCE"), "first");
    EXPECT_TRUE(env_is("MF_ENV_TEST_ONCE", "first"));
    EXPECT_FALSE(env_is("MF_ENV_TEST_ONCE", "second"));
    EXPECT_EQ(env_now("MF_ENV_TEST_ONCE"), "second");
    once.set(std::nullopt);
    EXPECT_EQ(env_once("MF_ENV_TEST_ONCE"), "first");
    EXPECT_EQ(env_now("MF_ENV_TEST_ONCE"), std::nullopt);
}

TEST(Env, UnsetIsKeptTooAndDiffersFromEmpty) {
    ScopedEnv unset("MF_ENV_TEST_UNSET", std::nullopt);
    EXPECT_EQ(env_once("MF_ENV_TEST_UNSET"), std::nullopt);
    unset.set("1");
    EXPECT_EQ(env_once("MF_ENV_TEST_UNSET"), std::nullopt);
    EXPECT_FALSE(env_is("MF_ENV_TEST_UNSET", "1"));

    ScopedEnv empty("MF_ENV_TEST_EMPTY", "");
    EXPECT_EQ(env_once("MF_ENV_TEST_EMPTY"), "");
    EXPECT_TRUE(env_is("MF_ENV_TEST_EMPTY", ""));
    EXPECT_FALSE(env_is("MF_ENV_TEST_UNSET", ""));
}

TEST(Env, ConcurrentFirstReadsAgreeAndViewsStayValid) {
    ScopedEnv race("MF_ENV_TEST_RACE", "value");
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

// The tests' scoped variable: the value before it, or its absence, comes back however the scope
// changed it.
TEST(Env, ScopedVariablePutsBackWhatWasThere) {
    const char* name = "MF_ENV_TEST_SCOPED";
    ASSERT_EQ(env_now(name), std::nullopt);
    {
        ScopedEnv outer(name, "before");
        {
            ScopedEnv inner(name, std::nullopt);
            EXPECT_EQ(env_now(name), std::nullopt);
            inner.set("changed");
            EXPECT_EQ(env_now(name), "changed");
        }
        EXPECT_EQ(env_now(name), "before");
        {
            ScopedEnv inner(name, "");
            EXPECT_EQ(env_now(name), "");
            inner.set(nullptr);
            EXPECT_EQ(env_now(name), std::nullopt);
        }
        EXPECT_EQ(env_now(name), "before");
    }
    EXPECT_EQ(env_now(name), std::nullopt);
}

}  // namespace
}  // namespace mf::base
