#include "probe/figures/wilds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "base/num.h"
#include "game/creatures/creatures_view.h"
#include "models/animated.h"
#include "models/creatures/wildlife.h"
#include "models/instances.h"
#include "models/shapes.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/terrain/geography.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kReach2 = 2704.0f;  // 52 blocks
constexpr float kWildClock = 24.0f;
constexpr float kDayTime = 24.0f;
constexpr int kDrainFrames = 96;
constexpr uint32_t kFirstStoneSurface = 131, kLastStoneSurface = 134;

struct SeaTake {
    std::string_view short_name;
    float a = 0.0f, b = 0.0f;  // framing direction (1, a, b)
};
constexpr std::array<SeaTake, 8> kSeaTakes{{{"mackerel", 0.09f, 0.43f},
                                            {"wrasse", 0.09f, 0.43f},
                                            {"sunfish", 0.09f, 0.43f},
                                            {"manta", 0.92f, 0.66f},
                                            {"turtle", 0.92f, 0.66f},
                                            {"shark", 0.09f, 0.43f},
                                            {"jelly", 0.09f, 0.43f},
                                            {"crab", 0.92f, 0.66f}}};

std::array<float, 3> arr(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 position_of(const models::PosedPart& p) {
    return glm::vec3(p.model[3]);
}
float distance2(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Frames at the camera until nothing waits to go up, the first one taking `update`.
Result<void> drain_habitat_uploads(ProbeContext& ctx, const ProbeCamera& camera, gpu::StreamingUpdate update,
                                   bool under_water) {
    gpu::StreamingUpdate none;
    gpu::StreamingUpdate* next = &update;
    for (int i = 0; i < kDrainFrames; ++i, next = &none) {
        auto stats = render_probe_frame(ctx, camera, kDayTime, *next, {}, {}, under_water);
        if (!stats) return fail(std::move(stats.error()));
        if (stats->upload.queued == 0) return {};
    }
    return fail("Vulkan habitat uploads did not drain");
}

uint64_t triangles_of(std::span<const models::PosedPart> parts) {
    const auto& shapes = models::shape_atlas().shapes;
    uint64_t sum = 0;
    for (const models::PosedPart& p : parts)
        if (p.shape != 0 && p.shape <= shapes.size()) sum += shapes[p.shape - 1u].index_count() / 3;
    return sum;
}

// The union of the posed parts' world boxes, NaN ignored; empty (min +inf, max -inf) without parts.
std::pair<glm::vec3, glm::vec3> posed_bounds(std::span<const models::PosedPart> parts) {
    glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    const auto& bounds = models::shape_bounds();
    for (const models::PosedPart& p : parts) {
        if (p.shape >= bounds.size()) continue;
        const models::WorldBox b = models::shape_instance_bounds(bounds[p.shape], p.model, p.neighbours);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::fmin(lo[i], b.min[i]);
            hi[i] = std::fmax(hi[i], b.max[i]);
        }
    }
    return {lo, hi};
}

Result<std::vector<uint8_t>> render_and_read(ProbeContext& ctx, const ProbeCamera& camera,
                                             std::span<const models::PosedPart> parts, bool under_water) {
    gpu::StreamingUpdate none;
    if (auto f = render_probe_frame(ctx, camera, kDayTime, none, parts, {}, under_water); !f)
        return fail(std::move(f.error()));
    return read_back(ctx, true);
}

}  // namespace

void gather_wildlife_instances(const game::Wildlife& wildlife, std::array<float, 3> point, float clock,
                               std::vector<models::PosedPart>& list) {
    if (wildlife.creatures.empty()) return;
    const float t = game::wild_blend(wildlife, clock);
    const glm::vec3 at = vec(point);
    for (const game::WildCreature& c : wildlife.creatures) {
        if (c.shown != 1 || !(distance2(c.position, at) < kReach2)) continue;
        game::wild_instance_transform(c, t, at, clock, list);
    }
}

std::string_view wild_asset_name(uint16_t kind) {
    return game::wild_kind_name(kind);
}

std::optional<models::PosedPart> nearest_stone(std::span<const models::PosedPart> list,
                                               std::array<float, 3> point) {
    std::optional<models::PosedPart> best;
    float best_d = 0.0f;
    for (const models::PosedPart& p : list) {
        if (p.packed_material < kFirstStoneSurface || p.packed_material > kLastStoneSurface) continue;
        const float d = distance2(position_of(p), vec(point));
        if (!best || std::isless(d, best_d) || (std::isnan(best_d) && !std::isnan(d))) {
            best = p;
            best_d = d;
        }
    }
    return best;
}

