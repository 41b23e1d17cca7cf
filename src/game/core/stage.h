#pragma once
// A stage of the game's tick as a system declares it, from its own folder: the mark that closes the
// stage, the mark of the stage it follows, and a step on the system's own state and the tick's
// context, which holds what every system shares and the views other systems offer. A system lists
// its rows as `extern constexpr std::span<const TickRow> <system>_rows`, the name its line of the
// table of systems (game/game_states.h) gives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/core/carried.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class Block : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct PlayerDefence;
struct GadgetReach;
struct HandReaches;
struct HeldWeaponReach;
struct HuntReach;
struct Services;
struct WalkReach;
struct WeaponBearer;

// What the tick does after a stage's mark.
enum class Flow : uint8_t {
    Next,       // the next stage
    End,        // the tick ends
    SkipToAim,  // straight to `update_aim`, past `populate` and the stages up to `actions`
};

// What holds the player this tick in place of the walk, as the stage of its owner claims it. The
// walk's stages after the claim give way, and the stages for a held player run in their place.
enum class Claim : uint8_t {
    None,        // nothing: the walk's
    Ride,        // a vehicle's seat, or getting in or out of one
    RocketHelm,  // a rocket's helm
    Fallen,      // the fall: the body lies where it fell
};

// The claims a row runs under, one bit a claim.
constexpr uint8_t claim_bit(Claim claim) {
    return static_cast<uint8_t>(1u << static_cast<uint8_t>(claim));
}
inline constexpr uint8_t kAnyClaim = 0xff;
inline constexpr uint8_t kUnclaimed = claim_bit(Claim::None);

// Where the tick goes once a held player's stages are done: a ride goes on to the aim, and a
// rocket's helm or the fall ends the tick.
constexpr Flow after_claim(Claim claim) {
    return claim == Claim::RocketHelm || claim == Claim::Fallen ? Flow::End : Flow::SkipToAim;
}

// A view its owner fills only before the stages that read it, where filling it before every stage
// would cost a probe of the world each time. Reading it in another stage is a broken invariant: the
// value there would be stale.
[[noreturn]] void unfilled_view();
template <class T>
struct StageView {
    T value{};
    bool filled = false;
    operator const T&() const {
        if (!filled) unfilled_view();
        return value;
    }
};

// What systems offer the others to read, each filled by its owner before every stage, or only
// before the stages that read it (`StageView`).
struct Views {
    Slot held_item = kEmptyHand;  // the item in the player's hand (the items' pack in use)
    float gait_phase = 0.0f;      // the avatar's walk cycle
    bool chunks_pending = false;  // the game waits for the world's chunks round the player
    uint32_t space_greeted = 0;   // the belt and planet greetings given (the avatar's record)
    WeatherMarks weather_marks;   // the weather's marks on the player (the avatar's record)
    // The deck the avatar stands aboard when it is one with a deck plan (a ship's), and how full the
    // effects' lists are with the splash's draws so far, for what the boats and the ships throw.
    std::optional<uint32_t> ship_deck_aboard;
    size_t debris_count = 0;
    size_t splash_droplets = 0;
    uint64_t splash_counter = 0;

    uint64_t selected_slot = 0;  // the hotbar slot selected (the items')
    // What carries the player instead of the feet (game/core/carried.h), as the vehicles, the
    // ships and the spacecraft each answer; `on_foot` below asks it.
    uint8_t carried = 0;
    float air_supply = 1.0f;  // the player's air, 0..1 (the avatar's)
    // The place among the crafts' decks of the deck the player stands on (the avatar's).
    std::optional<uint32_t> craft_deck_aboard;
    float gravity = 18.4f;  // the pull of the place on falling bodies (the avatar's)
    // The player's look ray from the bobbing head (the hands'), which takes the chase camera's probe
    // of the world in the views from outside: filled before "update_aim" and "vehicle_input".
    StageView<ViewRay> look;

    // What the creatures see of the player: the point quicksand holds them at while it does, and
    // the footstep sound of a block (the avatar's).
    std::optional<glm::vec3> quicksand_anchor;
    const char* (*step_sound)(world::Block) = nullptr;
    // The air's temperature round the player (the surroundings' climate), which takes the lunar
    // and space probes of the player's place: filled before "lean_figure".
    StageView<float> temperature;
    // The muzzle of the energy weapon or gadget in hand (the weapons'), and whether the pack in
    // use holds gravity boots (the items').
    glm::vec3 energy_muzzle{0.0f};
    bool boots_in_pack = false;
    // The view's near-wall factor, eased across ticks (the avatar's).
    float near_wall = 1.0f;
    // The player is in a rocket's cabin or at its helm (the spacecraft's).
    bool in_rocket_cabin = false;
    // The height of the seated body's hips over its feet (the avatar's): a seat point less this is
    // where the feet go.
    float seat_drop = 0.0f;
};

