#include "probe/figures/encounters.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/num.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/records/saved/player_values.h"
#include "game/tick_rows.h"
#include "models/avatar/player_pose.h"
#include "probe/figures/figure_library.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr int32_t kStageReach = 75;
constexpr std::array<float, 6> kStageYaws = {0.5f, 1.0f, -0.5f, 2.2f, -1.8f, 2.9f};
constexpr float kBeastFov = 0.7504915f;       // 43°
constexpr float kFallFov = base::kQuarterPi;  // 45°

struct Phase {
    const char* name;
    float p;
};
constexpr std::array<Phase, 4> kRirarodPhases = {{{"rirarod-plant", 0.03f},
                                                  {"rirarod-draw", 0.45f},
                                                  {"rirarod-strike", 0.63f},
                                                  {"rirarod-recover", 0.98f}}};
constexpr std::array<Phase, 4> kThornhoundPhases = {{{"thornhound-plant", 0.025f},
                                                     {"thornhound-coil", 0.28f},
                                                     {"thornhound-bite", 0.47f},
                                                     {"thornhound-land", 0.8f}}};
constexpr std::array<Phase, 4> kFallPhases = {
    {{"fallen-brace", 0.08f}, {"fallen-buckle", 0.36f}, {"fallen-impact", 0.71f}, {"fallen-settled", 1.0f}}};

bool segment_clear(const world::World& world, const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 0.0005f) return true;
    return game::cast_block_ray(world, from, d / length, length).hit == 0;
}

bool stage_passes(const world::World& world, const StageCandidate& c, float a) {
    const float s = std::sin(a), k = std::cos(a);
    const float h = float(c.h);
    const glm::vec3 A(float(c.x) + 0.5f, h, float(c.z) + 0.5f);
    const glm::vec3 side(k, 0.0f, s);
    const glm::vec3 B(A.x + 3.45f * s, h + 1.22f, A.z - 3.45f * k);
    for (const float t : {-1.65f, -0.8f, 0.0f, 0.8f, 1.65f}) {
        const glm::vec3 p = A + t * side;
        if (world::world_height_at(world, base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.z)) != c.h)
            return false;
        if (game::box_hits_solid(0.28f, 1.78f, world, p)) return false;
    }
    for (const float u : {-1.45f, 0.0f, 1.45f}) {
        const glm::vec3 feet(A.x + u * k, h + 0.11f, A.z + u * s);
        if (!segment_clear(world, B, feet) || !segment_clear(world, B, feet + glm::vec3(0.0f, 1.68f, 0.0f)))
            return false;
    }
    const glm::vec3 chest(A.x, h + 0.85f, A.z);
    if (!segment_clear(world, chest, chest + glm::vec3(-5.0f, 6.0f, 3.0f))) return false;
    return segment_clear(world, chest, {A.x - 8.0f * s, h + 2.85f, A.z + 8.0f * k});
}

Value tip_value(const glm::vec3& p) {
    return Value(Value::Array{finite_or_null(p.x), finite_or_null(p.y), finite_or_null(p.z)});
}

// The game an encounter group plays in: nothing living near, the player drawn from outside.
game::GameHandle encounter_game(const world::World& world, const glm::vec3& feet, const glm::vec3& facing) {
    game::GameHandle g = game::make_game(world, true);
    game::CreaturesState& creatures = creatures_of(*g);
    creatures.creatures.clear();
    creatures.hostiles.clear();
    creatures.wildlife.creatures.clear();
    game::Player& player = player_of(*g);
    player.position = feet;
    player.prev_position = feet;
    // Forward is (sin yaw, −cos yaw).
    player.yaw = std::atan2(facing.x, -facing.z);
    player.body_yaw = player.yaw;
    player.camera_mode = 2;
    return g;
}

