#pragma once
// The live vehicle: its saved record (the first twelve fields, game/records/world_objects.h) and
// the runtime fields rebuilt on load, with what one physics step hands back to the tick and the
// records the tick's later stages drain.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>
#include <variant>
#include <vector>

#include "game/records/saved/world_objects.h"

namespace mf::game {

using saved::Part;
using VehiclePartKind = saved::PartKind;

// Who sits in a seat: 0 nobody, 1 the player, 2 a townsperson (with their number).
struct SeatOccupant {
    uint32_t kind = 0;
    uint32_t number = 0;
    friend bool operator==(const SeatOccupant&, const SeatOccupant&) = default;
};

inline constexpr uint32_t kSeatEmpty = 0;
inline constexpr uint32_t kSeatPlayer = 1;
inline constexpr uint32_t kSeatTownsperson = 2;

// The townsperson driver's road segment and its two timers.
struct VehicleRoute {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    float wait = 0.0f;
    float honk = 0.0f;
    friend bool operator==(const VehicleRoute&, const VehicleRoute&) = default;
};

// The saved record is the live vehicle's first part; a vehicle is the record and its motion.
struct Vehicle : saved::Vehicle {
    std::vector<float> door_open;  // one a catalogue door, 0 shut … 1 open
    std::vector<SeatOccupant> seats;
    VehicleRoute route;
    uint8_t drive_mode = 2;  // 1 toward the route's end, 0 toward its start, 2 no townsperson driving
    glm::vec3 angular_velocity{0.0f};  // pitch, yaw and roll rates
    float engine_load = 0.0f;
    float lift = 0.0f;  // wing throttle, balloon heat, dive depth
    float boost = 0.0f;
    float wheel_spin = 0.0f;
    float steer = 0.0f;
    float rotor_power = 0.0f;
    float rotor_phase = 0.0f;
    float grounded = 0.0f;
    float skid = 0.0f;
    float flash = 0.0f;
    float idle_time = 0.0f;
    float stall_time = 0.0f;
    float gait_phase = 0.0f;
    uint32_t rng_state = 1;
    float ground_y = 0.0f;
    uint16_t entry = 0;
    bool engine_on = false;
    bool boosting = false;
    bool in_water = false;
    bool flipped = false;
    bool at_rest = false;
    int8_t gear = 0;

    Vehicle() = default;
    // A saved record with its runtime fields at rest (the restore fills them from the catalogue).
    Vehicle(const saved::Vehicle& record) : saved::Vehicle(record) {}  // NOLINT: a record is a vehicle
    const saved::Vehicle& record() const { return *this; }
    // Two vehicles are the same when their saved records are: the rest is rebuilt on load.
    friend bool operator==(const Vehicle& a, const Vehicle& b) { return a.record() == b.record(); }
};

// Which way the seconds burnt are kept in the saved `life`.
inline bool is_running(const Vehicle& v) {
    return std::holds_alternative<saved::Running>(v.life);
}
inline bool is_burning(const Vehicle& v) {
    return std::holds_alternative<float>(v.life);
}
inline bool is_wreck(const Vehicle& v) {
    return std::holds_alternative<saved::Wreck>(v.life);
}

struct VehicleImpact {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float speed = 0.0f;
};

enum class PartEventKind : uint8_t {
    GlassBroken,
    LightBroken,
    BodyDent,
    DoorTornOff,
    TyreBurst,
    EngineDamaged,
    EngineDead,
    TankLeak,
    RotorBroken,
    WingBroken
};

struct PartEvent {
    PartEventKind kind = PartEventKind::BodyDent;
    uint8_t index = 0;
    glm::vec3 point{0.0f};  // vehicle frame
};

// What one vehicle's physics step hands back.
struct VehicleEvents {
    std::vector<VehicleImpact> impacts;
    std::vector<PartEvent> part_events;
    bool thrown = false;
    bool stalled = false;
    bool on_fire = false;
    bool exploded = false;
    bool out_of_fuel = false;
};

// A hit for the block-ramming stage.
struct VehicleHit {
    uint64_t vehicle = 0;
    float speed = 0.0f;
    uint16_t entry = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float energy = 0.0f;
    float radius = 0.0f;
};

// A blast for the block-destruction stage.
struct VehicleBlast {
    glm::vec3 centre{0.0f};
    float strength = 0.0f;
};

struct ThrownRider {
    uint32_t number = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float yaw = 0.0f;
    float age = 0.0f;
    float stun = 1.2f;
};

// The driving controls of one step.
struct DriveInput {
    float throttle = 0.0f;
    float steer = 0.0f;
    uint8_t up_key = 0;
    uint8_t down_key = 0;
    uint8_t boost_key = 0;
};

// A flying piece of a vehicle: glass, a door panel, a charred chunk.
struct LoosePiece {
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    glm::vec3 size{0.1f};
    glm::vec3 colour{1.0f};
    float age = 0.0f;
    float life = 18.4f;
    uint8_t flag = 0;
};

inline constexpr size_t kMaxLoosePieces = 400;

// The ring of loose pieces (the newest 400) and its generator.
struct PiecePool {
    std::vector<LoosePiece> pieces;
    uint64_t state = 0;
};

// A smoke, fire or explosion puff of the vehicles (flag 0 an explosion, 1 smoke).
struct VehiclePuff {
    glm::vec3 position{0.0f};
    float size = 0.0f;
    float age = 0.0f;
    uint8_t flag = 0;
};

struct VehicleSoundRequest {
    std::string_view name;
    glm::vec3 position{0.0f};
    float volume = 0.0f;
};

inline constexpr size_t kMaxVehiclePuffs = 300;

struct VehicleSmoke {
    std::vector<VehiclePuff> puffs;  // at most 300 kept
    std::vector<VehiclePuff> fire;   // flame puffs, short-lived
    uint64_t random = 0;
    std::vector<VehicleSoundRequest> sounds;
};

// A driver pulled out of a vehicle, running from the player.
struct FleeingDriver {
    uint32_t look = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float yaw = 0.0f;
    float age = 0.0f;
    float stun = 0.0f;
};

}  // namespace mf::game
