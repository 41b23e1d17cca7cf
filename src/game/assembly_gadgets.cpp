#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "game/actions/aim.h"
#include "game/assembly.h"
#include "game/core/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/hostile.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/slot.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {

// --- gadgets

// The grappling hook's line is the avatar's record and its holds are on the creatures' bodies:
// the hook stands here, between them.
namespace {

constexpr int32_t kNoHook = -2;
constexpr int32_t kHookFlying = -1;
constexpr float kHookSpeed = 45.0f;
constexpr float kShortestRope = 1.4f;
constexpr float kHookReach = 38.0f;

glm::vec3 beast_centre(const HostileCreature& beast) {
    return beast.position + glm::vec3(0.0f, beast.kind == CreatureKind::Thornhound ? 0.594f : 1.012f, 0.0f);
}

float rope_to(const Game& game, glm::vec3 point) {
    return std::max(glm::length(point - (game.player.position + glm::vec3(0.0f, 0.9f, 0.0f))), kShortestRope);
}

HostileCreature* find_beast(Game& game, uint64_t id) {
    for (HostileCreature& b : game.creatures.hostiles)
        if (b.id == id) return &b;
    return nullptr;
}

Creature* find_species_creature(Game& game, uint64_t id) {
    const auto i = find_creature(game.creatures.creatures, id);
    return i ? &game.creatures.creatures[*i] : nullptr;
}

// The hook in flight: it falls at 4 a second², stops short of a block or sticks in a body.
void fly_hook(Game& game, const world::World& world) {
    GrappleLine& g = game.avatar.grapple;
    g.hook_velocity.y -= 0.06666667f;
    glm::vec3 step = g.hook_velocity / 60.0f;
    const float full = glm::length(step);
    if (!(full > 0.0f)) return;
    const glm::vec3 dir = step / full;
    const BlockRayHit block = cast_block_ray(world, g.hook, dir, full);
    if (block.hit) step = dir * block.distance;
    const glm::vec3 end = g.hook + step;
    const std::vector<SegmentHit> bodies = creatures_near(game.creatures, g.hook, end, 0.05f);
    if (!bodies.empty()) {
        const SegmentHit& hit = bodies.front();
        glm::vec3 centre = hit.point;
        GrappleAnchor kind = GrappleAnchor::Beast;
        if (hit.kind == 0) {
            kind = GrappleAnchor::Creature;
            if (const Creature* c = find_species_creature(game, hit.target); c && c->health > 0)
                centre = creature_centre(*c);
        } else if (const HostileCreature* b = find_beast(game, hit.target)) {
            centre = beast_centre(*b);
        }
        g.hook = hit.point;
        attach_grapple(game, kind, hit.target, centre);
        game.avatar.grapple.offset = hit.point - centre;
        game.avatar.grapple.anchor = hit.point;
        return;
    }
    if (!block.hit) {
        g.hook = end;
        if (glm::length(g.hook - energy_muzzle_point(game.weapons, game.player,
                                                     held_item(game.items, game.player.mode),
                                                     game.avatar.speed)) > kHookReach)
            g.retract = 1;
        return;
    }
    g.hook = end - dir * 0.05f;
    push_sound_at(game.events, "gadget_grapple_hit", g.hook, 0.7f, 1.0f);
    attach_grapple(game, GrappleAnchor::Block, 0, g.hook);
}

// The held line: the anchor follows its body; reeling shortens the rope and drags small bodies.
void hold_line(Game& game, const world::World& world, bool reel_held) {
    GrappleLine& g = game.avatar.grapple;
    g.reel = reel_held ? 1 : 0;
    glm::vec3 centre{0.0f};
    HostileCreature* beast = nullptr;
    Creature* creature = nullptr;
    if (g.state == static_cast<int32_t>(GrappleAnchor::Beast)) {
        beast = find_beast(game, g.creature_id);
        if (!beast || beast->health == 0) return end_grapple(game);
        centre = beast_centre(*beast);
    } else if (g.state == static_cast<int32_t>(GrappleAnchor::Creature)) {
        creature = find_species_creature(game, g.creature_id);
        if (!creature || creature->health == 0) return end_grapple(game);
        centre = creature_centre(*creature);
        g.bears = grapple_drags_creature(*creature) ? 0 : 1;
    }
    g.anchor = g.state == 0 ? g.offset : centre + g.offset;
    g.hook = g.anchor;
    if (!g.reel) return;
    g.length = std::max(g.length - 0.15f, kShortestRope);
    if (game.avatar.gadget_sound_timer == 0.0f) {
        game.avatar.gadget_sound_timer = 0.3f;
        push_sound_at(game.events, "gadget_grapple_reel", hand_point(game.player), 0.4f, 1.0f);
    }
    if (g.state == 0) return;
    glm::vec3 n{game.player.position.x - g.anchor.x, 0.0f, game.player.position.z - g.anchor.z};
    const float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0.0f);
    if (beast) {
        const glm::vec3 to = beast->position + 5.0f * n / 60.0f;
        const world::BlockPos above{static_cast<int32_t>(std::floor(to.x)),
                                    static_cast<int32_t>(std::floor(to.y + 0.5f)),
                                    static_cast<int32_t>(std::floor(to.z))};
        if (!world::is_solid(world::block_at(world, above))) beast->position = to;
        beast->stun = std::max(beast->stun, 0.2f);
    } else if (creature && grapple_drags_creature(*creature)) {
        creature->push += 40.0f * n / 60.0f;
    }
    if (glm::length(g.anchor - game.player.position) < 2.0f) end_grapple(game);
}

}  // namespace

