#include "app/scene/actors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>

#include "app/scene/cosmetics_state.h"
#include "app/scene/held_items.h"
#include "base/num.h"
#include "cosmetics/worn.h"
#include "game/actions/hands_arms.h"
#include "game/avatar/avatar.h"
#include "game/avatar/figure/figure.h"
#include "game/core/player_pose.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/ships/ships.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/tick_rows.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/guns.h"
#include "models/avatar/finisher.h"
#include "models/avatar/player_pose.h"
#include "models/creatures/wildlife.h"
#include "models/held/held_energy_pose.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "models/shapes.h"
#include "world/mesh/fixture_instances.h"

namespace mf::app {
namespace {

// Where the drawn energy weapon's muzzle is: the mesh's muzzle in its own frame, carried by the
// matrix of the first energy-weapon part drawn; none when no such part is drawn.
std::optional<glm::vec3> drawn_energy_muzzle(const std::vector<models::PosedPart>& parts, game::Slot item) {
    const uint32_t first = models::first_shape_ids().first_energy_shape;
    const auto weapon = std::find_if(parts.begin(), parts.end(),
                                     [&](const models::PosedPart& p) { return p.shape >= first; });
    if (weapon == parts.end()) return std::nullopt;
    const models::EnergyLook look = energy_look(item);
    const glm::mat4 pose =
        models::held_energy_pose(models::held_energy_span(look.units, look.gadget.has_value()));
    const glm::vec3 mesh = glm::vec3(glm::inverse(pose) * glm::vec4(game::energy_muzzle_offset(item), 1.0f));
    return glm::vec3(weapon->model * glm::vec4(mesh, 1.0f));
}

using game::beast_of;
using game::finish_of;

size_t shaped_bones(const models::Model& m) {
    size_t n = 0;
    for (const auto& b : m.bones)
        n += b.shape ? 1 : 0;
    return n;
}

TEST(Actors, TheAvatarShowsOnlyOutsideTheHead) {
    game::Game g;
    g.player.position = {3, 70, -4};
    const size_t ranger = shaped_bones(*models::player_rig().model);
    for (uint8_t mode : {0, 1, 2}) {
        g.player.camera_mode = mode;
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        CosmeticsState trail_pet;
        gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, g.player.position, 64.0f, instances, parts);
        EXPECT_EQ(parts.size(), mode == 0 ? 0u : ranger) << int(mode);
    }
    // Standing on its feet at the avatar's place.
    g.player.camera_mode = 1;
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    CosmeticsState trail_pet;
    gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, g.player.position, 64.0f, instances, parts);
    for (const auto& p : parts) {
        EXPECT_NEAR(p.model[3].x, 3.0f, 0.6f);
        EXPECT_GT(p.model[3].y, 69.9f);
        EXPECT_LT(p.model[3].y, 72.0f);
    }
    // A fallen player's body shows whatever the camera, lying where the player fell.
    g.avatar.fallen = game::PlayerFall{};
    g.avatar.fallen->time = 1.58f;
    for (uint8_t mode : {0, 1}) {
        g.player.camera_mode = mode;
        parts.clear();
        CosmeticsState trail_pet;
        gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, g.player.position, 64.0f, instances, parts);
        EXPECT_EQ(parts.size(), ranger) << int(mode);
        for (const auto& p : parts)
            EXPECT_LT(p.model[3].y, 71.0f);
    }
}

