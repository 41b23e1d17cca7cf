#include "game/creatures/living/creature_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "models/held/arrow.h"
#include "models/held/tool_models.h"

namespace mf::game {
namespace {

uint16_t draw_kind(std::string_view key) {
    return *builtin_kind_of_key(key);
}

size_t drawn_bone_count(const models::Model& m) {
    size_t n = 0;
    for (const auto& b : m.bones)
        n += b.shape.has_value();
    return n;
}

// Every creature tile counts as loaded, in slot 7.
models::TileAnswer resident(uint32_t) {
    return {true, 519};
}
models::TileAnswer missing(uint32_t) {
    return {false, 0};
}

void expect_near4(const glm::vec4& got, const glm::vec4& want) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f) << "component " << i;
}

// Each family has its own reach, stretched by the detail setting; a creature exactly at the
// reach is drawn, one a hair beyond it is not.
TEST(CreatureDraw, DistanceCullingByFamilyAndDetail) {
    struct Case {
        const char* key;
        float detail;
        float reach;
    };
    const Case cases[] = {{"zombie", 1.6f, 104.0f}, {"crow", 1.6f, 124.8f}, {"herring", 1.6f, 57.2f},
                          {"zombie", 1.0f, 80.0f},  {"crow", 5.0f, 288.0f}, {"herring", 3.0f, 88.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " at detail " + std::to_string(k.detail));
        const uint16_t kind = draw_kind(k.key);
        EXPECT_NEAR(creature_draw_distance(species_of(kind).family, k.detail), k.reach, 1e-3f);
        const size_t body = drawn_bone_count(*rig_of_kind(kind).model);
        ASSERT_GT(body, 0u);
        for (const auto& [d, drawn] :
             {std::pair{k.reach - 0.001f, true}, std::pair{k.reach + 0.01f, false}}) {
            CreaturesState st;
            st.creatures.push_back(new_creature(1, kind, {d, 70.0f, 0.0f}, 0.0f));
            st.creatures.back().water.air = 1000.0f;
            std::vector<models::PosedPart> parts;
            draw_creatures(st, {0.0f, 70.0f, 0.0f}, k.detail, parts, resident);
            EXPECT_EQ(parts.size(), drawn ? body : 0u) << "at " << d;
        }
    }
}

TEST(CreatureDraw, RootTransformPlacesTurnsScalesAndBanks) {
    Creature w = new_creature(7, draw_kind("zombie"), {3.0f, 64.0f, -5.0f}, 0.8f);
    w.size = 1.1f;
    const glm::mat4 want = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1.0f), w.position), -0.8f, glm::vec3(0, 1, 0)), glm::vec3(1.1f));
    const glm::mat4 got = creature_root_transform(w);
    for (int c = 0; c < 4; ++c)
        expect_near4(got[c], want[c]);

    // A cruising bird turning hard banks at most 0.6 and dives at most 0.5.
    Creature b = new_creature(8, draw_kind("crow"), {0.0f, 90.0f, 0.0f}, 0.0f);
    b.size = 1.0f;
    b.state = 11;
    b.turn_rate = 40.0f;
    b.velocity = {0.1f, -30.0f, 0.0f};
    const glm::mat4 m = creature_root_transform(b);
    // With heading 0 the sideways axis (column 0) rises by sin(roll) and the forward axis
    // (column 2) keeps cos(pitch) of its length along z.
    const float roll = std::asin(m[0][1]);
    const float pitch = std::acos(std::clamp(m[2][2], -1.0f, 1.0f));
    EXPECT_NEAR(std::abs(roll), 0.6f, 1e-3f);
    EXPECT_NEAR(std::abs(pitch), 0.5f, 1e-3f);

    // A fish's position is its middle: the model stands half its height lower.
    Creature f = new_creature(9, draw_kind("herring"), {0.0f, 40.0f, 0.0f}, 0.0f);
    EXPECT_NEAR(creature_root_transform(f)[3].y, 40.0f - 0.5f * species_of(f.kind).height * f.size, 1e-4f);
}

