#pragma once
// A strike service with no bodies about: every query finds nothing and every blow lands on
// nothing. A test's fake derives from it and answers only what its case needs.
#include "game/core/reach/strike_services.h"
#include "game/records/melee_strikes.h"

namespace mf::game {

struct QuietStrikes : CreatureStrikes {
    CreatureRayHit creature_on_ray(glm::vec3, glm::vec3) override { return {}; }
    BodyRayHit beast_on_ray(glm::vec3, glm::vec3) override { return {}; }
    bool shoot_creature(uint64_t, uint16_t, glm::vec3, bool) override { return false; }
    bool blast_creature(uint64_t, uint16_t, glm::vec3) override { return false; }
    bool hurt_beast(size_t, uint16_t) override { return false; }
    std::vector<StrikeBody> living_creatures() override { return {}; }
    std::vector<StrikeBody> living_beasts() override { return {}; }
    uint64_t startle(glm::vec3, float, float) override { return 0; }
    uint64_t raise_birds(glm::vec3, float, float, uint64_t&) override { return 0; }
    BeamHit beam_on_ray(glm::vec3, glm::vec3, float) override { return {}; }
    std::vector<ShotTarget> shot_targets() override { return {}; }
    void zap_creature(uint64_t, uint16_t, glm::vec3, bool) override {}
    void zap_beast(size_t, uint16_t, glm::vec3) override {}
    std::vector<ShotTarget> bodies_on_segment(glm::vec3, glm::vec3, float) override { return {}; }
    std::vector<ShotTarget> bodies_within(glm::vec3, float) override { return {}; }
    bool strike_creature(uint64_t, uint16_t, glm::vec3, bool, uint8_t) override { return false; }
    void nudge_beast(size_t, glm::vec3) override {}
    void chill(uint64_t, uint64_t) override {}
    void shove_bodies(const ShoveOf&) override {}
    void punch(const FistBlow&) override {}
    MeleeStrike melee(const MeleeBlow&, glm::vec3, glm::vec3, glm::vec3, bool) override { return {}; }

protected:
    ~QuietStrikes() = default;
};

}  // namespace mf::game
