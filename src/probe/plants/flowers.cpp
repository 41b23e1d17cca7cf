#include "probe/plants/flowers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <set>
#include <string>
#include <vector>

#include "base/num.h"
#include "gpu/frame/frame.h"
#include "probe/shared/context.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/core/block.h"
#include "world/core/noise.h"
#include "world/gen/decor/plant_spot.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr int32_t kFlowerReach = 40;
constexpr float kMorning = 4.0f;
constexpr float kFlowerFov = 1.0122909545898438f;  // 58°

// The species within `reach` blocks of (x, z) on both axes, the cell itself included.
uint32_t species_near(const FloweringCells& cells, int32_t x, int32_t z, int32_t reach) {
    std::set<uint8_t> seen;
    for (int32_t dx = -reach; dx <= reach; ++dx)
        for (int32_t dz = -reach; dz <= reach; ++dz)
            if (auto it = cells.find({x + dx, z + dz}); it != cells.end()) seen.insert(it->second.species);
    return static_cast<uint32_t>(seen.size());
}

bool blocked_at(const SolidAt& solid, const glm::vec3& p) {
    return solid(base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z));
}

glm::vec3 view_eye(const FloweringCell& c) {
    return {float(c.x) + 2.4f, float(c.y) + 1.35f, float(c.z) + 2.4f};
}

glm::vec3 view_target(const FloweringCell& c) {
    return {float(c.x) + 0.5f, float(c.y) + 0.25f, float(c.z) + 0.5f};
}

// The element at trunc((N − 1)·q) of the sorted lumas; 0 without one.
double percentile(const std::vector<double>& sorted, double q) {
    const double at = std::trunc((double(sorted.size()) - 1.0) * q);
    const size_t i = at < 0.0 ? 0 : size_t(at);
    return i < sorted.size() ? sorted[i] : 0.0;
}

const char* petal_colour(double v, double s, double hue) {
    if (v > 0.72 && s < 0.16) return "white";
    if (v > 0.25 && s > 0.5 && (hue < 18.0 || hue > 345.0)) return "red";
    if (v > 0.5 && s > 0.62 && hue >= 38.0 && hue < 60.0) return "yellow";
    if (v > 0.18 && s > 0.3 && hue >= 205.0 && hue < 262.0) return "blue";
    if (v > 0.18 && s > 0.25 && hue >= 262.0 && hue < 300.0) return "violet";
    if (v > 0.25 && s > 0.25 && hue >= 300.0 && hue < 345.0) return "pink";
    return nullptr;
}

}  // namespace

FloweringCells flowering_cells(const world::World& world, std::array<float, 3> spawn) {
    const uint64_t seed = world.seed();
    const int32_t px = base::floor_to<int32_t>(spawn[0]);
    const int32_t pz = base::floor_to<int32_t>(spawn[2]);
    const world::PlantBlocks blocks = [&](const world::BlockPos& p) { return world::block_at(world, p); };
    FloweringCells out;
    for (int32_t z = pz - kFlowerReach; z <= pz + kFlowerReach; ++z)
        for (int32_t x = px - kFlowerReach; x <= px + kFlowerReach; ++x) {
            const world::BlockPos cell{x, world::world_height_at(world, x, z), z};
            if (world::plant_cell_ok(world, cell).kind == 2) continue;
            const world::PlantSpot spot = world::check_plant_spot(seed, cell, blocks);
            if (spot.kind != 0 || spot.shore || spot.shaded) continue;
            const float fx = float(x), fz = float(z);
            const float u = world::value_noise(seed ^ 0x6bd4, 0.19f * fx, 0.19f * fz);
            const float v = world::value_noise(seed ^ 0x611e, 0.09f * fx, 0.09f * fz);
            const bool forced = v >= 0.32f && v < 0.49f && u > 0.64f;
            const std::optional<uint8_t> species = world::plant_patch_at(seed, x, z, spot.hash, v, forced);
            if (!species) continue;
            out.emplace(std::pair{x, z}, FloweringCell{x, cell.y, z, *species});
        }
    return out;
}

