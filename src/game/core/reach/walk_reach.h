#pragma once
// What the avatar's walk and fall ask of the other systems at the moment they ask it: the walk
// hands the use key, the triggers and the guard to the hands and the weapons one after the other,
// each seeing what the one before it changed, and the body then moves with the hands and the
// gadgets as they stand after that (TickContext::walk). Each is answered on the spot by its owner.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/grapple_line.h"
#include "game/core/input.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct EffectsState;
struct PendingTrip;
struct TickContext;

// What the body's movement reads of the hands, by reference: a hit during the step may put them
// down.
struct HandsReading {
    const uint8_t& guarding;
    const int32_t& swing_item;  // the melee swing's item, -1 with no swing
    const uint8_t& swing_kind;
};

// What the body's movement reads of the gadgets the body wears, by reference (a fall during the
// step lets go of them), and what it does to them: a jump from the rope lets go of the hook's line,
// and the glide's wind and the jetpack's roar take their turn on the gadgets' sound timer (true,
// and the timer set to `wait`, when it has run out).
struct GadgetsReading {
    const GrappleLine& line;
    const uint8_t& jetpack_on;
    const uint8_t& glider_folded;
    const uint8_t& boots_on;
    std::function<void()> let_go_of_line;
    std::function<bool(float wait)> sound_turn;
};

// A hunting beast as the fall's camera keeps clear of it.
struct BeastNearBody {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    CreatureKind kind{};
    bool alive = false;
};

struct WalkReach {
    // The item the bar holds in the hand (the items').
    virtual Slot bar_item() = 0;
    // The hands' aim renewed along the look, then the use in reach tried on it: true when
    // something took the use.
    virtual bool use_in_reach(TickContext& tick) = 0;
    // The firearm in hand takes the trigger keys (`present` false with none in hand); the bow
    // takes the right button, true while it owns it (the weapons').
    virtual void held_gun(const GunTrigger& trigger) = 0;
    virtual bool bow(bool right_held) = 0;
    // The hands' guard with the right button held, a melee item in hand and the body's stamina:
    // whether they guard now.
    virtual bool guard(bool use_held, bool melee_in_hand, float stamina) = 0;
    // What the body's movement reads of the hands and the gadgets.
    virtual HandsReading hands() = 0;
    virtual GadgetsReading gadgets() = 0;
    // The trip between worlds a portal asks for, and the effects' lists the body's dust and
    // splashes go into.
    virtual PendingTrip& trip() = 0;
    virtual EffectsState& effects() = 0;
    // The body's water as the feet moved by `movement`: splashes, ripples and drips, and at most one
    // sound (the effects').
    virtual std::optional<WaterCue> water_entry(glm::vec3 feet, bool submerged, glm::vec3 movement, float yaw,
                                                float walk_phase) = 0;
    // The beasts the fall's camera keeps clear of, in the hostile list's order (the creatures').
    virtual std::vector<BeastNearBody> beasts_near_body() = 0;
    // The beasts hunt the player hanging from a ledge, within the walk's stage (the creatures').
    virtual void hunt(TickContext& tick) = 0;

protected:
    ~WalkReach() = default;
};

}  // namespace mf::game
