#pragma once
// Saved forms of the register of places: where the player is, what is unlocked and visited, and
// the snapshots of the worlds the player has left, with the objects left in them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.h"
#include "save/generator_record.h"
#include "save/map.h"
#include "save/player_record.h"
#include "save/sky_records.h"
#include "world/core/block.h"

namespace mf::save {

// World-state lists shared by the world save and the snapshots.
using SavedEdit = std::pair<Cell, world::Block>;  // [[x, y, z], "Name"]
using BlockForm = std::pair<Cell, uint8_t>;       // [[x, y, z], n]
using Column = std::array<int32_t, 2>;            // [x, z]

struct Sapling {
    Cell cell{};
    float growth = 0.0f;
    float light = 1.0f;
    friend bool operator==(const Sapling&, const Sapling&) = default;
};
constexpr auto json_record(base::json::Tag<Sapling>) {
    namespace j = base::json;
    return j::record<Sapling>("Sapling", j::field<&Sapling::cell>("cell"),
                              j::field<&Sapling::growth>("growth"),
                              j::field<&Sapling::light>("light").or_default());
}

struct Overworld {
    friend bool operator==(Overworld, Overworld) = default;
};
struct HellPlace {
    friend bool operator==(HellPlace, HellPlace) = default;
};
struct MoonPlace {
    friend bool operator==(MoonPlace, MoonPlace) = default;
};
// A place: "overworld", "hell", "moon" or {"planet": "<planet id>"}.
using Dimension = std::variant<Overworld, HellPlace, MoonPlace, PlanetId>;
constexpr std::array<std::string_view, 4> json_names(base::json::Tag<Dimension>) {
    return {"overworld", "hell", "moon", "planet"};
}

// The objects left in a world that is not open.
struct Placed {
    std::vector<LooseBlock> loose_blocks;
    std::vector<Furnace> furnaces;
    std::vector<Boat> boats;
    std::vector<Workbench> workbenches;
    std::vector<Ship> ships;
    Remains remains;
    std::vector<Vessel> rockets;
    std::vector<Craft> crafts;
    friend bool operator==(const Placed&, const Placed&) = default;
};
constexpr auto json_record(base::json::Tag<Placed>) {
    namespace j = base::json;
    using P = Placed;
    return j::record<P>("Placed", j::field<&P::loose_blocks>("loose_blocks").or_default().omit_when_empty(),
                        j::field<&P::furnaces>("furnaces").or_default().omit_when_empty(),
                        j::field<&P::boats>("boats").or_default().omit_when_empty(),
                        j::field<&P::workbenches>("workbenches").or_default().omit_when_empty(),
                        j::field<&P::ships>("ships").or_default().omit_when_empty(),
                        j::field<&P::remains>("remains").or_default().omit_when_empty(),
                        j::field<&P::rockets>("rockets").or_default().omit_when_empty(),
                        j::field<&P::crafts>("crafts").or_default().omit_when_empty());
}

// A world the player has left.
struct WorldSnapshot {
    uint64_t seed = 0;
    world::ForestGenerator forest = world::ForestGenerator::Models;
    world::WorldKind terrain = world::WorldKind::Biomes;
    std::vector<SavedEdit> edits;
    std::vector<BlockForm> forms;
    std::vector<Cell> plants;
    std::vector<Column> felled_trees;
    MapSave map;
    std::vector<Cell> broken_props;
    std::vector<Cell> broken_cave_props;
    std::vector<Sapling> saplings;
    Placed placed;
    friend bool operator==(const WorldSnapshot&, const WorldSnapshot&) = default;
};
constexpr auto json_record(base::json::Tag<WorldSnapshot>) {
    namespace j = base::json;
    using W = WorldSnapshot;
    return j::record<W>("WorldSnapshot", j::field<&W::seed>("seed"),
                        j::field<&W::forest>("forest").or_default(),
                        j::field<&W::terrain>("terrain").or_default(),
                        j::field<&W::edits>("edits").or_default().omit_when_empty(),
                        j::field<&W::forms>("forms").or_default().omit_when_empty(),
                        j::field<&W::plants>("plants").or_default().omit_when_empty(),
                        j::field<&W::felled_trees>("felled_trees").or_default().omit_when_empty(),
                        j::field<&W::map>("map").or_default().omit_when_empty(),
                        j::field<&W::broken_props>("broken_props").or_default().omit_when_empty(),
                        j::field<&W::broken_cave_props>("broken_cave_props").or_default().omit_when_empty(),
                        j::field<&W::saplings>("saplings").or_default().omit_when_empty(),
                        j::field<&W::placed>("placed").or_default());
}

// The register of places.
struct DimensionSave {
    Dimension current = Overworld{};
    bool hell_unlocked = false;
    std::optional<WorldSnapshot> parked;  // the overworld's world while the player is elsewhere
    bool moon_unlocked = false;
    std::vector<WorldSnapshot> others;
    std::vector<PlanetId> visited;  // each once, in the order first reached
    bool crafts_by_place = false;   // every save of this version writes true
    // The register of a player who never left the overworld (crafts_by_place aside).
    bool initial() const;
    friend bool operator==(const DimensionSave&, const DimensionSave&) = default;
};
constexpr auto json_record(base::json::Tag<DimensionSave>) {
    namespace j = base::json;
    using D = DimensionSave;
    return j::record<D>("DimensionSave", j::field<&D::current>("current").or_default(),
                        j::field<&D::hell_unlocked>("hell_unlocked").or_default(),
                        j::field<&D::parked>("parked").or_default().omit_when_none(),
                        j::field<&D::moon_unlocked>("moon_unlocked").or_default(),
                        j::field<&D::others>("others").or_default().omit_when_empty(),
                        j::field<&D::visited>("visited").or_default().omit_when_empty(),
                        j::field<&D::crafts_by_place>("crafts_by_place").or_default());
}

// The live register of places is a `DimensionSave` as the game holds it: taken into play from a
// loaded one, written back into each save.

// The register of a loaded save, taken into play: being in the Hell or on the Moon unlocks it,
// and the current planet counts as visited.
DimensionSave place_register_from_save(DimensionSave saved);
// The "dimension" of the world save: the register as it stands, marked as keeping crafts by place.
DimensionSave build_dimension_save(const DimensionSave& places);

// Whether a snapshot is the world of `place`: by its world kind (Islands or Biomes for the
// overworld, the same planet for a planet).
bool snapshot_of_place(const WorldSnapshot& snapshot, const Dimension& place);
// The world kind and seed of a place of the world whose overworld seed is `home_seed`.
world::WorldKind place_world_kind(const Dimension& place, world::WorldKind home_kind);
uint64_t place_seed(const Dimension& place, uint64_t home_seed);

// A trip to `target`: its snapshot is taken out of the register ("parked" or "others"), or made
// fresh with the place's own seed, forest Models, its kind and nothing else; the departing world's
// snapshot goes in (the overworld's as "parked", any other into "others"); the current place
// becomes `target`, arriving on the Moon unlocks it and a planet is added to "visited" once.
// `home_seed` and `home_kind` name the overworld, for a fresh snapshot of it.
WorldSnapshot swap_place_snapshots(DimensionSave& places, WorldSnapshot departing, const Dimension& target,
                                   uint64_t home_seed, world::WorldKind home_kind);

// On arrival in Hell at (x, z): the nearest exit shrine of the 3 x 3 cells of 352 blocks around,
// marked on the map ("star", "Ascension shrine") unless a marker lies within 4 blocks of it.
std::optional<std::array<float, 2>> mark_hell_exit(uint64_t hell_seed, std::vector<Marker>& markers, float x,
                                                   float z);

}  // namespace mf::save
