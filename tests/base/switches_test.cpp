#include "base/switches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/scoped_env.h"

namespace mf::base {
namespace {

using Value = std::optional<std::string_view>;

TEST(KeptSwitches, EachRuleTakesOnlyItsExactValue) {
    struct Case {
        Value value;
        bool park, fluids, cold;
    };
    const Case cases[] = {
        {std::nullopt, true, true, false}, {"0", false, true, false},    {"1", true, false, true},
        {"00", true, true, false},         {"false", true, true, false}, {"true", true, true, false},
        {"", true, true, false},           {"1 ", true, true, false},    {" 0", true, true, false},
        {"\xff\xfe", true, true, false},  // not valid text
    };
    for (const Case& c : cases) {
        const std::string shown(c.value.value_or("unset"));
        EXPECT_EQ(space_park_from(c.value), c.park) << shown;
        EXPECT_EQ(fluids_on_from(c.value), c.fluids) << shown;
        EXPECT_EQ(far_pool_cold_from(c.value), c.cold) << shown;
    }
}

TEST(KeptSwitches, LightDiagReadsAnUnsignedDecimalOrZero) {
    const std::pair<Value, uint32_t> cases[] = {
        {std::nullopt, 0}, {"7", 7},      {"+7", 7},
        {"-7", 0},         {"7x", 0},     {"", 0},
        {"+", 0},          {" 7", 0},     {"4294967295", 4294967295u},
        {"4294967296", 0}, {"00012", 12}, {"99999999999999999999", 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(light_diag_from(value), expected) << value.value_or("unset");
}

// The first ask keeps the value: neither the environment nor the record changes it later, and
// every thread sees the same.
TEST(KeptSwitches, FirstAskIsKeptForTheProcess) {
    const bool park = space_park_on(), fluids = fluids_on(), cold = far_pool_cold();
    const uint32_t diag = light_diag();
    test::ScopedEnv env_park("MORROWFEN_SPACE_PARK", park ? "0" : "1");
    test::ScopedEnv env_fluids("MORROWFEN_FLUIDE_OFF", fluids ? "1" : "0");
    test::ScopedEnv env_cold("FAR_POOL_COLD", cold ? "0" : "1");
    test::ScopedEnv env_diag("MORROWFEN_LIGHT_DIAG", "3");
    const ScopedSwitch s_park(Switch::SpacePark, park ? "0" : "1");
    const ScopedSwitch s_fluids(Switch::FluideOff, fluids ? "1" : "0");
    const ScopedSwitch s_cold(Switch::FarPoolCold, cold ? "0" : "1");
    const ScopedSwitch s_diag(Switch::LightDiag, std::to_string(diag + 1));
    std::vector<std::thread> threads;
    std::vector<int> same(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            same[i] = space_park_on() == park && fluids_on() == fluids && far_pool_cold() == cold &&
                      light_diag() == diag;
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(same[i], 1) << "thread " << i;
}

TEST(KeptSwitches, TheRecordNamesTheVariables) {
    EXPECT_EQ(switch_name(Switch::SpacePark), "MORROWFEN_SPACE_PARK");
    EXPECT_EQ(switch_name(Switch::FarPoolCold), "FAR_POOL_COLD");
    EXPECT_EQ(switch_name(Switch::FluideOff), "MORROWFEN_FLUIDE_OFF");
    EXPECT_EQ(switch_name(Switch::LightDiag), "MORROWFEN_LIGHT_DIAG");
}

// The table is the one list of the variables the program reads: each row names its variable once,
// says what it changes and what holds unset, and the README's table lists every one.
TEST(SwitchTable, EveryVariableHasOneRowAndARowInTheReadme) {
    std::ifstream file(std::string(MF_TEST_DATA) + "/../../README.md");
    ASSERT_TRUE(file) << "the README beside the sources";
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(switch_table().size(), kSwitchCount);
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < kSwitchCount; ++i) {
        const SwitchInfo& row = switch_table()[i];
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(names.insert(row.name).second) << "named twice";
        EXPECT_FALSE(row.meaning.empty());
        EXPECT_FALSE(row.unset.empty());
        EXPECT_EQ(switch_name(static_cast<Switch>(i)), row.name);
        EXPECT_EQ(find_switch(row.name), static_cast<Switch>(i));
        EXPECT_NE(readme.find("| `" + std::string(row.name) + "` |"), std::string::npos)
            << "not in the README";
    }
    EXPECT_EQ(find_switch("MORROWFEN_NO_SUCH_SWITCH"), std::nullopt);
    EXPECT_EQ(find_switch("morrowfen_flora"), std::nullopt) << "names compare exactly";
}

// A place that must see a change at once asks switch_now: it reads the environment at every ask,
// even for a switch the record keeps from its first read, and a scope's value comes first.
TEST(SwitchTable, SwitchNowSeesTheEnvironmentAtEachAskAndTheScopeFirst) {
    (void)switch_value(Switch::TreeAo);  // the record has read its values
    test::ScopedEnv env("MORROWFEN_TREE_AO", "0.25");
    EXPECT_EQ(switch_now(Switch::TreeAo), std::optional<std::string>("0.25"));
    env.set("0.75");
    EXPECT_EQ(switch_now(Switch::TreeAo), std::optional<std::string>("0.75"));
    env.set(nullptr);
    EXPECT_EQ(switch_now(Switch::TreeAo), std::nullopt);
    {
        const ScopedSwitch scoped(Switch::TreeAo, "0.5");
        env.set("0.75");
        EXPECT_EQ(switch_now(Switch::TreeAo), std::optional<std::string>("0.5"));
    }
    EXPECT_EQ(switch_now(Switch::TreeAo), std::optional<std::string>("0.75"));
    // A switch read at each use gives the same through either ask.
    test::ScopedEnv probe("MORROWFEN_PROBE_SHORT", "1");
    EXPECT_EQ(switch_value(Switch::ProbeShort), std::optional<std::string>("1"));
    probe.set("0");
    EXPECT_EQ(switch_value(Switch::ProbeShort), std::optional<std::string>("0"));
    EXPECT_EQ(switch_now(Switch::ProbeShort), std::optional<std::string>("0"));
}

}  // namespace
}  // namespace mf::base
