#pragma once
// Saved forms of the player's passing conditions: a fall with its camera shot and body pose, a
// paired finishing move, and the player's place on board a ship or a spacecraft.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "game/game.h"
#include "game/items/pockets_json.h"
#include "game/items/slot.h"

// The game's own enums and shot record keep their one type; their saved names live here.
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
inline bool operator==(const FallShot& a, const FallShot& b) {
    return a.start == b.start && a.via == b.via && a.end == b.end && a.focus == b.focus;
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
}  // namespace mf::game

namespace mf::save {

// A creature kind, saved as its species key ("wolf"); a key that names no kind fails the read
// with "unknown creature " and the key.
struct Species {
    uint16_t kind = 0;
    friend bool operator==(Species, Species) = default;
};

// The cause of a fall; `beast` is the creature kind of the Beast cause, saved as
// {"Beast": "<species key>"}.
struct Cause {
    game::FallCause kind = game::FallCause::Impact;
    uint16_t beast = 0;
    friend bool operator==(Cause, Cause) = default;
};

}  // namespace mf::save

namespace mf::base::json {
template <>
struct Codec<save::Species> {
    static void write(Writer& w, save::Species v);
    static Value to_value(save::Species v);
    static bool read(TextReader& r, save::Species& out);
    static bool from_value(TreeReader& t, Value& v, save::Species& out);
};
template <>
struct Codec<save::Cause> {
    static void write(Writer& w, save::Cause v);
    static Value to_value(save::Cause v);
    static bool read(TextReader& r, save::Cause& out);
    static bool from_value(TreeReader& t, Value& v, save::Cause& out);
};
}  // namespace mf::base::json

namespace mf::save {

enum class FallStyle : uint8_t { Slash, Heavy, Arrow, Fall, Drowned, Burned };
constexpr std::array<std::string_view, 6> json_names(base::json::Tag<FallStyle>) {
    return {"Slash", "Heavy", "Arrow", "Fall", "Drowned", "Burned"};
}

struct PlayerFall {
    Cause cause;
    FallStyle style = FallStyle::Slash;
    float time = 0.0f;
    float side = 0.0f;
    bool forward = false;
    float heading = 0.0f;
    float start_heading = 0.0f;
    float room = 0.0f;
    bool swimming = false;
    bool prepared = false;
    float elapsed = 0.0f;
    std::optional<game::FallShot> shot;
    std::array<float, 5> ground{};
    friend bool operator==(const PlayerFall&, const PlayerFall&) = default;
};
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

// One joint of the fallen body's pose.
using InitialJoint = game::FallJoint;

// A paired finishing move in progress.
struct Finish {
    uint64_t creature_id = 0;
    game::CreatureKind kind = game::CreatureKind::Rirarod;
    game::Sequence sequence = game::Sequence::Crown;
    game::SavedSlot weapon{};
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
constexpr auto json_record(base::json::Tag<Finish>) {
    namespace j = base::json;
    using F = Finish;
    return j::record<F>(
        "Finish", j::field<&F::creature_id>("creature_id"), j::field<&F::kind>("kind"),
        j::field<&F::sequence>("sequence"), j::field<&F::weapon>("weapon").or_default(),
        j::field<&F::center>("center"), j::field<&F::yaw>("yaw"), j::field<&F::creature_yaw>("creature_yaw"),
        j::field<&F::creature_health>("creature_health"), j::field<&F::time>("time"),
        j::field<&F::burst>("burst"), j::field<&F::side>("side"), j::field<&F::lunge>("lunge"),
        j::field<&F::aim>("aim").or_default(), j::field<&F::beast>("beast").or_default().omit_when_none());
}

// The player's place on a ship: the ship's index in `ships`, the place in its frame, at the helm.
struct Berth {
    uint64_t ship = 0;
    glm::vec3 local{0.0f};
    bool helm = false;
    friend bool operator==(const Berth&, const Berth&) = default;
};
constexpr auto json_record(base::json::Tag<Berth>) {
    namespace j = base::json;
    return j::record<Berth>("Berth", j::field<&Berth::ship>("ship"), j::field<&Berth::local>("local"),
                            j::field<&Berth::helm>("helm"));
}

// The player's place in a spacecraft: its index in `crafts`, the place in its frame, seated.
struct CraftBerth {
    uint64_t craft = 0;
    glm::vec3 local{0.0f};
    bool seated = false;
    friend bool operator==(const CraftBerth&, const CraftBerth&) = default;
};
constexpr auto json_record(base::json::Tag<CraftBerth>) {
    namespace j = base::json;
    using C = CraftBerth;
    return j::record<C>("CraftBerth", j::field<&C::craft>("craft"), j::field<&C::local>("local"),
                        j::field<&C::seated>("seated"));
}

}  // namespace mf::save
