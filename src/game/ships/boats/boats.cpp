#include "game/ships/boats/boats.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string>

#include "base/num.h"
#include "base/panic.h"
#include "game/core/sight/world_probes.h"
#include "game/records/text.h"
#include "game/ships/boats/boat_wear.h"
#include "game/ships/trouble/ship_debris.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr glm::vec3 kBoatUp{0.0f, 1.0f, 0.0f};
// The launch: the march along the aim, its step and reach, and the nearest surface allowed.
constexpr float kMarchStep = 0.1f;
constexpr float kMarchReach = 7.4f;
constexpr float kSurfaceReach = 6.4f;
constexpr float kFloatDepth = 0.0715f;

void check_index(const ShipsState& ships, uint64_t index, const char* what) {
    if (index >= ships.boats.size())
        panic(std::string(what) + ": boat index " + std::to_string(index) + " out of range (" +
              std::to_string(ships.boats.size()) + " boats)");
}

world::Block boat_block(const world::World& world, glm::vec3 p) {
    return world::block_at(world,
                           {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
                            static_cast<int32_t>(std::floor(p.z))});
}

}  // namespace

HullChips boat_hull_knock(const ShipsState& ships, Events& events, float clock, uint64_t index, bool broke) {
    const Boat& boat = ships.boats.at(index);
    const glm::vec3 at = boat.position + glm::vec3(0.0f, 0.3f, 0.0f);
    push_sound_at(events, broke ? "break_wood" : "mine_wood", at, 0.8f, 0.85f);
    const uint64_t seed = base::saturating_cast<uint64_t>(clock * 60.0f) ^ index;
    return {at, seed, {0.45f, 0.31f, 0.18f, 1.0f}, broke ? 12u : 5u};
}

void boat_hull_line(const ShipsState& ships, Events& events, uint64_t index, bool broke) {
    const Boat& boat = ships.boats.at(index);
    if (ships.riding_boat != index) return;
    if (broke) {
        push_chat_line(events, translate_key("chat.boat.splits"));
        return;
    }
    std::string line = translate_key("chat.boat.cracks");
    const std::string pct = std::to_string(static_cast<long>(std::lround(boat.health * 100.0f)));
    if (const size_t token = line.find("{pct}"); token != std::string::npos) line.replace(token, 5, pct);
    push_chat_line(events, std::move(line));
}

void hit_boat_hull(ShipsState& ships, Events& events, EffectsState& effects, float clock, uint64_t index,
                   const BoatCollision& collision) {
    check_index(ships, index, "hit_boat_hull");
    Boat& boat = ships.boats[index];
    if (collision.smashed) {
        const glm::vec3 at = boat.position + glm::vec3(0.0f, 0.3f, 0.0f);
        const glm::vec3 heading{std::sin(boat.yaw), 0.0f, -std::cos(boat.yaw)};
        shatter_boat(ships.debris, boat.position, boat.yaw, boat.speed * heading, kBoatLength, kBoatBeam);
        boat.sinking = 6.5f;
        push_sound_at(events, "boat_impact", at, 0.9f, 1.25f);
        push_sound_at(events, "boat_break", at, 0.9f, 1.2f);
        if (ships.riding_boat == index) push_chat_line(events, translate_key("chat.boat.smashes"));
        return;
    }
    const HullChips chips = boat_hull_knock(ships, events, clock, index, collision.broke);
    spawn_debris_burst(effects, chips.at, chips.seed, chips.colour, chips.count);
    boat_hull_line(ships, events, index, collision.broke);
}

void rowed_boat_takes(ShipsState& ships, Events& events, EffectsState& effects, float clock, float share) {
    if (!ships.riding_boat || *ships.riding_boat >= ships.boats.size()) return;
    const uint64_t index = *ships.riding_boat;
    const bool broke = boat_takes_blow(ships.boats[index], share);
    const HullChips chips = boat_hull_knock(ships, events, clock, index, broke);
    spawn_debris_burst(effects, chips.at, chips.seed, chips.colour, chips.count);
    boat_hull_line(ships, events, index, broke);
}