TEST(CreatureDraw, HitFlashAndBurningDeathColour) {
    Creature c = new_creature(3, draw_kind("zombie"), {0.0f, 0.0f, 0.0f}, 0.0f);
    c.flinch = 0.18f;
    expect_near4(creature_colour(c), {2.6f, 0.74f, 0.48f, 1.0f});
    c.flinch = 0.09f;
    expect_near4(creature_colour(c), {1.8f, 0.87f, 0.74f, 1.0f});
    c.flinch = 0.0f;
    c.state = 15;
    c.death_motion.tag = 0;
    c.death_motion.style = 5;
    for (const auto& [t, shade] : {std::pair{0.0f, 1.0f}, {0.7f, 0.675f}, {1.4f, 0.35f}, {3.0f, 0.35f}}) {
        c.state_time = t;
        expect_near4(creature_colour(c), {shade, shade, shade, 1.0f});
    }
    c.death_motion.style = 0;
    expect_near4(creature_colour(c), {1.0f, 1.0f, 1.0f, 1.0f});
    // Without a death motion the burning shade does not apply.
    c.death_motion.tag = 2;
    c.death_motion.style = 5;
    expect_near4(creature_colour(c), {1.0f, 1.0f, 1.0f, 1.0f});
}

TEST(CreatureDraw, PartsCarryTheBonesShapesTintAndHead) {
    const uint16_t kind = draw_kind("zombie");
    const CreatureRig& rig = rig_of_kind(kind);
    const models::Model& m = *rig.model;
    ASSERT_TRUE(rig.life.head_bone.has_value());
    const size_t head = *rig.life.head_bone;
    ASSERT_TRUE(m.bones[head].shape.has_value());
    size_t head_part = 0;
    for (size_t j = 0; j < head; ++j)
        head_part += m.bones[j].shape.has_value();

    Creature c = new_creature(11, kind, {10.0f, 64.0f, 10.0f}, 0.0f);
    c.flinch = 0.18f;
    std::vector<models::PosedPart> grown;
    draw_creature(c, grown, resident);
    ASSERT_EQ(grown.size(), drawn_bone_count(m));
    size_t k = 0;
    for (size_t j = 0; j < m.bones.size(); ++j) {
        if (!m.bones[j].shape) continue;
        EXPECT_EQ(grown[k].shape, *models::bone_shape_id(m, j));
        EXPECT_EQ(grown[k].packed_material, m.legion ? 519u : m.material);
        expect_near4(grown[k].tint, {2.6f, 0.74f, 0.48f, 1.0f});
        ++k;
    }

    // The young have big heads: 1.42 at birth, 1.21 half grown; nothing else grows.
    for (const auto& [growth, factor] : {std::pair{0.0f, 1.42f}, std::pair{0.5f, 1.21f}}) {
        Creature y = c;
        y.growth = growth;
        std::vector<models::PosedPart> young;
        draw_creature(y, young, resident);
        ASSERT_EQ(young.size(), grown.size());
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(glm::length(glm::vec3(young[head_part].model[col])) /
                            glm::length(glm::vec3(grown[head_part].model[col])),
                        factor, 1e-3f);
        const size_t other = head_part == 0 ? 1 : 0;
        EXPECT_NEAR(glm::length(glm::vec3(young[other].model[0])),
                    glm::length(glm::vec3(grown[other].model[0])), 1e-5f);
    }

    // A body whose tile is still loading is not drawn this frame.
    std::vector<models::PosedPart> loading;
    draw_creature(c, loading, missing);
    EXPECT_EQ(loading.size(), m.legion ? 0u : grown.size());

    // A headless body leaves out every shaped bone under its head.
    ASSERT_TRUE(rig.head_mask.has_value());
    size_t head_shapes = 0;
    for (size_t j = 0; j < m.bones.size(); ++j)
        head_shapes += (*rig.head_mask)[j] && m.bones[j].shape;
    ASSERT_GT(head_shapes, 0u);
    Creature h = c;
    h.headless = 1;
    std::vector<models::PosedPart> headless;
    draw_creature(h, headless, resident);
    EXPECT_EQ(headless.size(), grown.size() - head_shapes);
}

