#pragma once
// The creatures' answers to the shots and arrows that strike them (game/core/strike_services.h):
// the creature or beast on a segment, the hit and its death, the living bodies an explosion
// reaches, the noise that startles them, and what the energy shots do to a body (the zap, the
// cryo beam's hold, a field's shove). A kill's reward is the game's: it is handed on within
// the call (game/core/kill_reach.h), so a later strike of the same stage finds the rewarded state.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "game/core/reach/kill_reach.h"
#include "game/core/reach/strike_services.h"
#include "game/records/catalogues/creature_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct EffectsState;

// A hit on the creature with this id, dying in `style` if it kills, its kill handed to `rewards`
// before the answer; false when it took none (gone, dead already, or held).
bool strike_creature(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                     uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style,
                     KillReach& rewards);
// Takes `damage` from the beast at `index` of the hostile list (an index outside it is a broken
// invariant), its defeat handed to `rewards`.
void hurt_beast(CreaturesState& creatures, Events& events, size_t index, uint16_t damage, KillReach& rewards);

struct CreatureStrikeService final : CreatureStrikes {
    CreaturesState& creatures;
    Events& events;
    EffectsState& effects;
    const Player& player;
    const world::World& world;
    const float& clock;             // seconds of play
    const uint16_t& clock_minutes;  // the time of day
    KillReach& rewards;

    CreatureStrikeService(CreaturesState& creatures, Events& events, EffectsState& effects,
                          const Player& player, const world::World& world, const float& clock,
                          const uint16_t& clock_minutes, KillReach& rewards);

    CreatureRayHit creature_on_ray(glm::vec3 start, glm::vec3 end) override;
    BodyRayHit beast_on_ray(glm::vec3 start, glm::vec3 end) override;
    bool shoot_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) override;
    bool blast_creature(uint64_t id, uint16_t damage, glm::vec3 impulse) override;
    bool hurt_beast(size_t index, uint16_t damage) override;
    std::vector<StrikeBody> living_creatures() override;
    std::vector<StrikeBody> living_beasts() override;
    uint64_t startle(glm::vec3 origin, float radius, float loudness) override;
    uint64_t raise_birds(glm::vec3 origin, float radius, float loudness, uint64_t& serial) override;
    BeamHit beam_on_ray(glm::vec3 origin, glm::vec3 direction, float range) override;
    std::vector<ShotTarget> shot_targets() override;
    void zap_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) override;
    void zap_beast(size_t index, uint16_t damage, glm::vec3 impulse) override;
    std::vector<ShotTarget> bodies_on_segment(glm::vec3 start, glm::vec3 end, float margin) override;
    std::vector<ShotTarget> bodies_within(glm::vec3 point, float radius) override;
    bool strike_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style) override;
    void nudge_beast(size_t index, glm::vec3 offset) override;
    void chill(uint64_t kind, uint64_t id) override;
    void shove_bodies(const ShoveOf& shove) override;
    void punch(const FistBlow& blow) override;
    MeleeStrike melee(const MeleeBlow& blow, glm::vec3 from, glm::vec3 eye, glm::vec3 look,
                      bool finish_on_kill) override;
};

}  // namespace mf::game
