#pragma once
// The live state of the player and of every dynamic object of one open world. Only the main
// thread touches it; it is plain values and growable lists, and objects refer to each other by
// index or by 64-bit id, never by pointer. The tick advances it in steps of 1/60 s.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/actions/falling_trees.h"
#include "game/actions/hands_state.h"
#include "game/avatar/motion_state.h"
#include "game/creatures/creature.h"
#include "game/creatures/remains.h"
#include "game/creatures/wild.h"
#include "game/items/pockets.h"
#include "game/records/world_objects.h"

namespace mf::game {

inline constexpr float kTick = 0.016666668f;  // one step, in seconds
inline constexpr size_t kMaxSounds = 128;
inline constexpr size_t kMaxChat = 16;
inline constexpr size_t kMaxDebris = 144;
inline constexpr size_t kMaxSplashDroplets = 80;

enum class GameMode : uint8_t { Normal = 0, Dreamer = 1 };

// The hotbar event of a frame: kind 0 none, 1 select `index` (the wheel arrives as a neighbour).
struct HotbarSelect {
    uint32_t kind = 0;
    uint64_t index = 0;
};

// The frame's input: pressed means pressed since the last frame, held means down now. Stages
// consume keys by clearing them.
struct FrameInput {
    HotbarSelect select;
    std::array<float, 2> move{};  // strafe, forward; each -1..1
    std::array<float, 2> look{};  // mouse movement in pixels
    uint8_t look_applied = 0;     // the caller has turned the view already
    uint8_t thrust_key = 0;       // held: jump, rise, swim up
    uint8_t sprint_key = 0;
    uint8_t chute_key = 0;
    uint8_t use_held = 0;  // held
    uint8_t attack_key = 0;
    uint8_t attack_held = 0;  // held
    uint8_t mine_held = 0;    // held
    uint8_t special_key = 0;
    uint8_t place_key = 0;
    uint8_t use_key = 0;
    uint8_t craft_key = 0;
    uint8_t camera_key = 0;
    uint8_t fly_key = 0;
    uint8_t respawn_key = 0;
    uint8_t pick_key = 0;
    uint8_t swing_key = 0;
    uint8_t throw_key = 0;
    uint8_t unread = 0;
    uint8_t unflip_key = 0;
    uint8_t mode_key = 0;
    uint8_t enter_key = 0;
    uint8_t drive_key = 0;
    uint8_t horn_key = 0;
    uint8_t lights_key = 0;
    uint8_t toggle_key = 0;
    uint8_t struggle_key = 255;  // 0..4, 255 none
};

struct SoundCue {
    uint32_t kind = 0;  // 1 positioned, 0 plain
    glm::vec3 position{0.0f};
    std::string name;
    float volume = 1.0f;
    float pitch = 1.0f;
};

enum class FallCause : uint16_t {
    Impact = 0,
    Drowned = 1,
    Rirarod = 2,
    Thornhound = 3,
    Beast = 4,
    Frozen = 5,
    Quicksand = 6,
    Lava = 7,
    Vacuum = 8,
    Moon = 9,
    Reentry = 10,
};

// The camera move from the player's eyes to the fallen body, relative to the position at planning.
struct FallShot {
    glm::vec3 start{0.0f};
    glm::vec3 via{0.0f};
    glm::vec3 end{0.0f};
    glm::vec3 focus{0.0f};
    friend bool operator==(const FallShot&, const FallShot&) = default;
};

inline constexpr float kCollapseSeconds = 1.58f;

// A creature kind of the species table, saved by its species key.
struct Species {
    uint16_t kind = 0;
    friend bool operator==(Species, Species) = default;
};

// What ended the player; `beast` is the creature's kind for the Beast cause.
struct Cause {
    FallCause kind = FallCause::Impact;
    uint16_t beast = 0;
    Cause() = default;
    Cause(FallCause k, uint16_t b = 0) : kind(k), beast(b) {}
    friend bool operator==(Cause, Cause) = default;
    friend bool operator==(Cause c, FallCause k) { return c.kind == k; }
};

// How the body goes down: Drowned also for a body held or drifting in water.
enum class FallStyle : uint8_t { Slash, Heavy, Arrow, Fall, Drowned, Burned };

struct PlayerFall {
    Cause cause;
    FallStyle style = FallStyle::Slash;
    float time = 0.0f;  // seconds of the collapse
    float side = 0.0f;
    bool forward = false;
    float heading = 0.0f;
    float start_heading = 0.0f;
    float room = 0.0f;
    bool swimming = false;
    bool prepared = false;
    float elapsed = 0.0f;  // seconds since the fall, capped at 60
    std::optional<FallShot> shot;
    std::array<float, 5> ground{};  // ground offsets under five body points, -2.5..1.5
    friend bool operator==(const PlayerFall&, const PlayerFall&) = default;
};

// One joint of the fallen body's ragdoll pose: the body shape and material it draws, and its
// transform.
struct FallJoint {
    uint16_t shape = 0;
    uint32_t material = 0;
    std::array<float, 16> transform{};
    friend bool operator==(const FallJoint&, const FallJoint&) = default;
};
inline constexpr size_t kMaxFallJoints = 128;

// The body of a player who died in quicksand; state 2 = none, bit 0 = the choking cues played.
struct SunkBody {
    glm::vec3 anchor{0.0f};
    float anchor_yaw = 0.0f;
    uint8_t swallowed = 0;
    uint8_t state = 2;
    uint16_t extra = 0;
};

// The player caught in quicksand: state 0 stuck, 1 escaping, 2 free.
struct QuicksandCapture {
    uint32_t state = 2;
    float escape_time = 0.0f;
    glm::vec3 escape_start{0.0f};
    glm::vec3 escape_target{0.0f};
    float surface = 0.0f;
    glm::vec3 anchor{0.0f};
    float depth = 0.0f;
    float stuck_time = 0.0f;
    float prompt_time = 0.0f;
    float progress = 0.0f;
    float pull = 0.0f;
    uint32_t presses = 0;
    float suck_timer = 0.0f;
    uint8_t gasped = 0;
    uint8_t prompt = 0;
    uint16_t extra = 0;
};

enum class Sequence : uint8_t { Crown = 0, Turning = 1, Cleave = 2, Sidestep = 3, Leap = 4, Pin = 5 };

// A paired finishing move in progress; `beast` names the species of a species-list partner.
struct Finish {
    uint64_t creature_id = 0;
    CreatureKind kind = CreatureKind::Rirarod;
    Sequence sequence = Sequence::Crown;
    SavedSlot weapon{};
    glm::vec3 center{0.0f};
    float yaw = 0.0f;
    float creature_yaw = 0.0f;
    uint16_t creature_health = 0;
    float time = 0.0f;
    bool burst = false;
    float side = 0.0f;
    float lunge = 0.0f;
    float aim = 0.0f;
    std::optional<Species> beast;
    friend bool operator==(const Finish&, const Finish&) = default;
};

// The melee swing under way; `item` is -1 while none is.
struct MeleeSwing {
    int32_t item = -1;
    uint8_t kind = 0;
    float time = 0.0f;
    float length = 0.0f;
    float hold = 0.0f;
    uint8_t hit = 0;
    uint8_t chained = 0;
};

// The water at the player's feet.
struct FeetWater {
    bool in_water = false;
    bool surface_found = false;
    float surface = 0.0f;
    float submersion = 0.0f;
    float submersion_weight = 0.0f;
};

// What the player aims at, rewritten by the aim step each tick. The label: kind -1 a named thing
// or nothing, 0 a creature or beast, 1 a wild catch, 2 a block; state 0 a label, 1 with a bar,
// 2 nothing aimed.
struct AimRecord {
    int32_t target_kind = -1;
    std::optional<uint16_t> hit_slot;  // the catch kind of an aimed catch
    uint32_t state = 2;
    std::array<int32_t, 3> cell{};  // block label: the cell, the face normal and the distance
    std::array<int32_t, 3> normal{};
    float distance = 0.0f;
    uint64_t target_id = 0;  // the wild's id of a catch
    float bar = 0.0f;
    std::string_view text;  // interned
    TreeTarget tree;
    PropTarget ground_prop;
    PropTarget cave_prop;
    PropTarget flora_prop;
};

// A furnace placed in the world (stand-in record until the furnaces' own code lands).
struct Furnace {
    std::array<int32_t, 3> cell{};
    float yaw = 0.0f;
    Stack input;  // empty cells hold item 0xFFFF
    Stack fuel;
    Stack output;
    float burn = 0.0f;
    float burn_total = 0.0f;
    float cook = 0.0f;
    Slot burning = kEmptyCell;
    float heat = 0.0f;
};

// A workbench the player has used; the yaw faces the player who first used it.
struct Workbench {
    std::array<int32_t, 3> cell{};
    float yaw = 0.0f;
};

// A rowboat of the world (stand-in: the fields the workbench repair reads until the boats land).
struct Boat {
    glm::vec3 position{0.0f};
    float health = 1.0f;   // below 0.999 counts as damaged
    float sinking = 0.0f;  // below 1 counts as afloat
    float damage_flash = 0.0f;
    float yaw = 0.0f;
    float speed = 0.0f;
    float turn = 0.0f;
    float rise = 0.0f;  // vertical speed
};

// Block mining in progress; `item` 0xFFFF when idle.
struct Mining {
    uint64_t slot = 0;
    std::array<int32_t, 3> cell{};
    float elapsed = 0.0f;
    float needed = 0.0f;
    float next_hit = 0.0f;
    Slot item = kEmptyCell;
    uint8_t block = 0;
};

struct DebrisPiece {
    std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // rad/s per axis
    glm::vec3 size{0.1f};
    float life = 0.0f;
    float initial_life = 0.0f;
    uint8_t kind = 0;
};

struct SplashDroplet {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float size = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
};

struct SplashState {
    std::vector<SplashDroplet> droplets;  // at most 80 live
    uint64_t counter = 0;
};

struct Game {
    // Player body and view.
    glm::vec3 position{0.0f};
    glm::vec3 prev_position{0.0f};
    glm::vec3 velocity{0.0f};
    float yaw = 0.0f;
    float pitch = -0.06f;
    float body_yaw = 0.0f;
    float eye_height = 1.61f;
    uint8_t grounded = 1;
    uint8_t crouched = 0;
    uint8_t submerged = 0;
    uint8_t head_under = 0;
    uint8_t flying = 0;
    uint8_t in_marsh_water = 0;
    uint8_t camera_mode = 0;  // 0 first person, 1 behind, 2 facing the player
    float vehicle_zoom = 1.0f;
    float ship_zoom = 1.0f;
    float craft_zoom = 1.0f;
    FeetWater water;

