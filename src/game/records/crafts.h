#pragma once
// Saved forms of spacecraft, sailing ships (with the helm's standing orders) and vehicles (with
// their damageable parts).
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"

namespace mf::game::saved {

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
constexpr std::array<std::string_view, 4> json_names(base::json::Tag<CraftState>) {
    return {"Flying", "Landed", "Burning", "Wreck"};
}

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
constexpr auto json_record(base::json::Tag<Craft>) {
    namespace j = base::json;
    using C = Craft;
    return j::record<C>(
        "Craft", j::field<&C::kind>("kind"), j::field<&C::id>("id").or_default(),
        j::field<&C::position>("position"), j::field<&C::rotation>("rotation"),
        j::field<&C::velocity>("velocity").or_default(), j::field<&C::spin>("spin").or_default(),
        j::field<&C::sections>("sections"), j::field<&C::state>("state"),
        j::field<&C::throttle>("throttle").or_default(), j::field<&C::gear>("gear").or_default(),
        j::field<&C::ramp>("ramp").or_default(), j::field<&C::heat>("heat").or_default(),
        j::field<&C::tank>("tank").or_default(), j::field<&C::derelict>("derelict").or_default(),
        j::field<&C::looted>("looted").or_default(), j::field<&C::built>("built").or_default());
}

enum class ShipKind : uint8_t { Sloop, Cog, Galleon };
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ShipKind>) {
    return {"Sloop", "Cog", "Galleon"};
}

// The ship's state; Burning carries a float.
using ShipState = std::variant<Afloat, float, Wreck>;
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ShipState>) {
    return {"Afloat", "Burning", "Wreck"};
}

// The helm's standing orders: sail notch −1 (astern) … 3 (full).
struct Orders {
    int8_t notch = 0;
    float rudder = 0.0f;
    bool anchored = false;
    friend bool operator==(const Orders&, const Orders&) = default;
};
constexpr auto json_record(base::json::Tag<Orders>) {
    namespace j = base::json;
    return j::record<Orders>("Orders", j::field<&Orders::notch>("notch"), j::field<&Orders::rudder>("rudder"),
                             j::field<&Orders::anchored>("anchored"));
}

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
constexpr auto json_record(base::json::Tag<Ship>) {
    namespace j = base::json;
    using S = Ship;
    return j::record<S>(
        "Ship", j::field<&S::kind>("kind"), j::field<&S::position>("position"), j::field<&S::yaw>("yaw"),
        j::field<&S::pitch>("pitch").or_default(), j::field<&S::roll>("roll").or_default(),
        j::field<&S::velocity>("velocity").or_default(), j::field<&S::spin>("spin").or_default(),
        j::field<&S::sections>("sections"), j::field<&S::flood>("flood").or_default(),
        j::field<&S::state>("state"), j::field<&S::orders>("orders").or_default(),
        j::field<&S::sail>("sail").or_default(), j::field<&S::rudder>("rudder").or_default(),
        j::field<&S::looted>("looted").or_default(), j::field<&S::blows>("blows").or_default(),
        j::field<&S::list>("list").or_default(), j::field<&S::derelict>("derelict").or_default(),
        j::field<&S::moored>("moored").or_default(), j::field<&S::plunged>("plunged").or_default(),
        j::field<&S::staved>("staved").or_default());
}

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
constexpr std::array<std::string_view, 11> json_names(base::json::Tag<PartKind>) {
    return {"Body", "Engine", "FuelTank", "Glass",     "Light", "Door",
            "Tyre", "Track",  "Rotor",    "Propeller", "Wing"};
}

// One damageable part of a vehicle.
struct Part {
    PartKind kind = PartKind::Body;
    uint8_t index = 0;
    glm::vec3 local{0.0f};
    float radius = 0.0f;
    float health = 0.0f;
    friend bool operator==(const Part&, const Part&) = default;
};
constexpr auto json_record(base::json::Tag<Part>) {
    namespace j = base::json;
    return j::record<Part>("Part", j::field<&Part::kind>("kind"), j::field<&Part::index>("index"),
                           j::field<&Part::local>("local"), j::field<&Part::radius>("radius"),
                           j::field<&Part::health>("health"));
}

struct Parts {
    std::vector<Part> list;
    friend bool operator==(const Parts&, const Parts&) = default;
};
constexpr auto json_record(base::json::Tag<Parts>) {
    namespace j = base::json;
    return j::record<Parts>("Parts", j::field<&Parts::list>("list"));
}

// The vehicle's state; Burning carries a float.
using Life = std::variant<Running, float, Wreck>;
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<Life>) {
    return {"Running", "Burning", "Wreck"};
}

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
    friend bool operator==(const Vehicle&, const Vehicle&) = default;
};
constexpr auto json_record(base::json::Tag<Vehicle>) {
    namespace j = base::json;
    using V = Vehicle;
    return j::record<V>("Vehicle", j::field<&V::id>("id"), j::field<&V::position>("position"),
                        j::field<&V::yaw>("yaw"), j::field<&V::pitch>("pitch"), j::field<&V::roll>("roll"),
                        j::field<&V::velocity>("velocity"), j::field<&V::health>("health"),
                        j::field<&V::fuel>("fuel"), j::field<&V::parts>("parts"), j::field<&V::life>("life"),
                        j::field<&V::lights>("lights").or_default(),
                        j::field<&V::owned>("owned").or_default());
}

}  // namespace mf::game::saved
