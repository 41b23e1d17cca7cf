#pragma once
// The player's saved record: everything about the player that survives leaving a world. The
// world save writes it as the value of "player"; travel hands it from one game to the next
// without JSON. It lives with the game, which fills it from the live records and restores from
// it; the save flow above only writes and reads it.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "game/records/items/pockets_json.h"
#include "game/records/items/slot.h"
#include "game/records/saved/conditions.h"
#include "game/records/saved/crafts.h"
#include "game/records/saved/objects.h"
#include "game/records/saved/player_values.h"

namespace mf::game::saved {

// The two default hotbars: Sword, Planks, Stone, Soil, Berries, Lantern each.
inline std::array<std::vector<game::SavedSlot>, 2> default_bars() {
    std::vector<game::SavedSlot> bar;
    for (game::Slot item = 0; item < 6; ++item)
        bar.push_back(static_cast<game::SavedSlot>(item));
    return {bar, bar};
}

struct GameSave {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float health = 1.0f;
    std::optional<PlayerFall> fallen;
    std::vector<FallJoint> fall_pose;
    float stamina = 1.0f;
    game::GameMode mode = game::GameMode::Normal;
    // The older item form, still written: totals of kinds 0–5, of Log, and of the other kinds.
    std::array<uint16_t, 6> counts{};
    uint16_t wood = 0;
    std::vector<std::pair<game::SavedSlot, uint16_t>> pack;
    std::array<std::vector<game::SavedSlot>, 2> bars = default_bars();
    std::optional<game::Storage> inventory;
    uint32_t kills = 0;
    std::optional<Finish> paired_finish;
    std::array<uint32_t, 2> finish_counts{};  // per finisher kind: Rirarod, Thornhound
    uint64_t selected = 0;
    bool third_person = false;
    bool front_camera = false;
    bool flying = false;
    std::vector<uint64_t> defeated;        // ascending, no repeats
    std::vector<uint64_t> gathered_wilds;  // ascending, no repeats
    std::vector<LooseBlock> loose_blocks;
    std::vector<Furnace> furnaces;
    std::vector<Boat> boats;
    std::optional<uint64_t> riding;  // index in `boats`
    std::optional<float> rocket;     // older key: never written by this version
    std::vector<Vessel> rockets;
    std::vector<Workbench> workbenches;
    std::vector<Ship> ships;
    std::optional<Berth> ship_berth;
    std::vector<std::array<int32_t, 2>> fleet;  // handled 192-block cells, by x then z
    Remains remains;
    std::vector<Craft> crafts;
    std::vector<Vehicle> vehicles;
    std::optional<CraftBerth> craft_berth;
    std::vector<std::array<int32_t, 3>> craft_cells;
    GadgetSave gadgets;
    std::vector<std::array<int32_t, 4>> mined_rocks;  // [x, y, z, count], ascending (x, y, z)
    friend bool operator==(const GameSave&, const GameSave&) = default;
};

constexpr auto json_record(base::json::Tag<GameSave>) {
    namespace j = base::json;
    using G = GameSave;
    return j::record<G>(
        "GameSave", j::field<&G::position>("position"), j::field<&G::yaw>("yaw"),
        j::field<&G::pitch>("pitch"), j::field<&G::health>("health"),
        j::field<&G::fallen>("fallen").or_default().omit_when_none(),
        j::field<&G::fall_pose>("fall_pose").or_default().omit_when_empty(), j::field<&G::stamina>("stamina"),
        j::field<&G::mode>("mode"), j::field<&G::counts>("counts"), j::field<&G::wood>("wood"),
        j::field<&G::pack>("pack").or_default(), j::field<&G::bars>("bars").or_else<&default_bars>(),
        j::field<&G::inventory>("inventory").or_default(), j::field<&G::kills>("kills"),
        j::field<&G::paired_finish>("paired_finish").or_default().omit_when_none(),
        j::field<&G::finish_counts>("finish_counts").or_default(), j::field<&G::selected>("selected"),
        j::field<&G::third_person>("third_person"), j::field<&G::front_camera>("front_camera").or_default(),
        j::field<&G::flying>("flying"), j::field<&G::defeated>("defeated").or_default(),
        j::field<&G::gathered_wilds>("gathered_wilds").or_default(),
        j::field<&G::loose_blocks>("loose_blocks").or_default().omit_when_empty(),
        j::field<&G::furnaces>("furnaces").or_default().omit_when_empty(),
        j::field<&G::boats>("boats").or_default().omit_when_empty(),
        j::field<&G::riding>("riding").or_default().omit_when_none(),
        j::field<&G::rocket>("rocket").or_default().omit_when_none(),
        j::field<&G::rockets>("rockets").or_default().omit_when_empty(),
        j::field<&G::workbenches>("workbenches").or_default().omit_when_empty(),
        j::field<&G::ships>("ships").or_default().omit_when_empty(),
        j::field<&G::ship_berth>("ship_berth").or_default().omit_when_none(),
        j::field<&G::fleet>("fleet").or_default().omit_when_empty(),
        j::field<&G::remains>("remains").or_default().omit_when_empty(),
        j::field<&G::crafts>("crafts").or_default().omit_when_empty(),
        j::field<&G::vehicles>("vehicles").or_default().omit_when_empty(),
        j::field<&G::craft_berth>("craft_berth").or_default().omit_when_none(),
        j::field<&G::craft_cells>("craft_cells").or_default().omit_when_empty(),
        j::field<&G::gadgets>("gadgets").or_default().omit_when_empty(),
        j::field<&G::mined_rocks>("mined_rocks").or_default().omit_when_empty());
}

// The record as pretty text at depth 0 (the world save writes it nested under "player").
std::string game_save_to_text(const GameSave& save);
// The same keys and values as an in-memory tree.
base::json::Value game_save_to_value(const GameSave& save);
// Reads the object form by key name, or the array form by position.
Result<GameSave> game_save_from_text(std::string_view text);
Result<GameSave> game_save_from_value(base::json::Value value);

}  // namespace mf::game::saved