    // The locomotion step's own state (ledges, climbs, swimming, gadgets, sky, hazards).
    std::optional<LedgeHang> hang;
    std::optional<ClimbPlan> climb;
    float regrab_cooldown = 0.0f;
    glm::vec3 prev_velocity{0.0f};
    uint8_t jump_held_before = 0;
    uint8_t exhausted = 0;
    float step_time = 0.0f;
    float step_side = 1.0f;
    uint8_t crawling = 0;
    float crawl_blend = 0.0f;
    float stroke_phase = 0.0f;
    float crawl_phase = 0.0f;
    uint8_t in_lava = 0;
    float burn_time = 0.0f;
    float burn_sound_timer = 0.0f;
    float hurt_flash = 0.0f;
    float hurt_timer = 0.0f;  // the second hurt timer
    float abyss_time = 0.0f;
    std::array<float, 2> abyss_fog{};
    float abyss_shade = 0.0f;
    float abyss_wind_at = 0.0f;
    float shrine_cooldown = 0.0f;
    float descent_time = 0.0f;
    float descent_floor = 0.0f;
    float fly_boost = 0.0f;
    float high_boost = 0.0f;
    uint8_t jetpack_on = 0;
    uint8_t glider_folded = 0;
    uint8_t gliding = 0;
    uint8_t boots_on = 0;
    float gadget_sound_timer = 0.0f;
    GrappleLine grapple;
    uint8_t weightless = 0;
    std::array<float, 4> space_lean{};  // two lean angles, then their rates
    std::vector<MovingDeck> decks;      // stand-in for the ships' decks
    std::optional<uint32_t> deck_aboard;
    uint8_t on_deck = 0;
    std::optional<uint64_t> boat_aboard;  // the boat the player rides, index in `boats`

