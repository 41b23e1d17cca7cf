#pragma once
// The showcase's measures and view builders: the walkable ground of its world, the time a view
// is shown at, the coast spots and their views, the relief landmark views, the Hell cavern
// viewpoints and the ground survey. They read the world through small functions, so they work
// on the generator without streaming anything.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "probe/showcase/shot_list.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
struct HellColumn;
}  // namespace mf::world

namespace mf::probe {

enum class ShowcaseWorld : uint8_t { Default, Flat, Islands, Hell };

// "islands", "flat" and "hell" exactly; anything else is the default world.
ShowcaseWorld showcase_world_of(std::optional<std::string_view> setting);

// Where a Hell column can be stood on: its ceiling when it is solid or closed, else the higher of
// its floor and its lava.
float hell_walkable_height(const world::HellColumn& column);

// The ground of column (floor x, floor z): the Hell column's walkable height in Hell (of
// `hell_seed`), else the world's ground height raised to at least 3 (the sea's surface).
float showcase_ground_height(const world::World& world, ShowcaseWorld kind, uint64_t hell_seed, float x,
                             float z);

// 1028 for a view whose horizontal direction looks toward the evening sun, else 387.
float facing_time(float dx, float dz);

// The ground height of a block column, as the view builders read it.
using ColumnHeight = std::function<int32_t(int32_t x, int32_t z)>;

struct CoastSpot {
    std::string name;
    float x = 0.0f;
    float z = 0.0f;
    float rise = 0.0f;  // ground − 3
    float ground = 0.0f;
};

// High ground (19 or more) with water on 2 to 8 of 12 points 70 m around, in the square of half
// size `span` about the spawn, highest first and more than 380 m apart, at most `count` (but at
// least one when any was kept). Named coast00, coast01, …
std::vector<CoastSpot> find_coast_spots(const ColumnHeight& height, float spawn_x, float spawn_z,
                                        int32_t span, uint64_t count);
// The pick of kept spots in scan order: highest rise first (a stable sort), each more than 380 m
// from those taken, stopping once `count` are taken; named in pick order.
std::vector<CoastSpot> pick_coast_spots(std::vector<CoastSpot> kept, uint64_t count);
// The raised view from behind the spot across its most open and varied direction.
Shot coast_top_view(const ColumnHeight& height, const CoastSpot& spot);
// The view from over the nearest open water back at the spot, none without such water or when
// the eye would stand in a solid block.
std::optional<Shot> coast_sea_view(const ColumnHeight& height,
                                   const std::function<bool(int32_t, int32_t, int32_t)>& solid,
                                   const CoastSpot& spot);
// {"name", "x", "z", "rise_m"}.
base::json::Value coast_entry(const CoastSpot& spot);

// The view of element `index` of the relief survey's "landmarks" from outside its rim, with its
// found-list entry; none for an element without numbers under "x", "z" and "radius_m".
std::optional<std::pair<Shot, base::json::Value>> relief_landmark_view(const ColumnHeight& height,
                                                                       const base::json::Value& landmark,
                                                                       uint64_t index);
// Every usable landmark of a survey value, in array order.
std::vector<std::pair<Shot, base::json::Value>> relief_landmark_views(const ColumnHeight& height,
                                                                      const base::json::Value& survey);

// Up to 12 cavern viewpoints of the Hell around the origin, best first, more than 160 m apart.
using HellColumns = std::function<world::HellColumn(int32_t x, int32_t z)>;
std::vector<Shot> hell_view_candidates(const HellColumns& column);

// The pieces between commas that read as decimal numbers, trimmed; the others are dropped.
std::vector<float> parse_number_list(std::string_view text);
// max(n, 2) ground heights evenly along the segment, both ends included.
std::vector<float> sample_profile_heights(const std::function<float(float x, float z)>& ground, float x0,
                                          float z0, float x1, float z1, float n);

// The town a survey looks at: the seed's settlement when it is within 199 m of the spawn on both
// axes (`centre`), else none; without settlements, the town site of the spawn's 128 m cell.
std::optional<std::array<int32_t, 2>> survey_town(uint64_t world_seed, std::array<float, 3> spawn);

// What the survey reads.
struct SurveyInputs {
    uint64_t probe_seed = 0;
    uint64_t world_seed = 0;
    std::array<float, 3> spawn{};
    bool hell = false;
    std::function<float(float x, float z)> ground;  // showcase_ground_height
    std::optional<std::string> profile;             // TOVALIN_SHOWCASE_PROFILE
};
// The survey object without "candidates" (the Hell search adds it).
base::json::Value showcase_survey(const SurveyInputs& in);

}  // namespace mf::probe