std::optional<float> part_height(const PlayerActors& actors, uint16_t shape) {
    for (const models::PosedPart& p : actors.parts)
        if (p.shape == shape) return p.model[3].y;
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> stage_ground_cost(world::Block ground) {
    switch (ground) {
        case world::Block::Sand:
            return 0;
        case world::Block::Gravel:
            return 5000;
        case world::Block::Stone:
            return 10000;
        case world::Block::Grass:
            return 15000;
        default:
            return std::nullopt;
    }
}

void sort_stage_candidates(std::vector<StageCandidate>& candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const StageCandidate& a, const StageCandidate& b) {
        return std::tie(a.score, a.x, a.h, a.z) < std::tie(b.score, b.x, b.h, b.z);
    });
}

EncounterStage find_encounter_stage(const world::World& world) {
    const std::array<float, 3> spawn = world.spawn_point();
    const int32_t cx = base::floor_to<int32_t>(spawn[0]), cz = base::floor_to<int32_t>(spawn[2]);
    std::vector<StageCandidate> candidates;
    candidates.reserve(76 * 76);
    for (int32_t dz = -kStageReach; dz <= kStageReach; dz += 2)
        for (int32_t dx = -kStageReach; dx <= kStageReach; dx += 2) {
            const int32_t x = cx + dx, z = cz + dz;
            const int32_t h = world::world_height_at(world, x, z);
            if (h < 4) continue;
            const auto cost = stage_ground_cost(world::block_at(world, {x, h - 1, z}));
            if (!cost) continue;
            candidates.push_back({x, h, z, *cost + dx * dx + dz * dz});
        }
    sort_stage_candidates(candidates);
    for (const StageCandidate& c : candidates)
        for (const float a : kStageYaws)
            if (stage_passes(world, c, a)) {
                const float s = std::sin(a), k = std::cos(a);
                const glm::vec3 A(float(c.x) + 0.5f, float(c.h), float(c.z) + 0.5f);
                return {A, {A.x + 3.45f * s, A.y + 1.22f, A.z - 3.45f * k}};
            }
    // No stage fits: the figure scenes' stage, its focus 0.86 up, its camera 3.7 away.
    const FigureStage stage = find_figure_stage(world, 0.86f, 3.7f);
    return {stage.feet, stage.camera};
}

bool encounter_phase_active(uint8_t kind, float phase) {
    const float lo = kind == 0 ? 0.51f : 0.36f, hi = kind == 0 ? 0.73f : 0.59f;
    return lo <= phase && phase < hi;
}

