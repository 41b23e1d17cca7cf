#include "game/creatures/living/creature.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/hash.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"

namespace mf::game {
namespace {

// The first clip of a death list that is not plain "death".
std::optional<uint16_t> directional_death(const CreatureRig& rig, const std::vector<uint16_t>& list) {
    for (uint16_t c : list)
        if (rig.clip(c).name != "death") return c;
    return std::nullopt;
}

struct DeathStyleRow {
    float impulse, turn, fall, delay;
};
constexpr DeathStyleRow kDeathStyles[6] = {
    {1.0f, 1.0f, 1.3f, 0.0f}, {1.8f, 0.75f, 1.05f, 0.0f}, {0.35f, 0.5f, 1.15f, 0.34f},
    {0.0f, 0.0f, 0.8f, 0.0f}, {0.2f, 0.0f, 1.0f, 0.0f},   {0.3f, 0.0f, 1.3f, 0.75f},
};

// The clip starts over from its beginning, fading in from the one playing (even when the same).
void start_fade(Creature& c, uint16_t clip) {
    c.prev_clip = c.clip;
    c.prev_clip_time = c.clip_time;
    c.clip = clip;
    c.clip_time = 0.0f;
    c.blend = 0.0f;
}

}  // namespace

float hash_unit(uint64_t v) {
    return base::unit_float(base::splitmix64(v));
}

float rng_draw(uint64_t& rng) {
    rng += 0x9E3779B97F4A7C15ull;
    return base::unit_float(base::splitmix64(rng));
}

float SpawnDraws::draw(uint32_t k) const {
    return hash_unit(base ^ ((1ull << 62) + k));
}

SpawnDraws spawn_draws(uint64_t world_seed, uint64_t counter) {
    uint64_t h = world_seed ^ (counter * 0x2545F4914F6CDD1Dull);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    SpawnDraws d;
    d.base = (h >> 2) ^ (h >> 33);
    d.id = d.base + (1ull << 62);
    return d;
}

Creature new_creature(uint64_t id, uint16_t kind, glm::vec3 position, float yaw) {
    const CreatureRig& rig = rig_of_kind(kind);
    const SpeciesRecord& s = species_of(kind);
    const float u1 = hash_unit(id);
    const float u2 = hash_unit(id ^ 0x51);
    Creature c;
    c.id = id;
    c.kind = kind;
    c.position = position;
    c.yaw = yaw;
    c.health = s.health;
    c.state = s.family == 5 ? kPerched : s.family == 6 ? kSwim : kIdle;
    c.clip = c.prev_clip = rig.idle;
    c.clip_time = c.prev_clip_time = u1 * rig.length(rig.idle);
    c.blend = 1.0f;
    c.rng = id;
    c.size = c.adult_size = 0.92f + 0.16f * u2;
    c.home = c.goal = position;
    c.attack_cooldown = 0.8f;
    c.growth = 1.0f;
    c.water = new_water_state(swim_class(kind));
    return c;
}

glm::vec3 creature_centre(const Creature& c) {
    const SpeciesRecord& s = species_of(c.kind);
    if (s.family == 5 || s.family == 6) return c.position;
    return c.position + glm::vec3(0.0f, 0.55f * s.height * c.size, 0.0f);
}

bool grapple_drags_creature(const Creature& creature) {
    return species_height(creature.kind) * creature.size < 1.3f;
}

std::optional<size_t> find_creature(const std::vector<Creature>& creatures, uint64_t id) {
    for (size_t i = 0; i < creatures.size(); ++i)
        if (creatures[i].id == id) return i;
    return std::nullopt;
}

void weigh_spawn_candidates(SpawnList& candidates, int32_t depth, const std::vector<Creature>& creatures) {
    SpawnList kept;
    for (SpawnEntry e : candidates) {
        int32_t need = e.kind == 64 ? 2 : e.kind == 69 ? 5 : roster_fish_depth(e.kind);
        if (need > 0 && need > depth) continue;
        const auto count = std::count_if(creatures.begin(), creatures.end(), [&](const Creature& c) {
            return c.kind == e.kind && c.health != 0;
        });
        e.weight = count <= 2 ? e.weight * 2 : (e.weight + 3) / 4;
        kept.push_back(e);
    }
    candidates = std::move(kept);
}

void cross_fade(Creature& c, uint16_t clip) {
    if (clip == c.clip) return;
    start_fade(c, clip);
}

void creature_death_pose(Creature& c, uint8_t style, glm::vec3& impulse) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    const SpeciesRecord& s = species_of(c.kind);
    c.health = 0;
    c.engaged = 0;
    c.bow_out = 0;
    c.velocity.y = std::min(c.velocity.y, 0.0f);
    c.state = kDying;
    c.state_time = 0.0f;
    c.death_cause = style;
    impulse.y = 0.0f;
    const float len = std::sqrt(impulse.x * impulse.x + impulse.z * impulse.z);
    const float inv = 1.0f / len;
    glm::vec2 d = std::isnormal(inv) && inv > 0.0f ? glm::vec2(impulse.x, impulse.z) * inv
                                                   : glm::vec2(-std::sin(c.yaw), std::cos(c.yaw));
    const bool front = std::cos(c.yaw) * d.y > std::sin(c.yaw) * d.x;
    if (s.family == 5 || s.family == 6) {
        const auto& list = front ? rig.back_deaths : rig.front_deaths;
        start_fade(c, list.empty() ? rig.hurt : list.front());
        c.push = impulse;
        c.death_motion.tag = 2;
        return;
    }
    const DeathStyleRow row = kDeathStyles[std::min<uint8_t>(style, 5)];
    const bool want_back = style != 3 && front;
    const auto& wanted = want_back ? rig.back_deaths : rig.front_deaths;
    const auto& other = want_back ? rig.front_deaths : rig.back_deaths;
    uint16_t D = 0;
    float fall_sign = 0.0f, turn = 0.0f;
    bool directed = false;
    if (auto w = directional_death(rig, wanted)) {
        D = *w;
        fall_sign = want_back ? -1.0f : 1.0f;
        directed = true;
    } else if (auto o = style != 3 ? directional_death(rig, other) : std::nullopt) {
        D = *o;
        fall_sign = want_back ? 1.0f : -1.0f;
        directed = true;
    } else {
        D = rig.front_deaths.empty() ? rig.heavy_hurt : rig.front_deaths.front();
        turn = 0.8f * (std::cos(c.yaw) * d.x + std::sin(c.yaw) * d.y);
    }
    if (directed)
        turn = std::clamp(wrap_pi(std::atan2(fall_sign * d.x, -fall_sign * d.y) - c.yaw), -1.9f, 1.9f);
    const float L = rig.length(D);
    impulse.x *= row.impulse;
    impulse.z *= row.impulse;
    turn *= row.turn;
    if (style == 1) c.velocity.y = 2.4f;
    DeathMotion& m = c.death_motion;
    if (style == 4) {
        D = rig.hurt;
        m.speed = 0.6f;
        m.stop = 0.45f * rig.length(rig.hurt);
        turn = 0.0f;
        fall_sign = 0.0f;
    } else {
        m.speed = std::max(L / row.fall, 1.0f);
        m.stop = L;
    }
    float impact = 0.62f * L;
    for (const auto& [time, effect, bone] : rig.clip(D).events)
        if (effect == "dust") {
            if (time > 0.15f * L) impact = time;
            break;
        }
    m.delay = row.delay;
    m.impact_time = std::min(impact, m.stop) / m.speed + m.delay;
    m.tag = 0;
    if (style == 2) {
        const auto& bones = rig.model->bones;
        for (std::string_view name : {"torso", "body"}) {
            auto it = std::find_if(bones.begin(), bones.end(), [&](const auto& b) { return b.name == name; });
            if (it == bones.end()) continue;
            const float side = want_back ? -1.0f : 1.0f;
            m.tag = 1;
            m.stuck_bone = uint64_t(it - bones.begin());
            m.stuck_point = glm::vec3(it->pivot[0], it->pivot[1], it->pivot[2]) +
                            glm::vec3(0.04f, 0.16f * s.height, 0.75f * s.half * side);
            m.stuck_dir = glm::vec3(0.0979451f, 0.1763012f, 0.9794512f * side);
            break;
        }
    }
    start_fade(c, style == 2 || style == 4 ? rig.hurt : style == 5 ? rig.heavy_hurt : D);
    c.push = impulse;
    m.turn = turn;
    m.fall_sign = fall_sign;
    m.ground_y = c.position.y;
    m.lean = 0.0f;
    m.death_clip = D;
    m.style = style;
}

}  // namespace mf::game