TEST(Actors, FirstPersonArmsCarryTheBurningItemInFrontOfTheEye) {
    struct Case {
        game::Slot item;
        float yaw, pitch;
        uint8_t light;  // 0: nothing burns
    };
    const Case cases[] = {
        {game::item::Torch, 0.0f, 0.0f, 1},   {game::item::Torch, 1.6f, -0.7f, 1},
        {game::item::Lantern, 0.0f, 0.0f, 3}, {game::item::Lantern, -2.5f, 0.9f, 3},
        {game::item::Planks, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        game::Game g;
        g.player.position = {4, 70, -9};
        g.player.yaw = c.yaw;
        g.player.pitch = c.pitch;
        g.items.pocket_sets.pockets[0].bar[0] = {c.item, 1};
        g.items.selected = 0;
        ASSERT_EQ(game::held_item(g.items, g.player.mode), c.item);
        g.items.held_item = c.item;
        const glm::vec3 eye = g.player.position + glm::vec3(0.0f, g.player.eye_height, 0.0f);
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        draw_first_person(g, eye, 3.5f, instances, parts);
        // The right arm and forearm, and a planks cube in the fist; what burns goes to the instances.
        EXPECT_EQ(parts.size(), c.light == 0 ? 3u : 2u) << c.item;
        world::InstanceLight first;
        for (const world::ShapeInstance& i : instances) {
            const world::InstanceLight l = world::instance_light(i);
            if (l.kind != 0 && first.kind == 0) first = l;
        }
        EXPECT_EQ(first.kind, c.light) << c.item;
        if (c.light == 0) continue;
        // Within arm's reach, ahead of the eye and to its right.
        const glm::vec3 ahead(std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch),
                              -std::cos(c.yaw) * std::cos(c.pitch));
        const glm::vec3 right(std::cos(c.yaw), 0.0f, std::sin(c.yaw));
        EXPECT_LT(glm::distance(first.position, eye), 1.2f) << c.item;
        EXPECT_GT(glm::dot(first.position - eye, ahead), 0.15f) << c.item;
        EXPECT_GT(glm::dot(first.position - eye, right), 0.0f) << c.item;
    }
    // A dead avatar shows nothing of itself.
    game::Game dead;
    dead.player.health = 0.0f;
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    draw_first_person(dead, {0, 0, 0}, 0.0f, instances, parts);
    EXPECT_TRUE(parts.empty() && instances.empty());
}

// What the fist holds in first person is in sight above the hotbar's band at the bottom of the
// view, and a sprite shows its face, not its edge.
TEST(Actors, FirstPersonShowsTheHeldItemAndASpriteFacesTheEye) {
    struct Case {
        game::Slot item;
        float yaw, pitch;
        bool sprite;
    };
    const Case cases[] = {
        {game::item::Lantern, 0.0f, 0.0f, false}, {game::item::Lantern, 2.0f, 0.6f, false},
        {game::item::Charcoal, 0.0f, 0.0f, true}, {game::item::Charcoal, -1.2f, -0.8f, true},
        {game::item::Planks, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        game::Game g;
        g.player.position = {4, 70, -9};
        g.player.yaw = c.yaw;
        g.player.pitch = c.pitch;
        g.items.pocket_sets.pockets[0].bar[0] = {c.item, 1};
        g.items.selected = 0;
        g.items.held_item = c.item;
        const glm::vec3 eye = g.player.position + glm::vec3(0.0f, g.player.eye_height, 0.0f);
        const glm::vec3 ahead(std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch),
                              -std::cos(c.yaw) * std::cos(c.pitch));
        const glm::mat4 to_screen = glm::perspective(1.2f, 16.0f / 9.0f, 0.05f, 100.0f) *
                                    glm::lookAt(eye, eye + ahead, glm::vec3(0.0f, 1.0f, 0.0f));
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        const size_t held = draw_first_person(g, eye, 0.0f, instances, parts);
        ASSERT_GT(held, 0u) << c.item;
        std::vector<glm::mat4> item(held - instances.size());
        std::transform(parts.end() - std::ptrdiff_t(item.size()), parts.end(), item.begin(),
                       [](const models::PosedPart& p) { return p.model; });
        for (const world::ShapeInstance& i : instances)
            item.push_back(i.transform);
        glm::vec2 low(9.0f), high(-9.0f);
        for (const glm::mat4& m : item) {
            const glm::vec4 p = to_screen * m * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f);
            ASSERT_GT(p.w, 0.0f) << c.item;
            low = glm::min(low, glm::vec2(p) / p.w);
            high = glm::max(high, glm::vec2(p) / p.w);
            // A sprite's pixels are boxes thin along their z: that axis looks along the view.
            if (c.sprite)
                EXPECT_GT(std::fabs(glm::dot(glm::normalize(glm::vec3(m[2])), ahead)), 0.95f) << c.item;
        }
        EXPECT_GT(high.y, -0.7f) << c.item << ": above the hotbar";
        EXPECT_GT(low.x, -1.0f) << c.item;
        EXPECT_LT(high.x, 1.0f) << c.item;
        EXPECT_LT(high.y, 1.0f) << c.item;
    }
}