std::optional<FlowerViewChoice> choose_flower_view(const FloweringCells& cells, const SolidAt& solid) {
    const glm::vec3 sun = gpu::raw_sun_direction(kMorning);
    std::optional<FlowerViewChoice> best;
    uint32_t best_score = 0;
    for (const auto& [key, c] : cells) {
        const glm::vec3 from(float(c.x) + 0.5f, float(c.y) + 0.6f, float(c.z) + 0.5f);
        bool lit = true;
        for (int i = 2; i <= 159 && lit; ++i)
            lit = !blocked_at(solid, from + sun * (0.25f * float(i)));
        if (!lit) continue;
        const glm::vec3 eye = view_eye(c), target = view_target(c);
        bool clear = true;
        for (int i = 0; i < 12 && clear; ++i) {
            const float t = float(i) / 12.0f;
            clear = !blocked_at(solid, eye * (1.0f - t) + target * t);
        }
        if (!clear || blocked_at(solid, target)) continue;
        const uint32_t wide = species_near(cells, c.x, c.z, 3);
        const uint32_t score = 100 * wide + species_near(cells, c.x, c.z, 1);
        if (!best || score > best_score) {
            best = FlowerViewChoice{c, wide};
            best_score = score;
        }
    }
    return best;
}

float golden_time() {
    for (int t = 0; t < 1100; ++t) {
        const float e = gpu::raw_sun_direction(float(t)).y;
        if (e > 0.12f && e < 0.16f && e > gpu::raw_sun_direction(float(t + 1)).y) return float(t);
    }
    return 400.0f;
}

Value measure_flower_view(std::span<const uint8_t> rgba, std::span<const float> depth) {
    const size_t pixels = std::min(rgba.size() / 4, depth.size());
    std::map<std::string, uint64_t> petals;
    std::vector<double> lumas;
    double sum_r = 0, sum_g = 0, sum_b = 0, sum_s = 0;
    uint64_t geometry = 0, grass = 0;
    double grass_cos = 0, grass_sin = 0, grass_l = 0, grass_l2 = 0;
    for (size_t i = 0; i < pixels; ++i) {
        if (!(depth[i] > 0.0f)) continue;
        const double r = rgba[4 * i] / 255.0, g = rgba[4 * i + 1] / 255.0, b = rgba[4 * i + 2] / 255.0;
        const double v = std::max({r, g, b});
        const double s = v > 0.0 ? (v - std::min({r, g, b})) / v : 0.0;
        double hue = std::atan2(std::sqrt(3.0) * (g - b), 2.0 * r - g - b) * 180.0 / base::kPi64;
        hue = std::fmod(hue, 360.0);
        if (hue < 0.0) hue += 360.0;
        const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        lumas.push_back(l);
        if (const char* colour = petal_colour(v, s, hue)) ++petals[colour];
        sum_r += r, sum_g += g, sum_b += b, sum_s += s;
        ++geometry;
        if (hue >= 60.0 && hue < 170.0 && v > 0.08 && s > 0.15) {
            ++grass;
            grass_cos += std::cos(hue * base::kPi64 / 180.0);
            grass_sin += std::sin(hue * base::kPi64 / 180.0);
            grass_l += l;
            grass_l2 += l * l;
        }
    }
    std::sort(lumas.begin(), lumas.end());
    const double n = double(std::max<uint64_t>(geometry, 1));
    const double ng = double(std::max<uint64_t>(grass, 1));
    const double p10 = percentile(lumas, 0.1), p50 = percentile(lumas, 0.5), p90 = percentile(lumas, 0.9);
    const double R = std::sqrt(grass_cos * grass_cos + grass_sin * grass_sin) / ng;
    const double M = grass_l / ng;
    Value::Object petal_counts;
    uint64_t over_40 = 0;
    for (const auto& [colour, count] : petals) {
        petal_counts.emplace(colour, Value(count));
        if (count >= 40) ++over_40;
    }
    Value::Object o;
    o.emplace("geometry_mean_rgb",
              Value(Value::Array{finite_or_null(255.0 * sum_r / n), finite_or_null(255.0 * sum_g / n),
                                 finite_or_null(255.0 * sum_b / n)}));
    o.emplace("geometry_mean_saturation", finite_or_null(sum_s / n));
    o.emplace("luma_p10_p50_p90", Value(Value::Array{finite_or_null(255.0 * p10), finite_or_null(255.0 * p50),
                                                     finite_or_null(255.0 * p90)}));
    o.emplace("light_shade_ratio_p90_p10", finite_or_null(p90 / std::max(p10, 0.001)));
    o.emplace("grass_pixels", Value(grass));
    o.emplace("grass_hue_spread_deg",
              finite_or_null(std::sqrt(-2.0 * std::log(std::max(R, 1e-9))) * 180.0 / base::kPi64));
    o.emplace("grass_mean_luma", finite_or_null(255.0 * M));
    o.emplace("grass_luma_cv",
              finite_or_null(std::sqrt(std::max(grass_l2 / ng - M * M, 0.0)) / std::max(M, 1e-6)));
    o.emplace("petal_colour_pixels", Value(std::move(petal_counts)));
    o.emplace("petal_colours_over_40_pixels", Value(over_40));
    return Value(std::move(o));
}

