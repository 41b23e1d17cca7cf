#include "probe/water/water_kinds.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "base/num.h"
#include "base/report_numbers.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"
#include "world/water/island_water.h"

namespace mf::probe {
namespace {

using base::json::rounded_to_scale;
using base::json::Value;

constexpr float kKindsFov = 1.0471976f;  // 60°
constexpr float kKindsSkyTime = 106.0f;
constexpr float kKindsFrameTime = 37.25f;
constexpr float kKindsCodedWaves = 1.0f;

}  // namespace

int32_t clamped_water_level(int32_t water_level) {
    return water_level < 4 ? 3 : water_level;
}

std::string water_kind_label(world::WaterKind kind) {
    std::string s(world::water_kind_name(kind));
    if (s.empty()) return "none";
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<WaterViewSite> find_water_views(const WaterSiteWorld& w, const std::array<float, 3>& point,
                                            int32_t radius) {
    const auto trunc_i32 = [](float v) { return v != v ? 0 : base::saturating_cast<int32_t>(std::trunc(v)); };
    const int32_t x0 = trunc_i32(point[0]);
    const int32_t z0 = trunc_i32(point[2]);
    struct Kept {
        WaterViewSite site;
        int64_t d2;
    };
    std::map<std::pair<std::string, bool>, Kept> best;
    static constexpr std::array<std::array<int32_t, 2>, 8> kAround = {
        {{4, 0}, {-4, 0}, {0, 4}, {0, -4}, {3, 3}, {-3, 3}, {3, -3}, {-3, -3}}};
    for (int32_t dz = -radius; dz <= radius; dz += 12) {
        for (int32_t dx = -radius; dx <= radius; dx += 12) {
            const int32_t x = x0 + dx, z = z0 + dz;
            const world::Column c = w.column(x, z);
            const int32_t level = clamped_water_level(c.water_level);
            if (c.height > level - 2) continue;
            if (w.iced(x, z)) continue;
            bool open = true;
            for (const auto& [ox, oz] : kAround) {
                const world::Column n = w.column(x + ox, z + oz);
                if (clamped_water_level(n.water_level) != level || n.height >= level) {
                    open = false;
                    break;
                }
            }
            if (!open) continue;
            WaterViewSite site;
            site.label = water_kind_label(w.kind(x, z, c));
            site.zone = std::string(world::biome_slug(c.biome));
            site.elevated = c.water_level >= 4;
            site.centre = {float(x) + 0.5f, float(level), float(z) + 0.5f};
            const int64_t d2 = int64_t(dx) * dx + int64_t(dz) * dz;
            auto key = std::make_pair(site.label, site.elevated);
            const auto it = best.find(key);
            if (it == best.end() || d2 < it->second.d2)
                best.insert_or_assign(std::move(key), Kept{std::move(site), d2});
        }
    }
    std::vector<WaterViewSite> out;
    out.reserve(best.size());
    for (auto& [key, kept] : best)
        out.push_back(std::move(kept.site));
    return out;
}

std::vector<bool> water_class_mask(std::span<const uint8_t> rgba) {
    std::vector<bool> mask(rgba.size() / 4);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = rgba[4 * i + 2] == 255 && rgba[4 * i + 3] == 0;
    return mask;
}

WaterPixels water_pixels(const std::vector<bool>& mask, std::span<const uint8_t> rgba) {
    WaterPixels out;
    std::array<uint64_t, 3> sums{};
    uint64_t white = 0;
    const size_t n = std::min(mask.size(), rgba.size() / 4);
    for (size_t i = 0; i < n; ++i) {
        if (!mask[i]) continue;
        ++out.count;
        const uint8_t* p = rgba.data() + 4 * i;
        for (size_t c = 0; c < 3; ++c)
            sums[c] += p[c];
        if (p[0] >= 200 && p[1] >= 200 && p[2] >= 200) ++white;
    }
    const double count = double(std::max<uint64_t>(out.count, 1));
    for (size_t c = 0; c < 3; ++c)
        out.mean_rgb[c] = double(sums[c]) / count;
    out.white_share = double(white) / count;
    return out;
}

std::optional<std::string> water_kinds_failure(const Value& views, double worst,
                                               const std::string& worst_view) {
    const auto* all = views.as_object();
    if (!all || all->empty()) return "No open water found around the spawn";
    bool enough = false;
    for (const auto& [name, view] : *all) {
        const Value* pixels = view.find("water_pixels");
        if (pixels && pixels->as_number() && *pixels->as_number() > 2000.0) enough = true;
    }
    if (!enough) return "No water view sees enough water: " + base::json::to_compact(views);
    if (worst >= 0.25)
        return fmt::format("Water reads white in {} ({:.0f} % near-white pixels): {}", worst_view,
                           worst * 100.0, base::json::to_compact(views));
    return std::nullopt;
}

Result<Value> run_water_kinds_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The water kinds scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const uint64_t seed = world.seed();
    WaterSiteWorld sites_world;
    sites_world.column = [seed](int32_t x, int32_t z) { return world::sample_column_cached(seed, x, z); };
    sites_world.iced = [seed](int32_t x, int32_t z) { return world::sea_ice_at(seed, x, z); };
    sites_world.kind = [seed](int32_t x, int32_t z, const world::Column& c) {
        return world::water_body_blend(seed, x, z, c.biome).kind;
    };
    const std::vector<WaterViewSite> sites = find_water_views(sites_world, ctx.spawn, 1500);
    const float saved_mode = ctx.renderer->wave_mode;
    gpu::set_sky_override(*ctx.renderer, kKindsSkyTime, {0.25f, 0.0f, 0.0f, 0.0f});
    const uint64_t bytes = uint64_t(ctx.width) * ctx.height * 4;
    Value::Object views;
    double worst = 0.0;
    std::string worst_view;
    for (const WaterViewSite& site : sites) {
        const std::string name = "water-" + site.label + (site.elevated ? "-lake" : "-sea");
        const auto& [cx, level, cz] = site.centre;
        ProbeCamera camera;
        camera.eye = {cx - 5.0f, level + 6.5f, cz - 1.5f};
        camera.target = {cx + 3.0f, level, cz + 1.0f};
        camera.fov = kKindsFov;
        auto settled = settle_habitat_streaming(world, camera.eye);
        if (!settled) return fail(std::move(settled.error()));
        gpu::StreamingUpdate first = std::move(*settled);
        ctx.renderer->wave_mode = kKindsCodedWaves;
        if (auto f = render_settled_frame(ctx, camera, kKindsFrameTime, first); !f)
            return fail(std::move(f.error()));
        auto coded = read_back(ctx, false);
        if (!coded) return fail(std::move(coded.error()));
        const std::vector<bool> mask =
            water_class_mask(std::span<const uint8_t>(*coded).first(std::min<size_t>(coded->size(), bytes)));
        ctx.renderer->wave_mode = saved_mode;
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, kKindsFrameTime, none); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, name); !s) return fail(std::move(s.error()));
        auto shown = read_back(ctx, false);
        if (!shown) return fail(std::move(shown.error()));
        const WaterPixels m = water_pixels(mask, *shown);
        if (m.count > 0 && m.white_share > worst) {
            worst = m.white_share;
            worst_view = name;
        }
        Value::Object o;
        o.emplace("kind", Value(site.label));
        o.emplace("elevated", Value(site.elevated));
        o.emplace("zone", Value(site.zone));
        o.emplace("at", Value(Value::Array{finite_or_null(cx), finite_or_null(level), finite_or_null(cz)}));
        o.emplace("water_pixels", Value(m.count));
        o.emplace("mean_rgb", Value(Value::Array{finite_or_null(rounded_to_scale(m.mean_rgb[0], 10.0)),
                                                 finite_or_null(rounded_to_scale(m.mean_rgb[1], 10.0)),
                                                 finite_or_null(rounded_to_scale(m.mean_rgb[2], 10.0))}));
        o.emplace("white_share", finite_or_null(rounded_to_scale(m.white_share, 1000.0)));
        views.emplace(name, Value(std::move(o)));
    }
    ctx.renderer->wave_mode = saved_mode;
    gpu::clear_sky_override(*ctx.renderer);
    Value all(std::move(views));
    if (auto message = water_kinds_failure(all, worst, worst_view)) return fail(*message);
    Value::Object out;
    out.emplace("views", std::move(all));
    out.emplace("worst_white_share", finite_or_null(worst));
    out.emplace("worst_view", Value(worst_view));
    return Value(std::move(out));
}

}  // namespace mf::probe
