#pragma once
// The saved records of the vessels, ships, spacecraft, vehicles and gadgets, as the save writes
// them (their descriptors sit beside the player record). They sit below the systems so that the
// save and every system that meets another's vessels read one form; each system keeps its live
// state beside them and turns it into these records when the game is saved.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace mf::game::saved {

using Cell = std::array<int32_t, 3>;

struct Flying {
    friend bool operator==(Flying, Flying) = default;
};
struct Landed {
    friend bool operator==(Landed, Landed) = default;
};
struct Wreck {
    friend bool operator==(Wreck, Wreck) = default;
};
struct Afloat {
    friend bool operator==(Afloat, Afloat) = default;
};
struct Running {
    friend bool operator==(Running, Running) = default;
};

// The craft's state; Burning carries a float.
using CraftState = std::variant<Flying, Landed, float, Wreck>;

// One spacecraft; `kind` is its entry's place in the spacecraft catalogue.
struct Craft {
    uint64_t kind = 0;
    std::string id;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    std::array<float, 3> sections{};
    CraftState state;
    float throttle = 0.0f;
    bool gear = false;
    bool ramp = false;
    float heat = 0.0f;
    float tank = 1.0f;
    bool derelict = false;
    bool looted = false;
    float built = 0.0f;
    friend bool operator==(const Craft&, const Craft&) = default;
};

enum class ShipKind : uint8_t { Sloop, Cog, Galleon };

// The ship's state; Burning carries a float.
using ShipState = std::variant<Afloat, float, Wreck>;

// The helm's standing orders: sail notch −1 (astern) … 3 (full).
struct Orders {
    int8_t notch = 0;
    float rudder = 0.0f;
    bool anchored = false;
    friend bool operator==(const Orders&, const Orders&) = default;
};

struct Ship {
    ShipKind kind = ShipKind::Sloop;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    std::array<float, 3> sections{};  // bow, midships, stern
    std::vector<float> flood;
    ShipState state;
    Orders orders;
    float sail = 0.0f;
    float rudder = 0.0f;
    bool looted = false;
    uint8_t blows = 0;
    float list = 0.0f;
    bool derelict = false;
    bool moored = false;
    bool plunged = false;
    bool staved = false;
    friend bool operator==(const Ship&, const Ship&) = default;
};

enum class PartKind : uint8_t {
    Body,
    Engine,
    FuelTank,
    Glass,
    Light,
    Door,
    Tyre,
    Track,
    Rotor,
    Propeller,
    Wing
};

// One damageable part of a vehicle.
struct Part {
    PartKind kind = PartKind::Body;
    uint8_t index = 0;
    glm::vec3 local{0.0f};
    float radius = 0.0f;
    float health = 0.0f;
    friend bool operator==(const Part&, const Part&) = default;
};

struct Parts {
    std::vector<Part> list;
    friend bool operator==(const Parts&, const Parts&) = default;
};

// The vehicle's state; Burning carries a float.
using Life = std::variant<Running, float, Wreck>;

struct Vehicle {
    std::string id;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    glm::vec3 velocity{0.0f};
    float health = 0.0f;
    float fuel = 0.0f;
    Parts parts;
    Life life;
    bool lights = false;
    bool owned = false;
    std::optional<uint32_t> rider;  // the seat the player sat in when saved; none on foot
    friend bool operator==(const Vehicle&, const Vehicle&) = default;
};

// A rocket vessel.
struct Vessel {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    glm::vec2 tilt{0.0f};
    glm::vec3 velocity{0.0f};
    float fuel = 0.0f;
    float hull = 1.0f;
    bool flying = false;
    bool crew = false;
    // Live only, not saved: the flight's engine, heating and parachute, and the pilot's asks.
    float thrust = 0.0f;  // engine output now, 0..1 (the flight's throttle)
    float throttle_target = 0.0f;
    glm::vec2 lean_target{0.0f};  // radians per axis (x, z)
    float flame = 0.0f;           // the hull's re-entry heat, smoothed, 0..1
    uint8_t burning = 0;
    int32_t chute_deployed = 0;
    float chute_open = 0.0f;  // 0..1
    uint8_t chute_torn = 0;
    friend bool operator==(const Vessel&, const Vessel&) = default;
};

// An open portal end: the cell it sits on, the one-cell offset it faces, which end (0 or 1).
using PortalEnd = std::tuple<Cell, Cell, uint8_t>;

// The player's warp pads (in the order placed) and open portal ends.
struct GadgetSave {
    std::vector<Cell> pads;
    std::vector<PortalEnd> portals;
    bool empty() const { return pads.empty() && portals.empty(); }
    friend bool operator==(const GadgetSave&, const GadgetSave&) = default;
};

// The player's place on a ship: the ship's index in `ships`, the place in its frame, at the helm.
struct Berth {
    uint64_t ship = 0;
    glm::vec3 local{0.0f};
    bool helm = false;
    friend bool operator==(const Berth&, const Berth&) = default;
};

// The player's place in a spacecraft: its index in `crafts`, the place in its frame, seated.
struct CraftBerth {
    uint64_t craft = 0;
    glm::vec3 local{0.0f};
    bool seated = false;
    friend bool operator==(const CraftBerth&, const CraftBerth&) = default;
};

}  // namespace mf::game::saved
