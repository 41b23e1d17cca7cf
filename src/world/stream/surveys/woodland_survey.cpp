#include "world/stream/surveys/woodland_survey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "base/num.h"
#include "base/panic.h"
#include "models/shapes.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/ground_props.h"
#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/core/detail_level.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/flora_placement.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/surveys/river_survey.h"
#include "world/gen/trees/tree_layout.h"
#include "world/lod/far_survey.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr int32_t kStep = 2;

bool wooded(Biome biome) {
    switch (biome.kind) {
        case BiomeKind::Forest:
        case BiomeKind::Taiga:
        case BiomeKind::Autumn:
        case BiomeKind::Swamp:
        case BiomeKind::Valley:
        case BiomeKind::Jungle:
        case BiomeKind::Tropical:
        case BiomeKind::Mangrove:
        case BiomeKind::Cherry:
        case BiomeKind::BirchGrove:
            return true;
        case BiomeKind::Ext:
            return extended_biome(biome.ext).tree_cover != 0.0f;
        default:
            return false;
    }
}

}  // namespace

std::string woodland_layer(float weight) {
    if (weight > 0.6f) return "deep";
    if (weight > 0.05f) return "edge";
    return "open";
}

Value survey_woodland_density(uint64_t seed, int32_t x, int32_t z, int32_t half_extent) {
    std::map<std::string, float> prop_area;
    std::map<std::string, ZonePropTally> prop_counts;
    for (int32_t tz = base::floor_div(z - half_extent, kGroundPropTile);
         tz <= base::floor_div(z + half_extent, kGroundPropTile); tz += kStep) {
        for (int32_t tx = base::floor_div(x - half_extent, kGroundPropTile);
             tx <= base::floor_div(x + half_extent, kGroundPropTile); tx += kStep) {
            const Column col = sample_column_cached(seed, kGroundPropTile * tx + 6, kGroundPropTile * tz + 6);
            const std::string zone = biome_debug(col.biome);
            prop_area[zone] += 0.0144f;
            ZonePropTally& counts = prop_counts[zone];
            for (const GroundProp& p : place_ground_props(seed, tx, tz)) {
                counts.props += 1;
                if (p.kind >= 41) counts.surface += 1;
            }
        }
    }

    std::map<std::string, WoodlandAccumulator> trees;
    const bool deep_forest = deep_forest_enabled();
    for (int32_t tz = base::floor_div(z - half_extent, kTreeCellSide);
         tz <= base::floor_div(z + half_extent, kTreeCellSide); tz += kStep) {
        for (int32_t tx = base::floor_div(x - half_extent, kTreeCellSide);
             tx <= base::floor_div(x + half_extent, kTreeCellSide); tx += kStep) {
            const Column col = sample_column_cached(seed, kTreeCellSide * tx + 5, kTreeCellSide * tz + 5);
            if (!wooded(col.biome)) continue;
            std::string layer = "open";
            if (deep_forest) {
                const float w = tree_spot_weight(seed, static_cast<float>(kTreeCellSide * tx) + 5.5f,
                                                 static_cast<float>(kTreeCellSide * tz) + 5.5f,
                                                 static_cast<uint8_t>(col.biome.kind), col.biome.ext);
                layer = woodland_layer(w);
            }
            WoodlandAccumulator& a = trees[biome_debug(col.biome) + "/" + layer];
            a.hectares += 0.0121f;
            // A tile's own tree is its main tree; its filler and alpine trees are extras.
            const TreeTileLayout layout = tree_tile_layout(seed, tx, tz);
            const std::size_t count = layout.trees().size();
            const std::size_t main = layout.tile ? 1 : 0;
            a.main_trees += main;
            a.extra_trees += count - main;
        }
    }

    Value::Object props_by_ecozone;
    std::vector<std::pair<std::string, Value>> prop_rows;
    zone_density_rows(prop_counts, prop_area, prop_rows);
    for (auto& [zone, row] : prop_rows)
        props_by_ecozone[zone] = std::move(row);
    Value::Object trees_by_ecozone;
    woodland_density_rows(trees, trees_by_ecozone);
    Value::Object out;
    out["props_by_ecozone"] = Value(std::move(props_by_ecozone));
    out["trees_by_ecozone"] = Value(std::move(trees_by_ecozone));
    out["sample_step_cells"] = Value(kStep);
    out["half_extent_m"] = Value(half_extent);
    return Value(std::move(out));
}

Value flora_props_entries(const std::map<std::string, FloraBiomeTally>& per_biome) {
    Value::Object out;
    for (const auto& [biome, t] : per_biome) {
        const double density = std::round(double(t.props) / (double(t.cells) * 0.0144));
        out[biome] =
            Value(Value::Object{{"cells", Value(t.cells)},
                                {"props", Value(t.props)},
                                {"species", Value(t.species)},
                                {"props_per_ha", std::isfinite(density) ? Value(static_cast<int64_t>(density))
                                                                        : Value(nullptr)}});
    }
    return Value(std::move(out));
}

