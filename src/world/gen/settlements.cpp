// Town sites and settlement ground. The settlement plans, templates and outlying cells are
// stand-ins until the settlement builders land: the template table is empty, so no seed has a
// town, no cell has an outlying layout and the settlement fill puts nothing; the pads of every
// other Islands or Biomes world are complete.
#include "world/gen/settlements.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.h"
#include "world/core/terrain_hash.h"
#include "world/gen/block_sinks.h"
#include "world/gen/column_generator.h"
#include "world/gen/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kSiteCellSalt = 0xda44;

uint64_t site_cell_hash(uint64_t seed, int32_t cx, int32_t cz) {
    return mix(widen(cx) * K1 ^ widen(cz) * K2 ^ seed ^ kSiteCellSalt);
}

// Euclidean distance from (x, z) to the inclusive rectangle starting at (x0, z0), 0 inside.
float distance_to_rect(int32_t x, int32_t z, int32_t x0, int32_t z0, int32_t width, int32_t depth) {
    const int64_t dx = std::max<int64_t>({int64_t{x0} - x, int64_t{x} - (int64_t{x0} + width - 1), 0});
    const int64_t dz = std::max<int64_t>({int64_t{z0} - z, int64_t{z} - (int64_t{z0} + depth - 1), 0});
    const float fx = static_cast<float>(dx);
    const float fz = static_cast<float>(dz);
    return std::sqrt(fx * fx + fz * fz);
}

// a + (b − a)·s, rounded to the nearest integer.
int32_t blend_height(int32_t a, int32_t b, float s) {
    const float fa = static_cast<float>(a);
    return round_to_i32(fa + (static_cast<float>(b) - fa) * s);
}

const SettlementTemplate* plan_template(const SettlementPlan& plan) {
    const auto& table = town_templates();
    return plan.template_index < table.size() ? &table[plan.template_index] : nullptr;
}

// Sea-side ground of the ring around a town: Sand at 3 and 4, sea floor below.
void low_ring_ground(Column& c) {
    c.surface = Block::Sand;
    c.terrain_class = c.height >= 3 ? 1 : 0;
}

Column pad_ground(uint64_t seed, const Column& c, int32_t x, int32_t z) {
    const int32_t cx = x >> 7;
    const int32_t cz = z >> 7;
    const uint64_t h = site_cell_hash(seed, cx, cz);
    const auto sx = static_cast<int32_t>(h % 60);
    const auto sz = static_cast<int32_t>((h >> 16) % 60);
    const int32_t lx = (x & 127) - 34;
    const int32_t lz = (z & 127) - 34;
    const int32_t d = std::max(std::abs(lx - sx), std::abs(lz - sz));
    if (d >= 26 || c.height < c.water_level) return c;
    const auto site = settlement_site_in_cell(seed, cx, cz);
    if (!site) return c;
    const Column p = column_with_options(seed, site->first, site->second);
    Column out = c;
    out.height = blend_height(p.height, c.height, smooth01(static_cast<float>(d - 18) * 0.125f));
    out.gap = {};
    return out;
}

}  // namespace

// ---- Settlement services (stand-ins until the settlement builders land) ----

const std::vector<SettlementTemplate>& town_templates() {
    static const std::vector<SettlementTemplate> table;
    return table;
}

std::optional<SettlementPlan> settlement_plan_of_seed(uint64_t seed) {
    if (!settlements_enabled(seed)) return std::nullopt;
    // With templates present the plan would be laid out here; none exist yet.
    return std::nullopt;
}

std::optional<SettlementCellLayout> settlement_cell(uint64_t, int32_t, int32_t) {
    return std::nullopt;
}

bool settlements_enabled(uint64_t seed) {
    if (town_templates().empty()) return false;
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return false;
    const SharedOptions options = registered_world_settings(seed);
    return options && options->cities;
}

bool near_settlement(uint64_t seed, int32_t x, int32_t z) {
    const auto plan = settlement_plan_of_seed(seed);
    if (!plan) return false;
    if (const SettlementTemplate* town = plan_template(*plan)) {
        if (distance_to_rect(x, z, plan->x0, plan->z0, town->width, town->depth) <= 3.0f) return true;
    }
    const auto cell = settlement_cell(seed, base::floor_div(x, 160), base::floor_div(z, 160));
    return cell && distance_to_rect(x, z, cell->x, cell->z, cell->width, cell->depth) <= 4.0f;
}

uint32_t settlement_ground_packed(uint64_t seed, int32_t x, int32_t z) {
    const auto plan = settlement_plan_of_seed(seed);
    if (!plan) return 0;
    if (const SettlementTemplate* town = plan_template(*plan)) {
        const float cx = static_cast<float>(plan->x0) + static_cast<float>(town->width) * 0.5f;
        const float cz = static_cast<float>(plan->z0) + static_cast<float>(town->depth) * 0.5f;
        const float dx = static_cast<float>(x) + 0.5f - cx;
        const float dz = static_cast<float>(z) + 0.5f - cz;
        if (std::sqrt(dx * dx + dz * dz) <= 8.0f) return 1;
    }
    const auto cell = settlement_cell(seed, base::floor_div(x, 160), base::floor_div(z, 160));
    if (cell && distance_to_rect(x, z, cell->x, cell->z, cell->width, cell->depth) <= 6.0f) return 1;
    return 0;
}

