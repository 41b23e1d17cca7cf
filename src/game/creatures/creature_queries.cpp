#include "game/creatures/creature_queries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <string_view>

#include "game/core/player.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/wildlife/wildlife.h"
#include "game/creatures/wildlife/wildlife_draw.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

bool query_is_rirarod(const HostileCreature& beast) {
    return beast.kind == CreatureKind::Rirarod;
}

}  // namespace

CreatureCensus creature_census(const CreaturesState& creatures) {
    CreatureCensus census;
    census.creatures.reserve(creatures.creatures.size());
    for (const Creature& c : creatures.creatures)
        census.creatures.push_back({c.position, c.health != 0, c.kind});
    census.beasts.reserve(creatures.hostiles.size());
    for (const HostileCreature& h : creatures.hostiles)
        census.beasts.push_back({h.position, h.health != 0, 0});
    census.bestiary = creatures.bestiary != 0;
    return census;
}

CensusKind census_kind(uint16_t kind) {
    CensusKind k{species_name(kind), 0, 0};
    const SpeciesRecord& s = species_of(kind);
    k.family = s.family;
    k.temper = s.temper;
    return k;
}

bool threat_flag(const CreaturesState& creatures, const Player& player) {
    if (player.paired_finish) return false;
    for (const HostileCreature& b : creatures.hostiles)
        if (b.engaged == 1 && b.health > 0) return true;
    const glm::vec3 at = player.position;
    for (const Creature& c : creatures.creatures) {
        if (c.health == 0 || !c.engaged) continue;
        const glm::vec3 d = c.position - at;
        if (glm::dot(d, d) < 900.0f) return true;
    }
    return false;
}

BodyAim bodies_along_look(const CreaturesState& creatures, float clock, glm::vec3 eye, glm::vec3 origin,
                          glm::vec3 direction, float best, float reach_squared,
                          const BeastBodyPick& pick_beast, const PartsPick& pick_parts,
                          const SeenFromEye& seen) {
    const glm::vec3 o = origin, d = direction;

    // Beasts: cheap culls first, then the triangles of the body as it is drawn.
    const HostileCreature* beast = nullptr;
    for (const HostileCreature& b : creatures.hostiles) {
        if (b.health == 0) continue;
        const float h = b.kind == CreatureKind::Thornhound ? 0.594f : 1.012f;
        const glm::vec3 c = b.position + glm::vec3(0.0f, h, 0.0f);
        if (glm::dot(c - eye, c - eye) > 67.24f) continue;
        const float tc = std::clamp(glm::dot(c - o, d), 0.0f, best);
        const glm::vec3 near = o + d * tc - c;
        if (glm::dot(near, near) > 7.84f) continue;
        const std::optional<float> pick = pick_beast(b, best);
        if (!pick) continue;
        const glm::vec3 p = o + d * *pick;
        if (glm::dot(p - eye, p - eye) > reach_squared || !seen(p)) continue;
        best = *pick;
        beast = &b;
    }

    // Creatures of the species list: a ball around the species' body.
    const Creature* creature = nullptr;
    float nearest_creature = best;
    for (const Creature& cr : creatures.creatures) {
        if (cr.health == 0) continue;
        const SpeciesBody body = species_body(cr.kind);
        const float r = std::max(body.radius, body.height * 0.5f) * cr.size + 0.08f;
        // Birds and fish are centred on their position; the others stand on it.
        const bool centred = body.posture == 5 || body.posture == 6;
        const glm::vec3 c =
            cr.position + glm::vec3(0.0f, centred ? 0.0f : body.height * 0.55f * cr.size, 0.0f);
        const float tc = glm::dot(c - o, d);
        if (tc < 0.0f || tc > best + r) continue;
        const glm::vec3 q = o + d * tc - c;
        const float m2 = glm::dot(q, q);
        if (m2 > r * r) continue;
        const float t = std::max(tc - std::sqrt(r * r - m2), 0.0f);
        if (t > nearest_creature) continue;
        const glm::vec3 p = o + d * t;
        if (glm::dot(p - eye, p - eye) > reach_squared || !seen(p)) continue;
        nearest_creature = t;
        creature = &cr;
    }
    if (creature) best = nearest_creature;

    std::optional<WildHit> wild;
    const WildHit picked =
        pick_wild_creature(creatures.wildlife, o, d, eye, clock, best, pick_parts, reach_squared);
    if (picked.kind < kWildKinds && seen(o + d * picked.distance)) wild = picked;
    if (wild) best = wild->distance;

    BodyAim out;
    out.best = best;
    if (wild) {
        out.target_kind = 1;
        out.state = 0;
        out.hit_slot = wild->kind;
        out.target_id = wild->id;
        out.text = world_thing_text(wild_kind_name(wild->kind));
    } else if (creature) {
        out.target_kind = 0;
        out.state = 1;
        out.bar = static_cast<float>(creature->health) /
                  static_cast<float>(std::max<uint16_t>(species_body(creature->kind).health, 1));
        out.text = species_name(creature->kind);
    } else if (beast) {
        const bool rirarod = beast->kind == CreatureKind::Rirarod;
        out.target_kind = 0;
        out.state = 1;
        out.bar = static_cast<float>(beast->health) / (rirarod ? 54.0f : 36.0f);
        out.text = rirarod ? creature_text("rirarod", "Rirarod") : creature_text("thornhound", "Thornhound");
    }
    return out;
}

