// Worn skins bent onto the avatar's skeleton, the hat and back item on the skin, and the trail and
// pet drawn once a frame.
#include "app/scene/cosmetic_parts.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/scene/actors.h"
#include "cosmetics/parts.h"
#include "cosmetics/worn.h"
#include "game/core/player.h"
#include "game/game.h"
#include "game/game_states.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "probe/figures/cosmetics_probe.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using cosmetics::Equipped;

const models::Model& ranger() {
    return models::animated_model("ranger");
}

std::vector<glm::mat4> ranger_at(const glm::mat4& root) {
    return models::pose_world_matrices(ranger(), models::rest_pose(ranger()), root);
}

size_t bone_of(const models::Model& m, std::string_view name) {
    for (size_t b = 0; b < m.bones.size(); ++b)
        if (m.bones[b].name == name) return b;
    ADD_FAILURE() << m.id << " has no " << name;
    return 0;
}

float gap(const glm::mat4& a, const glm::mat4& b) {
    float most = 0;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            most = std::max(most, std::abs(a[c][r] - b[c][r]));
    return most;
}

models::Model model_of(std::initializer_list<std::tuple<const char*, int32_t, glm::vec3>> bones) {
    models::Model m;
    m.id = "test";
    for (const auto& [name, parent, pivot] : bones)
        m.bones.push_back({name, parent, {pivot.x, pivot.y, pivot.z}, {}, uint16_t(0)});
    return m;
}

// A worn set holding exactly what `set` may wear.
Equipped wearing(Equipped set) {
    Equipped worn;
    cosmetics::cosmetic_slot_list(worn, std::move(set));
    return worn;
}

