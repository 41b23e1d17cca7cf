#include "world/core/switches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace {

using Text = std::optional<std::string_view>;

TEST(Switches, TreeLevelOverride) {
    const std::pair<Text, uint8_t> cases[] = {
        {std::nullopt, 255},
        {" 2 ", 2},
        {"\t0\n", 0},
        {"7", 3},
        {"+1", 1},
        {"+3", 3},
        {"-1", 255},
        {"", 255},
        {"+", 255},
        {"-", 255},
        {"two", 255},
        {"2x", 255},
        {"4294967295", 3},
        {"4294967296", 255},
        {"99999999999999999999", 255},
        {"+ 1", 255},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(mf::world::tree_lod_from(text), want) << (text ? *text : "unset");
}

TEST(Switches, UnsignedSwitchesAreNotTrimmed) {
    EXPECT_EQ(mf::world::parse_unsigned_switch("+7"), 7u);
    EXPECT_EQ(mf::world::parse_unsigned_switch("7x"), std::nullopt);
    EXPECT_EQ(mf::world::parse_unsigned_switch(" 7"), std::nullopt);
    EXPECT_EQ(mf::world::parse_unsigned_switch("4294967296"), std::nullopt);
}

TEST(Switches, TreeOcclusionStrength) {
    const std::pair<Text, float> cases[] = {
        {std::nullopt, 0.55f}, {"0", 0.0f}, {" 0.25 ", 0.25f}, {"1e-1", 0.1f},    {"-2", -2.0f},
        {"word", 0.55f},       {"", 0.55f}, {"0.3x", 0.55f},   {"0x1p-1", 0.55f},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(mf::world::tree_ao_from(text), want) << (text ? *text : "unset");
    EXPECT_TRUE(std::isinf(mf::world::tree_ao_from("inf")));
    EXPECT_TRUE(std::isnan(mf::world::tree_ao_from("NaN")));
}

TEST(Switches, TreeDetail) {
    const std::pair<Text, bool> cases[] = {
        {std::nullopt, true}, {"0", false}, {" 0 ", false}, {"1", true},
        {"off", true},        {"00", true}, {"", true},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(mf::world::tree_detail_from(text), want) << (text ? *text : "unset");
}

TEST(Switches, TheTreeProbeCanOverrideTheLevel) {
    const uint8_t before = mf::world::tree_lod_override();
    mf::world::set_tree_lod_override(0);
    EXPECT_EQ(mf::world::tree_lod_override(), 0);
    mf::world::set_tree_lod_override(255);
    EXPECT_EQ(mf::world::tree_lod_override(), 255);
    mf::world::set_tree_lod_override(before);
}

}  // namespace
