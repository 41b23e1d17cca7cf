#include "probe/light/furnace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "models/animated.h"
#include "models/props/named_props.h"
#include "world/core/block.h"

namespace mf::probe {
namespace {

using base::json::Value;

const Value& at(const Value& v, std::string_view key) {
    const Value* f = v.find(key);
    EXPECT_TRUE(f) << key;
    static const Value none;
    return f ? *f : none;
}

// One tick fewer than time x 60: the tick is 1/60 s as a 32-bit float.
TEST(FurnaceScene, TicksOfEachStateTime) {
    const std::pair<float, uint64_t> cases[] = {{1.0f, 59},    {6.0f, 359}, {25.0f, 1499}, {22.0f, 1319},
                                                {60.0f, 3599}, {0.0f, 0},   {-1.0f, 0}};
    for (const auto& [seconds, ticks] : cases)
        EXPECT_EQ(furnace_ticks(seconds), ticks) << seconds;
}

// A 5 x 6 x 10 stone box, hollow 3 x 4 x 8 inside, with the furnace on the hollow's floor.
TEST(FurnaceScene, TunnelHoldsTheFurnaceOnItsFloor) {
    const auto edits = furnace_tunnel_edits(10, 40, -3);
    ASSERT_EQ(edits.size(), 300u);
    std::map<world::Block, int> count;
    for (const auto& e : edits) {
        ++count[e.block];
        if (e.block == world::Block::Furnace) EXPECT_EQ(e.pos, (world::BlockPos{10, 26, -9}));
    }
    EXPECT_EQ(count[world::Block::Furnace], 1);
    EXPECT_EQ(count[world::Block::Air], 3 * 4 * 8 - 1);
    EXPECT_EQ(edits.front().pos, (world::BlockPos{8, 25, -11}));
    EXPECT_EQ(edits.back().pos, (world::BlockPos{12, 30, -2}));
}

// The cold furnace shows no fire; the roaring pair agree in everything but the door; one plank has
// burnt out after 22 s while the furnace is still warm.
TEST(FurnaceScene, StatesBurnAsTheirFuelAllows) {
    const std::array<int32_t, 3> cell{0, 10, 0};
    const std::vector<double> luma(16 * 12, 10.0);
    auto state = [&](std::optional<game::Slot> fuel, uint16_t n, float t, bool open, bool has_cold) {
        const FurnaceProbeView v = furnace_probe_view(cell, fuel, n, t, open);
        return std::pair{
            v, furnace_case(v, luma, 16, 12,
                            has_cold ? std::optional<std::span<const double>>(luma) : std::nullopt, 0,
                            std::nullopt)};
    };
    const auto [cold_view, cold] = state(std::nullopt, 0, 1.0f, true, false);
    EXPECT_EQ(base::json::to_compact(at(cold, "lit")), "false");
    EXPECT_EQ(base::json::to_compact(at(cold, "fire")), "0.0");
    EXPECT_TRUE(at(cold, "burning").is_null());
    EXPECT_EQ(base::json::to_compact(at(cold, "heat_c")), "20.0");
    EXPECT_EQ(base::json::to_compact(at(cold, "cooked")), "0");
    EXPECT_TRUE(at(cold, "frame_share_brighter_than_cold").is_null());
    EXPECT_TRUE(at(cold, "gpu_ms").is_null());
    EXPECT_GT(cold_view.parts.size(), 0u);

    const auto [open_view, open] = state(game::item::Charcoal, 16, 25.0f, true, true);
    const auto [shut_view, shut] = state(game::item::Charcoal, 16, 25.0f, false, true);
    for (std::string_view k : {"heat_c", "fire", "lit", "burning", "cooked"})
        EXPECT_EQ(base::json::to_compact(at(open, k)), base::json::to_compact(at(shut, k))) << k;
    EXPECT_EQ(base::json::to_compact(at(open, "burning")), "\"Charcoal\"");
    EXPECT_EQ(base::json::to_compact(at(open, "lit")), "true");
    EXPECT_NE(base::json::to_compact(at(open, "cooked")), "0");
    EXPECT_EQ(base::json::to_compact(at(open, "frame_share_brighter_than_cold")), "0.0");
    // Only the door differs: the shut one hangs straight over the mouth, its three slits glowing.
    // The door is the furnace door model's part; the fire's parts follow the body.
    ASSERT_EQ(open_view.parts.size() + 3, shut_view.parts.size());
    const models::Model* door_model = models::find_archive_model("furnace-door");
    ASSERT_NE(door_model, nullptr);
    const std::optional<uint16_t> door_shape = models::bone_shape_id(*door_model, 0);
    ASSERT_TRUE(door_shape);
    const auto door = [&](const std::vector<models::PosedPart>& parts) {
        const auto it = std::find_if(parts.rbegin(), parts.rend(),
                                     [&](const models::PosedPart& p) { return p.shape == *door_shape; });
        return it == parts.rend() ? glm::mat4(0.0f) : it->model;
    };
    EXPECT_NE(door(shut_view.parts), glm::mat4(0.0f)) << "the door is drawn";
    EXPECT_NE(door(open_view.parts), door(shut_view.parts));

    const auto [ember_view, embers] = state(game::item::Planks, 1, 22.0f, true, true);
    EXPECT_EQ(base::json::to_compact(at(embers, "lit")), "false");
    EXPECT_TRUE(at(embers, "burning").is_null());
    EXPECT_EQ(base::json::to_compact(at(embers, "fire")), "0.0");
    EXPECT_GT(ember_view.heat, 20.0f);
}

// The mouth window needs a frame of at least 12 x 10; an empty frame has no mean and no share.
TEST(FurnaceScene, MeasuresOfSmallAndEmptyFrames) {
    std::vector<double> luma(12 * 10, 0.0);
    for (uint32_t y = 4; y < 6; ++y)
        luma[y * 12 + 5] = 30.0;
    EXPECT_DOUBLE_EQ(*mouth_luma(luma, 12, 10), 30.0 / 2.0);
    EXPECT_FALSE(mouth_luma(luma, 11, 10));
    EXPECT_FALSE(mouth_luma(luma, 12, 9));
    EXPECT_FALSE(share_brighter(luma, {}));
    const std::vector<double> cold{0.0, 0.0, 0.0, 0.0};
    const std::vector<double> now{5.0, 5.5, 100.0};
    EXPECT_DOUBLE_EQ(*share_brighter(cold, now), 2.0 / 3.0);
    const FurnaceProbeView v = furnace_probe_view({0, 0, 0}, std::nullopt, 0, 1.0f, true);
    const Value empty = furnace_case(v, {}, 0, 0, std::optional<std::span<const double>>(cold), 0, 1.5f);
    EXPECT_TRUE(at(empty, "frame_mean_luma").is_null());
    EXPECT_TRUE(at(empty, "frame_share_brighter_than_cold").is_null());
    EXPECT_TRUE(at(empty, "mouth_luma").is_null());
    EXPECT_EQ(base::json::to_compact(at(empty, "gpu_ms")), "1.5");
}

}  // namespace
}  // namespace mf::probe
