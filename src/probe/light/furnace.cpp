#include "probe/light/furnace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "base/log.h"
#include "base/num.h"
#include "base/report_numbers.h"
#include "game/items/items_view.h"
#include "game/records/items/item_names.h"
#include "gpu/frame/renderer.h"
#include "probe/light/far_lights.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

using base::json::rounded_or_null;
using base::json::Value;

constexpr float kFurnaceTick = 1.0f / 60.0f;
constexpr float kFurnaceClock = 2.0f;
constexpr float kFurnaceFov = 0.87266463f;
constexpr auto kFurnaceWait = std::chrono::seconds(60);
constexpr float kDoorOpens = 0.043333333f;
constexpr float kDoorShuts = 0.053333338f;

struct FurnaceState {
    const char* name;
    std::optional<game::Slot> fuel;
    uint16_t amount;
    float seconds;
    bool open;
};
constexpr FurnaceState kFurnaceStates[] = {
    {"cold", std::nullopt, 0, 1.0f, true},
    {"planks-lit-open", game::item::Planks, 8, 6.0f, true},
    {"charcoal-roaring-open", game::item::Charcoal, 16, 25.0f, true},
    {"charcoal-roaring-shut", game::item::Charcoal, 16, 25.0f, false},
    {"embers-after-one-plank", game::item::Planks, 1, 22.0f, true},
    {"cooled-after-one-plank", game::item::Planks, 1, 60.0f, true},
};

}  // namespace

uint64_t furnace_ticks(float seconds) {
    return base::saturating_cast<uint64_t>(std::trunc(seconds / kFurnaceTick));
}

std::vector<world::BlockEdit> furnace_tunnel_edits(int32_t sx, int32_t h, int32_t sz) {
    std::vector<world::BlockEdit> edits;
    edits.reserve(300);
    for (int32_t a = -8; a <= 1; ++a)
        for (int32_t b = -1; b <= 4; ++b)
            for (int32_t c = -2; c <= 2; ++c) {
                world::Block block = world::Block::Air;
                if (a == -6 && b == 0 && c == 0)
                    block = world::Block::Furnace;
                else if (a == -8 || a == 1 || b == -1 || b == 4 || c == -2 || c == 2)
                    block = world::Block::Stone;
                edits.push_back({{sx + c, h - 14 + b, sz + a}, block});
            }
    return edits;
}

FurnaceProbeView furnace_probe_view(const std::array<int32_t, 3>& cell, std::optional<game::Slot> fuel,
                                    uint16_t amount, float seconds, bool door_open) {
    game::Furnace f;
    f.cell = cell;
    f.yaw = std::numbers::pi_v<float>;
    f.input = {game::item::RawPork, 64};
    if (fuel) f.fuel = {*fuel, amount};
    const float target = door_open ? 1.0f : 0.0f;
    const uint64_t ticks = furnace_ticks(seconds);
    for (uint64_t i = 0; i < ticks; ++i) {
        f.door = std::clamp(target, f.door - kDoorShuts, f.door + kDoorOpens);
        game::furnace_step(f, kFurnaceTick);
    }
    FurnaceProbeView out;
    game::ItemsState items;
    items.furnaces.push_back(f);
    const glm::vec3 eye{float(f.cell[0]) + 0.5f, float(f.cell[1]) + 1.0f, float(f.cell[2]) - 2.0f};
    game::draw_stations(items, seconds, eye, out.parts);
    out.view = game::furnace_view(f);
    out.heat = f.heat;
    return out;
}

std::optional<double> mouth_luma(std::span<const double> luma, uint32_t w, uint32_t h) {
    if (w < 12 || h < 10) return std::nullopt;
    double sum = 0.0;
    uint64_t n = 0;
    for (uint32_t y = h / 2 - h / 10; y < h / 2 + h / 10; ++y)
        for (uint32_t x = w / 2 - w / 12; x < w / 2 + w / 12; ++x) {
            const size_t i = size_t(y) * w + x;
            if (i >= luma.size()) continue;
            sum += luma[i];
            ++n;
        }
    if (n == 0) return std::nullopt;
    return sum / double(n);
}

std::optional<double> share_brighter(std::span<const double> cold, std::span<const double> luma) {
    if (luma.empty()) return std::nullopt;
    const size_t n = std::min(cold.size(), luma.size());
    uint64_t brighter = 0;
    for (size_t i = 0; i < n; ++i)
        if (luma[i] > cold[i] + 5.0) ++brighter;
    return double(brighter) / double(luma.size());
}