    // Avatar motion values.
    float flight_weight = 0.0f;
    float swim_weight = 0.0f;
    float air_weight = 0.0f;
    float gait_phase = 0.0f;
    float gait_weight = 0.0f;
    float speed = 0.0f;
    float swim_stroke = 0.0f;
    float land_timer = 0.0f;
    float reach_room = 1.0f;
    std::array<float, 4> body_layer_weights{};
    std::array<float, 2> body_layer_timers{};

    // Player condition.
    GameMode mode = GameMode::Normal;
    float health = 1.0f;
    float stamina = 1.0f;
    float stamina_pause = 0.0f;
    float breath = 10.0f;
    float air_supply = 1.0f;
    float hurt_cooldown = 0.0f;
    float swing_cooldown = 0.0f;
    float combo_time = 0.0f;
    float quicksand_cooldown = 0.0f;
    float exhausted_notice = 0.0f;
    float burn_flash = 0.0f;
    float parry_flash = 0.0f;
    uint8_t guarding = 0;
    float guard_time = 0.0f;
    float guard_weight = 0.0f;
    uint8_t use_gesture = 0;
    float use_gesture_time = 0.0f;
    uint8_t growl_muted = 0;

    // Player actions.
    MeleeSwing melee_swing;
    uint8_t queued_swing = 255;
    uint8_t combo_step = 0;
    int16_t use_target = -1;
    uint32_t use_progress = 0;
    AimRecord aim;
    float near_wall = 1.0f;  // the view's near-wall factor, eased across ticks
    float pickaxe_note_time = 0.0f;  // game seconds of the last too-weak-pickaxe line, 0 never
    PropHit prop_hit;
    PropHit cave_mining;   // the cave prop being mined
    PropHit flora_mining;  // the flora prop being mined
    float riposte_window = 0.0f;
    uint8_t parry_flag = 0;
    uint8_t hand_action = 0;  // 0 none, 1 placing, 2 eating
    float hand_action_time = 0.0f;
    int32_t throw_item = -1;
    float throw_time = 0.0f;
    uint8_t throw_released = 0;
    float gun_aim = 0.0f;
    float gun_spin = 0.0f;
    uint8_t one_hand_state = 2;
    float one_hand_time = 0.0f;
    float jetpack_fuel = 0.0f;
    float shield_charge = 0.0f;
    uint8_t shield_up = 0;
    float shield_hit_flash = 0.0f;  // 0.35 after the shield takes a blow; counts down

