#include "probe/light/blocks.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/num.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "rendu/ressources.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr float kBlocksClock = 25.0f;
constexpr auto kSettleLimit = std::chrono::seconds(35);

struct Variant {
    const char* name;
    world::Block pane;
};
constexpr Variant kVariants[] = {
    {"block-materials", world::Block::Air},
    {"glass-transmission", world::Block::Glass},
    {"glass-opaque-control", world::Block::Stone},
};

uint32_t pane_depth(std::span<const uint8_t> frame, uint64_t colour_bytes, uint64_t i) {
    uint32_t d = 0;
    std::memcpy(&d, frame.data() + colour_bytes + 4 * i, 4);
    return d;
}

double colour_difference(std::span<const uint8_t> a, std::span<const uint8_t> b, uint64_t i) {
    const auto d = [&](int c) { return std::abs(int(a[4 * i + c]) - int(b[4 * i + c])); };
    return double(d(0) + d(1) + d(2)) / 3.0;
}

}  // namespace

world::Block blocks_wall_block(int32_t h, int32_t g) {
    const int32_t k = base::floor_div<int32_t>(h + 5, 2) - 4 * g + 8;
    return world::Block(uint8_t(29 + ((k % 12) + 12) % 12));
}

GlassComparison compare_glass_frames(std::span<const uint8_t> open, std::span<const uint8_t> glass,
                                     std::span<const uint8_t> stone, uint32_t width, uint32_t height) {
    GlassComparison c;
    const uint64_t colour = uint64_t(width) * height * 4;
    if (open.size() < 2 * colour || glass.size() < 2 * colour || stone.size() < 2 * colour) return c;
    for (uint32_t y = 3 * height / 8; y < 5 * height / 8; ++y)
        for (uint32_t x = 7 * width / 16; x < 9 * width / 16; ++x) {
            const uint64_t i = uint64_t(y) * width + x;
            const uint32_t base = pane_depth(open, colour, i);
            if (pane_depth(stone, colour, i) == base) continue;
            ++c.pixels;
            if (pane_depth(glass, colour, i) == base) ++c.retained;
            const double tint = colour_difference(glass, open, i);
            if (tint > 0.5) ++c.tinted;
            c.tint_sum += tint;
            c.opaque_sum += colour_difference(stone, open, i);
        }
    return c;
}

Result<Value> judge_glass(const GlassComparison& c) {
    if (c.pixels == 0 || c.retained != c.pixels)
        return fail("Glass wrote opaque depth or failed to submit comparison wall");
    if (c.tinted <= c.pixels / 2 || !(c.tint_sum < 0.7 * c.opaque_sum))
        return fail(
            fmt::format("Glass failed transmission / reflection control: {} vs {}, {}/{} changed pixels",
                        c.tint_sum, c.opaque_sum, c.tinted, c.pixels));
    const double n = double(c.pixels);
    return Value(Value::Object{{"new_materials", Value(uint64_t{12})},
                               {"pixels", Value(c.pixels)},
                               {"retained_background_depth", Value(c.retained)},
                               {"visibly_tinted_pixels", Value(c.tinted)},
                               {"mean_transmitted_difference", finite_or_null(c.tint_sum / n)},
                               {"mean_opaque_difference", finite_or_null(c.opaque_sum / n)}});
}

Result<Value> run_blocks_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The blocks scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const std::array<float, 3> spawn = world.spawn_point();
    const int32_t cx = base::floor_to<int32_t>(spawn[0]), cz = base::floor_to<int32_t>(spawn[2]);
    const float fx = float(cx), fz = float(cz);
    const ProbeCamera camera{{fx + 0.5f, 85.5f, fz + 5.7f}, {fx + 0.5f, 85.5f, fz + 0.5f}, 0.6981317f};
    const std::array<float, 3> focus{fx + 0.5f, 85.5f, fz + 0.5f};

    for (int32_t g = -2; g <= 2; ++g)
        for (int32_t h = -5; h <= 5; ++h)
            (void)world::put_block(world, {cx + h, 85 + g, cz - 3}, blocks_wall_block(h, g), 0);

    std::vector<std::vector<uint8_t>> frames;
    for (const Variant& v : kVariants) {
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy)
                (void)world::put_block(world, {cx + dx, 85 + dy, cz}, v.pane, 0);
        const auto start = Clock::now();
        for (;;) {
            gpu::StreamingUpdate update =
                gpu::streaming_update_from(world::stream_world(world, focus[0], focus[1], focus[2]));
            auto stats = render_probe_frame(ctx, camera, kBlocksClock, update);
            if (!stats) return fail(std::move(stats.error()));
            if (world::streaming_at_rest(world.stream_counts()) && stats->upload.queued == 0) break;
            if (Clock::now() - start >= kSettleLimit) return fail("Glass fixture chunk update timed out");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, kBlocksClock, none); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, v.name); !s) return fail(std::move(s.error()));
        auto frame = read_back(ctx, true);
        if (!frame) return fail(std::move(frame.error()));
        frames.push_back(std::move(*frame));
    }
    return judge_glass(
        compare_glass_frames(frames[0], frames[1], frames[2], ctx.target->width, ctx.target->height));
}

}  // namespace mf::probe
