#pragma once
// The water kinds scene: every kind of water the world makes near the spawn, at sea level and in
// a raised lake, is found on a 12-block grid, shot from beside it and measured from the picture:
// the renderer's wave mode 1 tells which pixels are water, the normal picture their colour. Water
// that reads white (foam or glare over a quarter of it) fails the scene.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/water/column.h"
#include "world/water/sea.h"

namespace mf::probe {

// One site: the water kind's label ("temperate"), the column's biome slug, the centre (x + 0.5,
// clamped water level, z + 0.5) and whether it is a raised lake.
struct WaterViewSite {
    std::string label;
    std::string zone;
    std::array<float, 3> centre{};
    bool elevated = false;
};

// What the site search reads of the world: a column, whether sea ice covers it, its water kind.
struct WaterSiteWorld {
    std::function<world::Column(int32_t x, int32_t z)> column;
    std::function<bool(int32_t x, int32_t z)> iced;
    std::function<world::WaterKind(int32_t x, int32_t z, const world::Column& c)> kind;
};

// The water level with sea level for anything under 4.
int32_t clamped_water_level(int32_t water_level);

// The kind's name in lower case ("glacial"); "none" for no kind.
std::string water_kind_label(world::WaterKind kind);

// The nearest open water of each kind at sea level and raised, on a 12-block grid of the square
// of half-size `radius` around `point`, in (label, elevated) order.
std::vector<WaterViewSite> find_water_views(const WaterSiteWorld& world, const std::array<float, 3>& point,
                                            int32_t radius);

// One flag per whole pixel: blue 255 and alpha 0 (the water code colour of wave mode 1).
std::vector<bool> water_class_mask(std::span<const uint8_t> rgba);

// Of the masked pixels of the normal picture: how many, their mean colour and the near-white share
// (red, green and blue all at least 200).
struct WaterPixels {
    uint64_t count = 0;
    std::array<double, 3> mean_rgb{};
    double white_share = 0.0;
};
WaterPixels water_pixels(const std::vector<bool>& mask, std::span<const uint8_t> rgba);

// The scene's three checks over the views (name → object): none found, none with more than 2000
// water pixels, the whitest at a quarter or more; the failure's message, or none.
std::optional<std::string> water_kinds_failure(const base::json::Value& views, double worst,
                                               const std::string& worst_view);

// The scene around the world's spawn.
Result<base::json::Value> run_water_kinds_probe(ProbeContext& ctx);

}  // namespace mf::probe
