// The player's damage, fall and respawn, and the small helpers of the player's body.
#include "game/avatar/avatar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "cosmetics/parts.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/figure.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/records/text.h"
#include "models/posing.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// Every transient movement of the body back to idle (the fall and the respawn); the hands, the
// worn gadgets and the aim are idled beside it by the caller.
void idle_body(AvatarState& avatar) {
    avatar.use_gesture = 0;
    avatar.hang.reset();
    avatar.climb.reset();
    avatar.gliding = 0;
}

}  // namespace

void let_go(AvatarState& avatar) {
    avatar.hang.reset();
    avatar.climb.reset();
}

void lift_from_fall(AvatarState& avatar) {
    avatar.fallen.reset();
    avatar.fall_pose.clear();
}

void start_use_gesture(AvatarState& avatar) {
    avatar.use_gesture = 1;
    avatar.use_gesture_time = 0.0f;
}

void set_frost(AvatarState& avatar, float value) {
    avatar.frost = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void take_weather_marks(AvatarState& avatar, const Weathered& weathered) {
    avatar.body_wetness = weathered.marks.wetness;
    avatar.chill = weathered.marks.chill;
    avatar.shiver_timer = weathered.marks.shiver_timer;
    avatar.torch_out_cooldown = weathered.marks.torch_out_cooldown;
    if (weathered.frost) set_frost(avatar, *weathered.frost);
}

float place_gravity(const world::World& world) {
    if (world.kind() == world::WorldKind::Moon) return 2.944f;
    if (world::is_planet(world.kind()))
        return 18.4f * sky::PLANETS[static_cast<uint8_t>(world.kind())].gravity;
    return 18.4f;
}

glm::vec3 find_free_spot(const world::World& world) {
    const glm::vec3 spawn{world.spawn_point()[0], world.spawn_point()[1], world.spawn_point()[2]};
    if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, spawn)) return spawn;
    // Buried: a cell to stand on around the spawn's column, else straight up out of the blocks.
    if (const auto cell =
            find_free_cell_near(world, kPlayerHalfWidth, kPlayerHeight, base::floor_to<int32_t>(spawn.x),
                                base::floor_to<int32_t>(spawn.z)))
        return *cell;
    for (int i = 1; i <= 60; ++i) {
        const glm::vec3 p = spawn + glm::vec3(0.0f, static_cast<float>(i), 0.0f);
        if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p)) return p;
    }
    return spawn;
}

void hold_still(AvatarState& avatar) {
    avatar.gait_weight = 0.0f;
    avatar.speed = 0.0f;
}

void sit_at_controls(AvatarState& avatar) {
    avatar.gait_weight = avatar.speed = avatar.air_weight = 0.0f;
    avatar.swim_weight *= 0.8f;
}

bool can_take_hit(const Player& player, const AvatarState& avatar) {
    return !player.paired_finish && player.mode != GameMode::Dreamer && avatar.hurt_cooldown <= 0.0f;
}

float take_hit(Player& player, float damage) {
    const float taken = damage * world::player_damage_scale();
    player.health = std::max(0.0f, player.health - taken);
    return taken;
}

bool feel_hit(Player& player, AvatarState& avatar, Events& events, float taken) {
    avatar.hurt_cooldown = 0.55f;
    avatar.hurt_timer = 0.24f;
    avatar.hurt_flash = 1.3f;
    if (player.health == 0.0f) return true;
    push_sound_at(events, "player_hurt", player.position + glm::vec3(0.0f, 1.43f, 0.0f),
                  std::min(1.45f * taken + 0.42f, 0.95f), 1.0f);
    return false;
}

void cry_fall(Player& player, Events& events) {
    push_sound_at(events, "player_fall", player.position + glm::vec3(0.0f, 1.43f, 0.0f), 0.83f,
                  player.head_under ? 0.88f : 1.0f);
    player.health = 0.0f;
    player.velocity.x = player.velocity.z = 0.0f;
}

