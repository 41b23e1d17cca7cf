#include "models/props/props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "base/num.h"
#include "models/animated.h"
#include "models/creatures/wildlife.h"
#include "models/helpers.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

using world::Block;

struct Edit {
    int32_t x, y, z;
    Block block;
};

PropWorld world_with(std::vector<Edit> edits, uint8_t kind) {
    PropWorld w;
    w.seed = 77;
    w.kind = kind;
    w.for_each_edit = [edits](int32_t cx, int32_t cz, const auto& visit) {
        for (const Edit& e : edits) {
            if (base::floor_div<int32_t>(e.x, 24) == cx && base::floor_div<int32_t>(e.z, 24) == cz)
                visit(e.x, e.y, e.z, e.block);
        }
    };
    w.seaside_spawn = [](uint64_t, int32_t, int32_t) { return std::optional<GullSite>(); };
    w.seaside_perch = [](uint64_t, int32_t, int32_t) { return std::optional<GullPerch>(); };
    return w;
}

TEST(Props, WheatPartsForTheSeedsEdits) {
    const uint32_t fixture = first_shape_ids().first_fixture_shape;
    // 72 blocks away exactly (d² = 5184) is drawn, a little beyond is not; stone is not wheat.
    const std::vector<Edit> edits = {{10, 64, 10, Block::WheatSprout},    {11, 64, 10, Block::WheatGreen},
                                     {12, 64, 10, Block::WheatRipe},      {10, 64 + 72, -1, Block::WheatRipe},
                                     {10, 64 + 73, -1, Block::WheatRipe}, {13, 64, 10, Block::Stone}};
    const PropWorld w = world_with(edits, 3);
    const glm::vec3 viewer{10.5f, 64.0f, -0.5f};
    std::vector<PosedPart> parts;
    draw_crops_and_gulls(w, viewer, 1.0f, parts);
    std::map<int32_t, PosedPart> by_x;
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts.size(), 4u);
    for (const auto& p : parts) {
        EXPECT_EQ(p.packed_material, 251u);
        by_x[int32_t(std::floor(p.model[3][0])) * 1000 + int32_t(p.model[3][1])] = p;
    }
    EXPECT_EQ(by_x.at(10064).shape, fixture + 0);
    EXPECT_EQ(by_x.at(11064).shape, fixture + 1);
    EXPECT_EQ(by_x.at(12064).shape, fixture + 2);
    // Growing wheat shows green, ripe wheat gold (the tint times the stalks' linear vertex
    // colours): red over green over a little blue, and dark enough not to read as a pale wash.
    const auto shown = [](const PosedPart& p) {
        const OrganicShape& shape = shape_atlas().shapes.at(p.shape - 1u);
        glm::vec3 sum(0.0f);
        for (const ShapeVertex& v : shape.vertices)
            sum += glm::vec3(v.shade[0], v.shade[1], v.shade[2]);
        return p.tint * glm::vec4(sum / float(std::max<size_t>(shape.vertices.size(), 1)), 1.0f);
    };
    EXPECT_EQ(by_x.at(10064).tint, by_x.at(11064).tint);
    const glm::vec4 green = shown(by_x.at(11064)), gold = shown(by_x.at(12064));
    EXPECT_LT(green.r + green.g + green.b, 0.75f);
    EXPECT_LT(gold.r + gold.g + gold.b, 1.6f);
    EXPECT_GT(green.g, green.r);
    EXPECT_GT(green.g, green.b);
    EXPECT_GT(gold.r, gold.g);
    EXPECT_GT(gold.g, 2.0f * gold.b);
    EXPECT_EQ(gold.a, 1.0f);
    // Quarter turn and height factor come from the position hash.
    const uint64_t h = prop_position_hash(11, 64, 10);
    const int q = int(prop_mix(h, 0xc509) & 3);
    const float s = 0.94f + 0.12f * float(prop_mix(h, 0xc50a) % 100) / 100.0f;
    const glm::mat4& m = by_x.at(11064).model;
    EXPECT_NEAR(m[1][1], s, 1e-6f);
    EXPECT_NEAR(m[0][0], std::cos(float(q) * base::kHalfPi), 1e-6f);
    EXPECT_NEAR(m[3][2], 10.5f, 1e-6f);
    // The same input gives the same records.
    std::vector<PosedPart> again;
    draw_crops_and_gulls(w, viewer, 1.0f, again);
    ASSERT_EQ(again.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(std::memcmp(&again[i], &parts[i], sizeof(PosedPart)), 0);
}