// In first person the drawn energy weapon's muzzle is where its shots and effects start, lowered
// or raised, kicked, turned and widened by running.
TEST(Actors, FirstPersonEnergyMuzzleIsWhereTheShotsLeave) {
    struct Case {
        const char* what;
        game::Slot item;
        float yaw, pitch, aim, kick, speed;
    };
    const Case cases[] = {
        {"a pistol, lowered", game::kFirstEnergy, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a pistol, raised and kicked", game::kFirstEnergy, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {"the rail pistol, turned and looking up", game::kFirstEnergy + 30, 2.1f, 0.7f, 0.5f, 0.3f, 0.0f},
        {"a heavy weapon, running", game::kFirstEnergy + 9, -1.0f, -0.4f, 0.0f, 0.0f, 12.8f},
        {"the drone", game::item::Drone, 0.4f, 0.2f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        game::Game g;
        g.player.position = {4, 70, -9};
        g.player.yaw = c.yaw;
        g.player.pitch = c.pitch;
        g.avatar.speed = c.speed;
        g.weapons.energy_aim = c.aim;
        g.weapons.energy_kick = c.kick;
        g.items.pocket_sets.pockets[0].bar[0] = {c.item, 1};
        g.items.selected = 0;
        g.items.held_item = c.item;
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        draw_first_person(g, game::view_bob_offset(g.player), 0.0f, instances, parts);
        const std::optional<glm::vec3> drawn = drawn_energy_muzzle(parts, c.item);
        ASSERT_TRUE(drawn) << c.what;
        const glm::vec3 shots = game::energy_muzzle_point(g.weapons, g.player, c.item, g.avatar.speed);
        EXPECT_LT(glm::distance(*drawn, shots), 2e-3f) << c.what;
    }
}

// From outside, the energy weapon drawn in the avatar's fist has its muzzle where the frame's
// effects start and where the tick's shots leave, lowered or aimed, turned, and for a gadget.
TEST(Actors, FromOutsideTheEnergyMuzzleIsTheWeaponInTheFist) {
    struct Case {
        const char* what;
        game::Slot item;
        uint8_t camera;
        float yaw, pitch, aim;
    };
    const Case cases[] = {
        {"a pistol, lowered", game::kFirstEnergy, 1, 0.0f, 0.0f, 0.0f},
        {"the rail pistol, aimed and turned", game::kFirstEnergy + 30, 1, 2.1f, 0.5f, 1.0f},
        {"a heavy weapon, from the front, looking down", game::kFirstEnergy + 9, 2, -1.0f, -0.4f, 0.0f},
        {"the drone", game::item::Drone, 1, 0.4f, 0.2f, 1.0f},
    };
    for (const Case& c : cases) {
        game::Game g;
        g.player.position = {4, 70, -9};
        g.player.camera_mode = c.camera;
        g.player.yaw = g.player.body_yaw = c.yaw;
        g.player.pitch = c.pitch;
        g.weapons.energy_aim = c.aim;
        g.items.pocket_sets.pockets[0].bar[0] = {c.item, 1};
        g.items.selected = 0;
        g.items.held_item = c.item;
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        draw_player_avatar(g, cosmetics::Equipped{}, instances, parts);
        const std::optional<glm::vec3> drawn = drawn_energy_muzzle(parts, c.item);
        ASSERT_TRUE(drawn) << c.what;
        const game::EnergyVfxView view =
            game::energy_vfx_view(g.weapons, g.player, g.clock, game::held_item(g.items, g.player.mode),
                                  g.avatar.speed, [&] { return game::fist_item_frame(g); });
        EXPECT_LT(glm::distance(*drawn, view.muzzle), 2e-3f) << c.what;
        g.weapons.figure_item_frame = game::avatar_item_frame(
            g.player, g.avatar, g.clock, game::arms_reading(g), game::helm_grips(g.ships));
        const glm::vec3 shots = game::energy_muzzle_point(g.weapons, g.player, c.item, g.avatar.speed);
        EXPECT_LT(glm::distance(*drawn, shots), 2e-3f) << c.what;
    }
}

// From outside, a raised energy weapon points where the player looks, upright: the Lumen beam
// pistol's muzzle, (0, 0.1763, −0.2782) in its own frame, lies 0.2782 ahead of the fist along the
// look and 0.1763 above it, square to the look (not hanging below the fist).
TEST(Actors, FromOutsideARaisedEnergyWeaponPointsAlongTheLookUpright) {
    struct Case {
        float yaw, pitch;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{2.1f, 0.4f}, Case{-1.0f, -0.3f}}) {
        SCOPED_TRACE(c.yaw);
        game::Game g;
        g.player.position = {4, 70, -9};
        g.player.camera_mode = 1;
        g.player.yaw = g.player.body_yaw = c.yaw;
        g.player.pitch = c.pitch;
        g.weapons.energy_raise = 1.0f;
        g.items.pocket_sets.pockets[0].bar[0] = {game::kFirstEnergy, 1};
        g.items.selected = 0;
        g.items.held_item = game::kFirstEnergy;
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        draw_player_avatar(g, cosmetics::Equipped{}, instances, parts);
        const std::optional<glm::vec3> muzzle = drawn_energy_muzzle(parts, game::kFirstEnergy);
        ASSERT_TRUE(muzzle);
        const glm::vec3 fist(game::avatar_item_frame(g.player, g.avatar, g.clock, game::arms_reading(g),
                                                     game::helm_grips(g.ships))[3]);
        const glm::vec3 look{std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch),
                             -std::cos(c.yaw) * std::cos(c.pitch)};
        const glm::vec3 up = glm::normalize(glm::vec3(0.0f, 1.0f, 0.0f) - look.y * look);
        const glm::vec3 d = *muzzle - fist;
        EXPECT_NEAR(glm::dot(d, look), 0.2782f, 0.01f);
        EXPECT_NEAR(glm::dot(d, up), 0.1763f, 0.01f);
    }
}