TEST(SkinRig, BonesFollowTheirNamesakeTheBaseRootOrTheirOwnParent) {
    // The base: root at the origin, torso 1 up. The skin: an unmatched root "hips" at 0.5, its own
    // torso 1.2 up, and a "cape" the base lacks, under the torso.
    const models::Model base = model_of({{"root", -1, {0, 0, 0}}, {"torso", 0, {0, 1, 0}}});
    const models::Model skin =
        model_of({{"hips", -1, {0, 0.5f, 0}}, {"torso", 0, {0, 1.2f, 0}}, {"cape", 1, {0, 1.4f, 0.3f}}});
    const std::vector<std::string> hidden = {"cape", "no_such_bone"};
    const SkinRig rig = build_skin_rig(base, skin, hidden);
    EXPECT_EQ(rig.base_index, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(rig.hidden, (std::vector<uint8_t>{0, 0, 1}));
    // Each offset is the rest transform of the bone relative to its driver.
    EXPECT_LT(gap(rig.offset[0], glm::translate(glm::mat4(1.0f), {0, 0.5f, 0})), 1e-6f);
    EXPECT_LT(gap(rig.offset[1], glm::translate(glm::mat4(1.0f), {0, 0.2f, 0})), 1e-6f);
    EXPECT_LT(gap(rig.offset[2], glm::translate(glm::mat4(1.0f), {0, 0.2f, 0.3f})), 1e-6f);
    // Posed: the base torso turned and moved; the skin torso keeps its 0.2 above it, the cape rides
    // on the skin torso.
    const glm::mat4 turned =
        glm::rotate(glm::translate(glm::mat4(1.0f), {5, 1, 0}), 0.7f, glm::vec3(1, 0, 0));
    const std::vector<glm::mat4> posed = {glm::translate(glm::mat4(1.0f), {5, 0, 0}), turned};
    const std::vector<glm::mat4> W = skin_bone_transforms(rig, posed);
    EXPECT_LT(gap(W[1], turned * glm::translate(glm::mat4(1.0f), {0, 0.2f, 0})), 1e-5f);
    EXPECT_LT(gap(W[2], W[1] * glm::translate(glm::mat4(1.0f), {0, 0.2f, 0.3f})), 1e-5f);
}

TEST(SkinRig, TheGeneratedSkinsSitOnTheRangersSkeleton) {
    const models::Model* fox = models::find_archive_model("cosm-skin-fox-knight");
    ASSERT_NE(fox, nullptr);
    const std::vector<std::string> hidden = {"right_item"};
    const SkinRig rig = build_skin_rig(ranger(), *fox, hidden);
    for (size_t k = 0; k < fox->bones.size(); ++k) {
        const std::string& name = fox->bones[k].name;
        if (name == "tail" || name == "cape") {
            EXPECT_EQ(rig.base_index[k], -1) << name << " follows its own parent";
            continue;
        }
        ASSERT_GE(rig.base_index[k], 0) << name;
        EXPECT_EQ(ranger().bones[size_t(rig.base_index[k])].name, name);
        EXPECT_LT(gap(rig.offset[k], glm::mat4(1.0f)), 1e-5f) << name << ": the same rest pose";
        EXPECT_EQ(rig.hidden[k], name == "right_item" ? 1 : 0) << name;
    }
    // A model nobody made gives no rig, and is searched for once.
    const uint64_t before = skin_model_searches();
    const cosmetics::SkinLook missing{"cosm-skin-nobody", {}};
    EXPECT_EQ(skin_rig_for(missing, ranger()), nullptr);
    EXPECT_EQ(skin_rig_for(missing, ranger()), nullptr);
    EXPECT_EQ(skin_model_searches(), before + 1);
    const cosmetics::SkinLook look{"cosm-skin-fox-knight", {"right_item"}};
    const auto first = skin_rig_for(look, ranger());
    EXPECT_EQ(skin_rig_for(look, ranger()), first) << "built once, then shared";
}

// The avatar's body as the avatar code draws it, followed by `build_cosmetic_parts`.
struct DrawnAvatar {
    std::vector<models::PosedPart> parts;
    size_t body = 0;
};
DrawnAvatar draw_avatar(const glm::mat4& root, const Equipped& worn = {}, float t = 1.0f) {
    DrawnAvatar d;
    d.parts.resize(2);  // whatever came before the avatar
    const std::vector<glm::mat4> bones = ranger_at(root);
    models::emit_model_instances(ranger(), bones, glm::vec4(0.5f, 0.6f, 0.7f, 1.0f), d.parts);
    d.body = d.parts.size() - 2;
    build_cosmetic_parts(worn, {t, glm::vec3(root[3]), {}, 0.0f, 1}, {&ranger(), bones, 2, d.body}, d.parts);
    return d;
}

TEST(CosmeticParts, AWornSkinTakesTheBodysPlaceAndCarriesTheHat) {
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), {3, 10, -2});
    const DrawnAvatar plain = draw_avatar(root);
    EXPECT_EQ(plain.parts.size(), 2 + plain.body) << "nothing worn: the body alone";
    EXPECT_EQ(cosmetics::cosmetic_part_counts().skin, 0u);
    EXPECT_EQ(cosmetics::cosmetic_part_counts().chapeau, 0u);

    const models::Model& fox = *models::find_archive_model("cosm-skin-fox-knight");
    size_t shown = 0;
    for (size_t k = 0; k < fox.bones.size(); ++k)
        shown += fox.bones[k].shape ? 1 : 0;
    Equipped set;
    set.skin = "skin_fox_knight";
    Equipped worn = wearing(set);
    const DrawnAvatar skinned = draw_avatar(root, worn);
    ASSERT_EQ(cosmetics::cosmetic_part_counts().skin, shown);
    ASSERT_EQ(skinned.parts.size(), 2 + shown);
    for (size_t i = 2; i < skinned.parts.size(); ++i) {
        const models::PosedPart& p = skinned.parts[i];
        EXPECT_EQ(p.packed_material, fox.material);
        EXPECT_EQ(p.tint, glm::vec4(0.5f, 0.6f, 0.7f, 1.0f)) << "the body's tint";
    }
    // The tail hangs off the skin's body where the model puts it.
    const size_t tail = bone_of(fox, "tail");
    std::optional<glm::vec3> tail_at;
    for (size_t i = 2; i < skinned.parts.size(); ++i)
        if (skinned.parts[i].shape == *models::bone_shape_id(fox, tail))
            tail_at = glm::vec3(skinned.parts[i].model[3]);
    ASSERT_TRUE(tail_at);
    const auto& tp = fox.bones[tail].pivot;
    EXPECT_NEAR(glm::length(*tail_at - (glm::vec3(root[3]) + glm::vec3(tp[0], tp[1], tp[2]))), 0.0f, 1e-4f);

    // A hat on the skin's head: its boxes follow the skin's head bone.
    set.chapeau = "hat_red_cap";
    cosmetics::cosmetic_slot_list(worn, set);
    const DrawnAvatar hatted = draw_avatar(root, worn);
    EXPECT_EQ(cosmetics::cosmetic_part_counts().skin, shown);
    EXPECT_GT(cosmetics::cosmetic_part_counts().chapeau, 0u);
    EXPECT_EQ(hatted.parts.size(), 2 + shown + cosmetics::cosmetic_part_counts().chapeau);
    const float head_y = root[3].y + fox.bones[bone_of(fox, "head")].pivot[1];
    for (size_t i = 2 + shown; i < hatted.parts.size(); ++i)
        EXPECT_GT(hatted.parts[i].model[3].y, head_y) << "above the neck";
}