Result<Value> run_flowers_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The flowers scene needs the GPU context and the probe world");
    const world::World& world = *ctx.world;
    const FloweringCells cells = flowering_cells(world, ctx.spawn);
    const auto view = choose_flower_view(cells, [&](int32_t x, int32_t y, int32_t z) {
        return world::is_solid(world::block_at(world, {x, y, z}));
    });
    if (!view)
        return Value(
            Value::Object{{"flowering_cells", Value(uint64_t(cells.size()))}, {"view", Value(nullptr)}});

    std::map<std::string, uint32_t> species;
    for (const auto& [key, c] : cells)
        ++species[world::kFlowerSpecies[c.species & 7].name];

    const glm::vec3 target = view_target(view->cell);
    const float golden = golden_time();
    const glm::vec3 sun = gpu::raw_sun_direction(golden);
    glm::vec2 h(sun.x, sun.z);
    const float hl = glm::length(h);
    h = hl > 0.0f && std::isfinite(hl) ? h / hl : glm::vec2(0.0f);
    const glm::vec3 morning_eye = view_eye(view->cell);
    struct Shot {
        const char* name;
        float time;
        glm::vec3 eye;
    };
    const Shot shots[] = {
        {"flowers", kMorning, morning_eye},
        {"flowers-golden", golden, {target.x - 3.2f * h.x, target.y + 1.55f, target.z - 3.2f * h.y}}};
    Value::Object views;
    const size_t pixels = size_t(ctx.width) * ctx.height;
    for (const Shot& s : shots) {
        const ProbeCamera camera{{s.eye.x, s.eye.y, s.eye.z}, {target.x, target.y, target.z}, kFlowerFov};
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, s.time, none); !f) return fail(std::move(f.error()));
        if (auto saved = save_probe_shot(ctx, s.name); !saved) return fail(std::move(saved.error()));
        auto bytes = read_back(ctx, true);
        if (!bytes) return fail(std::move(bytes.error()));
        const size_t colour = std::min(bytes->size(), pixels * 4);
        std::vector<float> depth((bytes->size() - colour) / 4);
        if (!depth.empty()) std::memcpy(depth.data(), bytes->data() + colour, depth.size() * 4);
        views.emplace(s.name, measure_flower_view(std::span(*bytes).first(colour), depth));
    }
    Value::Object counts;
    for (const auto& [name, n] : species)
        counts.emplace(name, Value(uint64_t(n)));
    Value::Object o;
    o.emplace("flowering_cells_within_40m", Value(uint64_t(cells.size())));
    o.emplace("species_within_40m", Value(std::move(counts)));
    o.emplace("species_within_3m_of_view", Value(uint64_t(view->wide_species)));
    o.emplace("view_cell",
              Value(Value::Array{Value(view->cell.x), Value(view->cell.y), Value(view->cell.z)}));
    o.emplace("views", Value(std::move(views)));
    return Value(std::move(o));
}

}  // namespace mf::probe