std::optional<std::array<float, 3>> first_clear_offset(std::span<const std::array<float, 3>> offsets,
                                                       const SolidCell& solid, std::array<float, 3> target) {
    for (const auto& o : offsets) {
        const int32_t x = base::floor_to<int32_t>(target[0] + o[0]);
        const int32_t y = base::floor_to<int32_t>(target[1] + o[1]);
        const int32_t z = base::floor_to<int32_t>(target[2] + o[2]);
        if (!solid(x, y, z)) return o;
    }
    return std::nullopt;
}

uint64_t changed_depth_pixels(std::span<const uint8_t> before, std::span<const uint8_t> after,
                              uint64_t colour_bytes) {
    if (before.size() < colour_bytes || after.size() < colour_bytes)
        panic("a readback shorter than its colour image");
    const uint64_t words = std::min(before.size() - colour_bytes, after.size() - colour_bytes) / 4;
    uint64_t changed = 0;
    for (uint64_t i = 0; i < words; ++i)
        if (std::memcmp(before.data() + colour_bytes + 4 * i, after.data() + colour_bytes + 4 * i, 4) != 0)
            ++changed;
    return changed;
}

Result<void> check_sea_model(std::string_view name, uint64_t pixels, uint32_t width, uint64_t bones,
                             uint64_t triangles) {
    if (pixels <= width) return fail("Marine mesh is missing or hidden: " + std::string(name));
    if (bones == 0 || triangles < 100 || bones <= 2)
        return fail("Incomplete library model for " + std::string(name));
    return {};
}

