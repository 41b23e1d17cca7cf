#pragma once
// What the player's blows do to the creatures: a melee weapon's strike and a bare-fist punch on
// the beasts, the creatures and the remains they meet. A population at a time, so the caller
// grants a beast's reward between the beasts and the creatures, as the blow always did.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/kill_reach.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/melee_strikes.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct EffectsState;
struct StruckBeast;

// A beast a blow has defeated: its reward is the caller's.
struct BeastDefeat {
    uint64_t id = 0;
    CreatureKind kind = CreatureKind::Rirarod;
};

// What a melee strike did to the beasts: whether any was struck, those it defeated in order, and
// the finish its first killing blow opens when `finish_on_kill`.
struct BeastStrikes {
    bool hit = false;
    std::vector<BeastDefeat> defeated;
    std::optional<FinishChance> finish;
};

// The melee strike on the beasts it meets, struck from `from`: each takes the damage and the
// weapon's stagger with its hit sound; a wounded one cries and bleeds dust, a killed one falls
// (along a sweeping swing) with its death cues, unless its killing blow opens the finish.
BeastStrikes melee_strike_beasts(CreaturesState& creatures, Events& events, EffectsState& effects,
                                 const MeleeBlow& blow, std::span<const StruckBeast> beasts, glm::vec3 from,
                                 bool finish_on_kill);
// The melee strike on the creatures with these ids (gone ones are skipped): each takes the blow,
// staggers and is pushed back from `from`, or dies; a killing blow of a cutting swing takes off the
// limb the view from `eye` along `look` meets. True when one was hit.
bool melee_strike_creatures(CreaturesState& creatures, Events& events, EffectsState& effects,
                            const Player& player, const MeleeBlow& blow, std::span<const uint64_t> ids,
                            glm::vec3 from, glm::vec3 eye, glm::vec3 look, KillReach& rewards);
// The melee strike on the remains in the swing's arc in front of the player: they are shoved and
// thud or crack; a blade may cut a limb off a fresh body, a blade or the warhammer may break one
// off a dried body, where the view ray meets it. True when a body was struck.
bool melee_strike_remains(CreaturesState& creatures, Events& events, EffectsState& effects,
                          const Player& player, const world::World& world, const MeleeBlow& blow,
                          float clock);

// A melee strike on everything in the blow's arc from `from`: the beasts it meets (a killing blow
// opens the finish when `finish_on_kill`), each it defeated rewarded in order before the creatures
// are struck, then the creatures (each kill rewarded as it falls), then the remains.
MeleeStrike melee_strike_in_front(CreaturesState& creatures, Events& events, EffectsState& effects,
                                  const Player& player, const world::World& world, const MeleeBlow& blow,
                                  glm::vec3 from, glm::vec3 eye, glm::vec3 look, bool finish_on_kill,
                                  float clock, KillReach& rewards);

// A punch on the beasts it meets: each takes it (hurt or death cues) and the fist's impact;
// answers those it defeated, in order.
std::vector<BeastDefeat> punch_beasts(CreaturesState& creatures, Events& events, EffectsState& effects,
                                      const FistBlow& blow, std::span<const StruckBeast> beasts);
// A punch on the creatures with these ids: each is hit by its id, knocked back along the fist's
// line, and a landed hit sounds and bleeds dust at its centre.
void punch_creatures(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                     const FistBlow& blow, std::span<const uint64_t> ids, KillReach& rewards);
// A punch's strike on everything in front of the player: the beasts it meets, each it defeated
// rewarded in order before the creatures are struck, then the creatures (each kill rewarded as it
// falls), then the remains it shoves.
void punch_in_front(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                    const world::World& world, const FistBlow& blow, float clock, KillReach& rewards);

}  // namespace mf::game
