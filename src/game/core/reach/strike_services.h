#pragma once
// What a stage needs answered at once by the systems it reaches. A notice waits for the end of its
// stage, but the next pellet of a blast must see that the first one killed, a full pack must
// refuse the next arrow, and the hatchet's guide must count the pack before the loose blocks fill
// it; so the owner of the state offers a service that writes it and answers on the spot, and the
// tick hands it to the stage (TickContext::services).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/sight/world_probes.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct BodyAim;
struct DestructionState;
struct FistBlow;
struct MeleeBlow;
struct MeleeStrike;
struct Pockets;

// The creature of the creature list a shot or an arrow meets first on a segment: its id, the
// fraction of the segment and the point there.
struct CreatureRayHit {
    bool hit = false;
    uint64_t id = 0;
    float fraction = 0.0f;
    glm::vec3 point{0.0f};
};

// What a segment meets first: the index of the body in its list, the fraction of the segment and
// the point there.
struct BodyRayHit {
    bool hit = false;
    size_t index = 0;
    float fraction = 0.0f;
    glm::vec3 point{0.0f};
};

// A living body and its centre: `id` a creature's id or a beast's index in the hostile list.
struct StrikeBody {
    uint64_t id = 0;
    glm::vec3 centre{0.0f};
};

// A body an energy shot may strike: kind 0 a creature of the creature list (by id), 1 a beast of
// the hostile list (by index), with its body centre (or the point a segment meets it).
struct ShotTarget {
    uint32_t kind = 0;
    uint64_t id = 0;
    glm::vec3 centre{0.0f};
    friend bool operator==(const ShotTarget&, const ShotTarget&) = default;
};

// What a beam meets: tag 0 a creature (target its id), 1 a beast (target its index), 2 nothing
// (then `block` is the block ray's answer); `end` is where the beam stops.
struct BeamHit {
    uint32_t tag = 2;
    uint64_t target = 0;
    BlockRayHit block;
    glm::vec3 end{0.0f};
};

// How a force field moves one body this tick: the change of its velocity and how far it rises.
struct BodyShove {
    glm::vec3 velocity{0.0f};
    float rise = 0.0f;
};

// A field's shove of the body whose centre and feet are given; none leaves the body alone.
using ShoveOf = std::function<std::optional<BodyShove>(glm::vec3 centre, glm::vec3 feet)>;

// The creatures' side of a strike (the creature list and the hunting beasts). A kill's reward
// reaches further systems within the call.
struct CreatureStrikes {
    // The first living, unheld creature on the segment.
    virtual CreatureRayHit creature_on_ray(glm::vec3 start, glm::vec3 end) = 0;
    // The first living beast on the segment (from its start).
    virtual BodyRayHit beast_on_ray(glm::vec3 start, glm::vec3 end) = 0;
    // A bullet or an arrow in the creature with this id, and an explosion's share on it: each
    // kills it (the missile's death, the heavy one) when the damage reaches its health; false when
    // it took none (gone, dead already, or held).
    virtual bool shoot_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) = 0;
    virtual bool blast_creature(uint64_t id, uint16_t damage, glm::vec3 impulse) = 0;
    // Damage to the beast at this index of the hostile list; true while it still lives, false when
    // there is no beast at that index (a beam may still hold one that has gone).
    virtual bool hurt_beast(size_t index, uint16_t damage) = 0;
    // The living creatures with their centres, and the living beasts with the centre an explosion
    // measures to, each in list order.
    virtual std::vector<StrikeBody> living_creatures() = 0;
    virtual std::vector<StrikeBody> living_beasts() = 0;
    // A shot's noise of `loudness` at `origin` startles the creatures within `radius`: how many
    // took notice.
    virtual uint64_t startle(glm::vec3 origin, float radius, float loudness) = 0;
    // The same noise raises birds from the trees around (counting on `serial`): how many rose; 0
    // while the creatures do not live.
    virtual uint64_t raise_birds(glm::vec3 origin, float radius, float loudness, uint64_t& serial) = 0;

    // What the energy shots ask and do.
    // The first creature or beast on the line of fire, never one behind the first solid block.
    virtual BeamHit beam_on_ray(glm::vec3 origin, glm::vec3 direction, float range) = 0;
    // The living targets in search order: creatures in list order, then beasts at chest height.
    virtual std::vector<ShotTarget> shot_targets() = 0;
    // One leg of a shot on the creature with this id: the hit (its kill rewarded), then a
    // survivor staggers.
    virtual void zap_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) = 0;
    // One leg on the beast at this index: the hurt (the loot of a kill), then a survivor is pushed
    // and stunned.
    virtual void zap_beast(size_t index, uint16_t damage, glm::vec3 impulse) = 0;
    // The bodies a segment passes through within `margin`, nearest its start first (`centre` the
    // point met).
    virtual std::vector<ShotTarget> bodies_on_segment(glm::vec3 start, glm::vec3 end, float margin) = 0;
    // The living bodies whose centre lies strictly within `radius` of `point`: creatures first,
    // beasts measured at chest height.
    virtual std::vector<ShotTarget> bodies_within(glm::vec3 point, float radius) = 0;
    // A hit on the creature with this id, dying in `style` if it kills (its kill rewarded); false
    // when it took none.
    virtual bool strike_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy,
                                 uint8_t style) = 0;
    // Moves the beast at this index by `offset` (its feet); none there, nothing moves.
    virtual void nudge_beast(size_t index, glm::vec3 offset) = 0;
    // A cryo beam's touch on a body (kind and id as a target's): a beast staggers 0.7 s, a
    // creature is held hurt as long.
    virtual void chill(uint64_t kind, uint64_t id) = 0;
    // Every body a field may move, in list order (living, unheld, undying creatures, then living
    // beasts), takes the shove `shove` gives it.
    virtual void shove_bodies(const ShoveOf& shove) = 0;

    // A bare-fist punch's strike on the beasts, creatures and remains in front of the player, each
    // kill rewarded as it falls.
    virtual void punch(const FistBlow& blow) = 0;
    // A melee blow's strike on the beasts, creatures and remains in its arc from `from`, each kill
    // rewarded as it falls; a cutting kill takes off the limb the view from `eye` along `look`
    // meets, and a killing blow on a beast opens a finish instead when `finish_on_kill`.
    virtual MeleeStrike melee(const MeleeBlow& blow, glm::vec3 from, glm::vec3 eye, glm::vec3 look,
                              bool finish_on_kill) = 0;

