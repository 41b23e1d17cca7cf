#pragma once
// Saved forms of the player's passing conditions: the live fall record with its camera shot and
// body pose, the paired finishing move, and the player's place on board a ship or a spacecraft.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "game/records/items/pockets_json.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "game/records/saved/world_objects.h"

namespace mf::game {

constexpr std::array<std::string_view, 2> json_names(base::json::Tag<CreatureKind>) {
    return {"Rirarod", "Thornhound"};
}
constexpr std::array<std::string_view, 6> json_names(base::json::Tag<Sequence>) {
    return {"Crown", "Turning", "Cleave", "Sidestep", "Leap", "Pin"};
}
constexpr std::array<std::string_view, 2> json_names(base::json::Tag<GameMode>) {
    return {"Normal", "Dreamer"};
}
constexpr std::array<std::string_view, 6> json_names(base::json::Tag<FallStyle>) {
    return {"Slash", "Heavy", "Arrow", "Fall", "Drowned", "Burned"};
}
constexpr auto json_record(base::json::Tag<FallJoint>) {
    namespace j = base::json;
    return j::record<FallJoint>("InitialJoint", j::field<&FallJoint::shape>("shape"),
                                j::field<&FallJoint::material>("material"),
                                j::field<&FallJoint::transform>("transform"));
}
constexpr auto json_record(base::json::Tag<FallShot>) {
    namespace j = base::json;
    return j::record<FallShot>("FallShot", j::field<&FallShot::start>("start"),
                               j::field<&FallShot::via>("via"), j::field<&FallShot::end>("end"),
                               j::field<&FallShot::focus>("focus"));
}
constexpr auto json_record(base::json::Tag<PlayerFall>) {
    namespace j = base::json;
    using P = PlayerFall;
    return j::record<P>("PlayerFall", j::field<&P::cause>("cause").or_default(),
                        j::field<&P::style>("style").or_default(), j::field<&P::time>("time"),
                        j::field<&P::side>("side"), j::field<&P::forward>("forward"),
                        j::field<&P::heading>("heading"), j::field<&P::start_heading>("start_heading"),
                        j::field<&P::room>("room"), j::field<&P::swimming>("swimming"),
                        j::field<&P::prepared>("prepared"), j::field<&P::elapsed>("elapsed").or_default(),
                        j::field<&P::shot>("shot").or_default().omit_when_none(),
                        j::field<&P::ground>("ground").or_default());
}

// A partner's species is written only when the species table has a key for it.
bool no_saved_species(const std::optional<Species>& beast);

constexpr auto json_record(base::json::Tag<Finish>) {
    namespace j = base::json;
    using F = Finish;
    return j::record<F>("Finish", j::field<&F::creature_id>("creature_id"), j::field<&F::kind>("kind"),
                        j::field<&F::sequence>("sequence"), j::field<&F::weapon>("weapon").or_default(),
                        j::field<&F::center>("center"), j::field<&F::yaw>("yaw"),
                        j::field<&F::creature_yaw>("creature_yaw"),
                        j::field<&F::creature_health>("creature_health"), j::field<&F::time>("time"),
                        j::field<&F::burst>("burst"), j::field<&F::side>("side"),
                        j::field<&F::lunge>("lunge"), j::field<&F::aim>("aim").or_default(),
                        j::field<&F::beast>("beast").or_default().omit_if<&no_saved_species>());
}

}  // namespace mf::game

namespace mf::base::json {
// A creature kind is saved as its species key ("wolf"); a key that names no kind fails the read
// with "unknown creature " and the key.
template <>
struct Codec<game::Species> {
    static void write(Writer& w, game::Species v);
    static Value to_value(game::Species v);
    static bool read(TextReader& r, game::Species& out);
    static bool from_value(TreeReader& t, Value& v, game::Species& out);
};
// A cause by name, the Beast cause as {"Beast": "<species key>"}; a beast the species table
// cannot name is written as a plain Impact.
template <>
struct Codec<game::Cause> {
    static void write(Writer& w, game::Cause v);
    static Value to_value(game::Cause v);
    static bool read(TextReader& r, game::Cause& out);
    static bool from_value(TreeReader& t, Value& v, game::Cause& out);
};
}  // namespace mf::base::json

namespace mf::game::saved {

constexpr auto json_record(base::json::Tag<Berth>) {
    namespace j = base::json;
    return j::record<Berth>("Berth", j::field<&Berth::ship>("ship"), j::field<&Berth::local>("local"),
                            j::field<&Berth::helm>("helm"));
}

constexpr auto json_record(base::json::Tag<CraftBerth>) {
    namespace j = base::json;
    using C = CraftBerth;
    return j::record<C>("CraftBerth", j::field<&C::craft>("craft"), j::field<&C::local>("local"),
                        j::field<&C::seated>("seated"));
}

}  // namespace mf::game::saved