void board_boat(ShipsState& ships, Player& player, Events& events, uint64_t index) {
    check_index(ships, index, "board_boat");
    const Boat& boat = ships.boats[index];
    if (!(boat.health > 0.0f)) {
        push_chat_line(events, translate_key("chat.boat.going_under"));
        return;
    }
    ships.riding_boat = index;
    post_notice(events, DeckAboard{});
    player.velocity = glm::vec3(0.0f);
    player.crouched = 0;
    player.yaw = boat.yaw;
    player.body_yaw = boat.yaw;
    push_sound_at(events, "place_wood", boat_seat_point(boat), 0.5f, 0.9f);
    push_chat_line(events, translate_key("chat.boat.aboard"));
}

glm::mat4 boat_bob(const Boat& boat) {
    const float heel = std::min(std::fabs(boat.speed), 5.0f) / 5.0f * (boat.turn / 1.35f) * 0.06f;
    const float wobble = std::sin(-base::kTwoPi * boat.stroke_phase) * 0.015f * boat.stroke_effort;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), boat.position);
    m = glm::rotate(m, -boat.yaw, kBoatUp);
    m = glm::rotate(m, boat.roll + heel, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::rotate(m, boat.pitch + wobble, glm::vec3(1.0f, 0.0f, 0.0f));
}

glm::mat4 boat_model_matrix(const Boat& boat) {
    return glm::scale(boat_bob(boat), glm::vec3(kBoatModelScale));
}

glm::vec3 boat_seat_point(const Boat& boat) {
    return glm::vec3(boat_bob(boat) * glm::vec4(0.0f, 0.38f, 0.12f, 1.0f));
}

bool boat_hits_blocks(const Boat& boat, const world::World& world, glm::vec3 position) {
    const glm::vec3 f{std::sin(boat.yaw), 0.0f, -std::cos(boat.yaw)};
    const glm::vec3 s{std::cos(boat.yaw), 0.0f, std::sin(boat.yaw)};
    // (forward, starboard): centre, bow, stern, fore starboard, fore port, aft starboard, aft port.
    constexpr float kPoints[7][2] = {{0.0f, 0.0f},       {1.6614f, 0.0f},     {-1.6614f, 0.0f},
                                     {0.7384f, 0.6851f}, {0.7384f, -0.6851f}, {-0.923f, 0.6851f},
                                     {-0.923f, -0.6851f}};
    for (const auto& [a, b] : kPoints)
        if (world::is_solid(boat_block(world, position + a * f + b * s + glm::vec3(0.0f, 0.12f, 0.0f))))
            return true;
    return false;
}

std::optional<float> ray_hits_boat(const Boat& boat, glm::vec3 origin, glm::vec3 direction) {
    const glm::vec3 rel = origin - (boat.position + glm::vec3(0.0f, kBoatHalf.y, 0.0f));
    const float c = std::cos(boat.yaw), s = std::sin(boat.yaw);
    // Into the boat frame: the turn by +yaw about the vertical.
    const auto local = [&](glm::vec3 v) { return glm::vec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c); };
    const glm::vec3 o = local(rel), d = local(direction);
    float enter = 0.0f, leave = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        const float h = kBoatHalf[k];
        if (std::fabs(d[k]) < 1e-6f) {
            if (o[k] < -h || o[k] > h) return std::nullopt;
            continue;
        }
        const float t1 = (-h - o[k]) / d[k], t2 = (h - o[k]) / d[k];
        const float near = std::min(t1, t2), far = std::max(t1, t2);
        if (near > enter) enter = near;
        if (far < leave) leave = far;
    }
    if (!(enter <= leave)) return std::nullopt;
    return enter;
}

