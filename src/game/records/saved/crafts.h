#pragma once
// How spacecraft, sailing ships (with the helm's standing orders) and vehicles (with their
// damageable parts) are written and read.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "game/records/saved/world_objects.h"

namespace mf::game::saved {

constexpr std::array<std::string_view, 4> json_names(base::json::Tag<CraftState>) {
    return {"Flying", "Landed", "Burning", "Wreck"};
}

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

constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ShipKind>) {
    return {"Sloop", "Cog", "Galleon"};
}

constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ShipState>) {
    return {"Afloat", "Burning", "Wreck"};
}

constexpr auto json_record(base::json::Tag<Orders>) {
    namespace j = base::json;
    return j::record<Orders>("Orders", j::field<&Orders::notch>("notch"), j::field<&Orders::rudder>("rudder"),
                             j::field<&Orders::anchored>("anchored"));
}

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

constexpr std::array<std::string_view, 11> json_names(base::json::Tag<PartKind>) {
    return {"Body", "Engine", "FuelTank", "Glass",     "Light", "Door",
            "Tyre", "Track",  "Rotor",    "Propeller", "Wing"};
}

constexpr auto json_record(base::json::Tag<Part>) {
    namespace j = base::json;
    return j::record<Part>("Part", j::field<&Part::kind>("kind"), j::field<&Part::index>("index"),
                           j::field<&Part::local>("local"), j::field<&Part::radius>("radius"),
                           j::field<&Part::health>("health"));
}

constexpr auto json_record(base::json::Tag<Parts>) {
    namespace j = base::json;
    return j::record<Parts>("Parts", j::field<&Parts::list>("list"));
}

constexpr std::array<std::string_view, 3> json_names(base::json::Tag<Life>) {
    return {"Running", "Burning", "Wreck"};
}

constexpr auto json_record(base::json::Tag<Vehicle>) {
    namespace j = base::json;
    using V = Vehicle;
    return j::record<V>("Vehicle", j::field<&V::id>("id"), j::field<&V::position>("position"),
                        j::field<&V::yaw>("yaw"), j::field<&V::pitch>("pitch"), j::field<&V::roll>("roll"),
                        j::field<&V::velocity>("velocity"), j::field<&V::health>("health"),
                        j::field<&V::fuel>("fuel"), j::field<&V::parts>("parts"), j::field<&V::life>("life"),
                        j::field<&V::lights>("lights").or_default(),
                        j::field<&V::owned>("owned").or_default(),
                        j::field<&V::rider>("rider").or_default().omit_when_none());
}

}  // namespace mf::game::saved