// Put away while flying, an energy weapon hangs on the back at its own length, only turned a
// quarter: no hand's scale and no hand's drop.
TEST(Actors, AFlyingPlayerCarriesAnEnergyWeaponAtItsOwnLength) {
    const uint32_t first = models::first_shape_ids().first_energy_shape;
    for (const game::Slot item :
         {game::kFirstEnergy, game::Slot(game::kFirstEnergy + 9), game::Slot(game::item::Drone)}) {
        game::Game g;
        g.player.position = {0, 70, 0};
        g.items.pocket_sets.pockets[0].bar[0] = {item, 1};
        g.items.selected = 0;
        g.items.held_item = item;
        g.player.flying = 1;
        g.avatar.flight_weight = 1.0f;
        g.player.camera_mode = 1;
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        draw_player_avatar(g, cosmetics::Equipped{}, instances, parts);
        const auto weapon = std::find_if(parts.begin(), parts.end(),
                                         [&](const models::PosedPart& p) { return p.shape >= first; });
        ASSERT_NE(weapon, parts.end()) << item;
        std::vector<models::PosedPart> body;
        const std::vector<glm::mat4> world =
            game::pose_figure(g.player, g.avatar, g.clock,
                              game::arms_pose_input(g.player, g.avatar, g.clock, game::arms_reading(g)),
                              std::nullopt, body, std::nullopt);
        const glm::mat4& torso = world[models::player_rig().torso];
        const glm::vec3 on_back =
            glm::vec3(torso[3]) + 0.33f * glm::vec3(torso[1]) + 0.19f * glm::vec3(torso[2]);
        EXPECT_LT(glm::distance(glm::vec3(weapon->model[3]), on_back), 1e-4f) << item;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(glm::length(glm::vec3(weapon->model[axis])), glm::length(glm::vec3(torso[axis])),
                        1e-4f)
                << item << " axis " << axis;
    }
}

TEST(Actors, TheAvatarSeenFromOutsideHoldsItsItem) {
    const size_t ranger = shaped_bones(*models::player_rig().model);
    struct Case {
        game::Slot item;
        size_t extra_parts, instances;
    };
    const Case cases[] = {
        {game::item::Sword, 1, 0},
        {game::item::Planks, 1, 0},
        {game::item::Lantern, 0, 1},
        {game::kFirstGun, 1, 0},  // its own model
    };
    for (const Case& c : cases) {
        game::Game g;
        g.player.position = {3, 70, -4};
        g.player.camera_mode = 1;
        g.items.pocket_sets.pockets[0].bar[0] = {c.item, 1};
        g.items.selected = 0;
        g.items.held_item = c.item;
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        CosmeticsState trail_pet;
        gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, g.player.position, 64.0f, instances, parts);
        EXPECT_GE(parts.size(), ranger + c.extra_parts) << c.item;
        if (c.item != game::kFirstGun) EXPECT_EQ(parts.size(), ranger + c.extra_parts) << c.item;
        EXPECT_EQ(instances.size(), c.instances) << c.item;
        if (c.item != game::item::Sword) continue;
        // The blade runs forward out of the fist, the way the avatar faces (-z at yaw 0), carried
        // pitched up between 0.45 and 1.05 rad, its flats toward the sides.
        const glm::vec3 blade = glm::normalize(glm::vec3(parts.back().model[1]));
        EXPECT_LT(blade.z, -0.45f);
        EXPECT_GT(std::asin(blade.y), 0.43f);
        EXPECT_LT(std::asin(blade.y), 1.07f);
        EXPECT_GT(std::abs(glm::normalize(glm::vec3(parts.back().model[2])).x), 0.9f);
    }
}