void start_fall(Player& player, AvatarState& avatar, float clock, const ArmsPoseInput& arms, float dir_x,
                float dir_z) {
    // The body as it stands now: every posed part that draws a shape.
    avatar.fall_pose.clear();
    std::vector<models::PosedPart> parts;
    parts.reserve(64);
    {
        // A measurement of the body, not a picture: no cosmetics on it.
        const cosmetics::SuppressCosmetics measuring;
        pose_figure(player, avatar, clock, arms, figure_finish(player), parts);
    }
    for (const models::PosedPart& part : parts) {
        if (part.shape == 0) continue;
        FallJoint joint;
        joint.shape = part.shape;
        joint.material = part.packed_material;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                joint.transform[static_cast<size_t>(c * 4 + r)] = part.model[c][r];
        avatar.fall_pose.push_back(joint);
    }
    const float len = std::sqrt(dir_x * dir_x + dir_z * dir_z);
    const float inv = 1.0f / len;
    float x = dir_x * inv;
    float z = dir_z * inv;
    if (!(len > 0.0f) || !std::isfinite(inv) || !std::isfinite(x) || !std::isfinite(z)) {
        x = -std::sin(player.body_yaw);
        z = std::cos(player.body_yaw);
    }
    const float c = std::cos(player.body_yaw);
    const float s = std::sin(player.body_yaw);
    PlayerFall fall;
    fall.cause = avatar.breath <= 0.0f && player.head_under ? FallCause::Drowned : FallCause::Impact;
    fall.style = player.submerged ? FallStyle::Drowned : FallStyle::Slash;
    fall.side = c * x + s * z < -0.1f ? -1.0f : 1.0f;
    fall.forward = (s * x - c * z) > 0.15f ? 1 : 0;
    fall.heading = std::atan2(x, -z) + (fall.forward ? 0.0f : base::kPi);
    fall.start_heading = player.body_yaw;
    fall.room = 1.0f;
    fall.swimming = player.submerged;
    avatar.fallen = fall;
    player.flying = 0;
    avatar.flight_weight = 0.0f;
    player.paired_finish.reset();
    idle_body(avatar);
    if (avatar.quicksand.state != 2) {
        // The body stays where the sand holds it.
        const QuicksandCapture& q = avatar.quicksand;
        player.position = {q.anchor.x, q.surface - q.depth, q.anchor.z};
        avatar.quicksand.state = 2;
        player.velocity = glm::vec3(0.0f);
        player.grounded = 1;
        player.eye_height = 1.61f;
        avatar.sunk_body = SunkBody{player.position, player.body_yaw, 0, 0, 0};
        avatar.fallen->style = FallStyle::Drowned;
        avatar.fallen->swimming = 1;
    }
}

namespace {

void respawn_body(Player& player, AvatarState& avatar, const world::World& world) {
    avatar.deck_aboard.reset();
    avatar.on_deck = 0;
    avatar.quicksand = QuicksandCapture{};
    avatar.sunk_body = SunkBody{};
    player.paired_finish.reset();
    lift_from_fall(avatar);
    player.position = player.prev_position = find_free_spot(world);
    player.velocity = glm::vec3(0.0f);
    player.health = 1.0f;
    player.stamina = 1.0f;
    avatar.breath = 10.0f;
    player.flying = 0;
    player.grounded = 1;
    player.submerged = 0;
    player.head_under = 0;
    player.eye_height = 1.61f;
    avatar.chill = 0.0f;
    set_frost(avatar, 0.0f);
    const WaterSurface water = probe_water_surface(world, player.position, false);
    avatar.water.in_water = water.in_water != 0;
    avatar.water.surface_found = water.found != 0;
    avatar.water.surface = water.height;
    avatar.water.submersion =
        !water.in_water ? 0.0f : (water.found ? water.height - player.position.y : 1.7f);
    avatar.water.submersion_weight = std::clamp(avatar.water.submersion / 1.43f, 0.0f, 1.0f);
    avatar.hurt_cooldown = 1.5f;
    idle_body(avatar);
    avatar.burn_time = 0.0f;
    avatar.in_lava = 0;
    avatar.abyss_time = 0.0f;
}

void respawn_cues(const Player& player, Events& events) {
    push_sound_at(events, "respawn", player.position + glm::vec3(0.0f, 1.15f, 0.0f), 0.72f, 1.0f);
    push_chat_line(events, translate_key("chat.respawn"));
}

}  // namespace

