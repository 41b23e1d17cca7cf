#pragma once
// The avatar's own state beside the player record (game/core/player.h): the locomotion step's values, the
// body's motion, its condition and the passing states (fallen, sunk, caught in quicksand).
#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "game/avatar/figure/pose_memory.h"
#include "game/avatar/motion/motion_state.h"
#include "game/records/saved/player_values.h"

namespace mf::game {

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

// The water at the player's feet.
struct FeetWater {
    bool in_water = false;
    bool surface_found = false;
    float surface = 0.0f;
    float submersion = 0.0f;
    float submersion_weight = 0.0f;
};

// The whole-body lean and the climate's tint of the figure, set each tick: the body tips forward
// with its speed and leans into a turn, and reddens in harsh cold or heat.
struct FigureLean {
    float pitch = 0.0f;  // forward tip (radians), eased
    float roll = 0.0f;   // into a turn, toward the body's right (radians), eased
    float amount = 0.0f;
    glm::vec2 direction{0.0f};  // turns about the body's x and z axes, by amount · direction
    float exposure = 0.0f;      // the climate's exposure, 0..1
    float last_yaw = 0.0f;      // the body's yaw the tick before
    uint8_t on_foot = 1;
};

struct AvatarState {
    uint8_t in_marsh_water = 0;
    FeetWater water;
    std::optional<LedgeHang> hang;
    std::optional<ClimbPlan> climb;
    float regrab_cooldown = 0.0f;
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
    float reward_flash = 0.0f;  // set by eating; counts down
    float hurt_timer = 0.0f;    // the second hurt timer
    float abyss_time = 0.0f;
    std::array<float, 2> abyss_fog{};
    float abyss_shade = 0.0f;
    float abyss_wind_at = 0.0f;
    uint32_t abyss_falls = 0;  // times the abyss has swallowed the player
    float shrine_cooldown = 0.0f;
    float descent_time = 0.0f;
    float descent_floor = 0.0f;
    float fly_boost = 0.0f;
    float high_boost = 0.0f;
    uint8_t gliding = 0;
    uint8_t weightless = 0;
    std::array<float, 4> space_lean{};  // two lean angles, then their rates
    // The moving frames to walk in, as the ships, rockets and crafts publish them each tick.
    std::vector<MovingDeck> decks;
    std::optional<uint32_t> deck_aboard;
    uint8_t on_deck = 0;
    float flight_weight = 0.0f;
    float swim_weight = 0.0f;
    float air_weight = 0.0f;
    float gait_phase = 0.0f;
    float gait_weight = 0.0f;
    float speed = 0.0f;
    float swim_stroke = 0.0f;
    float land_timer = 0.0f;
    float reach_room = 1.0f;
    // The blend weights of the body's four pose layers (landing, riding, camera turn, hurt), the
    // camera turn's and the hurt layer's timers, the landing pose's timer and whether the body was
    // in water at the last update.
    std::array<float, 4> body_layer_weights{};
    std::array<float, 2> body_layer_timers{};
    float pose_land_timer = 0.0f;
    uint8_t pose_was_in_water = 0;
    float breath = 10.0f;
    float air_supply = 1.0f;
    float hurt_cooldown = 0.0f;
    float quicksand_cooldown = 0.0f;
    float exhausted_notice = 0.0f;
    float burn_flash = 0.0f;
    uint8_t use_gesture = 0;
    float use_gesture_time = 0.0f;
    uint8_t growl_muted = 0;
    float near_wall = 1.0f;  // the view's near-wall factor, eased across ticks
    float plant_cover = 0.0f;
    uint8_t cover_crouched = 0;
    // The face's expression weights: delight, focus, surprise, worry (0..1 each).
    std::array<float, 4> expression{};
    // Then the expression's own state: its fade (0 shows the weights in full, 1 none of them) and
    // how long the weights have been shown, in seconds.
    std::array<float, 2> expression_state{};
    std::optional<PlayerFall> fallen;
    std::vector<FallJoint> fall_pose;
    SunkBody sunk_body;
    QuicksandCapture quicksand;
    uint64_t struggle_state = 0;
    float chill = 0.0f;
    float body_wetness = 0.0f;

    // Clocks of the player in space and in the cold (their steps come with the places and the
    // space flight).
    float gasp_due = 0.0f;
    float reentry_heat = 0.0f;
    uint32_t space_notices = 0;
    uint8_t floating = 0;
    float float_level = 0.0f;
    float float_drift = 0.0f;
    float float_drift_speed = 0.0f;
    float shown_heat = 0.0f;
    float roar_due = 0.0f;
    uint32_t suit_notices = 0;
    uint8_t chill_latched = 0;
    float frost = 0.0f;  // the frost over the view (0..1), from the chill or a frozen body
    float shiver_timer = 0.0f;
    float torch_out_cooldown = 0.0f;
    FigureLean figure;
    // Posing a figure reads the avatar's state and leaves here what the pose chose, for the next
    // pose of the same figure to start from: a memory of the drawing, not a game value.
    mutable PoseMemory pose_memory;
};

}  // namespace mf::game