// Flying needs the hands: the sword goes on the back, so the first-person fist is empty (the
// fist is all that shows), a swing brings the blade back into view, and from outside the sword
// lies across the back, behind the torso, its grip over the shoulder and its tip low.
TEST(Actors, AFlyingPlayerCarriesTheSwordOnTheBack) {
    game::Game g;
    g.player.position = {0, 70, 0};
    g.items.pocket_sets.pockets[0].bar[0] = {game::item::Sword, 1};
    g.items.selected = 0;
    g.items.held_item = game::item::Sword;
    g.player.flying = 1;
    g.avatar.flight_weight = 1.0f;
    const glm::vec3 eye = g.player.position + glm::vec3(0.0f, g.player.eye_height, 0.0f);
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    EXPECT_EQ(draw_first_person(g, eye, 0.0f, instances, parts), 0u);
    EXPECT_EQ(parts.size(), 2u) << "the right arm and forearm only";
    g.hands.melee_swing.item = game::item::Sword;
    g.hands.melee_swing.time = 0.2f;
    parts.clear();
    EXPECT_EQ(draw_first_person(g, eye, 0.0f, instances, parts), 1u) << "the blade during a swing";
    g.hands.melee_swing = {};

    g.player.camera_mode = 1;
    parts.clear();
    draw_player_avatar(g, cosmetics::Equipped{}, instances, parts);
    const models::PlayerRig& rig = models::player_rig();
    std::vector<models::PosedPart> body;
    const std::vector<glm::mat4> world =
        game::pose_figure(g.player, g.avatar, g.clock,
                          game::arms_pose_input(g.player, g.avatar, g.clock, game::arms_reading(g)),
                          std::nullopt, body, std::nullopt);
    const glm::mat4& torso = world[rig.torso];
    const glm::vec3 back = glm::normalize(glm::vec3(torso[2])), up = glm::normalize(glm::vec3(torso[1]));
    const models::PosedPart& sword = parts.back();
    const glm::vec3 grip = glm::vec3(sword.model[3]) - glm::vec3(torso[3]);
    const glm::vec3 blade = glm::normalize(glm::vec3(sword.model[1]));
    const auto box = models::player_bone_shape(rig.torso);
    ASSERT_TRUE(box.has_value());
    EXPECT_GT(glm::dot(grip, back), box->centre[2] + box->half[2]) << "outside the back, not in the chest";
    EXPECT_NEAR(glm::dot(grip, up), 0.33f, 1e-3f);
    EXPECT_LT(glm::dot(blade, up), -0.7f) << "the tip hangs low";
    EXPECT_NEAR(glm::dot(blade, back), 0.0f, 1e-3f) << "across the back";
}

TEST(Actors, BeastsInRangeAreDrawnWithTheBiteOnItsHit) {
    game::Game g;
    game::HostileCreature hound;
    hound.kind = game::CreatureKind::Thornhound;
    hound.position = {10, 64, 0};
    game::HostileCreature far = hound;
    far.position = {500, 64, 0};
    g.creatures.hostiles = {hound, far};
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    CosmeticsState trail_pet;
    gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, {0, 64, 0}, 64.0f, instances, parts);
    EXPECT_EQ(parts.size(), shaped_bones(*models::beast_rigs()[1].model));

    // The clip at the opening of its strike window shows the model's hit.
    hound.attack = {game::strike_window_start(game::CreatureKind::Thornhound), 1.0f, 0, {}};
    const models::Beast b = beast_of(hound);
    EXPECT_NE(b.attack_flag, 2);
    EXPECT_FLOAT_EQ(b.attack_time, models::beast_windup(models::BeastKind::Thornhound));
    hound.attack.state = 2;
    EXPECT_EQ(beast_of(hound).attack_flag, 2);
    // The running clip follows the creature's stride phase through one cycle per phase cycle.
    hound.engaged = 1;
    hound.gait = 1.0f;
    hound.stride_phase = 0.5f;
    const models::Beast run = beast_of(hound);
    EXPECT_EQ(run.gait, 1);
    EXPECT_FLOAT_EQ(run.move_weight, 1.0f);
    EXPECT_FLOAT_EQ(run.move_distance, 0.5f * models::beast_rigs()[1].run_stride);
}

