#pragma once
// The creature record: every living animal and monster of the open world is one `Creature` in
// the game's creature list, the one record the tick, hits, queries and drawing read and change.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/creatures/living/water_state.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"

namespace mf::game {

// The dying fall of a creature; `tag` 2 while it lives (and for birds and fish).
struct DeathMotion {
    uint64_t tag = 2;  // 0 death motion, 1 with a stuck arrow, 2 none
    uint64_t stuck_bone = 0;
    glm::vec3 stuck_point{0.0f};
    glm::vec3 stuck_dir{0.0f};
    float delay = 0.0f;
    float speed = 1.0f;
    float stop = 0.0f;
    float turn = 0.0f;
    float fall_sign = 0.0f;
    float impact_time = 0.0f;
    float ground_y = 0.0f;
    float lean = 0.0f;
    uint16_t death_clip = 0;
    uint8_t style = 0;  // 0 Slash, 1 Heavy, 2 Arrow, 3 Fall, 4 Drowned, 5 Burned
};

// Behaviour states.
enum CreatureState : uint8_t {
    kIdle = 0,
    kIdleVariant = 1,
    kWalk = 2,
    kChase = 3,
    kFlee = 4,
    kAttack = 5,
    kShoot = 6,
    kHurt = 7,
    kThreat = 8,
    kPerched = 9,
    kTakeOff = 10,
    kCruise = 11,
    kLanding = 12,
    kSwim = 13,
    kHeld = 14,
    kDying = 15,
};

struct Creature {
    std::optional<uint64_t> parent;  // the herd member a young creature keeps close to
    DeathMotion death_motion;
    WaterState water;
    uint64_t id = 0;
    float clip_time = 0.0f;
    float prev_clip_time = 0.0f;
    float blend = 1.0f;
    uint16_t clip = 0;
    uint16_t prev_clip = 0;
    uint64_t rng = 0;
    uint8_t state = kIdle;
    uint8_t state_arg = 0;
    uint8_t hits_done = 0;
    float state_time = 0.0f;  // seconds in the state, or the game time it ends (states 0, 4, 11)
    float state_length = 0.0f;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;  // faces (sin yaw, −cos yaw)
    float flinch = 0.0f;
    float alarm = 0.0f;
    glm::vec3 velocity{0.0f};
    glm::vec3 push{0.0f};
    float speed = 0.0f;
    float turn_rate = 0.0f;
    glm::vec3 home{0.0f};
    glm::vec3 goal{0.0f};
    float attack_cooldown = 0.0f;
    float next_call = 0.0f;
    float size = 1.0f;
    float stride_phase = 0.0f;
    float stuck_time = 0.0f;
    float landing_speed = 0.0f;
    float growth = 1.0f;
    float adult_size = 1.0f;
    uint16_t kind = 0;
    uint16_t health = 0;  // 0 dead
    uint8_t engaged = 0;
    uint8_t headless = 0;
    uint8_t bow_out = 0;
    uint8_t keep_flying = 0;
    uint8_t death_cause = 0xFF;
    uint8_t raised_by_gunfire = 0;  // a bird a gunshot raised from the trees (not saved)
};

// An arrow a creature has loosed.
struct CreatureArrow {
    uint64_t shooter = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float damage = 0.0f;
    uint8_t flag = 0;
};

// The top 24 bits of the splitmix64 finaliser of `v`, as a float in [0, 1).
float hash_unit(uint64_t v);
// One step of a creature's own random stream.
float rng_draw(uint64_t& rng);

// The id of a spawned creature and its draws: `counter` is the spawn counter after its increase.
struct SpawnDraws {
    uint64_t id = 0;
    uint64_t base = 0;
    float draw(uint32_t k) const;  // u_k, k = 1, 2, …
};
SpawnDraws spawn_draws(uint64_t world_seed, uint64_t counter);

// A fresh creature of a kind at a place.
Creature new_creature(uint64_t id, uint16_t kind, glm::vec3 position, float yaw);
// The point hits, aims and sounds use: the feet of birds and fish, else 0.55 of the body up.
glm::vec3 creature_centre(const Creature& creature);
// A species creature small enough for the grappling hook's reel to drag it, and so too small to
// hold the player: its species' height × its size under 1.3.
bool grapple_drags_creature(const Creature& creature);
// The index of the first creature with this id.
std::optional<size_t> find_creature(const std::vector<Creature>& creatures, uint64_t id);
// Drops water kinds the depth cannot hold; doubles rare kinds, quarters common ones.
void weigh_spawn_candidates(SpawnList& candidates, int32_t depth, const std::vector<Creature>& creatures);
// Starts the dying fall by death style; the impulse is flattened and scaled in place.
void creature_death_pose(Creature& creature, uint8_t style, glm::vec3& impulse);
// Cross-fades the creature into a clip of its rig.
void cross_fade(Creature& creature, uint16_t clip);

}  // namespace mf::game