TEST(CosmeticParts, AMeasuringBuildKeepsTheBaseBodyAndTheCounts) {
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), {3, 10, -2});
    const DrawnAvatar plain = draw_avatar(root);
    Equipped set;
    set.skin = "skin_fox_knight";
    set.chapeau = "hat_red_cap";
    set.aura = "aura_fireflies";
    const Equipped wear = wearing(set);
    const DrawnAvatar worn = draw_avatar(root, wear);
    const cosmetics::CosmeticPartCounts before = cosmetics::cosmetic_part_counts();
    ASSERT_GT(before.skin, 0u);
    ASSERT_GT(before.chapeau, 0u);
    {
        const cosmetics::SuppressCosmetics measuring;
        { const cosmetics::SuppressCosmetics nested; }
        ASSERT_TRUE(cosmetics::cosmetics_suppressed()) << "a nested guard puts back what it found";
        const DrawnAvatar measured = draw_avatar(root, wear);
        ASSERT_EQ(measured.parts.size(), plain.parts.size()) << "the base body alone";
        for (size_t i = 0; i < measured.parts.size(); ++i) {
            EXPECT_EQ(measured.parts[i].packed_material, plain.parts[i].packed_material) << i;
            EXPECT_EQ(measured.parts[i].model, plain.parts[i].model) << i;
        }
        const cosmetics::CosmeticPartCounts kept = cosmetics::cosmetic_part_counts();
        EXPECT_EQ(kept.skin, before.skin);
        EXPECT_EQ(kept.chapeau, before.chapeau);
        EXPECT_EQ(kept.aura, before.aura);
    }
    EXPECT_FALSE(cosmetics::cosmetics_suppressed());
    EXPECT_EQ(draw_avatar(root, wear).parts.size(), worn.parts.size()) << "drawing shows the cosmetics again";
}

TEST(CosmeticParts, TheFallenBodyKeepsItsLook) {
    game::Game g;
    g.player.position = {3, 70, -2};
    g.avatar.fallen = game::PlayerFall{};
    g.avatar.fallen->time = 1.58f;
    Equipped set;
    set.skin = "skin_fox_knight";
    set.chapeau = "hat_red_cap";
    const Equipped worn = wearing(set);
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    CosmeticsState trail_pet;
    gather_actor_parts(g, worn, trail_pet, g.player.position + glm::vec3(0, 2, 4), 64.0f, instances, parts);
    const cosmetics::CosmeticPartCounts& counts = cosmetics::cosmetic_part_counts();
    const models::Model& fox = *models::find_archive_model("cosm-skin-fox-knight");
    ASSERT_GT(counts.skin, 0u);
    ASSERT_GT(counts.chapeau, 0u);
    EXPECT_EQ(parts.size(), counts.skin + counts.chapeau);
    for (size_t i = 0; i < counts.skin; ++i)
        EXPECT_EQ(parts[i].packed_material, fox.material) << "the skin lies there, not the ranger";
    // The cap lies with the head on the ground, not a head's height up.
    for (size_t i = counts.skin; i < parts.size(); ++i)
        EXPECT_LT(parts[i].model[3].y, 71.0f);
}

