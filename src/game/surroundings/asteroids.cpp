#include "game/surroundings/asteroids.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/sight/world_probes.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/surroundings/surroundings_state.h"
#include "sky/orbit_band.h"
#include "sky/planets.h"

namespace mf::game {

namespace {

constexpr float kTouchReach = 5.5f;
constexpr float kChipEvery = 0.3f;

}  // namespace

std::array<float, 4> asteroid_colour(uint8_t kind) {
    switch (kind & 3) {
        case 0:
            return {0.46f, 0.38f, 0.32f, 1.0f};
        case 1:
            return {0.8f, 0.88f, 0.95f, 1.0f};
        case 2:
            return {0.4f, 0.36f, 0.46f, 1.0f};
        default:
            return {0.22f, 0.21f, 0.2f, 1.0f};
    }
}

namespace {

// What a mined-out rock gives, rolled from its cell, its hash and its use count so far.
RockDrop roll_rock_drop(const sky::OrbitRock& rock, uint16_t uses) {
    const uint32_t r_in = (uint32_t(rock.id.cx) ^ uint32_t(uses)) * 0x8da6b343u ^
                          uint32_t(rock.id.cz) * 0xd8163841u ^ (rock.hash & 0xffffu) * 0xcb1ab31fu;
    const float r = sky::orbit_unit(r_in);
    using world::Block;
    switch (rock.kind & 3) {
        case 0:
            return r < 0.7f ? RockDrop{Block::NickelIron, 1} : RockDrop{Block::Chondrite, 2};
        case 1:
            return {Block::CometIce, 2};
        case 2:
            if (r < 0.12f) return {Block::StarCrystal, 1};
            if (r < 0.5f) return {Block::Olivine, 1};
            return {Block::Chondrite, 2};
        default:
            return r < 0.6f ? RockDrop{Block::Brimstone, 1} : RockDrop{Block::Chondrite, 2};
    }
}

bool in_touch_band(const glm::vec3& p) {
    const float e = std::sqrt(p.x * p.x + p.z * p.z);
    return e > 6800.0f && e < 11700.0f && std::abs(p.y - 12000.0f) < 650.0f;
}

void clear_touch(AsteroidTarget& t) {
    t.present = false;
    t.progress = 0.0f;
    t.next_chip = 0.0f;
}

// The first rock (in the near list's order) whose shrunk sphere holds p, with p moved out to it.
struct InsideRock {
    glm::vec3 centre;
    glm::vec3 surface;
};
std::optional<InsideRock> inside_asteroid(const glm::vec3& p, float margin) {
    std::vector<sky::OrbitRock> near;
    sky::near_orbit_band(p, margin, near);
    for (const sky::OrbitRock& rock : near) {
        const float shell = 0.92f * rock.radius + margin;
        const glm::vec3 d = p - rock.center;
        const float e = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(e < shell)) continue;
        const glm::vec3 n = e > 1e-6f ? d / e : glm::vec3(0.0f, 1.0f, 0.0f);
        return InsideRock{rock.center, rock.center + n * shell};
    }
    return std::nullopt;
}

}  // namespace

std::optional<RockTouch> touch_asteroid(AsteroidTarget& target, const Player& player, glm::vec3 eye,
                                        bool use_held) {
    if (!use_held || !in_touch_band(player.position)) {
        clear_touch(target);
        return std::nullopt;
    }
    const float yaw = player.yaw, pitch = player.pitch;
    const glm::vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    const auto hit = sky::orbit_rock_ray(eye, dir, kTouchReach);
    if (!hit) {
        clear_touch(target);
        return std::nullopt;
    }
    RockTouch touch{.rock = hit->rock, .point = eye + hit->t * dir};
    if (target.present && target.id == touch.rock.id) {
        target.progress += kTick;
    } else {
        target = AsteroidTarget{.present = true, .id = touch.rock.id, .progress = kTick, .next_chip = 0.1f};
    }
    if (target.progress >= target.next_chip) {
        target.next_chip += kChipEvery;
        touch.chip = true;
    }
    const float needed = player.mode == GameMode::Dreamer ? 0.3f : 1.1f;
    if (target.progress < needed) return touch;
    target.progress = 0.0f;
    target.next_chip = 0.1f;
    touch.mined_out = true;
    return touch;
}

void chip_asteroid(const RockTouch& touch, Events& events) {
    push_sound_at(events, "asteroid_touch", touch.point, 0.35f, 1.15f);
}

RockDrop asteroid_drop(const sky::OrbitRock& rock) {
    uint16_t uses = 0;
    if (const auto wear = sky::orbit_wear_snapshot(); wear.contains(rock.id)) uses = wear.at(rock.id);
    return roll_rock_drop(rock, uses);
}