void attach_grapple(Game& game, GrappleAnchor kind, uint64_t id, glm::vec3 anchor) {
    GrappleLine& g = game.avatar.grapple;
    g.state = static_cast<int32_t>(kind);
    g.creature_id = id;
    g.anchor = anchor;
    g.offset = kind == GrappleAnchor::Block ? anchor : glm::vec3(0.0f);
    g.length = rope_to(game, anchor);
    g.retract = 0;
    const Creature* body = kind == GrappleAnchor::Creature ? find_species_creature(game, id) : nullptr;
    g.bears = body && grapple_drags_creature(*body) ? 0 : 1;
    if (kind != GrappleAnchor::Block) push_sound_at(game.events, "sword_hit_flesh", anchor, 0.5f, 1.2f);
}

void end_grapple(Game& game) {
    const bool held = game.avatar.grapple.state >= 0;
    game.avatar.grapple = GrappleLine{};
    if (held) push_sound_at(game.events, "gadget_grapple_release", hand_point(game.player), 0.5f, 1.0f);
}

void release_grapple(Game& game) {
    if (held_item(game.items, game.player.mode) != item::GrappleHook) end_grapple(game);
    game.avatar.jetpack_thrust = 0;
    game.hands.magnet_active = 0;
    game.hands.teleport_target_ok = 0;
}

bool use_grapple_hook(Game& game) {
    if (held_item(game.items, game.player.mode) != item::GrappleHook) return false;
    if (game.avatar.grapple.state != kNoHook) {
        end_grapple(game);
        return true;
    }
    GrappleLine& g = game.avatar.grapple;
    g = GrappleLine{};
    g.state = kHookFlying;
    g.hook = energy_muzzle_point(game.weapons, game.player, held_item(game.items, game.player.mode),
                                 game.avatar.speed);
    g.hook_velocity = kHookSpeed * look_direction(game.player);
    return true;
}

void advance_grapple(Game& game, const world::World& world, bool reel_held) {
    GrappleLine& g = game.avatar.grapple;
    if (g.state == kNoHook) return;
    if (g.retract) {
        const glm::vec3 m = energy_muzzle_point(game.weapons, game.player,
                                                held_item(game.items, game.player.mode), game.avatar.speed);
        const float d = glm::length(m - g.hook);
        if (d < 1.0f) {
            g = GrappleLine{};
            return;
        }
        g.hook += (m - g.hook) / d * std::min(d, 0.6f);
        return;
    }
    if (g.state == kHookFlying) return fly_hook(game, world);
    hold_line(game, world, reel_held);
}

void advance_gadgets(Game& game, const world::World& world, bool use_held) {
    GadgetsState& g = game.gadgets;
    count_down_gadgets(g);
    count_down(game.avatar.gadget_sound_timer);
    game.hands.shield_hit_flash = std::max(0.0f, game.hands.shield_hit_flash - kTick);

    if (game.avatar.boots_on &&
        pack_count(pack_in_use(game.items, game.player.mode), item::GravityBoots) == 0)
        game.avatar.boots_on = 0;

    advance_grapple(game, world, use_held && held_item(game.items, game.player.mode) == item::GrappleHook);

    if (g.pad_cooldown == 0.0f && game.player.health > 0.0f) {
        if (const std::optional<GadgetPass> pass = gadget_pass(g, game.player, world)) {
            teleport_gadget(g, game.player, game.events, pass->to, pass->colour);
            end_grapple(game);
            finish_gadget_pass(g, game.player, game.events, *pass);
        }
    }

    charge_shield(game.hands.shield_up, game.hands.shield_charge);
    fuel_jetpack(game.player, game.avatar.jetpack_thrust, game.avatar.jetpack_fuel);
    g.input_flag = 0;
}

}  // namespace mf::game