    // Items.
    Storage pocket_sets;  // the pack of each mode and the reserve
    uint64_t selected = 0;
    uint8_t use_hold = 0;  // a continued use lasts
    Slot held_item = 0;
    Slot held_from = 0;
    float held_swap_time = 1.0f;
    std::vector<uint16_t> recent_counts;
    std::vector<uint32_t> recent_stamps;
    uint64_t recent_stamp = 0;
    std::array<uint8_t, 2> station_near{255, 255};
    float plant_cover = 0.0f;
    uint8_t cover_crouched = 0;
    std::optional<std::vector<std::string>> tutorial_tasks;  // the task panel, when shown
    uint8_t hatchet_craftable = 0;
    uint8_t open_inventory = 0;  // the frame opens the inventory screen and clears it
    Mining mining;
    float mining_cooldown = 0.0f;
    uint8_t jetpack_thrust = 0;
    uint8_t magnet_active = 0;
    uint8_t teleport_target_ok = 0;
    uint32_t kills = 0;

    // Player states.
    std::optional<PlayerFall> fallen;
    std::vector<FallJoint> fall_pose;
    SunkBody sunk_body;
    QuicksandCapture quicksand;
    uint64_t struggle_state = 0;
    std::optional<Finish> paired_finish;
    uint8_t finish_pending = 0;
    std::array<uint32_t, 2> finish_counts{};  // paired finishes opened: Rirarod, Thornhound

