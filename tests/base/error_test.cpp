#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

mf::Result<int> parse_level(bool ok) {
    if (!ok) return mf::fail("bad level");
    return 3;
}

TEST(Error, ContextChainsOutermostFirst) {
    auto r = mf::with_context(parse_level(false), "reading settings");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "reading settings");
    ASSERT_NE(r.error().cause(), nullptr);
    EXPECT_EQ(r.error().cause()->message(), "bad level");
    EXPECT_EQ(r.error().context("opening the world").chain(),
              "opening the world: reading settings: bad level");
    // The innermost is the first cause, however many contexts wrap it; a lone error is its own.
    EXPECT_EQ(r.error().context("opening the world").innermost().message(), "bad level");
    const mf::Error lone("alone");
    EXPECT_EQ(&lone.innermost(), &lone);

    auto good = mf::with_context(parse_level(true), "unused");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 3);
}

TEST(Error, FromErrnoCarriesTheSystemText) {
    const mf::Error e = mf::Error::from_errno(ENOENT, "Open x.json");
    EXPECT_EQ(e.chain(), "Open x.json: No such file or directory");
}

}  // namespace
