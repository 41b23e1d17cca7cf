#pragma once
// What the game's systems tell the application each frame, the sound cues and the chat lines, and
// what they tell each other within a tick, the notices. Every system writes here; the application
// takes the cues and the lines whole once per frame, and the tick hands the notices to the systems
// that handle them as each of its steps ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/core/decks.h"
#include "game/core/input.h"
#include "game/core/reach/destruction_drain.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/records/sound_cues.h"
#include "world/core/block.h"

namespace mf::world {
struct LeafEmitter;
}

namespace mf::game {

inline constexpr size_t kMaxChat = 16;
inline constexpr size_t kMaxNotices = 64;

// The player's footing as the owner of a moving frame decides it: aboard the deck at `deck` in the
// avatar's deck list (the ships' decks lead it, in ship order), or aboard none.
struct DeckAboard {
    std::optional<uint32_t> deck;
};

// The player lets go of what the body holds on to: a ledge hung from and a climb under way.
struct LetGo {};

// The player is back at the spawn point, the body whole (the avatar's): every system lets go of
// them, and the beasts are placed anew around them.
struct Respawned {};

// The player was put at a place from outside the walk, a scene's or a teleport's (the avatar's):
// the hands stop their use, the furnace panel shuts with what waited in it, and a rowed boat is
// left.
struct PlayerPlaced {};

// The player was set down at `at` after travel or in a scene (the avatar's): the rocket whose helm
// the player holds comes along, its seat `seat_drop` over the feet, and the game waits for the
// chunks round `at` when they are not all there.
struct PlayerSetDown {
    glm::vec3 at{0.0f};
    float seat_drop = 0.0f;
};

// The tick has begun: the clock has moved on and the player's start of the tick is kept, so the
// systems that follow the player from one tick to the next take their step.
struct TickBegun {};

// The belt and planet greetings given so far, the bits of the avatar's record of them that the
// sky's bodies have set (16 the belt, 32 a near planet): the record becomes these.
struct SpaceGreeted {
    uint32_t given = 0;
};

// A piece the surroundings knock loose, for the loose blocks: its centre, its spin and the seed
// of its toss (a torch put out falls straight, so its seed stays 0).
struct KnockedLoose {
    glm::vec3 position{};
    float spin = 0.0f;
    uint64_t seed = 0;
};

// The seeds ripe wheat off its farmland drops in one step of the crops, in order, for the hands to
// keep among the loose blocks. One notice holds them all, so a large field loses none to the
// notices' limit.
struct SeedsDrop {
    std::vector<KnockedLoose> seeds;
};

// What a step of the destruction left for the others, in the order they take it: the cleared
// cells whose furnace or workbench goes with the block, the rubble settled as loose blocks, and
// the crush zones, each weighed against the player as it is handed.
struct DestructionDrained {
    std::vector<ClearedCell> cleared;
    std::vector<RubbleDrop> drops;
    std::vector<CrushZone> crush_zones;
};

// Where leaves fall near the player this tick, nearest first, at most 64, for the hands that draw
// them. Its members are built where the emitter's type is whole, so this header stays light.
struct LeavesFall {
    std::vector<world::LeafEmitter> emitters;
    LeavesFall();
    explicit LeavesFall(std::vector<world::LeafEmitter> emitters);
    LeavesFall(const LeavesFall&);
    LeavesFall(LeavesFall&&) noexcept;
    LeavesFall& operator=(const LeavesFall&);
    LeavesFall& operator=(LeavesFall&&) noexcept;
    ~LeavesFall();
};

// The droplets a splash throws up: where, how hard and how many.
struct SplashBurst {
    glm::vec3 position{};
    float intensity = 0.0f;
    uint64_t count = 0;
};

// The creatures' splashes of one tick, in order, for the effects to throw their droplets.
struct SplashesThrown {
    std::vector<SplashBurst> bursts;
};

// The weather's marks on the player, as the avatar keeps them: the body's wetness, the chill it
// brings, the time to the next shiver, and the time before another torch put out is told.
struct WeatherMarks {
    float wetness = 0.0f;
    float chill = 0.0f;
    float shiver_timer = 0.0f;
    float torch_out_cooldown = 0.0f;
    bool operator==(const WeatherMarks&) const = default;
};

// The weather has left its marks on the player: the avatar's record becomes these, and shows the
// frost while the cold bites.
struct Weathered {
    WeatherMarks marks;
    std::optional<float> frost;
};

// The torches heavy rain put out, in order, for the hands to keep among the loose blocks.
struct TorchesOut {
    std::vector<KnockedLoose> torches;
};

// A lightning strike fell beside a living player: the hurt (`damage` towards `direction`), and
// the line that tells of it. A player an earlier strike of the same tick felled takes neither.
struct StruckByLightning {
    float damage = 0.0f;
    glm::vec3 direction{};
};

// The ships' hulls as decks for the avatar's list, one a ship in ship order: the avatar lays them
// at the head of its list, then moves its other frames on, carrying the player aboard one.
struct ShipDecks {
    std::vector<MovingDeck> decks;
};

// An item a ship's trouble drops into the world: a block's own item when `block` is set, else
// `item`.
struct ShipDrop {
    std::optional<world::Block> block;
    uint16_t item = 0;
    uint16_t amount = 1;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
};
// What the ships' trouble threw into the world in one step, in order, for the loose blocks.
struct ShipDrops {
    std::vector<ShipDrop> drops;
};

// What a step of the boats, the ships or the toppling trees threw into the effects: the debris
// list keeps its newest `debris_kept` pieces and takes `debris` after them, the splash takes
// `droplets` and its draws stand at `splash_counter`.
struct ShipEffectsThrown {
    size_t debris_kept = 0;
    std::vector<DebrisPiece> debris;
    std::vector<SplashDroplet> droplets;
    uint64_t splash_counter = 0;
};

// A blow the player takes: `damage` before the shield and the difficulty, pushing along
// `direction` (a fall goes that way).
struct HurtPlayer {
    float damage = 0.0f;
    glm::vec3 direction{0.0f};
};

// Bursts of small pieces for the effects to throw, in order: where, the seed of the throw, the
// colour and how many pieces.
struct DebrisBurst {
    glm::vec3 at{};
    uint64_t seed = 0;
    std::array<float, 4> colour{};
    uint32_t count = 0;
};

// A vehicle at speed runs into the walking player: unless a blow before it in the same step
// felled them, they are thrown at `thrown`, a crash is heard at their feet and the blow lands.
struct StruckByVehicle {
    glm::vec3 thrown{0.0f};
    HurtPlayer blow;
};

// What one step of the vehicles does to the player and the effects, in the order it happens. One
// notice holds the whole step, so a pile-up loses none of it to the notices' limit.
struct VehicleAftermath {
    std::vector<std::variant<DebrisBurst, HurtPlayer, StruckByVehicle>> steps;
};

// One of the held item is used up from the pack in use, and `left` (an empty bucket), unless it
// is the empty hand, goes into the pack.
struct HeldItemSpent {
    Slot left = kEmptyHand;
};

struct DebrisBursts {
    std::vector<DebrisBurst> bursts;
};

// Explosion puffs for the smoke the vehicles keep (wrecks of every kind share it): centre, radius
// and how many puffs.
struct SmokePuff {
    glm::vec3 centre{};
    float radius = 0.0f;
    uint32_t count = 0;
};
struct SmokePuffs {
    std::vector<SmokePuff> puffs;
};

// The player's air supply as the crafts' air left it: the avatar's becomes this.
struct AirSupply {
    float air = 0.0f;
};

// An owner's moving frames for the avatar to walk in: the decks of `kind` in the avatar's list go,
// these come at its end, and the player is aboard the `aboard`-th of them when it names one.
struct DecksPublished {
    DeckKind kind = DeckKind::Craft;
    std::vector<MovingDeck> decks;
    std::optional<uint32_t> aboard;
};

// The craft key, pressed while not seated in a vehicle: the items make the tutorial's hatchet, or
// else a quick craft of the item in hand.
struct CraftKey {};

// How much of the player the plants hide (0..1; 0 unless a living player in the Normal mode) and
// whether they crouch there, for the prompt: the avatar's record becomes these.
struct PlantCover {
    float cover = 0.0f;
    uint8_t crouched = 0;
};

// The view's near-wall factor as the look eased it this tick: the avatar's becomes this.
struct NearWall {
    float factor = 1.0f;
};

// The tick's last stage has taken the aim: the systems that keep where the player ends the tick
// (the rocket cabin the player stands in) take their step.
struct TickEnds {};

// The player sits at the oars or at a ship's helm: the walk's gait and speed stop.
struct SeatedStill {};

// The player sits at a rocket's controls: the walk's gait, speed and air weight stop, and a swim
// eases off.
struct AtRocketControls {};

// The hotbar pick of the frame's input, made while the player rows: the items select that slot.
struct BarSlotPicked {
    HotbarSelect select;
};

// The rockets as decks for the avatar's list, one a rocket in rocket order: the last `count` rocket
// decks in the list (the last tick's) go, these come at its end, and the player aboard one of the
// decks that went is aboard the one in its place.
struct RocketDecks {
    std::vector<MovingDeck> decks;
    size_t count = 0;
};

// One system's word to the others, handled in the order posted.
using Notice =
    std::variant<DeckAboard, LetGo, TickBegun, SpaceGreeted, SeedsDrop, DestructionDrained, LeavesFall,
                 SplashesThrown, Weathered, TorchesOut, StruckByLightning, ShipDecks, ShipDrops,
                 ShipEffectsThrown, DebrisBursts, SmokePuffs, AirSupply, DecksPublished, CraftKey, HurtPlayer,
                 VehicleAftermath, HeldItemSpent, PlantCover, NearWall, TickEnds, SeatedStill, BarSlotPicked,
                 RocketDecks, AtRocketControls, Respawned, PlayerPlaced, PlayerSetDown>;

struct Events {
    std::vector<SoundCue> sounds;   // at most 128; a cue that does not fit is dropped
    std::vector<std::string> chat;  // at most 16; the oldest is dropped
    std::vector<Notice> notices;    // at most 64 between handings; the oldest is dropped
};

// Posts a notice for the systems that handle its kind.
void post_notice(Events& events, Notice notice);

// Appends a line to `chat`, dropping the oldest when 16 are held.
void push_chat_line(Events& events, std::string line);
// A refusal: its chat line and the plain "ui_error" cue.
void refuse(Events& events, std::string line);

// Queues a positioned cue (volume 0..2, non-finite 0; pitch 0.45..2.4, non-finite 1.0); nothing
// when 128 cues wait.
void push_sound_at(Events& events, std::string_view name, glm::vec3 position, float volume, float pitch);
// Queues a cue at the right hand of a body standing at `feet` and turned by `body_yaw`: 0.31 ahead,
// 0.23 to its right, 1.02 up; pitch 1.0, volume as `push_sound_at`.
void push_sound_at_hand(Events& events, glm::vec3 feet, float body_yaw, std::string_view name, float volume);
// Queues a plain cue at volume 0.63, pitch 1.0, under the same limit.
void push_sound(Events& events, std::string_view name);
// Whether the cue queue can take one more.
inline bool sound_room(const Events& events) {
    return events.sounds.size() < kMaxSounds;
}

}  // namespace mf::game
