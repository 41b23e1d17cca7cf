#include <algorithm>
#include <glm/geometric.hpp>
#include <optional>

#include "game/actions/aim.h"
#include "game/assembly.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/hostile.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/gadgets/grapple.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/slot.h"
#include "game/records/tick_step.h"
#include "game/tick_rows.h"
#include "game/weapons/guns.h"
#include "world/stream/world.h"

namespace mf::game {

// --- gadgets

// The hook is the gadgets'; the bodies it holds are the creatures', and the muzzle, the hand and
// the view it fires from are the weapons' and the items'.
namespace {

Creature* hooked_creature(Game& game, uint64_t id) {
    const auto i = find_creature(game.creatures.creatures, id);
    return i ? &game.creatures.creatures[*i] : nullptr;
}

glm::vec3 grapple_muzzle(const Game& game) {
    return energy_muzzle_point(game.weapons, game.player, held_item(game.items, game.player.mode),
                               game.avatar.speed);
}

// The hold takes the player's weight unless it is a creature the reel drags.
bool hold_bears(Game& game, GrappleAnchor kind, uint64_t id) {
    const Creature* body = kind == GrappleAnchor::Creature ? hooked_creature(game, id) : nullptr;
    return !(body && grapple_drags_creature(*body));
}

}  // namespace

void attach_grapple(Game& game, GrappleAnchor kind, uint64_t id, glm::vec3 anchor) {
    attach_grapple(game.avatar.grapple, game.player, game.events, kind, id, anchor,
                   hold_bears(game, kind, id));
}

void end_grapple(Game& game) {
    end_grapple(game.avatar.grapple, game.events, hand_point(game.player));
}

void release_grapple(Game& game) {
    release_grapple(game.avatar.grapple, game.events, held_item(game.items, game.player.mode),
                    hand_point(game.player));
    game.avatar.jetpack_thrust = 0;
    game.hands.magnet_active = 0;
    game.hands.teleport_target_ok = 0;
}

bool use_grapple_hook(Game& game) {
    return use_grapple_hook(game.avatar.grapple, game.events, held_item(game.items, game.player.mode),
                            grapple_muzzle(game), look_direction(game.player), hand_point(game.player));
}

void advance_grapple(Game& game, const world::World& world, bool reel_held) {
    const GrappleLine& line = game.avatar.grapple;
    HostileCreature* beast = nullptr;
    Creature* creature = nullptr;
    HeldBody held;
    if (line.state == static_cast<int32_t>(GrappleAnchor::Beast)) {
        beast = find_beast(game.creatures.hostiles, line.creature_id);
        if (beast && beast->health != 0) held = {true, beast_centre(*beast), true};
    } else if (line.state == static_cast<int32_t>(GrappleAnchor::Creature)) {
        creature = hooked_creature(game, line.creature_id);
        if (creature && creature->health != 0)
            held = {true, creature_centre(*creature), grapple_drags_creature(*creature)};
    }
    const GrappleBodies bodies{
        [&](glm::vec3 from, glm::vec3 to) -> std::optional<HookedBody> {
            const std::vector<SegmentHit> hits = creatures_near(game.creatures, from, to, 0.05f);
            if (hits.empty()) return std::nullopt;
            const SegmentHit& hit = hits.front();
            HookedBody body{GrappleAnchor::Beast, hit.target, hit.point, hit.point, true};
            if (hit.kind == 0) {
                body.kind = GrappleAnchor::Creature;
                if (const Creature* c = hooked_creature(game, hit.target); c && c->health > 0)
                    body.centre = creature_centre(*c);
            } else {
                // A beast comes as its place in the list; the line holds it by its id.
                const HostileCreature& b = game.creatures.hostiles[hit.target];
                body.id = b.id;
                body.centre = beast_centre(b);
            }
            body.bears = hold_bears(game, body.kind, body.id);
            return body;
        },
        [&](glm::vec3 by) {
            if (beast)
                drag_hooked_beast(*beast, world, by);
            else if (creature)
                creature->push += by;
        }};
    advance_grapple(game.avatar.grapple, game.player, game.events, world, reel_held, grapple_muzzle(game),
                    hand_point(game.player), game.avatar.gadget_sound_timer, held, bodies);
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

// The gadgets' rows of the tick.

namespace {

Flow gadgets_stage(Game& game, world::World& world, FrameInput& input) {
    advance_gadgets(game, world, input.use_held != 0);
    return Flow::Next;
}

constexpr TickRow kGadgetsRows[] = {
    {"advance_gadgets", gadgets_stage},
};

}  // namespace

std::span<const TickRow> gadgets_rows() {
    return kGadgetsRows;
}

}  // namespace mf::game