TEST(CreatureDraw, BreathBarsFollowTheBodiesAndShowTheAirLeft) {
    const uint16_t kind = draw_kind("zombie");
    const size_t body = drawn_bone_count(*rig_of_kind(kind).model);
    struct Case {
        float air;
        size_t bar_parts;
    };
    // Capacity 30 s (a swimmer): full to within 0.05 s shows nothing; a nearly empty bar shows
    // its background only.
    const Case cases[] = {{29.96f, 0}, {29.9f, 2}, {15.0f, 2}, {0.1f, 1}, {0.0f, 1}};
    for (const Case& k : cases) {
        CreaturesState st;
        st.creatures.push_back(new_creature(1, kind, {5.0f, 64.0f, 0.0f}, 0.0f));
        st.creatures.push_back(new_creature(2, kind, {-5.0f, 64.0f, 0.0f}, 0.0f));
        for (Creature& c : st.creatures) {
            c.water.swim_class = 2;
            c.water.air = 30.0f;
        }
        st.creatures[0].water.air = k.air;
        std::vector<models::PosedPart> parts;
        draw_creatures(st, {0.0f, 64.0f, 0.0f}, 1.6f, parts, resident);
        ASSERT_EQ(parts.size(), 2 * body + k.bar_parts) << "air " << k.air;
        if (k.bar_parts == 0) continue;
        const models::PosedPart& bg = parts[2 * body];
        EXPECT_EQ(bg.packed_material, 41u);
        EXPECT_EQ(bg.shape, 0u);
        const float top = 64.0f + species_of(kind).height * st.creatures[0].size + 0.3f;
        EXPECT_NEAR(bg.model[3].y, top, 1e-4f);
        EXPECT_NEAR(glm::length(glm::vec3(bg.model[0])), 0.67f, 1e-4f);
        // Facing the viewpoint at the origin from +x: the bar's front points back along −x.
        EXPECT_NEAR(bg.model[2].x / 0.012f, -1.0f, 1e-4f);
        if (k.bar_parts == 2) {
            const models::PosedPart& fill = parts[2 * body + 1];
            const float w = k.air / 30.0f * 0.62f;
            EXPECT_NEAR(glm::length(glm::vec3(fill.model[0])), w, 1e-4f);
            EXPECT_NEAR(fill.tint.r, k.air / 30.0f < 0.3f ? 1.0f : 0.24f, 1e-6f);
            // Left-aligned on the background.
            const glm::vec3 right = glm::vec3(bg.model[0]) / 0.67f;
            EXPECT_NEAR(glm::dot(glm::vec3(fill.model[3]) - glm::vec3(bg.model[3]), right),
                        -0.5f * (0.62f - w), 1e-4f);
        }
    }
    // Out of 28 blocks no bar, and the dead show none.
    CreaturesState st;
    st.creatures.push_back(new_creature(1, kind, {40.0f, 64.0f, 0.0f}, 0.0f));
    st.creatures[0].water.swim_class = 2;
    st.creatures[0].water.air = 5.0f;
    std::vector<models::PosedPart> parts;
    draw_creatures(st, {0.0f, 64.0f, 0.0f}, 1.6f, parts, resident);
    EXPECT_EQ(parts.size(), body);
}

// A beast short of air shows its bar over its head, 2.14 above a Rirarod's feet and 1.38 above a
// Thornhound's, after the creatures' bars; the dead and the full show none.
TEST(CreatureDraw, BeastsShortOfAirShowTheirBreathBar) {
    struct Case {
        CreatureKind kind;
        float air;
        uint16_t health;
        size_t parts;
        float over;
    };
    const Case cases[] = {
        {CreatureKind::Rirarod, 6.0f, 54, 2, 2.14f},
        {CreatureKind::Thornhound, 0.0f, 36, 1, 1.38f},
        {CreatureKind::Rirarod, 11.96f, 54, 0, 0.0f},
        {CreatureKind::Rirarod, 6.0f, 0, 0, 0.0f},
    };
    for (const Case& k : cases) {
        CreaturesState st;
        HostileCreature b = new_hostile_creature(3, k.kind, {}, {4.0f, 64.0f, 0.0f}, 0.0f, 1.0f);
        b.water.air = k.air;
        b.health = k.health;
        st.hostiles.push_back(b);
        std::vector<models::PosedPart> parts;
        draw_creatures(st, {0.0f, 64.0f, 0.0f}, 1.6f, parts, resident);
        ASSERT_EQ(parts.size(), k.parts) << static_cast<int>(k.kind) << " air " << k.air;
        if (k.parts) {
            EXPECT_NEAR(parts[0].model[3].y, 64.0f + k.over, 1e-4f);
            EXPECT_EQ(parts[0].packed_material, 41u);
        }
    }
}