// True when none of `rides` (game/core/carried.h) carries the player; by default on foot for the
// world around: neither rowing, at a helm, seated in a vehicle nor at a craft's controls.
constexpr bool on_foot(const Views& views, uint8_t rides = carried::ForTheWorld) {
    return (views.carried & rides) == 0;
}

// What a stage reaches besides its own system's state.
struct TickContext {
    Player& player;
    AimRecord& aim;
    Events& events;
    float& clock;                   // seconds of play, +1/60 per tick
    const uint16_t& clock_minutes;  // the time of day, which the shell sets before each tick
    world::World& world;
    FrameInput& input;  // the tick's copy of the frame's input
    const Views& views;
    Services& services;         // what the owners answer at once (game/core/strike_services.h)
    PlayerDefence& defence;     // the player's guard, hurt and fall (game/core/player_defence.h)
    GadgetReach& gadget_reach;  // the bodies the gadgets reach (game/core/gadget_reach.h)
    HuntReach& hunt;            // what the hunting beasts take at once (game/core/reach/hunt_reach.h)
    // The weapon in hand as the gadgets hand its buttons (game/core/reach/held_weapon_reach.h).
    HeldWeaponReach& held_weapon;
    // The body that bears the weapons in hand (game/core/reach/weapon_bearer.h).
    WeaponBearer& bearer;
    // What the hands' steps reach of the others at once (game/core/reach/hand_reaches.h).
    HandReaches& hand_reaches;
    // What the walk and the fall ask of the hands, weapons, gadgets, creatures and effects
    // (game/core/reach/walk_reach.h).
    WalkReach& walk;
    Claim& claim;  // what holds the player this tick, once a stage claimed them
};

// The kind of state a step works on, told apart by address.
template <class State>
inline constexpr char kStateKind = 0;

struct TickRow {
    std::string_view mark;   // closes the stage for the diagnostics and `--trace`
    std::string_view after;  // the mark of the stage this one follows; empty for the tick's first
    Flow (*step)(void* state, TickContext& tick) = nullptr;
    const void* works_on = &kStateKind<void>;  // the kind of state `step` takes
    std::string_view owner = {};               // who builds a stage, or the part of it, still to come
    std::string_view before = {};              // a stage this one comes before, to slot in between two
    uint8_t runs_under = kAnyClaim;            // the claims on the player the step runs under
};

// Whether the tick runs the row's step under this claim on the player; passed over, the stage
// neither hands notices nor closes its mark.
constexpr bool runs_under(const TickRow& row, Claim claim) {
    return (row.runs_under & claim_bit(claim)) != 0;
}

namespace stage_detail {
template <class Step>
struct StepOf;
template <class State>
struct StepOf<Flow (*)(State&, TickContext&)> {
    using Works = State;
    template <auto Step>
    static Flow run(void* state, TickContext& tick) {
        return Step(*static_cast<State*>(state), tick);
    }
};
template <>
struct StepOf<Flow (*)(TickContext&)> {
    using Works = void;
    template <auto Step>
    static Flow run(void*, TickContext& tick) {
        return Step(tick);
    }
};
template <class State>
struct StepOf<void (*)(State&, TickContext&)> {
    using Works = State;
    template <auto Step>
    static Flow run(void* state, TickContext& tick) {
        Step(*static_cast<State*>(state), tick);
        return Flow::Next;
    }
};
template <>
struct StepOf<void (*)(TickContext&)> {
    using Works = void;
    template <auto Step>
    static Flow run(void*, TickContext& tick) {
        Step(tick);
        return Flow::Next;
    }
};
}  // namespace stage_detail

// A row whose step is `Flow step(State&, TickContext&)` on its system's state, or
// `Flow step(TickContext&)` for a step that needs no state of its own; a step that returns nothing
// goes on to the next stage.
template <auto Step>
constexpr TickRow row(std::string_view mark, std::string_view after, std::string_view before = {}) {
    using Of = stage_detail::StepOf<decltype(Step)>;
    return {mark, after, &Of::template run<Step>, &kStateKind<typename Of::Works>, {}, before};
}

// The row, run only under `claims` (`claim_bit`s).
constexpr TickRow under(uint8_t claims, TickRow row) {
    row.runs_under = claims;
    return row;
}

}  // namespace mf::game