TEST(TrailAndPet, APetFollowsWithGlyphSparklesAndResetsWhenTakenOff) {
    const cosmetics::AvatarSample at{1.0f, {0, 5, 0}, {}, 0.0f, 1};
    const glm::vec3 camera{0, 7, 5};
    CosmeticsState kept;
    Equipped worn;
    std::vector<models::PosedPart> parts;
    update_trail_and_pet(worn, kept, camera, at, parts);
    EXPECT_TRUE(parts.empty()) << "nothing worn";
    EXPECT_EQ(kept.pet.valid, 0u);

    Equipped set;
    set.familier = "pet_fairy_dragon";  // six "#ff9cf0" sparkles
    cosmetics::cosmetic_slot_list(worn, set);
    update_trail_and_pet(worn, kept, camera, at, parts);
    const auto& pet = kept.pet;
    EXPECT_EQ(pet.valid, 1u);
    EXPECT_EQ(pet.model, "cosm-pet-fairy-dragon");
    EXPECT_EQ(cosmetics::cosmetic_part_counts().familier, parts.size());
    // Placed on its spot behind the left shoulder, hovering: (−0.75, 1.75 + 0.12 sin 2.1t, 1) from
    // the avatar.
    const float hover = 1.75f + 0.12f * std::sin(2.1f);
    EXPECT_NEAR(glm::length(pet.position - glm::vec3(-0.75f, 5 + hover, 1)), 0.0f, 1e-4f);
    // Each sparkle is an "etincelle" glyph of three glowing boxes, the last 18 parts.
    ASSERT_GT(parts.size(), 18u);
    for (size_t i = parts.size() - 18; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].packed_material, cosmetics::kGlowMaterial);
        EXPECT_EQ(parts[i].shape, 0u);
    }
    // Taken off: reset at once; put back after the avatar moved on, it appears afresh on its spot.
    cosmetics::cosmetic_slot_list(worn, {});
    parts.clear();
    update_trail_and_pet(worn, kept, camera, {1.1f, {4, 5, 0}, {}, 0.0f, 1}, parts);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(cosmetics::cosmetic_part_counts().familier, 0u);
    EXPECT_EQ(kept.pet.valid, 0u);
    EXPECT_EQ(kept.pet.model, "");
    cosmetics::cosmetic_slot_list(worn, set);
    update_trail_and_pet(worn, kept, camera, {1.2f, {10, 5, 0}, {}, 0.0f, 1}, parts);
    EXPECT_NEAR(kept.pet.position.x, 10 - 0.75f, 1e-4f);
}

TEST(TrailAndPet, TheTrailSamplesWhileWornAndEmptiesWhenTakenOff) {
    Equipped set;
    set.trainee = "trail_mint_ribbon";
    Equipped worn = wearing(set);
    CosmeticsState kept;
    std::vector<models::PosedPart> parts;
    for (int f = 0; f < 20; ++f) {
        parts.clear();
        const float t = 2.0f + float(f) / 30.0f;
        update_trail_and_pet(worn, kept, {0, 2, 5}, {t, {4.0f * t, 0, 0}, {4, 0, 0}, 0.0f, 1}, parts);
    }
    EXPECT_GT(kept.trail.points.size(), 10u);
    EXPECT_GT(cosmetics::cosmetic_part_counts().trainee, 0u);
    EXPECT_EQ(cosmetics::cosmetic_part_counts().trainee, parts.size());
    const uint32_t next = kept.trail.next_sequence;
    cosmetics::cosmetic_slot_list(worn, {});
    parts.clear();
    update_trail_and_pet(worn, kept, {0, 2, 5}, {3.0f, {12, 0, 0}, {4, 0, 0}, 0.0f, 1}, parts);
    EXPECT_TRUE(kept.trail.points.empty());
    EXPECT_EQ(kept.trail.next_sequence, next) << "the sequence goes on";
    EXPECT_EQ(cosmetics::cosmetic_part_counts().trainee, 0u);
}

}  // namespace
}  // namespace mf::app

