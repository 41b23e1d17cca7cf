#include "probe/figures/wilds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "game/creatures/wildlife/wildlife.h"
#include "models/creatures/wildlife.h"

namespace mf::probe {
namespace {

models::PosedPart part_at(glm::vec3 p, uint32_t surface) {
    models::PosedPart part;
    part.model = glm::translate(glm::mat4(1.0f), p);
    part.packed_material = surface;
    return part;
}

TEST(WildsScene, WildlifeIsGatheredBelowFiftyTwoBlocks) {
    game::Wildlife w;
    w.last_update = 24.0f;
    const auto stone = [](float x, uint8_t shown) {
        game::WildCreature c;
        c.kind = 12;
        c.previous = c.position = {x, 0.0f, 0.0f};
        c.shown = shown;
        return c;
    };
    std::vector<models::PosedPart> list;
    gather_wildlife_instances(w, {0, 0, 0}, 24.0f, list);
    EXPECT_TRUE(list.empty());
    w.creatures = {stone(52.0f, 1), stone(51.99f, 1), stone(3.0f, 0), stone(-10.0f, 1)};
    gather_wildlife_instances(w, {0, 0, 0}, 24.0f, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(list[0].model[3].x, 51.99f);
    EXPECT_FLOAT_EQ(list[1].model[3].x, -10.0f);
    EXPECT_EQ(list[0].packed_material, 132u) << "a stone's surface is its kind + 120";
    // A sea creature is its posed model.
    game::WildCreature fish = stone(1.0f, 1);
    fish.kind = 3;
    w.creatures = {fish};
    list.clear();
    gather_wildlife_instances(w, {0, 0, 0}, 24.0f, list);
    std::vector<models::PosedPart> want;
    models::pose_wild_asset(3, glm::translate(glm::mat4(1.0f), fish.position), 24.0f, want);
    EXPECT_EQ(list.size(), want.size());
    EXPECT_GT(list.size(), 2u);
}

TEST(WildsScene, TheNearestStoneIsTheFirstOfEquals) {
    const std::vector<models::PosedPart> list = {part_at({5, 0, 0}, 131),  part_at({0, 0, 1}, 40),
                                                 part_at({0, 0, -3}, 134), part_at({3, 0, 0}, 133),
                                                 part_at({0, 3, 0}, 132),  part_at({2, 0, 0}, 135)};
    const auto s = nearest_stone(list, {0, 0, 0});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->packed_material, 134u) << "not the plant at 1 nor the non-stone at 2";
    EXPECT_FALSE(nearest_stone(std::vector<models::PosedPart>{part_at({1, 0, 0}, 130)}, {0, 0, 0}));
}

TEST(WildsScene, TheEyeTakesTheFirstClearOffset) {
    const std::array<std::array<float, 3>, 3> offsets{
        {{0.85f, 0.85f, 0.75f}, {-0.7f, 1.2f, -0.5f}, {0.1f, 1.4f, 0.1f}}};
    const std::array<float, 3> target{10.5f, 4.1f, -2.5f};
    // The first offset's cell: (11, 4, -2); the second's: (9, 5, -3).
    const auto solid_at = [](std::vector<std::array<int32_t, 3>> cells) {
        return [cells](int32_t x, int32_t y, int32_t z) {
            return std::find(cells.begin(), cells.end(), std::array<int32_t, 3>{x, y, z}) != cells.end();
        };
    };
    EXPECT_EQ(first_clear_offset(offsets, solid_at({}), target), offsets[0]);
    EXPECT_EQ(first_clear_offset(offsets, solid_at({{11, 4, -2}}), target), offsets[1]);
    EXPECT_EQ(first_clear_offset(offsets, solid_at({{11, 4, -2}, {9, 5, -3}}), target), offsets[2]);
    EXPECT_FALSE(first_clear_offset(
        offsets, [](int32_t, int32_t, int32_t) { return true; }, target));
}

TEST(WildsScene, ASeaModelMustChangeMoreThanARowOfDepthAndBeWhole) {
    // Colour then depth: 8 bytes of colour, depth words after it.
    std::vector<uint8_t> a(8 + 4 * 6, 0), b = a;
    const float one = 0.5f;
    std::memcpy(b.data() + 8 + 4, &one, 4);
    std::memcpy(b.data() + 8 + 12, &one, 4);
    EXPECT_EQ(changed_depth_pixels(a, b, 8), 2u);
    b.resize(8 + 4 * 3);
    EXPECT_EQ(changed_depth_pixels(a, b, 8), 1u) << "over the shorter depth image";

    struct Case {
        uint64_t pixels;
        uint64_t bones;
        uint64_t triangles;
        const char* error;  // null: passes
    };
    const Case cases[] = {
        {320, 5, 400, "Marine mesh is missing or hidden: Reef shark"},
        {321, 5, 400, nullptr},
        {321, 3, 99, "Incomplete library model for Reef shark"},
        {321, 3, 100, nullptr},
        {321, 2, 5000, "Incomplete library model for Reef shark"},
        {321, 0, 0, "Incomplete library model for Reef shark"},
    };
    for (const Case& c : cases) {
        const Result<void> r = check_sea_model("Reef shark", c.pixels, 320, c.bones, c.triangles);
        if (!c.error) {
            EXPECT_TRUE(r) << c.pixels << " " << c.bones << " " << c.triangles;
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
    EXPECT_EQ(wild_asset_name(14), "Pumice stone");
    EXPECT_EQ(wild_asset_name(3), "Manta ray");
}

}  // namespace
}  // namespace mf::probe
