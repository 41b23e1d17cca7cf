#include "game/surroundings/asteroids.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>
#include <vector>

#include "game/actions/block_items.h"
#include "game/actions/swings.h"
#include "game/avatar/avatar.h"
#include "game/avatar/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "sky/orbit_band.h"
#include "sky/planets.h"

namespace mf::game {

namespace {

constexpr float kTouchReach = 5.5f;
constexpr float kChipEvery = 0.3f;

std::array<float, 4> rock_colour(uint8_t kind) {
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

struct RockDrop {
    world::Block block;
    uint16_t amount;
};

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

// The rock is mined out: a drop that fits whole takes one use of the rock.
void mine_out(Game& game, const sky::OrbitRock& rock, const glm::vec3& hit) {
    uint16_t uses = 0;
    if (const auto wear = sky::orbit_wear_snapshot(); wear.contains(rock.id)) uses = wear.at(rock.id);
    const RockDrop drop = roll_rock_drop(rock, uses);
    const Slot item = item_for_block(drop.block);
    if (item == kEmptyCell) return;
    Pockets& pack = pack_in_use(game.items, game.player.mode);
    Pockets trial = pack;
    if (add_to_pack(trial, item, 1, 0, kPackSlots) != 0) {
        push_chat_line(game.events, translate_key("chat.solar.rock_pack_full"));
        return;
    }
    if (!sky::wear_orbit_rock(rock)) {
        push_chat_line(game.events, translate_key("chat.solar.rock_used_up"));
        return;
    }
    Pockets whole = pack;
    if (add_to_pack(whole, item, drop.amount, 0, kPackSlots) == 0) pack = whole;
    spawn_debris_burst(game.effects, hit, rock.hash ^ 0x5a5au, rock_colour(rock.kind), 8);
    if (!sky::worn_orbit_rock(rock.id)) {
        push_sound_at(game.events, "asteroid_touch", hit, 1.0f, 0.7f);
        push_chat_line(game.events, translate_key("chat.solar.rock_crumbles"));
    }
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

void touch_asteroid(Game& game, bool use_held) {
    AsteroidTarget& target = game.hands.asteroid;
    const glm::vec3 eye = view_bob_offset(game.player);
    if (!use_held || !in_touch_band(game.player.position)) return clear_touch(target);
    const float yaw = game.player.yaw, pitch = game.player.pitch;
    const glm::vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    const auto hit = sky::orbit_rock_ray(eye, dir, kTouchReach);
    if (!hit) return clear_touch(target);
    const sky::OrbitRock& rock = hit->rock;
    const glm::vec3 point = eye + hit->t * dir;
    if (target.present && target.id == rock.id) {
        target.progress += kTick;
    } else {
        target = AsteroidTarget{.present = true, .id = rock.id, .progress = kTick, .next_chip = 0.1f};
    }
    if (target.progress >= target.next_chip) {
        target.next_chip += kChipEvery;
        if (game.hands.melee_swing.item == -1) start_swing(game, SwingKind::HandAction);
        push_sound_at(game.events, "asteroid_touch", point, 0.35f, 1.15f);
        spawn_debris_burst(game.effects, point, rock.hash, rock_colour(rock.kind), 3);
    }
    const float needed = game.player.mode == GameMode::Dreamer ? 0.3f : 1.1f;
    if (target.progress < needed) return;
    target.progress = 0.0f;
    target.next_chip = 0.1f;
    mine_out(game, rock, point);
}

void belt_and_near_bodies(Game& game) {
    AvatarState& a = game.avatar;
    const float e = std::sqrt(game.player.position.x * game.player.position.x +
                              game.player.position.z * game.player.position.z);
    const float dy = std::abs(game.player.position.y - 12000.0f);
    // The nearest rock by its surface draws a player who is close to it.
    if (e > 6600.0f && e < 11900.0f && dy < 850.0f && !game.player.flying) {
        std::vector<sky::OrbitRock> near;
        // Every rock that can draw the player: up to 1.92 radii from its centre, radii up to 300.
        sky::near_orbit_band(game.player.position, 300.0f, near);
        const sky::OrbitRock* best = nullptr;
        float best_gap = std::numeric_limits<float>::infinity();
        for (const sky::OrbitRock& rock : near) {
            const float gap = glm::length(rock.center - game.player.position) - rock.radius;
            if (gap < best_gap) best_gap = gap, best = &rock;
        }
        if (best) {
            const glm::vec3 d = best->center - game.player.position;
            const float dist = glm::length(d);
            if (dist > 0.0f && dist - 0.92f * best->radius < std::max(best->radius, 12.0f))
                game.player.velocity +=
                    d / dist * 0.6f * std::min(best->radius / 140.0f + 0.35f, 2.6f) / 60.0f;
        }
    }
    // A player inside a rock stands on its surface.
    const float e2 = std::sqrt(game.player.position.x * game.player.position.x +
                               game.player.position.z * game.player.position.z);
    if (e2 > 6850.0f && e2 < 11650.0f && std::abs(game.player.position.y - 12000.0f) < 600.0f) {
        if (const auto in = inside_asteroid(game.player.position, 0.9f)) {
            game.player.position = in->surface;
            const glm::vec3 n = glm::normalize(in->surface - in->centre);
            const float vn = glm::dot(game.player.velocity, n);
            if (vn < 0.0f) game.player.velocity -= n * vn;
            if (vn < -3.0f)
                push_sound_at(game.events, "asteroid_touch", game.player.position,
                              std::min(-vn / 12.0f, 1.0f), 1.0f);
        }
        if (!(a.space_notices & 16u)) {
            a.space_notices |= 16u;
            push_chat_line(game.events, translate_key("chat.solar.belt_enter"));
        }
    }
    // The planets pull on a player high in the sky.
    if (!game.player.flying && game.player.position.y > 1000.0f) {
        if (const auto body = sky::near_body(game.player.position)) {
            game.player.velocity += body->second * 0.15f / 60.0f;
            if (body->first < 5 && !(a.space_notices & 32u)) {
                a.space_notices |= 32u;
                push_chat_line(game.events,
                               fill_key("chat.solar.near_body", {{"name", sky::planet_name(body->first)},
                                                                 {"blurb", sky::planet_blurb(body->first)}}));
            }
        }
    }
}

}  // namespace mf::game