glm::vec3 oar_grip_point(float side, float phase) {
    const float a = base::kTwoPi * phase;
    const float lift = phase < 0.5f ? 1.12f : 1.12f + 0.22f * std::sin(a - base::kPi);
    const float pull = 0.4f * std::cos(a) - 0.75f;
    glm::mat4 r = glm::rotate(glm::mat4(1.0f), side * pull, kBoatUp);
    r = glm::rotate(r, side * lift, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::vec3(0.6f * side, 0.56f, -0.02f) + glm::vec3(r * glm::vec4(0.0f, 0.5f, 0.0f, 0.0f));
}

std::optional<BoatPick> pick_boat_in_reach(const ShipsState& ships, const ViewRay& ray) {
    std::optional<BoatPick> best;
    for (uint64_t i = 0; i < ships.boats.size(); ++i) {
        if (ships.riding_boat == i) continue;
        const auto t = ray_hits_boat(ships.boats[i], ray.origin, ray.direction);
        if (!t) continue;
        const glm::vec3 d = ray.origin + *t * ray.direction - ray.head;
        if (!(glm::dot(d, d) <= kReach * kReach)) continue;
        if (!best || *t < best->distance) best = BoatPick{i, *t};
    }
    return best;
}

BoatLaunch launch_boat(ShipsState& ships, Events& events, SplashState& splash, const ViewRay& ray, float yaw,
                       const world::World& world) {
    // March along the aim to the first open water surface, stopped by a solid block.
    std::optional<glm::vec3> surface;
    for (int i = 0; static_cast<float>(i) * kMarchStep < kMarchReach; ++i) {
        const glm::vec3 p = ray.origin + static_cast<float>(i) * kMarchStep * ray.direction;
        const world::Block b = boat_block(world, p);
        if (world::is_solid(b)) break;
        if (b != world::Block::Water || boat_block(world, p + kBoatUp) == world::Block::Water) continue;
        const glm::vec3 at{p.x, std::floor(p.y) + 1.0f - kFloatDepth, p.z};
        if (glm::distance(ray.head, at) <= kSurfaceReach) surface = at;
        break;
    }
    if (!surface) {
        refuse(events, translate_key("chat.boat.launch_on_water"));
        return BoatLaunch::NoWater;
    }
    glm::vec2 step{ray.direction.x, ray.direction.z};
    const float len = std::sqrt(step.x * step.x + step.y * step.y);
    step = len > 0.0f && std::isfinite(len) ? step / len : glm::vec2(std::sin(yaw), -std::cos(yaw));
    step *= 0.25f;
    Boat boat;
    boat.yaw = yaw;
    boat.position = *surface;
    // The first spot ahead that is free and lies over water; else the surface point itself.
    for (int i = 0; i < 10; ++i) {
        const glm::vec3 at = *surface + static_cast<float>(i) * glm::vec3(step.x, 0.0f, step.y);
        if (!boat_hits_blocks(boat, world, at) &&
            boat_block(world, at - glm::vec3(0.0f, 0.1f, 0.0f)) == world::Block::Water) {
            boat.position = at;
            break;
        }
    }
    if (boat_hits_blocks(boat, world, boat.position)) {
        refuse(events, translate_key("chat.boat.no_room"));
        return BoatLaunch::NoRoom;
    }
    ships.boats.push_back(boat);
    push_sound_at(events, "boat_place", boat.position, 0.7f, 1.0f);
    spawn_splash(splash, world, boat.position + glm::vec3(0.0f, kFloatDepth, 0.0f), 0.0f, 0.0f, 0.6f, 12);
    return BoatLaunch::Launched;
}

BoatPunch punch_boat(ShipsState& ships, Events& events, const ViewRay& ray,
                     std::optional<float> block_distance, bool dreamer) {
    BoatPunch out;
    const auto pick = pick_boat_in_reach(ships, ray);
    if (!pick) return out;
    // A block nearer along the aim takes the blow while it lies within reach.
    if (block_distance && pick->distance > *block_distance + 0.05f &&
        *block_distance < glm::distance(ray.origin, ray.head) + kReach)
        return out;
    Boat& boat = ships.boats[pick->index];
    boat.knocks = static_cast<uint8_t>(std::min<int>(boat.knocks + 1, 255));
    boat.knock_timer = 2.0f;
    out.took = true;
    out.at = boat.position + glm::vec3(0.0f, 0.4f, 0.0f);
    if (boat.knocks < 3) {
        push_sound_at(events, "mine_wood", out.at, 0.7f, 1.05f);
        return out;
    }
    const float health = boat.health;
    ships.boats.erase(ships.boats.begin() + static_cast<std::ptrdiff_t>(pick->index));
    if (ships.riding_boat && *ships.riding_boat > pick->index) *ships.riding_boat -= 1;
    push_sound_at(events, "break_wood", out.at, 0.8f, 1.0f);
    if (health > 0.0f && !dreamer) out.drop = health >= 0.999f ? item::Rowboat : item::DamagedRowboat;
    return out;
}

}  // namespace mf::game