bool take_asteroid_use(const sky::OrbitRock& rock, bool room, Events& events) {
    if (!room) {
        push_chat_line(events, translate_key("chat.solar.rock_pack_full"));
        return false;
    }
    if (!sky::wear_orbit_rock(rock)) {
        push_chat_line(events, translate_key("chat.solar.rock_used_up"));
        return false;
    }
    return true;
}

void crumble_asteroid(const sky::OrbitRock& rock, glm::vec3 hit, Events& events) {
    if (!sky::worn_orbit_rock(rock.id)) {
        push_sound_at(events, "asteroid_touch", hit, 1.0f, 0.7f);
        push_chat_line(events, translate_key("chat.solar.rock_crumbles"));
    }
}

void touch_belt_rock(AsteroidTarget& target, const Player& player, Events& events, EffectsState& effects,
                     RockHands& hands, bool use_held) {
    const std::optional<RockTouch> touch = touch_asteroid(target, player, view_bob_offset(player), use_held);
    if (!touch) return;
    if (touch->chip) {
        hands.chip_swing();
        chip_asteroid(*touch, events);
        spawn_debris_burst(effects, touch->point, touch->rock.hash, asteroid_colour(touch->rock.kind), 3);
    }
    if (!touch->mined_out) return;
    // A drop that fits whole takes one use of the rock.
    const RockDrop drop = asteroid_drop(touch->rock);
    const Slot item = hands.item_for(drop.block);
    if (item == kEmptyCell) return;
    Pockets& pack = hands.pack();
    Pockets trial = pack;
    if (!take_asteroid_use(touch->rock, add_to_pack(trial, item, 1, 0, kPackSlots) == 0, events)) return;
    Pockets whole = pack;
    if (add_to_pack(whole, item, drop.amount, 0, kPackSlots) == 0) pack = whole;
    spawn_debris_burst(effects, touch->point, touch->rock.hash ^ 0x5a5au, asteroid_colour(touch->rock.kind),
                       8);
    crumble_asteroid(touch->rock, touch->point, events);
}

void belt_and_near_bodies(Player& player, uint32_t& space_notices, Events& events) {
    const float e = std::sqrt(player.position.x * player.position.x + player.position.z * player.position.z);
    const float dy = std::abs(player.position.y - 12000.0f);
    // The nearest rock by its surface draws a player who is close to it.
    if (e > 6600.0f && e < 11900.0f && dy < 850.0f && !player.flying) {
        std::vector<sky::OrbitRock> near;
        // Every rock that can draw the player: up to 1.92 radii from its centre, radii up to 300.
        sky::near_orbit_band(player.position, 300.0f, near);
        const sky::OrbitRock* best = nullptr;
        float best_gap = std::numeric_limits<float>::infinity();
        for (const sky::OrbitRock& rock : near) {
            const float gap = glm::length(rock.center - player.position) - rock.radius;
            if (gap < best_gap) best_gap = gap, best = &rock;
        }
        if (best) {
            const glm::vec3 d = best->center - player.position;
            const float dist = glm::length(d);
            if (dist > 0.0f && dist - 0.92f * best->radius < std::max(best->radius, 12.0f))
                player.velocity += d / dist * 0.6f * std::min(best->radius / 140.0f + 0.35f, 2.6f) / 60.0f;
        }
    }
    // A player inside a rock stands on its surface.
    const float e2 = std::sqrt(player.position.x * player.position.x + player.position.z * player.position.z);
    if (e2 > 6850.0f && e2 < 11650.0f && std::abs(player.position.y - 12000.0f) < 600.0f) {
        if (const auto in = inside_asteroid(player.position, 0.9f)) {
            player.position = in->surface;
            const glm::vec3 n = glm::normalize(in->surface - in->centre);
            const float vn = glm::dot(player.velocity, n);
            if (vn < 0.0f) player.velocity -= n * vn;
            if (vn < -3.0f)
                push_sound_at(events, "asteroid_touch", player.position, std::min(-vn / 12.0f, 1.0f), 1.0f);
        }
        if (!(space_notices & 16u)) {
            space_notices |= 16u;
            push_chat_line(events, translate_key("chat.solar.belt_enter"));
        }
    }
    // The planets pull on a player high in the sky.
    if (!player.flying && player.position.y > 1000.0f) {
        if (const auto body = sky::near_body(player.position)) {
            player.velocity += body->second * 0.15f / 60.0f;
            if (body->first < 5 && !(space_notices & 32u)) {
                space_notices |= 32u;
                push_chat_line(events,
                               fill_key("chat.solar.near_body", {{"name", sky::planet_name(body->first)},
                                                                 {"blurb", sky::planet_blurb(body->first)}}));
            }
        }
    }
}

}  // namespace mf::game