std::array<double, 3> mean_species_triangles(const std::array<std::size_t, 3>& levels, double divisor) {
    std::array<double, 3> out{};
    const auto& catalogue = flora_catalogue();
    for (std::size_t i = 0; i < 3; ++i) {
        double sum = -0.0;
        for (const FloraPropEntry& e : catalogue)
            sum += double(e.triangles.at(levels[i]));
        out[i] = std::round(sum / divisor);
    }
    return out;
}

Value survey_flora_placement(uint64_t seed, float core_x, float core_z) {
    constexpr int32_t kFloraTile = 12;
    const int32_t cx = base::floor_div(base::saturating_cast<int32_t>(std::floor(core_x)), kFloraTile);
    const int32_t cz = base::floor_div(base::saturating_cast<int32_t>(std::floor(core_z)), kFloraTile);
    const auto& catalogue = flora_catalogue();
    struct Record {
        uint32_t cells = 0, props = 0;
        std::set<uint64_t> entries;
    };
    std::map<std::string, Record> per_biome;
    std::set<uint64_t> placed_species;
    std::map<std::string, uint64_t> per_layer;
    uint64_t placed = 0, tiles = 0;
    // One tile: its centre column's biome takes its cells and props.
    const auto visit = [&](int32_t tx, int32_t tz, bool square) {
        const std::vector<FloraProp> props = generate_flora_tile(seed, tx, tz);
        const Column c = sample_column_cached(seed, kFloraTile * tx + 6, kFloraTile * tz + 6);
        Record& r = per_biome[biome_debug(c.biome)];
        ++r.cells;
        tiles += square ? 1 : 0;
        for (const FloraProp& p : props) {
            ++r.props;
            r.entries.insert(p.entry);
            placed_species.insert(p.entry);
            if (!square) continue;
            ++placed;
            ++per_layer[std::string(flora_layer_text(catalogue.at(p.entry).layer))];
        }
    };
    const auto started = std::chrono::steady_clock::now();
    for (int32_t dz = -10; dz < 10; ++dz)
        for (int32_t dx = -10; dx < 10; ++dx)
            visit(cx + dx, cz + dz, true);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    for (int32_t rz = -21; rz <= 20; ++rz)
        for (int32_t rx = -21; rx <= 20; ++rx)
            visit(cx + 20 * rx, cz + 20 * rz, false);

    std::map<std::string, FloraBiomeTally> tallies;
    for (const auto& [biome, r] : per_biome)
        tallies[biome] = {r.cells, r.props, r.entries.size()};
    std::map<std::string, uint64_t> baked_per_layer, baked_per_biome;
    for (const FloraPropEntry& e : catalogue) {
        ++baked_per_layer[std::string(flora_layer_text(e.layer))];
        for (const auto& [biome, weight] : e.biomes)
            ++baked_per_biome[biome_debug(biome)];
    }
    const auto counts = [](const std::map<std::string, uint64_t>& m) {
        Value::Object o;
        for (const auto& [k, n] : m)
            o[k] = Value(n);
        return Value(std::move(o));
    };
    const std::array<double, 3> means =
        mean_species_triangles({0, 1, 2}, double(std::max<std::size_t>(catalogue.size(), 1)));
    return Value(Value::Object{
        {"species_baked", Value(uint64_t(catalogue.size()))},
        {"mean_triangles_full_reduced_far",
         Value(Value::Array{Value(means[0]), Value(means[1]), Value(means[2])})},
        {"species_baked_per_biome", counts(baked_per_biome)},
        {"species_baked_per_layer", counts(baked_per_layer)},
        {"area_m", Value(uint64_t(240))},
        {"note",
         Value("props_placed/props_per_layer: the square around the viewpoint; per_biome adds a 1764-cell "
               "sample over ~10 km")},
        {"props_placed", Value(placed)},
        {"species_placed", Value(uint64_t(placed_species.size()))},
        {"props_per_layer", counts(per_layer)},
        {"per_biome", flora_props_entries(tallies)},
        {"ms_per_cell", Value(std::round(100.0 * ms / double(std::max<uint64_t>(tiles, 1))) / 100.0)}});
}

std::optional<std::array<int32_t, 2>> deep_forest_core(uint64_t seed, int32_t x, int32_t z) {
    for (int32_t l = 0; l <= 94; ++l) {
        const int32_t n = std::max(8 * l, 1);
        const float radius = float(16 * l);
        for (int32_t m = 0; m < n; ++m) {
            const float a = (float(m) / float(n)) * base::kTwoPi;
            const int32_t cx = x + base::saturating_cast<int32_t>(std::round(std::cos(a) * radius));
            const int32_t cz = z + base::saturating_cast<int32_t>(std::round(std::sin(a) * radius));
            const Column c = sample_column_cached(seed, cx, cz);
            if (c.height <= 4) continue;
            const float w = tree_spot_weight(seed, float(cx) + 0.5f, float(cz) + 0.5f,
                                             static_cast<uint8_t>(c.biome.kind), c.biome.ext);
            if (w >= 0.9f) return std::array<int32_t, 2>{cx, cz};
        }
    }
    return std::nullopt;
}

