#pragma once
// What a stage's shots and arrows need answered at once by the systems they strike. A notice waits
// for the end of its stage, but the next pellet of a blast must see that the first one killed, and
// a full pack must refuse the next arrow; so the owner of the state offers a service that writes
// it and answers on the spot, and the tick hands it to the stage (TickContext::services).
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/items/slot.h"

namespace mf::game {

struct DestructionState;
struct FrameInput;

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
    // Damage to the beast at this index of the hostile list; true while it still lives.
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

protected:
    ~CreatureStrikes() = default;
};

// The pack in use, for what the player picks up.
struct PackTaker {
    // Puts up to `amount` of `item` into the pack: how many fit.
    virtual uint16_t take(Slot item, uint16_t amount) = 0;

protected:
    ~PackTaker() = default;
};

// The gun in the player's hands as a shot's flight reads it: whether one is held, the eye its tail
// sound is judged from, its muzzle (none without a gun).
struct GunInHand {
    bool held = false;
    glm::vec3 eye{0.0f};
    std::optional<glm::vec3> muzzle;
};

// What a strike does to the player and the ground, which reaches several systems at once (the
// shield, a rowed boat and the fall; the items and loose blocks of what the destruction broke).
struct StrikeAftermath {
    // The player's hurt.
    virtual void hurt_player(float damage, glm::vec3 direction) = 0;
    // Hands on what the destruction queued (sounds, cleared cells, rubble, crush zones).
    virtual void drain_destruction() = 0;
    // An arrow fallen from its block lies loose at `at`, turned by `spin`.
    virtual void drop_arrow(glm::vec3 at, float spin) = 0;
    // The gun in hand now.
    virtual GunInHand gun_in_hand() = 0;
    // The player's fall towards (dir_x, dir_z), none during a paired finish: the hands stop, the aim
    // clears, and the fallen body keeps the pose the figure stands in at this moment (a hurt of the
    // same stage shows in it).
    virtual void fall_player(float dir_x, float dir_z) = 0;

protected:
    ~StrikeAftermath() = default;
};

// The avatar's answers within another system's stage: the rower's keys and look, which the oars
// turn on from at once, and the heavy fall of a body a blast just felled, read back by the blast.
struct AvatarControls {
    // The camera key and, at a ship's helm, the wheel on `ship_zoom` from the `selected` slot.
    virtual void helm_input(FrameInput& input, bool at_helm, uint64_t selected, float& ship_zoom) = 0;
    // The mouse look unless the shell applied it, and the Dreamer flight toggle.
    virtual void look_and_flight(FrameInput& input) = 0;
    // A body that has just fallen where a blast caught it goes down hard, unless it drifts as in
    // water.
    virtual void knocked_down() = 0;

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
    AvatarControls& avatar;
};

}  // namespace mf::game