Result<Value> run_wilds_probe(ProbeContext& ctx, const ProbeWorldReport& spots) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The wilds scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    game::Wildlife wildlife;
    const auto solid = [&](int32_t x, int32_t y, int32_t z) {
        return world::is_solid(world::block_at(world, {x, y, z}));
    };

    // The reef: the nearest sea creature.
    const std::array<float, 3> R{float(spots.reef[0]) + 0.5f, float(spots.reef[1]) + 2.6f,
                                 float(spots.reef[2]) + 0.5f};
    auto reef_updates = settle_habitat_streaming(world, R);
    if (!reef_updates) return fail(std::move(reef_updates.error()));
    game::tick_wildlife(wildlife, world, vec(R), kWildClock, {});
    std::vector<models::PosedPart> reef;
    gather_wildlife_instances(wildlife, R, kWildClock, reef);
    if (reef.empty()) return fail("No residents near the seeded reef");
    std::set<uint32_t> marine;
    for (std::string_view name : models::sea_creature_names)
        marine.insert(models::animated_model(name).material);
    uint64_t marine_count = 0;
    std::optional<glm::vec3> focus;
    float focus_d = 0.0f;
    for (const models::PosedPart& p : reef) {
        if (!marine.contains(p.packed_material)) continue;
        ++marine_count;
        const float d = distance2(position_of(p), vec(R));
        if (!focus || std::isless(d, focus_d)) {
            focus = position_of(p);
            focus_d = d;
        }
    }
    if (marine_count == 0) return fail("No marine life was placed at the reef");
    const glm::vec3 T = *focus;
    ProbeCamera reef_camera{{}, arr(T), 0.9424778f};
    const bool wet =
        world::block_at(world, {base::floor_to<int32_t>(T.x + 2.4f), base::floor_to<int32_t>(T.y + 0.56f),
                                base::floor_to<int32_t>(T.z + 0.45f)}) == world::Block::Water;
    reef_camera.eye = arr(T + (wet ? glm::vec3(2.4f, 0.56f, 0.45f) : glm::vec3(0.3f, 0.16f, 0.8f)));
    if (auto d = drain_habitat_uploads(ctx, reef_camera, std::move(*reef_updates), true); !d)
        return fail(std::move(d.error()));
    {
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, reef_camera, kDayTime, none, reef, {}, true); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, "living-reef"); !s) return fail(std::move(s.error()));
    }

    // Each sea model alone at the reef point.
    const uint64_t colour_bytes =
        uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    Value::Object species;
    for (uint16_t kind = 0; kind < kSeaTakes.size(); ++kind) {
        const SeaTake& take = kSeaTakes[kind];
        const std::string_view name = wild_asset_name(kind);
        const float c = std::cos(0.2f), s = std::sin(0.2f);
        glm::mat4 m(glm::vec4(c, 0.0f, -s, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                    glm::vec4(s, 0.0f, c, 0.0f), glm::vec4(vec(R), 1.0f));
        std::vector<models::PosedPart> posed;
        models::pose_wild_asset(kind, m, kWildClock, posed);
        const auto [lo, hi] = posed_bounds(posed);
        const glm::vec3 half = (hi - lo) * 0.5f;
        const float r = std::fmax(std::fmax(half.x, half.y), half.z);
        const float d = 3.35f * r + 0.19f;
        const glm::vec3 dir = glm::normalize(glm::vec3(1.0f, take.a, take.b));
        const ProbeCamera camera{arr(vec(R) + d * dir), R, 0.7504916f};
        auto empty = render_and_read(ctx, camera, {}, true);
        if (!empty) return fail(std::move(empty.error()));
        auto with = render_and_read(ctx, camera, posed, true);
        if (!with) return fail(std::move(with.error()));
        const uint64_t pixels = changed_depth_pixels(*empty, *with, colour_bytes);
        if (pixels <= ctx.target->width)
            return fail("Marine mesh is missing or hidden: " + std::string(name));
        if (auto shot = save_probe_shot(ctx, "marine-" + std::string(take.short_name)); !shot)
            return fail(std::move(shot.error()));
        const uint64_t bones = posed.size(), triangles = triangles_of(posed);
        if (auto ok = check_sea_model(name, pixels, ctx.target->width, bones, triangles); !ok)
            return fail(std::move(ok.error()));
        species[std::string(take.short_name)] =
            Value(Value::Object{{"name", Value(std::string(name))},
                                {"model", Value(std::string(models::sea_creature_names[kind]))},
                                {"pixels", Value(pixels)},
                                {"bones", Value(bones)},
                                {"triangles", Value(triangles)}});
    }

    // The woodland: the nearest stone.
    const std::array<float, 3> W{float(spots.wood[0]), float(spots.wood[1]) + 1.0f, float(spots.wood[2])};
    auto wood_updates = settle_habitat_streaming(world, W);
    if (!wood_updates) return fail(std::move(wood_updates.error()));
    game::tick_wildlife(wildlife, world, vec(W), kWildClock, {});
    std::vector<models::PosedPart> woodland;
    gather_wildlife_instances(wildlife, W, kWildClock, woodland);
    const uint64_t rocks =
        uint64_t(std::count_if(woodland.begin(), woodland.end(), [](const models::PosedPart& p) {
            return p.packed_material >= kFirstStoneSurface && p.packed_material <= kLastStoneSurface;
        }));
    if (rocks == 0) return fail("No collectible geology generated in woodland");
    const glm::vec3 stone = position_of(*nearest_stone(woodland, W)) + glm::vec3(0.0f, 0.1f, 0.0f);
    constexpr std::array<std::array<float, 3>, 3> kOffsets{
        {{0.85f, 0.85f, 0.75f}, {-0.7f, 1.2f, -0.5f}, {0.1f, 1.4f, 0.1f}}};
    const std::array<float, 3> offset =
        first_clear_offset(kOffsets, solid, arr(stone)).value_or(std::array<float, 3>{0.0f, 1.6f, 0.0f});
    const ProbeCamera wood_camera{arr(stone + vec(offset)), arr(stone), 0.8552113f};
    if (auto d = drain_habitat_uploads(ctx, wood_camera, std::move(*wood_updates), false); !d)
        return fail(std::move(d.error()));
    {
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, wood_camera, kDayTime, none, woodland, {}, false); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, "woodland-stones"); !s) return fail(std::move(s.error()));
    }

    // Back to the overview for the scenes that follow.
    auto home = settle_habitat_streaming(world, world.spawn_point());
    if (!home) return fail(std::move(home.error()));
    if (auto d = drain_habitat_uploads(ctx, overview_camera(world), std::move(*home), false); !d)
        return fail(std::move(d.error()));

    return Value(Value::Object{{"species", Value(std::move(species))},
                               {"resident_marine_animals", Value(marine_count)},
                               {"resident_woodland_rocks", Value(rocks)}});
}

}  // namespace mf::probe
