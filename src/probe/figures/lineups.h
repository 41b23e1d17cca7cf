#pragma once
// Creature lineups: named creature kinds one by one ("mobs"), the creature archive in pages of up
// to 24 ("legion"), and the census of which archive species turn up in play at midnight and noon.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "models/animated.h"
#include "probe/shared/context.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// "bear,deer,fox,goblin,skeleton_archer,slime,eagle,lava_golem".
std::string_view default_mob_list();
// The names between commas, trimmed of white space, empty ones dropped.
std::vector<std::string> parse_name_list(std::string_view text);

// One creature kind posed at rest before the spawn, with the camera that frames it.
struct MobLineupEntry {
    std::string name;
    std::vector<models::PosedPart> parts;
    uint64_t shaped_bones = 0;
    ProbeCamera camera;
    const models::Model* model = nullptr;  // the kind's model: its parts are the kind's own
};
// One entry per name that is a creature kind's key, in the order asked; unknown names give none.
std::vector<MobLineupEntry> legion_probe_run(const world::World& world, std::span<const std::string> names);

// Archive kinds first … first + count − 1 in rows of six before the spawn: the parts of those
// whose model's tile is resident, and the parts the page has once every tile is.
struct LegionLineup {
    std::vector<models::PosedPart> parts;
    ProbeCamera camera;
    uint64_t parts_expected = 0;
};
LegionLineup legion_probe_setup(const world::World& world, uint64_t first, uint64_t count);

// The archive's places and how many species live in each ("zone:…", "cave:…", "sea:…",
// "world:…", "hell"), ordered by name and then count.
std::vector<std::pair<std::string, uint64_t>> place_census();

// Which archive species a fresh game meets in three minutes of play at midnight and at noon, with
// totals of the roster. `met` is fed each tick's creature kinds (tests give their own ticks).
struct CensusRun {
    uint64_t alive = 0;
    uint64_t legion_alive = 0;
    std::vector<std::string> met;  // in text order
};
base::json::Value census_run_record(const CensusRun& run);
base::json::Value run_bestiary_probe(world::World& world);

// The scenes: {"mobs": [...]}'s value and {"legion": {...}}'s value.
Result<base::json::Value> run_mob_lineups(ProbeContext& ctx);
Result<base::json::Value> run_legion_lineups(ProbeContext& ctx);

}  // namespace mf::probe
