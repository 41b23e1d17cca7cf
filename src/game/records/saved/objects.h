#pragma once
// Saved forms of the objects the player placed or left in the world: boats, loose piles, rocket
// vessels, remains, furnaces, workbenches, warp pads and portal ends.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/json.h"
#include "game/records/items/pockets_json.h"
#include "game/records/items/slot.h"
#include "game/records/saved/remains.h"
#include "game/records/saved/world_objects.h"
#include "world/core/block.h"

namespace mf::game::saved {

using Transform = std::array<float, 16>;  // column by column

struct Boat {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float speed = 0.0f;
    float turn = 0.0f;
    float rise = 0.0f;
    float health = 1.0f;
    float sinking = 0.0f;
    friend bool operator==(const Boat&, const Boat&) = default;
};
constexpr auto json_record(base::json::Tag<Boat>) {
    namespace j = base::json;
    return j::record<Boat>(
        "Boat", j::field<&Boat::position>("position"), j::field<&Boat::yaw>("yaw"),
        j::field<&Boat::speed>("speed").or_default(), j::field<&Boat::turn>("turn").or_default(),
        j::field<&Boat::rise>("rise").or_default(), j::field<&Boat::health>("health").or_default(),
        j::field<&Boat::sinking>("sinking").or_default());
}

// A pile of dropped items lying or falling in the world.
struct LooseBlock {
    glm::vec3 position{0.0f};
    world::Block block = world::Block::Air;
    uint16_t amount = 0;
    float velocity = 0.0f;    // vertical
    glm::vec2 lateral{0.0f};  // horizontal [x, z]
    float age = 0.0f;
    float spin = 0.0f;
    std::optional<game::SavedSlot> item;
    friend bool operator==(const LooseBlock&, const LooseBlock&) = default;
};
constexpr auto json_record(base::json::Tag<LooseBlock>) {
    namespace j = base::json;
    using L = LooseBlock;
    return j::record<L>("LooseBlock", j::field<&L::position>("position"), j::field<&L::block>("block"),
                        j::field<&L::amount>("amount"), j::field<&L::velocity>("velocity"),
                        j::field<&L::lateral>("lateral").or_default(), j::field<&L::age>("age").or_default(),
                        j::field<&L::spin>("spin").or_default(),
                        j::field<&L::item>("item").or_default().omit_when_none());
}

constexpr auto json_record(base::json::Tag<Vessel>) {
    namespace j = base::json;
    using V = Vessel;
    return j::record<V>("Vessel", j::field<&V::position>("position"), j::field<&V::yaw>("yaw"),
                        j::field<&V::tilt>("tilt").or_default(),
                        j::field<&V::velocity>("velocity").or_default(),
                        j::field<&V::fuel>("fuel").or_default(), j::field<&V::hull>("hull").or_default(),
                        j::field<&V::flying>("flying").or_default(), j::field<&V::crew>("crew").or_default());
}

// Remains are the creature code's live records; their descriptors sit in its namespace so the
// reader finds them.
}  // namespace mf::game::saved

namespace mf::game {

constexpr auto json_record(base::json::Tag<Body>) {
    namespace j = base::json;
    using B = Body;
    return j::record<B>("Body", j::field<&B::id>("id"), j::field<&B::model>("model"),
                        j::field<&B::name>("name").or_default(), j::field<&B::bones>("bones"),
                        j::field<&B::tint>("tint"), j::field<&B::position>("position"),
                        j::field<&B::rotation>("rotation"), j::field<&B::velocity>("velocity").or_default(),
                        j::field<&B::spin>("spin").or_default(), j::field<&B::age>("age"),
                        j::field<&B::limb>("limb").or_default(), j::field<&B::player>("player").or_default(),
                        j::field<&B::bleeds>("bleeds").or_default(), j::field<&B::flop>("flop").or_default(),
                        j::field<&B::stage>("stage").or_default());
}

constexpr auto json_record(base::json::Tag<Remains>) {
    namespace j = base::json;
    return j::record<Remains>("Remains", j::field<&Remains::bodies>("bodies").or_default().omit_when_empty());
}

}  // namespace mf::game

namespace mf::game::saved {

using game::Body;
using game::Remains;

struct Furnace {
    Cell cell{};
    float yaw = 0.0f;
    std::optional<game::Stack> input;
    std::optional<game::Stack> fuel;
    std::optional<game::Stack> output;
    float burn = 0.0f;
    float burn_total = 0.0f;
    float cook = 0.0f;
    std::optional<game::SavedSlot> burning;
    float heat = 20.0f;
    friend bool operator==(const Furnace&, const Furnace&) = default;
};
constexpr auto json_record(base::json::Tag<Furnace>) {
    namespace j = base::json;
    using F = Furnace;
    return j::record<F>(
        "Furnace", j::field<&F::cell>("cell"), j::field<&F::yaw>("yaw").or_default(),
        j::field<&F::input>("input").or_default(), j::field<&F::fuel>("fuel").or_default(),
        j::field<&F::output>("output").or_default(), j::field<&F::burn>("burn").or_default(),
        j::field<&F::burn_total>("burn_total").or_default(), j::field<&F::cook>("cook").or_default(),
        j::field<&F::burning>("burning").or_default(), j::field<&F::heat>("heat").or_default());
}

struct Workbench {
    Cell cell{};
    float yaw = 0.0f;
    friend bool operator==(const Workbench&, const Workbench&) = default;
};
constexpr auto json_record(base::json::Tag<Workbench>) {
    namespace j = base::json;
    return j::record<Workbench>("Workbench", j::field<&Workbench::cell>("cell"),
                                j::field<&Workbench::yaw>("yaw").or_default());
}

constexpr auto json_record(base::json::Tag<GadgetSave>) {
    namespace j = base::json;
    return j::record<GadgetSave>("GadgetSave", j::field<&GadgetSave::pads>("pads").or_default(),
                                 j::field<&GadgetSave::portals>("portals").or_default());
}

}  // namespace mf::game::saved
