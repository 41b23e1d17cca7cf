#include "game/creatures/gadget_bodies.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_strikes.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/species.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

Creature* hooked_creature(CreaturesState& creatures, uint64_t id) {
    const auto i = find_creature(creatures.creatures, id);
    return i ? &creatures.creatures[*i] : nullptr;
}

// The hold takes the player's weight unless it is a creature the reel drags.
bool hold_bears(CreaturesState& creatures, GrappleAnchor kind, uint64_t id) {
    const Creature* body = kind == GrappleAnchor::Creature ? hooked_creature(creatures, id) : nullptr;
    return !(body && grapple_drags_creature(*body));
}

}  // namespace

HeldBody hook_held_body(CreaturesState& creatures, GrappleAnchor kind, uint64_t id) {
    if (kind == GrappleAnchor::Beast) {
        const HostileCreature* beast = find_beast(creatures.hostiles, id);
        if (beast && beast->health != 0) return {true, beast_centre(*beast), true};
    } else if (kind == GrappleAnchor::Creature) {
        const Creature* creature = hooked_creature(creatures, id);
        if (creature && creature->health != 0)
            return {true, creature_centre(*creature), grapple_drags_creature(*creature)};
    }
    return {};
}

std::optional<HookedBody> hook_strikes_body(CreaturesState& creatures, glm::vec3 from, glm::vec3 to) {
    const std::vector<SegmentHit> hits = creatures_near(creatures, from, to, 0.05f);
    if (hits.empty()) return std::nullopt;
    const SegmentHit& hit = hits.front();
    HookedBody body{GrappleAnchor::Beast, hit.target, hit.point, hit.point, true};
    if (hit.kind == 0) {
        body.kind = GrappleAnchor::Creature;
        if (const Creature* c = hooked_creature(creatures, hit.target); c && c->health > 0)
            body.centre = creature_centre(*c);
    } else {
        // A beast comes as its place in the list; the line holds it by its id.
        const HostileCreature& b = creatures.hostiles[hit.target];
        body.id = b.id;
        body.centre = beast_centre(b);
    }
    body.bears = hold_bears(creatures, body.kind, body.id);
    return body;
}

void hook_drags_body(CreaturesState& creatures, const world::World& world, GrappleAnchor kind, uint64_t id,
                     glm::vec3 by) {
    if (kind == GrappleAnchor::Beast) {
        if (HostileCreature* beast = find_beast(creatures.hostiles, id)) drag_hooked_beast(*beast, world, by);
    } else if (kind == GrappleAnchor::Creature) {
        if (Creature* creature = hooked_creature(creatures, id)) creature->push += by;
    }
}

std::vector<DroneTarget> drone_targets_among(const CreaturesState& creatures) {
    std::vector<DroneTarget> out;
    for (const Creature& c : creatures.creatures) {
        if (c.health == 0) continue;
        const uint8_t temper = species_of(c.kind).temper;
        const bool roused = temper == 1 && c.growth >= 1.0f && c.alarm > 0.0f;
        if (temper == 0 || roused) out.push_back({0, c.id, creature_centre(c)});
    }
    const auto& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i)
        if (beasts[i].health != 0 && beasts[i].engaged) out.push_back({1, i, beast_centre(beasts[i])});
    return out;
}

void drone_zaps(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                const DroneTarget& t, glm::vec3 from, KillReach& rewards) {
    const glm::vec3 n = flat_toward(from, t.centre);
    if (t.kind == 0) {
        strike_creature(creatures, events, effects, player, t.target, 4, 0.12f * n, false, 5, rewards);
    } else {
        auto& beasts = creatures.hostiles;
        hurt_beast(creatures, events, t.target, 4, rewards);
        if (t.target < beasts.size() && beasts[t.target].health != 0) beasts[t.target].position += 0.12f * n;
    }
}

std::vector<ScanBody> scanned_bodies(const CreaturesState& creatures) {
    std::vector<ScanBody> out;
    for (const Creature& c : creatures.creatures)
        if (c.health != 0) out.push_back({species_name(c.kind), c.position, creature_centre(c)});
    for (const HostileCreature& b : creatures.hostiles) {
        if (b.health == 0) continue;
        const bool rirarod = b.kind == CreatureKind::Rirarod;
        out.push_back(
            {rirarod ? creature_text("rirarod", "Rirarod") : creature_text("thornhound", "Thornhound"),
             b.position, beast_centre(b)});
    }
    return out;
}

void magnet_moves_bodies(CreaturesState& creatures, const world::World& world, MagnetForce f, glm::vec3 eye,
                         glm::vec3 aim, glm::vec3 me) {
    for (Creature& c : creatures.creatures) {
        if (c.health == 0) continue;
        const glm::vec3 anchor = creature_centre(c);
        if (!magnet_catches(eye, aim, anchor)) continue;
        // A pull adds 0.5 m/s a tick toward the player; a push throws 7 m/s away at once.
        c.push += flat_toward(anchor, me) * f.sign * 30.0f * f.strength / 60.0f;
    }
    for (HostileCreature& b : creatures.hostiles) {
        if (b.health == 0) continue;
        const glm::vec3 anchor = beast_centre(b);
        if (!magnet_catches(eye, aim, anchor)) continue;
        const glm::vec3 step = flat_toward(anchor, me) * f.sign * 3.5f * std::min(f.strength, 4.0f) / 60.0f;
        const glm::vec3 to = b.position + step + glm::vec3(0.0f, 0.5f, 0.0f);
        const bool free = !world::solid_at_point(world, to.x, to.y, to.z);
        if (free && (f.sign < 0.0f || glm::length(anchor - me) > 1.6f)) b.position += step;
        b.stun = std::max(b.stun, 0.15f);
    }
}

}  // namespace mf::game