TEST(Actors, WorkbenchesAndBoatsStandWhereTheyArePlaced) {
    game::Game g;
    g.items.workbenches.push_back({{10, 64, -3}, 0.0f});
    g.ships.boats.push_back({});
    g.ships.boats[0].position = {1, 62, 1};
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    gather_object_parts(g, g.player.position, instances, parts);
    // The workbench, then the rowboat's hull, its three deck parts and its two oars.
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(glm::vec3(parts[0].model[3]), glm::vec3(10.5f, 64.0f, -2.5f));
    const models::Model* hull = models::find_archive_model("rowboat");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(parts[1].shape, models::bone_shape_id(*hull, 0));
    EXPECT_NEAR(parts[1].model[3].y, 62.0f, 1e-5f) << "the hull's keel on the boat's place";
    for (size_t i = 2; i < parts.size(); ++i)
        EXPECT_GT(parts[i].model[3].y, 62.0f) << "the deck parts and oars above the keel";
}

TEST(Actors, AFinishedBeastDiesOnItsOwnClockAndThePlayerPlaysTheScript) {
    game::Game g;
    game::HostileCreature hound;
    hound.id = 7;
    hound.kind = game::CreatureKind::Thornhound;
    // Alive while the finish holds it; at the killing blow it falls to the finish's side.
    EXPECT_EQ(beast_of(hound).state, 2);
    hound.finish_mark = 1;
    hound.fall = {0.5f, -1.0f, 0, {}};
    const models::Beast dying = beast_of(hound);
    EXPECT_NE(dying.state, 2);
    EXPECT_FLOAT_EQ(dying.death_time, 0.5f);
    EXPECT_FLOAT_EQ(dying.fall_side, -1.0f);
    // Only the partner of the finish under way plays the script's reactions.
    game::Finish f;
    f.creature_id = 7;
    f.sequence = game::Sequence::Leap;
    f.time = 0.4f;
    f.side = -1.0f;
    g.player.paired_finish = f;
    const auto played = finish_of(g.player, hound);
    ASSERT_TRUE(played);
    EXPECT_FLOAT_EQ(played->time, 0.4f);
    EXPECT_FLOAT_EQ(played->kill, 0.74f);
    EXPECT_EQ(played->events.size(), 3u);
    game::HostileCreature other = hound;
    other.id = 8;
    EXPECT_FALSE(finish_of(g.player, other));
    // The avatar seen from behind holds the script's pose: its right arm matches the sampled one.
    g.player.camera_mode = 1;
    g.player.position = {0, 64, 0};
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
    draw_player_avatar(g, cosmetics::Equipped{}, instances, parts);
    const models::PlayerRig& rig = models::player_rig();
    const auto want = models::pose_world_matrices(*rig.model, models::finisher_pose(4, 0.4f),
                                                  glm::translate(glm::mat4(1.0f), g.player.position));
    size_t k = 0;
    for (size_t b = 0; b < rig.model->bones.size(); ++b) {
        if (!rig.model->bones[b].shape) continue;
        if (b == rig.right_arm) {
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    EXPECT_NEAR(parts[k].model[c][r], want[b][c][r], 1e-4f);
        }
        ++k;
    }
    // During the finish the arms are busy only by the arm envelope: flying with the arm up, not.
    g.avatar.flight_weight = 1.0f;
    EXPECT_FALSE(models::arms_occupied(
        game::figure_arms_state(g.player, g.avatar, game::hands_arms(g.hands), game::item::Sword)));
    g.player.paired_finish.reset();
    EXPECT_TRUE(models::arms_occupied(
        game::figure_arms_state(g.player, g.avatar, game::hands_arms(g.hands), game::item::Sword)));
}