    // Clocks, space, weather and cold.
    float chill = 0.0f;
    float body_wetness = 0.0f;
    uint64_t second_count = 0;
    float second_timer = 0.0f;
    float clock = 0.0f;            // seconds, +1/60 per tick
    uint16_t clock_minutes = 720;  // time of day, written by the application before each tick

    // Steering and riding: only the flags the player's own loop reads so far.
    uint8_t steering_ship = 0;
    std::optional<uint32_t> craft_piloted;
    std::optional<std::pair<uint32_t, uint32_t>> vehicle_seat;  // (vehicle, seat)
    uint8_t ride_state = 2;                                     // 2 none

    uint8_t wait_for_chunks = 0;
    bool populated_cell_set = false;
    int32_t populated_cell_x = 0;
    int32_t populated_cell_z = 0;
    std::set<uint64_t> defeated;  // beasts that never come back

    // Objects of the world.
    std::vector<Creature> creatures;  // the encounter beasts (Rirarod, Thornhound)
    std::vector<LegionCreature> legion;
    Remains remains;                  // bodies of dead creatures, oldest first
    std::vector<DebrisPiece> debris;  // at most 144, the oldest dropped
    uint8_t furnace_open = 0;
    std::array<int32_t, 3> furnace_cell{};
    std::vector<Furnace> furnaces;
    std::vector<Workbench> workbenches;
    std::vector<Boat> boats;
    std::vector<LooseBlock> loose_blocks;  // at most 480, oldest first
    std::vector<FallingTree> falling_trees;
    std::set<uint64_t> gathered_wilds;  // wilds already collected
    std::vector<Wild> wilds;
    float wild_step_time = 0.0f;  // the clock at the latest wild step
    float ready_pose_timer = 0.0f;
    SplashState splash;

    // Stand-in: the player's rockets, ships, spacecraft, vehicles and gadgets as their saved
    // records, carried from world to world until their own code lands.
    std::vector<saved::Vessel> rockets;
    std::optional<uint64_t> rocket_piloted;  // index in `rockets`
    std::vector<saved::Ship> ships;
    std::optional<saved::Berth> ship_berth;
    std::set<std::pair<int32_t, int32_t>> fleet_cells_done;  // 192-block cells the fleet handled
    std::vector<saved::Craft> crafts;
    std::optional<saved::CraftBerth> craft_berth;
    std::set<std::array<int32_t, 3>> craft_cells;
    std::vector<saved::Vehicle> vehicles;
    saved::GadgetSave gadgets;  // warp pads in the order placed; at most one portal end per slot

    // Queues the application takes whole once per frame.
    std::vector<SoundCue> sounds;   // at most 128; a cue that does not fit is dropped
    std::vector<std::string> chat;  // at most 16; the oldest is dropped
};

// Appends a line to `chat`, dropping the oldest when 16 are held.
void push_chat_line(Game& game, std::string line);

// Queues a positioned cue (volume 0..2, non-finite 0; pitch 0.45..2.4, non-finite 1.0); nothing
// when 128 cues wait.
void push_sound_at(Game& game, std::string_view name, glm::vec3 position, float volume, float pitch);
// Queues a plain cue at volume 0.63, pitch 1.0, under the same limit.
void push_sound(Game& game, std::string_view name);
// Whether the cue queue can take one more.
inline bool sound_room(const Game& game) {
    return game.sounds.size() < kMaxSounds;
}

}  // namespace mf::game