TEST(Props, GullsOnlyOverABiomesWorld) {
    PropWorld w = world_with({}, 9);
    int spawn_calls = 0;
    w.seaside_spawn = [&](uint64_t, int32_t tx, int32_t tz) -> std::optional<GullSite> {
        ++spawn_calls;
        if (tx == 0 && tz == 0) return GullSite{100.0f, 100.0f, 30.0f, -3.0f, 1.0f};
        return std::nullopt;
    };
    w.seaside_perch = [](uint64_t, int32_t px, int32_t pz) -> std::optional<GullPerch> {
        if (px == 0 && pz == 0) return GullPerch{0x123456789abcdefull, {70.0f, 10.0f, 70.0f}, 5};
        return std::nullopt;
    };
    const glm::vec3 viewer{60.0f, 20.0f, 60.0f};
    std::vector<PosedPart> parts;
    draw_crops_and_gulls(w, viewer, 3.0f, parts);
    const uint32_t fixture = first_shape_ids().first_fixture_shape;
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].shape, fixture + 3);  // the distant gull first
    EXPECT_EQ(parts[0].tint.w, 0.0f);
    const Model& gull = animated_model("seagull");
    size_t shaped = 0;
    for (const auto& b : gull.bones)
        shaped += b.shape ? 1 : 0;
    EXPECT_EQ(parts.size(), 1 + 5 * shaped);  // five birds, one part per shaped bone
    for (size_t i = 1; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].packed_material, gull.material);
        EXPECT_LT(glm::length(glm::vec3(parts[i].model[3]) - glm::vec3(70, 10, 70)), 60.0f);
    }
    // Site results are cached per thread: a second frame asks nothing new.
    const int calls = spawn_calls;
    std::vector<PosedPart> again;
    draw_crops_and_gulls(w, viewer, 3.0f, again);
    EXPECT_EQ(spawn_calls, calls);
    EXPECT_EQ(again.size(), parts.size());

    std::vector<PosedPart> none;
    draw_crops_and_gulls(world_with({}, 8), viewer, 3.0f, none);
    EXPECT_TRUE(none.empty());
}

TEST(Wildlife, ClipChoiceAndBaseTransforms) {
    const auto& list = sea_creature_models();
    ASSERT_EQ(list.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        const std::string& clip = list[k].model->clips[list[k].clip].name;
        EXPECT_EQ(clip, k == 4 || k == 6 ? "swim" : "walk") << sea_creature_names[k];
    }
    // The turtle's "walk" comes before its "swim" in the list.
    EXPECT_NE(find_clip(*list[4].model, "walk"), &list[4].model->clips[list[4].clip]);
    // The base keeps y and reverses x and z.
    const glm::vec4 p = list[0].base * glm::vec4(1, 0, 2, 0);
    EXPECT_NEAR(p.x, -1.0f, 1e-6f);
    EXPECT_NEAR(p.z, -2.0f, 1e-6f);

    // Measure the posed bands: a fish is centred at 0, the crab's lowest point at +0.11.
    auto band = [&](size_t k) {
        const SeaCreatureModel& s = list[k];
        std::vector<PosedPart> parts;
        const auto bones = pose_world_matrices(*s.model, rest_pose(*s.model), s.base);
        float lo = 1e9f, hi = -1e9f;
        for (size_t b = 0; b < bones.size(); ++b) {
            const auto id = bone_shape_id(*s.model, b);
            if (!id) continue;
            for (const auto& v : shape_atlas().shapes[*id - 1].vertices) {
                const float y = (bones[b] * glm::vec4(v.position[0], v.position[1], v.position[2], 1)).y;
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
        }
        return std::pair(lo, hi);
    };
    const auto [flo, fhi] = band(0);
    EXPECT_NEAR((flo + fhi) * 0.5f, 0.0f, 1e-4f);
    EXPECT_NEAR(band(7).first, 0.11f, 1e-4f);

    Model walker;
    walker.clips = {Clip{"idle", 1, 0, {}, {}}, Clip{"walk", 1, 0, {}, {}}};
    EXPECT_EQ(choose_swim_clip(walker), 1u);
    walker.clips = {Clip{"run", 1, 0, {}, {}}};
    EXPECT_EQ(test::panic_message([&] { choose_swim_clip(walker); }), "a swimming clip");
    EXPECT_EQ(test::panic_message([] { build_sea_creature_model(8); }), "a sea creature");

    std::vector<PosedPart> parts;
    pose_wild_asset(0, glm::mat4(1.0f), 0.3f, parts);
    EXPECT_FALSE(parts.empty());
    const size_t n = parts.size();
    pose_wild_asset(8, glm::mat4(1.0f), 0.3f, parts);
    EXPECT_EQ(parts.size(), n);
}

}  // namespace
}  // namespace mf::models