void respawn_player(Player& player, AvatarState& avatar, Events& events, const world::World& world) {
    respawn_body(player, avatar, world);
    post_notice(events, Respawned{});
    respawn_cues(player, events);
}

namespace {

// The footstep sound of every block kind, in the enum's order.
constexpr std::array<const char*, world::kBlockCount> kStepSounds{
    "step_earth",       // Air
    "step_grass",       // Grass
    "step_earth",       // Dirt
    "step_stone",       // Stone
    "step_sand",        // Sand
    "step_log",         // Log
    "step_leaves",      // Leaves
    "step_brick",       // Brick
    "step_wood",        // Planks
    "step_plaster",     // Plaster
    "step_tiles",       // Tiles
    "step_darkstone",   // DarkStone
    "step_glass",       // Glass
    "step_moss",        // Moss
    "step_goldleaves",  // GoldLeaves
    "step_timber",      // Timber
    "step_birch",       // Birch
    "step_gravel",      // Gravel
    "step_water",       // Water
    "step_lantern",     // Lantern
    "step_ore",         // Ore
    "step_slate",       // Slate
    "step_metal",       // Copper
    "step_crimson",     // Crimson
    "step_limestone",   // Limestone
    "step_ladder",      // Ladder
    "step_shutter",     // Shutter
    "step_iron",        // HangingIron
    "step_rug",         // Rug
    "step_snow",        // Snow
    "step_basalt",      // Basalt
    "step_granite",     // Granite
    "step_sandstone",   // Sandstone
    "step_clay",        // Clay
    "step_coalore",     // CoalOre
    "step_ironore",     // IronOre
    "step_salt",        // Salt
    "step_driftwood",   // Driftwood
    "step_coralstone",  // CoralStone
    "step_marble",      // Marble
    "step_wicker",      // Wicker
    "step_log",         // Branch
    "step_log",         // BirchBranch
    "step_log",         // Root
    "step_leaves",      // Twig
    "step_goldleaves",  // GoldTwig
    "step_stone",       // Andesite
    "step_stone",       // Tuff
    "step_darkstone",   // Deepslate
    "step_marble",      // Calcite
    "step_sandstone",   // RedSandstone
    "step_sand",        // RedSand
    "step_terracotta",  // Terracotta
    "step_terracotta",  // OrangeTerracotta
    "step_terracotta",  // PaleTerracotta
    "step_stone",       // MossyStone
    "step_mud",         // Mud
    "step_ice",         // PackedIce
    "step_gravel",      // CoarseDirt
    "step_podzol",      // Podzol
    "step_stone",       // Dripstone
    "step_terracotta",  // YellowTerracotta
    "step_stone",       // Furnace
    "step_ironore",     // DeepslateOre
    "step_coalore",     // DeepslateCoalOre
    "step_ironore",     // DeepslateIronOre
    "step_wood",        // Workbench
    "step_earth",       // Farmland
    "step_grass",       // WheatSprout
    "step_grass",       // WheatGreen
    "step_grass",       // WheatRipe
    "step_mud",         // Quicksand
    "step_ironore",     // DiamondOre
    "step_ironore",     // DeepslateDiamondOre
    "step_darkstone",   // Rimstone
    "step_wood",        // Torch
    "step_stone",       // Lava
    "step_darkstone",   // Obsidian
    "step_stone",       // Hellstone
    "step_darkstone",   // Blackstone
    "step_basalt",      // BasaltColumn
    "step_stone",       // Magma
    "step_sand",        // Ash
    "step_glass",       // GlowCrystal
    "step_wood",        // FungusStem
    "step_moss",        // FungusCap
    "step_marble",      // Bone
    "step_marble",      // AscensionCore
    "step_sand",        // Regolith
    "step_basalt",      // MareBasalt
    "step_stone",       // Anorthosite
    "step_stone",       // MoonRock
    "step_glass",       // MoonIce
    "step_moss",        // VerdantTurf
    "step_gravel",      // VerdantLoam
    "step_stone",       // Verdstone
    "step_glass",       // Glowbulb
    "step_moss",        // Frond
    "step_moss",        // Mycelium
    "step_gravel",      // Sporeloam
    "step_stone",       // Shalerock
    "step_moss",        // Glowcap
    "step_wood",        // Mushstem
    "step_sand",        // Frost
    "step_glass",       // Glacite
    "step_stone",       // Frostrock
    "step_glass",       // RimeCrystal
    "step_gravel",      // Permafrost
    "step_sand",        // RustSand
    "step_stone",       // RustRock
    "step_stone",       // OchreClay
    "step_ironore",     // Hematite
    "step_glass",       // DryIce
    "step_sand",        // Cinder
    "step_stone",       // Sulphur
    "step_basalt",      // Scoria
    "step_ironore",     // Brimstone
    "step_stone",       // Pumice
    "step_basalt",      // Chondrite
    "step_ironore",     // NickelIron
    "step_ironore",     // Olivine
    "step_glass",       // StarCrystal
    "step_glass",       // CometIce
    "step_sand",        // SoulSand
    "step_stone",       // EmberOre
    "step_stone",       // HellBrimstone
    "step_moss",        // Nylium
    "step_darkstone",   // HellBedrock
    "step_stone",       // MagmaBrick
    "step_darkstone",   // WeepingObsidian
    "step_wood",        // CharredLog
    "step_wood",        // CharredPlanks
    "step_gravel",      // ScorchedEarth
};

}  // namespace