Value furnace_case(const FurnaceProbeView& v, std::span<const double> luma, uint32_t w, uint32_t h,
                   std::optional<std::span<const double>> cold, uint32_t active_lights,
                   std::optional<float> gpu_ms) {
    uint64_t flame = 0, glow = 0, plain = 0;
    for (const models::PosedPart& p : v.parts) {
        flame += p.packed_material == 37 ? 1 : 0;
        glow += p.packed_material == 26 ? 1 : 0;
        plain += p.packed_material == 0 ? 1 : 0;
    }
    Value::Object o;
    o.emplace("parts", Value(uint64_t(v.parts.size())));
    o.emplace("flame_parts", Value(flame));
    o.emplace("glow_parts", Value(glow));
    o.emplace("material0_parts_smoke_and_item_sprites", Value(plain));
    o.emplace("heat_c", rounded_or_null(double(v.heat), 10.0));
    o.emplace("fire", rounded_or_null(double(v.view.flame), 100.0));
    o.emplace("lit", Value(v.view.fuel_left > 0.0f));
    const bool burning = v.view.burning != game::kEmptyCell;
    o.emplace("burning",
              burning ? Value(std::string(game::item_display_name(v.view.burning))) : Value(nullptr));
    o.emplace("cooked", Value(uint64_t{v.view.output.empty() ? 0u : v.view.output.amount}));
    o.emplace("active_lights", Value(uint64_t{active_lights}));
    const auto mouth = mouth_luma(luma, w, h);
    o.emplace("mouth_luma", mouth ? rounded_or_null(*mouth, 10.0) : Value(nullptr));
    double sum = 0.0;
    for (double l : luma)
        sum += l;
    o.emplace("frame_mean_luma",
              luma.empty() ? Value(nullptr) : rounded_or_null(sum / double(luma.size()), 10.0));
    std::optional<double> share = cold ? share_brighter(*cold, luma) : std::nullopt;
    o.emplace("frame_share_brighter_than_cold", share ? rounded_or_null(*share, 1000.0) : Value(nullptr));
    o.emplace("gpu_ms", gpu_ms ? finite_or_null(double(*gpu_ms)) : Value(nullptr));
    return Value(std::move(o));
}

Result<Value> run_furnace_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The furnace scene needs the GPU context");
    world::World world = fixture_world(ctx);
    const std::array<float, 3> spawn = world.spawn_point();
    const int32_t sx = base::floor_to<int32_t>(spawn[0]), sz = base::floor_to<int32_t>(spawn[2]);
    const int32_t h = world::world_height_at(world, sx, sz);
    world.replace_edits(furnace_tunnel_edits(sx, h, sz));
    const std::array<int32_t, 3> cell{sx, h - 14, sz - 6};
    const std::array<float, 3> target{float(sx) + 0.5f, float(h - 14) + 0.45f, float(sz - 6) + 0.5f};
    const ProbeCamera camera{{target[0] + 0.35f, target[1] + 0.75f, target[2] + 2.6f}, target, kFurnaceFov};
    gpu::reset_render_scratch(*ctx.renderer);
    ctx.renderer->lamp_light_mode = 0;
    ProbeContext fx = fixture_context(ctx, world);
    if (auto settled = render_until_streamed(fx, camera, kFurnaceClock, drop_all_chunks(*ctx.renderer),
                                             kFurnaceWait, "Furnace tunnel streaming timed out");
        !settled)
        return fail(std::move(settled.error()));

    const uint32_t w = ctx.target->width, ht = ctx.target->height;
    Value::Object cases;
    std::vector<double> cold;
    for (const FurnaceState& s : kFurnaceStates) {
        const FurnaceProbeView view = furnace_probe_view(cell, s.fuel, s.amount, s.seconds, s.open);
        gpu::RenderStats last;
        for (int i = 0; i < 4; ++i) {
            gpu::StreamingUpdate none;
            auto stats = render_probe_frame(fx, camera, kFurnaceClock, none, view.parts);
            if (!stats) return fail(std::move(stats.error()));
            last = *stats;
        }
        if (auto saved = save_probe_shot(fx, std::string("furnace-") + s.name); !saved)
            return fail(std::move(saved.error()));
        auto colour = read_back(fx, false);
        if (!colour) return fail(std::move(colour.error()));
        const std::vector<double> luma = frame_lumas(*colour);
        const bool first = cases.empty();
        cases.emplace(s.name,
                      furnace_case(view, luma, w, ht,
                                   first ? std::nullopt : std::optional<std::span<const double>>(cold),
                                   last.active_lanterns, last.gpu_ms));
        if (first) cold = luma;
    }
    gpu::reset_render_scratch(*ctx.renderer);
    base::log("[probe] furnace at ({}, {}, {})", cell[0], cell[1], cell[2]);
    Value::Object result;
    result.emplace("cases", Value(std::move(cases)));
    result.emplace("furnace_cell", Value(Value::Array{Value(int64_t{cell[0]}), Value(int64_t{cell[1]}),
                                                      Value(int64_t{cell[2]})}));
    return Value(std::move(result));
}

}  // namespace mf::probe
