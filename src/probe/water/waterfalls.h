#pragma once
// The waterfall scene: a fixed repro view, a river fall and a crevasse fall are found, framed from
// a clear spot, shot with the falling water's code colours and measured (the water classes on
// screen, and how the fall's sheet sits on the blocks below it).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"
#include "world/core/block.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/mesh/waterfall_mesh.h"

namespace mf::probe {

// What the measures read of the world: the block at a cell.
using BlockLookup = std::function<world::Block(int32_t x, int32_t y, int32_t z)>;

// Water classes of a coded picture, one byte per pixel: 0 not water, 1 falling body, 2 foot,
// 3 mist, 4 other water, 5 pool foam.
std::vector<uint8_t> classify_water_pixels(std::span<const uint8_t> rgba);
// Pixels whose red, green and blue are all at least 200.
uint64_t count_white_pixels(std::span<const uint8_t> rgba);

struct WaterClassSums {
    uint64_t count = 0, white = 0;
    std::array<double, 3> rgb{};
};
base::json::Value water_class_stats(const WaterClassSums& sums);
// The six classes' sums of a normal picture under a class map.
std::array<WaterClassSums, 6> water_class_sums(std::span<const uint8_t> classes,
                                               std::span<const uint8_t> rgba);

// The water sheet's samples against the blocks under them, and where the jet lands.
base::json::Value fall_geometry(const BlockLookup& blocks, const world::FallSighting& fall,
                                std::span<const world::SheetSample> samples);

// The foot of a fall: the brink moved out by the jet's throw and down by the drop.
std::array<float, 3> fall_foot(const world::FallSighting& fall);
// How far the foot lies from the ray from `eye` along unit `forward` (behind the eye: from the eye).
float off_ray_distance(const world::FallSighting& fall, const std::array<float, 3>& eye,
                       const std::array<float, 3>& forward);
// The fall nearest the ray (the first of equals); none for no falls.
std::optional<std::size_t> seen_fall(std::span<const world::FallSighting> falls,
                                     const std::array<float, 3>& eye, const std::array<float, 3>& forward);

// The first clear spot to frame a fall from: three heights, five distances, seven angles, each
// with a clear sightline to just past the fall's middle and not in water; none when none is.
std::optional<ProbeCamera> fall_camera(const BlockLookup& blocks, const world::FallSighting& fall);

// The repro view's camera from a decoded code's feet (blocks), yaw and pitch fields.
ProbeCamera repro_camera(const std::array<float, 3>& feet, uint16_t yaw, int16_t pitch);

// Streams around `at` four times, folding each harvest into `record`.
Result<void> settle_view_streaming(world::World& world, const std::array<float, 3>& at,
                                   gpu::StreamingUpdate& record);
// Coded and normal renders of one view, its shot and its water classes.
Result<base::json::Value> shoot_waterfall_view(ProbeContext& ctx, std::string_view name,
                                               const ProbeCamera& camera, gpu::StreamingUpdate& record);

// The scene (MORROWFEN_PROBE_ONLY=falls): {"centre", "views"}.
Result<base::json::Value> run_waterfalls_probe(ProbeContext& ctx);

}  // namespace mf::probe