std::vector<EncounterShot> encounter_clips_probe(const world::World& world, PlayerActorsFn draw) {
    const EncounterStage stage = find_encounter_stage(world);
    const glm::vec3 A = stage.feet, B = stage.camera;
    glm::vec3 dir(B.x - A.x, 0.0f, B.z - A.z);
    const float dl = glm::length(dir);
    dir = dl > 0.0f ? dir / dl : glm::vec3(0.0f, 0.0f, -1.0f);
    std::vector<EncounterShot> out;
    out.reserve(12);

    for (const game::CreatureKind kind : {game::CreatureKind::Rirarod, game::CreatureKind::Thornhound}) {
        const bool rirarod = kind == game::CreatureKind::Rirarod;
        const game::GameHandle handle = encounter_game(world, A + 0.64f * dir, -dir);
        game::Game& g = *handle;
        const glm::vec3 home = A - 0.72f * dir;
        game::HostileCreature beast =
            game::new_hostile_creature(11, kind, {0, 0}, home, std::atan2(dir.x, -dir.z), -1.0f);
        beast.water = game::new_water_state(rirarod ? 4 : 3);
        beast.water.air = rirarod ? 12.0f : 20.0f;
        beast.attack = {};
        beast.fall = {};
        beast.stun = beast.hurt_flash = beast.gait = 0.0f;
        beast.stride_phase = 0.11340206f;
        beast.distance_walked = 4.07f;
        beast.next_growl = 0.0f;
        beast.cooldown = 0.7f;
        beast.fall_speed = 0.0f;
        beast.age = 2.2f;
        beast.health = rirarod ? 54 : 36;
        beast.engaged = 0;
        for (const Phase& phase : rirarod ? kRirarodPhases : kThornhoundPhases) {
            beast.attack = {phase.p, 1.0f, 0, {}};
            const game::BeastPose pose = game::creature_body_pose(beast.attack, kind);
            beast.position = home + pose.lunge * dir;
            creatures_of(g).hostiles = {beast};
            EncounterShot shot;
            shot.name = phase.name;
            if (draw) shot.actors = draw(g, world);
            shot.camera = {{B.x, B.y, B.z}, {A.x, A.y + 0.88f, A.z}, kBeastFov};
            shot.actors.camera = shot.camera;
            Value::Object m;
            m.emplace("t", Value(double(phase.p)));
            m.emplace("tip", tip_value(game::strike_point(kind, beast.attack, beast.position, beast.yaw)));
            m.emplace("step_m", finite_or_null(pose.lunge));
            m.emplace("active", Value(encounter_phase_active(uint8_t(kind), phase.p)));
            shot.measure = Value(std::move(m));
            out.push_back(std::move(shot));
        }
    }

    const game::GameHandle handle = encounter_game(world, A, dir);
    game::Game& g = *handle;
    game::hurt_player(g, 1.0f, -dir);
    // A hurt that leaves a fresh player standing (its health outlasts it) still shows the fall.
    if (!avatar_of(g).fallen) game::begin_player_fall(g, -dir.x, -dir.z);
    game::PlayerFall fall = avatar_of(g).fallen.value_or(game::PlayerFall{});
    game::sweep_fall_room(fall, world, A);
    const glm::vec3 T = A - 0.3f * dir + glm::vec3(0.0f, 0.8f, 0.0f);
    const glm::vec3 eye = game::approach_point(world, T, B);
    const uint16_t head = models::named_bone_shape("head"), body = models::named_bone_shape("body");
    for (const Phase& phase : kFallPhases) {
        fall.time = phase.p * game::kCollapseSeconds;
        avatar_of(g).fallen = fall;
        EncounterShot shot;
        shot.name = phase.name;
        if (draw) shot.actors = draw(g, world);
        shot.camera = {{eye.x, eye.y, eye.z}, {T.x, T.y, T.z}, kFallFov};
        shot.actors.camera = shot.camera;
        const glm::vec3 view = game::player_view(player_of(g), avatar_of(g), world).eye;
        const world::BlockPos at{base::floor_to<int32_t>(view.x), base::floor_to<int32_t>(view.y),
                                 base::floor_to<int32_t>(view.z)};
        const auto head_y = part_height(shot.actors, head), body_y = part_height(shot.actors, body);
        Value::Object m;
        m.emplace("phase", Value(double(phase.p)));
        m.emplace("head_above_ground", head_y ? finite_or_null(*head_y - A.y) : Value(nullptr));
        m.emplace("pelvis_above_ground", body_y ? finite_or_null(*body_y - A.y) : Value(nullptr));
        m.emplace("room", finite_or_null(fall.room));
        m.emplace("camera_clear", Value(!world::is_solid(world::block_at(world, at))));
        shot.measure = Value(std::move(m));
        out.push_back(std::move(shot));
    }
    return out;
}

Result<Value> encounter_views(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The encounter shots need the GPU context and the probe world");
    Value::Object out;
    for (EncounterShot& shot : encounter_clips_probe(*ctx.world, ctx.options.player_actors)) {
        gpu::StreamingUpdate none;
        auto frame =
            render_probe_frame(ctx, shot.camera, 1.2f, none, shot.actors.parts, shot.actors.instances);
        if (!frame) return fail(std::move(frame.error()));
        if (frame->visible_actor_instances == 0) return fail("Invisible encounter in " + shot.name);
        if (auto s = save_probe_shot(ctx, shot.name); !s) return fail(std::move(s.error()));
        out.emplace(shot.name, std::move(shot.measure));
    }
    return Value(std::move(out));
}

}  // namespace mf::probe