protected:
    ~CreatureStrikes() = default;
};

// The pack in use, for what the player picks up and what leaves the hand.
struct PackTaker {
    // Puts up to `amount` of `item` into the pack: how many fit.
    virtual uint16_t take(Slot item, uint16_t amount) = 0;
    // Whether the whole `amount` of `item` would fit; the pack stays as it is.
    virtual bool takes_all(Slot item, uint16_t amount) = 0;
    // Uses up one of the held stack (the selected bar slot).
    virtual void spend_held() = 0;
    // The pack's pockets themselves, for a step that counts and burns what it holds (a rocket's
    // fuel).
    virtual Pockets& contents() = 0;

protected:
    ~PackTaker() = default;
};

// What a strike does to the ground, which reaches several systems at once (the items and loose
// blocks of what the destruction broke).
struct StrikeAftermath {
    // Hands on what the destruction queued (sounds, cleared cells, rubble, crush zones).
    virtual void drain_destruction() = 0;
    // An arrow fallen from its block lies loose at `at`, turned by `spin`.
    virtual void drop_arrow(glm::vec3 at, float spin) = 0;

protected:
    ~StrikeAftermath() = default;
};

// The items' guidance towards the first hatchet (the objective and the axe help): its tick runs
// where the hands' stage of the loose blocks calls it, on the pack as it is before the pickups, and
// the help opens where the hands strike a tree without a felling tool.
struct HatchetGuide {
    // One tick of the objective and the axe help round the player's feet at `position`.
    virtual void step(glm::vec3 position, Events& events, const world::World& world) = 0;
    // A strike on a tree without a felling tool opens the axe help with what a Hatchet still needs.
    virtual void open_axe_help(Events& events, float clock) = 0;

protected:
    ~HatchetGuide() = default;
};

// The bodies along the player's look, for the aim: the beasts as they are drawn, the creatures and
// the wildlife.
struct LookBodies {
    // The nearest body on the ray from `origin` along unit `direction` nearer than `best`, its hit
    // within reach of `eye` and seen from it.
    virtual BodyAim along(glm::vec3 eye, glm::vec3 origin, glm::vec3 direction, float best) = 0;

protected:
    ~LookBodies() = default;
};

// The avatar's answers within another system's stage: the rower's keys and look, which the oars
// turn on from at once, the player's hurt and fall, whose health the striking stage reads back,
// and the heavy fall of a body a blast just felled, read back by the blast.
struct AvatarControls {
    // The camera key and, at a ship's helm, the wheel on `ship_zoom` from the `selected` slot.
    virtual void helm_input(FrameInput& input, bool at_helm, uint64_t selected, float& ship_zoom) = 0;
    // The mouse look unless the shell applied it, and the Dreamer flight toggle.
    virtual void look_and_flight(FrameInput& input) = 0;
    // A body that has just fallen where a blast caught it goes down hard, unless it drifts as in
    // water.
    virtual void knocked_down() = 0;
    // The player's hurt: a shield takes it first, a rowed boat half of it, and a hit that empties
    // health begins the fall.
    virtual void hurt(float damage, glm::vec3 direction) = 0;
    // The player's fall towards (dir_x, dir_z), none during a paired finish: the hands stop, the aim
    // clears, and the fallen body keeps the pose the figure stands in at this moment (a hurt of the
    // same stage shows in it).
    virtual void fall(float dir_x, float dir_z) = 0;

protected:
    ~AvatarControls() = default;
};

// The services the tick hands every stage, and the destruction's state, which lies below every
// system and which shots wear down and blast directly.
struct Services {
    CreatureStrikes& creatures;
    PackTaker& pack;
    StrikeAftermath& aftermath;
    DestructionState& destruction;
    HatchetGuide& hatchet;
    LookBodies& looks;
    AvatarControls& avatar;
};

}  // namespace mf::game