BeastOnSegment first_beast_on_segment(const CreaturesState& creatures, glm::vec3 start, glm::vec3 end) {
    const auto& beasts = creatures.hostiles;
    const auto meets = [&](glm::vec3 p) -> std::optional<size_t> {
        for (size_t i = 0; i < beasts.size(); ++i) {
            const HostileCreature& b = beasts[i];
            if (b.health == 0) continue;
            const float radius = query_is_rirarod(b) ? 0.4f : 0.39f;
            const float height = query_is_rirarod(b) ? 1.84f : 1.08f;
            if (!(p.y >= b.position.y && p.y <= b.position.y + height)) continue;
            const float dx = p.x - b.position.x, dz = p.z - b.position.z;
            if (std::sqrt(dx * dx + dz * dz) < radius) return i;
        }
        return std::nullopt;
    };
    for (int i = 0; i < 8; ++i) {
        const float f = static_cast<float>(i) / 8.0f;
        if (const auto hit = meets(start + f * (end - start))) return {true, *hit, f};
    }
    if (const auto hit = meets(end)) return {true, *hit, 1.0f};
    return {};
}

std::optional<MissileHit> raycast_creatures(const std::vector<Creature>& creatures, glm::vec3 from,
                                            glm::vec3 to) {
    constexpr int kSteps = 8;  // nine samples, both ends included
    std::optional<MissileHit> best;
    for (const Creature& c : creatures) {
        if (c.health == 0 || c.state == kHeld) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        float radius = 0.0f, low = 0.0f, high = 0.0f;
        if (sp.family == 5 || sp.family == 6) {
            // A bird or a fish is a body round its position, not one standing on it.
            radius = std::max(std::max(sp.half, 0.5f * sp.height) * c.size, 0.12f);
            low = c.position.y - radius;
            high = c.position.y + radius;
        } else {
            radius = sp.half * c.size + 0.05f;
            low = c.position.y;
            high = c.position.y + sp.height * c.size;
        }
        for (int k = 0; k <= kSteps; ++k) {
            const float t = float(k) / kSteps;
            if (best && t >= best->t) break;
            const glm::vec3 p = from + t * (to - from);
            const float dx = p.x - c.position.x, dz = p.z - c.position.z;
            if (p.y >= low && p.y <= high && std::sqrt(dx * dx + dz * dz) < radius) {
                best = MissileHit{c.id, p, t};
                break;
            }
        }
    }
    return best;
}

bool creature_within(const Creature& creature, glm::vec3 point, float radius) {
    const glm::vec3 d = creature_centre(creature) - point;
    return radius > 0.0f && glm::dot(d, d) < radius * radius;
}

std::optional<std::pair<uint64_t, glm::vec3>> first_creature_near(const std::vector<Creature>& creatures,
                                                                  glm::vec3 point, float radius) {
    for (const Creature& c : creatures)
        if (c.health != 0 && creature_within(c, point, radius)) return std::pair{c.id, creature_centre(c)};
    return std::nullopt;
}

HostileCreature* beast_with_id(CreaturesState& creatures, uint64_t id) {
    for (HostileCreature& c : creatures.hostiles)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace mf::game