TEST(Actors, RocketVesselsShowFarAndTheirDetailsNear) {
    game::Game g;
    game::saved::Vessel v;
    v.position = {0, 64, 0};
    g.spacecraft.rockets = {v};
    const auto count = [&](glm::vec3 viewer) {
        std::vector<world::ShapeInstance> instances;
        std::vector<models::PosedPart> parts;
        gather_object_parts(g, viewer, instances, parts);
        return parts.size();
    };
    std::vector<models::PosedPart> near, far;
    models::draw_rocket_vessel(glm::mat4(1.0f), true, near);
    models::draw_rocket_vessel(glm::mat4(1.0f), false, far);
    // Distances are from the vessel's middle, 22 blocks up its axis.
    EXPECT_EQ(count({0, 86, 89.9f}), near.size());
    EXPECT_EQ(count({0, 86, 90.1f}), far.size());
    EXPECT_EQ(count({0, 86, 2499.9f}), far.size());
    EXPECT_EQ(count({0, 86, 2500.1f}), 0u);
    // A leaning vessel: its axis tips toward +x by the tilt.
    g.spacecraft.rockets[0].tilt = {0.3f, 0.0f};
    const glm::vec3 top = glm::vec3(game::rocket_frame(g.spacecraft.rockets[0]) * glm::vec4(0, 22, 0, 1));
    EXPECT_NEAR(top.x, 22.0f * std::sin(0.3f), 1e-4f);
    EXPECT_NEAR(top.y, 64.0f + 22.0f * std::cos(0.3f), 1e-4f);
    game::saved::Vessel turned_vessel = v;
    turned_vessel.yaw = base::kHalfPi;
    const glm::vec3 turned = glm::vec3(game::rocket_frame(turned_vessel) * glm::vec4(0, 0, -1, 1));
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f) << "yaw turns the vessel's front (−z) toward +x";
}

TEST(Actors, WildSwimmersAreDrawnAsModelsAndPropsAsShapes) {
    game::Game g;
    g.player.camera_mode = 0;
    game::WildCreature fish;
    fish.kind = 5;
    fish.previous = {0, 60, 1};
    fish.position = {0, 60, 0};
    fish.shown = 1;
    game::WildCreature prop = fish;
    prop.kind = 9;
    game::WildCreature gone = fish;
    gone.shown = 0;
    g.creatures.wildlife.creatures = {fish, prop, gone};
    g.creatures.wildlife.last_update = g.clock - 0.16f;  // drawn at its latest update
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts, want;
    CosmeticsState trail_pet;
    gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, {0, 60, 0}, 64.0f, instances, parts);
    models::pose_wild_asset(5, glm::translate(glm::mat4(1.0f), fish.position), g.clock, want);
    // The swimmer's model, then the loose tool's static near shape; the hidden one is not drawn.
    ASSERT_EQ(parts.size(), want.size() + 1);
    // Swimming toward −z, the model keeps its own heading.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(glm::length(glm::vec3(parts[i].model[3]) - glm::vec3(want[i].model[3])), 0.0f, 1e-4f);
    EXPECT_EQ(parts.back().shape, 3316u + 2u * 9u);
    EXPECT_EQ(parts.back().packed_material, 129u);
}

TEST(Actors, TheOutlineFollowsTheAimedBlockOnly) {
    game::Game g;
    game::AimRecord& aim = g.aim;
    aim.cell = {4, 61, -9};
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t state;
        float health;
        bool fallen;
        bool outlined;
    };
    const Case cases[] = {
        {"a block", 2, 0, 1.0f, false, true},  {"nothing aimed", 2, 2, 1.0f, false, false},
        {"a beast", 0, 1, 1.0f, false, false}, {"a named thing", -1, 0, 1.0f, false, false},
        {"dead", 2, 0, 0.0f, false, false},    {"fallen", 2, 0, 0.5f, true, false},
    };
    for (const Case& c : cases) {
        aim.target_kind = c.kind;
        aim.state = c.state;
        g.player.health = c.health;
        if (c.fallen)
            g.avatar.fallen.emplace();
        else
            g.avatar.fallen.reset();
        const auto sel = selected_block(g);
        ASSERT_EQ(sel.has_value(), c.outlined) << c.what;
        if (sel) EXPECT_EQ(*sel, glm::ivec3(4, 61, -9)) << c.what;
    }
}

}  // namespace
}  // namespace mf::app