const char* step_sound_name(world::Block block) {
    const size_t i = world::block_id(block);
    return i < kStepSounds.size() ? kStepSounds[i] : "step_stone";
}

models::ArmsState body_arms_state(const Player& player, const AvatarState& avatar,
                                  const std::optional<models::SwingState>& swing, float guard_weight,
                                  Slot item) {
    models::ArmsState arms;
    arms.item = item;
    if (player.paired_finish) {
        arms.finish_sequence = static_cast<uint8_t>(player.paired_finish->sequence);
        arms.finish_time = player.paired_finish->time;
    }
    if (swing) arms.swing = *swing;
    arms.guard_weight = guard_weight;
    const AvatarState& a = avatar;
    if (a.climb) {
        arms.ledge_climb = true;
        arms.climb_rise = a.climb->end.y - a.climb->start.y;
    }
    arms.fallen = a.fallen.has_value();
    arms.swim_weight = a.swim_weight;
    arms.flight_weight = a.flight_weight;
    arms.hanging = a.hang.has_value();
    return arms;
}

models::ArmsState figure_arms_state(const Player& player, const AvatarState& avatar, const HandsArms& hands,
                                    Slot item) {
    const MeleeSwing& s = hands.swing;
    return body_arms_state(player, avatar,
                           figure_swing(s.item, s.kind, s.time, s.chained, s.prev_kind, s.prev_time),
                           hands.guard_weight, item);
}

ArmsPoseInput arms_pose_input(const Player& player, const AvatarState& avatar, float clock,
                              const ArmsReading& arms) {
    ArmsPoseInput in;
    const HandsArms& h = arms.hands;
    if (player.paired_finish) in.finish_weapon = static_cast<Slot>(player.paired_finish->weapon);
    const MeleeSwing& s = h.swing;
    in.swing = figure_swing(s.item, s.kind, s.time, s.chained, s.prev_kind, s.prev_time);
    in.held = arms.items.held;
    in.switch_time = arms.items.switch_time;
    in.switch_from = arms.items.switch_from;
    in.switch_to = arms.items.switch_to;
    in.guard_weight = h.guard_weight;
    in.hand_action = h.hand_action;
    in.hand_action_time = h.hand_action_time;
    in.hurt_flinch = avatar.hurt_timer;
    in.fists_raised = h.fists_raised;
    in.punch = h.punch;
    WeaponPoseInput& w = in.weapons;
    w.aim = model_view_direction(player);
    w.clock = clock;
    w.motion = arms.weapons;
    w.throw_item = h.throw_item;
    w.throw_time = h.throw_time;
    w.throw_released = h.throw_released;
    if (settle_arms_input(in, figure_arms_state(player, avatar, h, shown_item(in).item), player,
                          arms.gun.has_value()))
        in.gun = GunHoldInput{arms.gun->hand, arms.gun->support, arms.gun->twist, clock};
    return in;
}