// Arrows in flight come after the bodies, within 60 blocks, pointing where they fly; one that
// has stopped points along −z.
TEST(CreatureDraw, ArrowsInFlightPointAlongTheirFlight) {
    const uint16_t kind = draw_kind("zombie");
    const size_t body = drawn_bone_count(*rig_of_kind(kind).model);
    CreaturesState st;
    st.creatures.push_back(new_creature(1, kind, {3.0f, 64.0f, 0.0f}, 0.0f));
    st.creatures[0].water.air = 1000.0f;
    st.arrows.push_back({1, {0.0f, 65.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.1f, 0});
    st.arrows.push_back({1, {0.0f, 65.0f, 60.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, 0.1f, 0});
    st.arrows.push_back({1, {0.0f, 65.0f, -20.0f}, {0.0f, 3.0f, 4.0f}, 0.0f, 0.1f, 0});
    std::vector<models::PosedPart> parts;
    draw_creatures(st, {0.0f, 65.0f, 0.0f}, 1.6f, parts, resident);
    ASSERT_EQ(parts.size(), body + 2);
    const struct {
        size_t at_part;
        glm::vec3 at, dir;
    } want[] = {{body, {0.0f, 65.0f, 10.0f}, {0.0f, 0.0f, -1.0f}},
                {body + 1, {0.0f, 65.0f, -20.0f}, {0.0f, 0.6f, 0.8f}}};
    const uint16_t arrow = models::model_mesh_shape(models::animated_model("arrow"), "arrow");
    for (const auto& w : want) {
        const models::PosedPart& a = parts[w.at_part];
        // The model's z axis runs back along the shaft: −z is the flight; the point is the origin.
        EXPECT_NEAR(glm::dot(-glm::vec3(a.model[2]), w.dir), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::length(glm::vec3(a.model[3]) - w.at), 0.0f, 1e-5f);
        EXPECT_EQ(a.shape, arrow);
    }
    // Flying straight back at the viewer (+z): a half turn.
    std::vector<models::PosedPart> back;
    models::push_arrow_instances({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, back);
    EXPECT_NEAR(back[0].model[2].z, -1.0f, 1e-5f);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// A creature dying with an arrow in it keeps the arrow in its bone, the shaft sticking out the way
// the arrow came, drawn after the body; a living one or one dying without an arrow shows none.
TEST(CreatureDraw, StuckArrowRidesItsBone) {
    const uint16_t kind = *builtin_kind_of_key("zombie");
    Creature c = new_creature(5, kind, {2.0f, 70.0f, 1.0f}, 0.6f);
    const models::Model& m = *rig_of_kind(kind).model;
    size_t bone = 0;
    while (m.bones[bone].name != "torso" && m.bones[bone].name != "body")
        ++bone;
    c.state = kDying;
    c.death_motion.tag = 1;
    c.death_motion.stuck_bone = bone;
    const auto& pv = m.bones[bone].pivot;
    c.death_motion.stuck_point = {pv[0], pv[1] + 0.2f, pv[2]};
    c.death_motion.stuck_dir = {0.0f, 0.0f, 2.0f};
    std::vector<models::PosedPart> parts;
    draw_creature(c, parts, resident);
    const size_t body = drawn_bone_count(m);
    ASSERT_EQ(parts.size(), body + 1);
    const glm::mat4 root = creature_root_transform(c);
    const std::vector<glm::mat4> world = models::pose_world_matrices(m, rig_pose(c, rig_of_kind(kind)), root);
    const glm::vec3 point = glm::vec3(world[bone] * glm::vec4(0.0f, 0.2f, 0.0f, 1.0f));
    const glm::vec3 d = glm::normalize(glm::mat3(world[bone]) * glm::vec3(0.0f, 0.0f, 1.0f));
    // The arrow model's point sits 0.12 inside, its shaft back out along the way it came.
    EXPECT_NEAR(glm::length(glm::vec3(parts[body].model[3]) - (point - 0.12f * d)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(glm::vec3(parts[body].model[2]), d), 1.0f, 1e-4f);
    // Not resident: a tiled body is left out, the arrow still shows; a model of the animated
    // archive needs no tile.
    std::vector<models::PosedPart> hidden;
    draw_creature(c, hidden, missing);
    EXPECT_EQ(hidden.size(), m.legion ? 1u : body + 1);
    for (const uint64_t tag : {0ull, 2ull}) {
        c.death_motion.tag = tag;
        std::vector<models::PosedPart> plain;
        draw_creature(c, plain, resident);
        EXPECT_EQ(plain.size(), body);
    }
}

}  // namespace
}  // namespace mf::game
