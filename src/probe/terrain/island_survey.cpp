#include "probe/terrain/island_survey.h"

#include <cmath>

#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

constexpr int32_t kKelpReach = 26;
constexpr float kIslandDayClock = 98.0f;
constexpr float kIslandFov = 1.1868238f;

std::array<float, 2> normalise_or_zero(float a, float b) {
    const float k = 1.0f / std::sqrt(a * a + b * b);
    if (!std::isfinite(k) || !(k > 0.0f)) return {0.0f, 0.0f};
    return {a * k, b * k};
}

std::array<float, 3> as_floats(const std::array<int32_t, 3>& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

}  // namespace

SeabedShot nearest_kelp_bed(const std::function<SeabedShot(int32_t dx, int32_t dz)>& bed_at) {
    SeabedShot best;
    for (int32_t dz = -kKelpReach; dz <= kKelpReach; ++dz) {
        for (int32_t dx = -kKelpReach; dx <= kKelpReach; ++dx) {
            SeabedShot s = bed_at(dx, dz);
            if (s.found && (!best.found || s.offset_sq < best.offset_sq)) best = s;
        }
    }
    return best;
}

std::array<IslandShot, 3> island_survey_shots(const ProbeWorldReport& spots, const SeabedShot& kelp) {
    const auto c = as_floats(spots.coast);
    const auto r = as_floats(spots.reef);
    const auto v = as_floats(spots.river);
    const auto p = as_floats(spots.peak);
    const auto u = normalise_or_zero(c[0] - r[0], c[2] - r[2]);
    const std::array<float, 2> q{u[1], -u[0]};
    IslandShot beach{"ocean-beach",
                     {{r[0] + 12.0f * q[0], 9.0f, r[2] + 12.0f * q[1]},
                      {c[0] + 5.0f * u[0] + 19.0f * q[0], c[1], c[2] + 5.0f * u[1] + 19.0f * q[1]},
                      kIslandFov}};
    const auto w = normalise_or_zero(v[0] - p[0], v[2] - p[2]);
    IslandShot range{
        "mountain-range",
        {{p[0] - 7.0f * w[0], p[1] + 9.0f, p[2] - 7.0f * w[1]}, {v[0], v[1] + 11.0f, v[2]}, kIslandFov}};
    return {beach, range, IslandShot{"coastal-seagrass", kelp.camera, true}};
}

Result<void> run_island_survey_probe(ProbeContext& ctx, const ProbeWorldReport& spots) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The island survey needs the GPU context and the probe world");
    const SeabedWorld seabed = seabed_world(*ctx.world);
    const SeabedShot kelp = nearest_kelp_bed([&](int32_t dx, int32_t dz) {
        return find_seabed_decor(seabed, spots.reef[0], spots.reef[2], dx, dz);
    });
    if (!kelp.found) return fail("No kelp bed found by the reef");
    for (const IslandShot& shot : island_survey_shots(spots, kelp)) {
        if (auto drawn = settle_and_draw(ctx, shot.camera, kIslandDayClock, shot.under_water, shot.name);
            !drawn)
            return fail(std::move(drawn.error()));
        if (auto saved = save_probe_shot(ctx, shot.name); !saved) return fail(std::move(saved.error()));
    }
    return {};
}

}  // namespace mf::probe