namespace mf::app {
namespace {

struct ProbeGame : ::testing::Test {
    static void SetUpTestSuite() {
        world = new world::World(
            world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1));
        game = new game::GameHandle(game::make_game(*world, false));
    }
    static void TearDownTestSuite() {
        delete game;
        delete world;
    }
    static cosmetics::AvatarSample start() {
        const game::Player& p = game::player_of(**game);
        return {10.0f, p.position, {}, 0.0f, 1};
    }
    static world::World* world;
    static game::GameHandle* game;
    // What the scene's avatar wears and keeps between its frames, for this test.
    Equipped worn;
    CosmeticsState kept;
    probe::CosmeticsHooks hooks = probe_cosmetics_hooks(worn, kept);
};
world::World* ProbeGame::world = nullptr;
game::GameHandle* ProbeGame::game = nullptr;

const base::json::Value& at(const base::json::Value& v, std::string_view key) {
    const base::json::Value* m = v.find(key);
    if (!m) ADD_FAILURE() << "no " << key;
    static const base::json::Value none;
    return m ? *m : none;
}

TEST_F(ProbeGame, TheDefaultOutfitShowsEveryItemFollowsAndWaves) {
    Equipped before;
    before.chapeau = "hat_beanie";
    cosmetics::cosmetic_slot_list(worn, before);
    auto r = probe::run_cosmetics_probe(hooks, **game, worn, start(), probe::kDefaultOutfit);
    ASSERT_TRUE(r) << r.error().chain();
    const base::json::Value& v = *r;
    EXPECT_EQ(at(v, "catalogue_items"), base::json::Value(100));
    EXPECT_EQ(base::json::to_compact(at(v, "game_items_drawing_nothing")), "[]");
    const auto* per_item = at(v, "parts_per_item").as_object();
    ASSERT_NE(per_item, nullptr);
    size_t wearable = 0;
    for (const cosmetics::CatalogueItem& item : cosmetics::cosmetics_catalogue()) {
        wearable += item.look != cosmetics::LookKind::None;
        EXPECT_EQ(per_item->contains(item.id), item.look != cosmetics::LookKind::None) << item.id;
    }
    EXPECT_EQ(per_item->size(), wearable);
    EXPECT_EQ(at(v, "emote_started"), base::json::Value("emote_wave"));
    EXPECT_EQ(at(v, "outfit_finite"), base::json::Value(true));
    const base::json::Value& slots = at(v, "outfit_parts_per_slot");
    for (const char* slot : {"skin", "chapeau", "dos", "aura", "trainee", "familier"})
        EXPECT_NE(at(slots, slot), base::json::Value(0)) << slot;
    const auto* pet = std::get_if<double>(&at(v, "pet_distance_m").data);
    ASSERT_NE(pet, nullptr);
    EXPECT_GT(*pet, 0.5);
    EXPECT_LT(*pet, 4.0) << "the pet keeps up with a 4 m/s walk";
    EXPECT_NE(at(v, "trail_samples"), base::json::Value(0));
    const auto* moved = std::get_if<double>(&at(v, "emote_largest_bone_move_m").data);
    ASSERT_NE(moved, nullptr);
    EXPECT_GT(*moved, 0.05);
    EXPECT_EQ(worn, before) << "the worn set is given back";
}

TEST_F(ProbeGame, AHatAloneLeavesTheOtherSlotsEmptyAndNoPet) {
    auto r = probe::run_cosmetics_probe(hooks, **game, worn, start(), " hat_wizard , no_such_item");
    ASSERT_TRUE(r) << r.error().chain();
    const base::json::Value& slots = at(*r, "outfit_parts_per_slot");
    for (const char* slot : {"skin", "dos", "aura", "trainee", "familier"})
        EXPECT_EQ(at(slots, slot), base::json::Value(0)) << slot;
    EXPECT_NE(at(slots, "chapeau"), base::json::Value(0));
    EXPECT_TRUE(at(*r, "pet_distance_m").is_null());
    EXPECT_TRUE(at(*r, "emote_started").is_null());
}

TEST_F(ProbeGame, AnItemThatDrawsNothingIsListed) {
    // A drawing that shows no hat on one item, as a model without the hat's bone would.
    probe::CosmeticsHooks hatless = hooks;
    hatless.pose = [this](const game::Game& g, const cosmetics::AvatarSample& a, const glm::vec3* camera,
                          std::vector<models::PosedPart>& parts) {
        hooks.pose(g, a, camera, parts);
        if (cosmetics::equipped_id(worn, "chapeau") == "hat_wizard")
            cosmetics::cosmetic_part_counts().chapeau = 0;
    };
    auto r = probe::run_cosmetics_probe(hatless, **game, worn, start(), "");
    ASSERT_TRUE(r) << r.error().chain();
    EXPECT_EQ(base::json::to_compact(at(*r, "game_items_drawing_nothing")), R"(["hat_wizard"])");
    EXPECT_EQ(at(at(*r, "parts_per_item"), "hat_wizard"), base::json::Value(0));
}

}  // namespace
}  // namespace mf::app