namespace {

float squared_distance(const glm::vec3& a, float x, float y, float z) {
    const float dx = x - a.x, dy = y - a.y, dz = z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

bool plant_grows(const World& world, int32_t x, int32_t z) {
    const int32_t h = world_height_at(world, x, z);
    return plant_cell_ok(world, {x, h, z}).kind != 2;
}

}  // namespace

std::vector<GroundProp> standing_ground_props_within(const World& world, const glm::vec3& eye, float radius) {
    std::vector<GroundProp> out;
    for (const auto* cell : in_key_order(ground_prop_cells_of(world).cells))
        for (const GroundProp& p : cell->second)
            if (p.standing == 1 && squared_distance(eye, p.x, p.y, p.z) <= radius * radius) out.push_back(p);
    return out;
}

uint64_t grass_in_prop_footprints(const World& world, std::span<const GroundProp> props) {
    const auto& sizes = ground_prop_sizes();
    constexpr std::array<std::array<float, 2>, 5> kPoints{{{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    uint64_t count = 0;
    for (const GroundProp& p : props) {
        const float s = std::sin(p.yaw), c = std::cos(p.yaw);
        const GroundPropSize& size = sizes.at(p.kind);
        const float hx = size.half_x * p.scale * 0.7f, hz = size.half_z * p.scale * 0.7f;
        for (const auto& [u, v] : kPoints) {
            const float px = p.x + u * c * hx + v * s * hz;
            const float pz = p.z - u * s * hx + v * c * hz;
            count += plant_grows(world, base::saturating_cast<int32_t>(std::floor(px)),
                                 base::saturating_cast<int32_t>(std::floor(pz)));
        }
    }
    return count;
}

uint64_t part_triangles(std::span<const models::PosedPart> parts) {
    const auto& shapes = models::shape_atlas().shapes;
    uint64_t sum = 0;
    for (const models::PosedPart& p : parts) {
        if (p.shape == 0 || p.shape > shapes.size())
            panic("index out of bounds: the shape atlas has " + std::to_string(shapes.size()) +
                  " shapes but the shape id is " + std::to_string(p.shape));
        sum += shapes[p.shape - 1u].index_count() / 3;
    }
    return sum;
}

Value::Object flora_near_checks(const World& world, const glm::vec3& eye,
                                std::span<const models::PosedPart> draw) {
    const auto& catalogue = flora_catalogue();
    const FloraFeed& feed = flora_feed_of(world);
    Value::Object presets;
    for (const DetailPreset& preset : kDetailPresets) {
        std::vector<models::PosedPart> parts;
        flora_draw_instances(feed, eye, preset.factor, parts);
        const std::array<uint64_t, 3> levels = count_props_by_cycle({0, 1, 2}, parts);
        presets[std::string(preset.name)] =
            Value(Value::Object{{"parts", Value(uint64_t(parts.size()))},
                                {"full_reduced_far_parts",
                                 Value(Value::Array{Value(levels[0]), Value(levels[1]), Value(levels[2])})},
                                {"triangles", Value(part_triangles(parts))}});
    }

    std::vector<const FloraProp*> near;
    for (const auto* cell : in_key_order(feed.cells))
        for (const FloraProp& p : cell->second)
            if (p.present && squared_distance(eye, p.x, p.y, p.z) <= 900.0f) near.push_back(&p);

    uint64_t grass = 0;
    std::map<std::string, uint64_t> per_layer;
    std::set<uint64_t> species;
    for (const FloraProp* p : near) {
        const FloraPropEntry& e = catalogue.at(p->entry);
        ++per_layer[std::string(flora_layer_text(e.layer))];
        species.insert(p->entry);
        if (e.layer == FloraLayer::Float) continue;
        const int32_t x = base::saturating_cast<int32_t>(std::floor(p->x));
        const int32_t z = base::saturating_cast<int32_t>(std::floor(p->z));
        const int32_t h = world_height_at(world, x, z);
        const int32_t y = base::saturating_cast<int32_t>(std::round(p->y));
        if (std::abs(int64_t{h} - y) <= 1 && plant_cell_ok(world, {x, h, z}).kind != 2) ++grass;
    }
    Value::Object layers;
    for (const auto& [layer, n] : per_layer)
        layers[layer] = Value(n);
    const auto drawn = std::count_if(draw.begin(), draw.end(), [](const models::PosedPart& p) {
        return (p.packed_material & ~63u) == 320u;
    });
    return Value::Object{{"parts_drawn", Value(uint64_t(drawn))},
                         {"within_30m", Value(uint64_t(near.size()))},
                         {"species_within_30m", Value(uint64_t(species.size()))},
                         {"within_30m_per_layer", Value(std::move(layers))},
                         {"grass_at_flora_centres", Value(grass)},
                         {"per_detail_preset", Value(std::move(presets))}};
}

}  // namespace mf::world