std::optional<std::array<float, 3>> settlement_spawn_point(uint64_t seed) {
    const auto plan = settlement_plan_of_seed(seed);
    if (!plan) return std::nullopt;
    const SettlementTemplate* town = plan_template(*plan);
    if (!town || town->width < 1 || town->depth < 1) return std::nullopt;
    const int32_t lx = town->width / 2;
    const int32_t lz = town->depth / 2;
    const TemplateCell& cell = town->cells[static_cast<std::size_t>(lz * town->width + lx)];
    return std::array<float, 3>{static_cast<float>(plan->x0 + lx) + 0.5f, static_cast<float>(cell.ground),
                                static_cast<float>(plan->z0 + lz) + 0.5f};
}

void fill_settlement_blocks(uint64_t seed, BlockSink&) {
    // No templates, no buildings: nothing to put until the settlement fill lands.
    (void)seed;
}

// ---- Town sites and settlement ground ----

std::optional<std::pair<int32_t, int32_t>> settlement_site_in_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = site_cell_hash(seed, cx, cz);
    if (h % 4 != 0) return std::nullopt;
    const int32_t x = cx * 128 + static_cast<int32_t>(h % 60) + 34;
    const int32_t z = cz * 128 + static_cast<int32_t>((h >> 16) % 60) + 34;
    const Column c = column_with_options(seed, x, z);
    if (c.terrain_class != 3 && c.terrain_class != 4) return std::nullopt;
    if (c.height < 7 || c.height < c.water_level + 2) return std::nullopt;
    constexpr std::array<std::pair<int32_t, int32_t>, 4> kProbes = {
        {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}};
    for (const auto& [ox, oz] : kProbes) {
        const Column p = column_with_options(seed, x + ox, z + oz);
        if (p.height < 6 || std::abs(p.height - c.height) > 6 || p.height <= p.water_level)
            return std::nullopt;
    }
    return std::pair{x, z};
}

Column town_ground_column(uint64_t seed, const Column& natural, int32_t x, int32_t z,
                          const SettlementPlan& plan, const SettlementTemplate& town) {
    const int32_t w = town.width;
    const int32_t dpt = town.depth;
    // An empty footprint has no edge to level towards: the land stays natural.
    if (w < 1 || dpt < 1 || town.cells.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(dpt))
        return natural;
    const int64_t rx = int64_t{x} - plan.x0;
    const int64_t rz = int64_t{z} - plan.z0;
    if (rx >= 0 && rx < w && rz >= 0 && rz < dpt) {
        const TemplateCell& cell = town.cells[static_cast<std::size_t>(rz * w + rx)];
        Column c;
        c.height = cell.ground;
        c.soil_depth = 3;
        c.gap = {};
        c.biome = plan.biome;
        c.water_level =
            cell.has_water ? static_cast<int16_t>(std::clamp<int32_t>(cell.water_level, -120, 120)) : 3;
        c.has_water = true;
        c.terrain_class = 3;
        c.surface = cell.surface;
        c.strata_offset = 0;
        return c;
    }
    const float d = distance_to_rect(x, z, plan.x0, plan.z0, w, dpt);
    if (d < 60.0f) {
        Column c = natural;
        c.gap = {};
        c.has_water = true;
        c.water_level = 3;
        if (d < 30.0f) {
            const auto nx = static_cast<std::size_t>(std::clamp<int64_t>(rx, 0, w - 1));
            const auto nz = static_cast<std::size_t>(std::clamp<int64_t>(rz, 0, dpt - 1));
            const int32_t e = town.cells[nz * static_cast<std::size_t>(w) + nx].ground;
            c.height = blend_height(e, -3, smooth01((d - 2.0f) / 28.0f));
            if (c.height >= 5) {
                c.surface = Block::Grass;
                c.terrain_class = 3;
                c.biome = plan.biome;
            } else {
                low_ring_ground(c);
            }
        } else {
            const int32_t h0 = std::min(natural.height, 43);
            c.height = blend_height(-3, h0, smooth01((d - 30.0f) / 30.0f));
            if (c.height <= 4) low_ring_ground(c);
        }
        return c;
    }
    const auto cell = settlement_cell(seed, base::floor_div(x, 160), base::floor_div(z, 160));
    if (!cell) return natural;
    const float d2 = distance_to_rect(x, z, cell->x, cell->z, cell->width, cell->depth);
    if (d2 >= 9.0f) return natural;
    Column c = natural;
    c.height = blend_height(cell->level, natural.height, smooth01((d2 - 3.0f) / 6.0f));
    c.gap = {};
    return c;
}

Column settlement_ground_at(uint64_t seed, int32_t x, int32_t z) {
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind == WorldKind::Biomes) wrap_biomes_coordinates(seed, x, z);
    const Column c = column_with_options(seed, x, z);
    if (is_planet(kind)) return c;
    if ((kind == WorldKind::Hell || kind == WorldKind::Moon) && c.biome.kind == BiomeKind::Volcanic) return c;
    if (settlements_enabled(seed)) {
        const auto plan = settlement_plan_of_seed(seed);
        if (!plan) return c;
        const SettlementTemplate* town = plan_template(*plan);
        return town ? town_ground_column(seed, c, x, z, *plan, *town) : c;
    }
    return pad_ground(seed, c, x, z);
}

}  // namespace mf::world