glm::mat4 avatar_item_frame(const Player& player, const AvatarState& avatar, float clock,
                            const ArmsReading& arms,
                            const std::optional<std::array<glm::vec3, 2>>& helm_grips) {
    std::vector<models::PosedPart> parts;
    const std::vector<glm::mat4> bones =
        pose_figure(player, avatar, clock, arms_pose_input(player, avatar, clock, arms),
                    figure_finish(player), parts, helm_grips);
    return bones[models::player_rig().right_item];
}

std::optional<FigureFinish> figure_finish(const Player& player) {
    const auto& f = player.paired_finish;
    if (!f) return std::nullopt;
    return FigureFinish{static_cast<uint8_t>(f->sequence), f->time};
}

glm::vec3 camera_point(const Player& player, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(player);
    if (player.camera_mode == 0) return eye;
    const float sign = player.camera_mode == 1 ? -1.0f : 1.0f;
    const glm::vec3 look{std::sin(player.yaw) * std::cos(player.pitch), std::sin(player.pitch),
                         -std::cos(player.yaw) * std::cos(player.pitch)};
    const glm::vec3 chase = approach_point(world, eye, eye + sign * 3.5f * look);
    return glm::length(chase - eye) < 0.67f ? eye : chase;
}

std::array<glm::vec3, 2> hand_item_transform(const Player& player, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(player);
    const glm::vec3 look{std::sin(player.yaw) * std::cos(player.pitch), std::sin(player.pitch),
                         -std::cos(player.yaw) * std::cos(player.pitch)};
    if (player.camera_mode == 0) return {eye, eye + look};
    // Behind the player the camera looks along the view; in front of the player it looks back.
    const glm::vec3 chase = camera_point(player, world);
    return {chase, player.camera_mode == 1 ? chase + look : eye};
}

ViewRay view_ray(const Player& player, const world::World& world) {
    return aim_ray(player, view_bob_offset(player), hand_item_transform(player, world));
}

std::array<glm::vec3, 5> fall_body_points(const Player& player, const PlayerFall& fall) {
    const float s = fall.forward & 1 ? 1.0f : -1.0f;
    const glm::vec3 f = s * glm::vec3(std::sin(fall.heading), 0.0f, -std::cos(fall.heading));
    const glm::vec3 r = s * glm::vec3(std::cos(fall.heading), 0.0f, std::sin(fall.heading));
    const glm::vec3 base = player.position + glm::vec3(0.0f, 0.15f, 0.0f);
    return {base + 1.45f * f, base + 0.9f * f, base + 0.55f * f, base + 0.9f * f + 0.4f * r,
            base + 0.9f * f - 0.4f * r};
}

glm::vec3 interpolate_player_position(Player& player, bool ride_view, float alpha) {
    const glm::vec3 p = player.position;
    const glm::vec3 s = player.prev_position;
    const glm::vec3 d = p - s;
    if (ride_view || !(glm::dot(d, d) < 64.0f)) return p;
    const float f = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    // A blend exact at both ends and at two equal ends: f * p + (1 - f) * s may round a still body a
    // float step off its own position, and the view keyed on the eye would be worked out again.
    player.position = {std::lerp(s.x, p.x, f), std::lerp(s.y, p.y, f), std::lerp(s.z, p.z, f)};
    return p;
}

}  // namespace mf::game
