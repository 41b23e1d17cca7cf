#pragma once
// Repro codes: a place, world and sky packed into an "MF1-" text that a tester pastes into another
// copy of the game (chat commands /repro and /tp) to arrive at the same spot.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"

namespace mf::diag {

// The sky record's fields that repro codes and the overlay read. The sky lies above this layer,
// so the app copies them in from its sky record.
struct SkyClock {
    double t = 0.0;  // day clock, 1440 per day
    float next_weather_s = 0.0f;
    float wetness = 0.0f;
    float puddles = 0.0f;
    uint8_t weather = 0;  // WeatherKind 0..7
    bool paused = false;
};

// The game version written into codes (not the release number of the log header).
inline constexpr std::string_view repro_game_version = "0.29.30";

// World kind bytes: Islands and Biomes.
inline constexpr uint8_t world_kind_islands = 8;
inline constexpr uint8_t world_kind_biomes = 9;

struct ReproState {
    uint64_t seed = 0;
    int32_t x = 0, y = 0, z = 0;  // sixteenths of a block
    uint16_t version_major = 0, version_minor = 0, version_patch = 0;
    uint16_t yaw = 0;       // 65536 = one turn
    int16_t pitch = 0;      // radians × 10000
    uint16_t day_time = 0;  // fiftieths of a second of the 1100 s day
    uint8_t weather = 0;
    bool islands = false;
    bool paused = false;
    bool operator==(const ReproState&) const = default;
};

// The outcomes of a /repro or /tp argument.
struct ReproTeleport {
    int32_t x = 0, y = 0, z = 0;  // sixteenths of a block
    bool operator==(const ReproTeleport&) const = default;
};
struct ReproError {
    std::string message;
    bool operator==(const ReproError&) const = default;
};
using ReproCommand = std::variant<ReproState, ReproTeleport, ReproError>;

ReproState repro_payload(uint64_t seed, uint8_t world_kind, float px, float py, float pz, float yaw,
                         float pitch, const SkyClock& clock);
std::string encode_repro_code(const ReproState& state);
// The error's message is meant for the player.
Result<ReproState> decode_repro_code(std::string_view text);
ReproCommand apply_repro_code(std::string_view argument);

}  // namespace mf::diag
