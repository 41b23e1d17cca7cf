// The frame's cull of the terrain the land hides, over real chunks: the 9 x 9 chunks of an Islands
// world around chunk (0, 0), built and packed as the world's workers pack them, with the slices'
// boxes and their squares' groups as the upload reads them from each image, seen from two and a
// half blocks over the middle column at three yaws, at the window's 640 × 360.
// `BM_terrain_past_land` times the terrain cull of every chunk in the view frustum (the directions
// that face the eye, then the slices and squares behind the land depth); "indices" counts the
// terrain indices kept and "ranges" the draws' index ranges, to tell a faster cull from one that
// keeps more. `BM_land_depth_over_chunks` times the drawing of that land depth, as a moving view
// draws it each frame. `BM_face_slice_groups` times the upload's grouping of one chunk's slices, chunk
// after chunk; "groups", "blocks" and "group_bytes" count what the 81 chunks hold of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <cstdint>
#include <map>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/land_depth.h"
#include "world/gen/column/chunk_gen.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"

namespace {

using namespace mf;

constexpr uint64_t kSeed = 20'240'611;
constexpr int32_t kReach = 4;  // chunks from (0, 0) on each side; the land depth's cover
constexpr uint32_t kWidth = 640, kHeight = 384;

struct Ground {
    std::map<world::ChunkKey, std::vector<uint8_t>> images;
    std::map<world::ChunkKey, gpu::ChunkGpu> chunks;
    float eye_y = 0.0f;
};

const Ground& ground() {
    static const Ground g = [] {
        world::register_world_kind(kSeed, world::WorldKind::Islands);
        Ground out;
        for (int32_t cz = -kReach; cz <= kReach; ++cz)
            for (int32_t cx = -kReach; cx <= kReach; ++cx) {
                const world::Chunk c = world::generate_chunk(kSeed, world::ForestGenerator::Models, cx, cz);
                if (cx == 0 && cz == 0) out.eye_y = float(c.heights[13 * 26 + 13]) + 2.5f;
                gpu::QueuedChunkMesh q{{cx, cz}, world::build_chunk(kSeed, cx, cz, c)};
                std::vector<uint8_t>& image = out.images[{cx, cz}];
                gpu::TerrainFaces faces;
                gpu::ChunkGpu& e = out.chunks[{cx, cz}];
                e.packed = gpu::pack_chunk_mesh(q, image, &faces);
                e.buffer = rendu::Tampon{};
                e.face_starts = faces.starts;
                e.face_slices = faces.slices;
                e.slice_boxes =
                    gpu::face_slice_boxes(image, e.packed.ranges[0], e.face_starts, e.face_slices);
                e.slice_groups =
                    gpu::face_slice_groups(image, e.packed.ranges[0], e.face_starts, e.face_slices);
                e.light = q.mesh.light;
                e.opaque_tops = gpu::chunk_opaque_tops(e.light);
                e.ground_tops = gpu::chunk_ground_tops(e.light);
            }
        return out;
    }();
    return g;
}

// The eye over the ground's middle, looking a little down, turned by the bench's argument in
// hundredths of a radian; its view and projection.
std::pair<glm::vec3, glm::mat4> view_over(const Ground& g, const benchmark::State& state) {
    const float yaw = float(state.range(0)) * 0.01f;
    const glm::vec3 eye(12.0f, g.eye_y, 12.0f);
    const glm::vec3 target = eye + glm::vec3(std::sin(yaw), -0.15f, -std::cos(yaw));
    return {eye, gpu::camera_projection(1.2f, kWidth, kHeight) * gpu::camera_view(eye, target)};
}

void BM_terrain_past_land(benchmark::State& state) {
    const Ground& g = ground();
    const auto [eye, vp] = view_over(g, state);
    const gpu::LandDepth land = gpu::land_depth(vp, eye, kWidth, kHeight, g.chunks, 0, 0, kReach);
    const gpu::Frustum frustum = gpu::frustum_planes(vp);
    std::vector<const gpu::ChunkGpu*> seen;
    for (const auto& [key, c] : g.chunks)
        if (gpu::frustum_has_box(frustum, c.packed.box)) seen.push_back(&c);
    uint64_t indices = 0, ranges = 0;
    for (auto _ : state) {
        indices = ranges = 0;
        for (const gpu::ChunkGpu* c : seen) {
            const gpu::FaceRanges turned =
                gpu::visible_face_ranges(c->packed.ranges[0].index_count, c->face_starts, c->face_slices,
                                         c->packed.box, {eye.x, eye.y, eye.z}, 0.0f);
            const gpu::FaceRanges kept = gpu::ranges_past_land(turned, *c, land);
            for (uint32_t i = 0; i < kept.count; ++i)
                indices += kept.ranges[i].count;
            ranges += kept.count;
        }
        benchmark::DoNotOptimize(indices);
    }
    state.counters["chunks"] = double(seen.size());
    state.counters["indices"] = double(indices);
    state.counters["ranges"] = double(ranges);
}
BENCHMARK(BM_terrain_past_land)
    ->ArgName("yaw_centiradians")
    ->Arg(0)
    ->Arg(80)
    ->Arg(240)
    ->Unit(benchmark::kMicrosecond);

// The land depth those boxes are judged against, drawn afresh as for a moving view: "tiles"
// counts the tiles given a depth, "covered" the pixels marked and "digest" hashes both bit for bit,
// "partly_digest" the partly depths and the full tiles' marks, to tell a faster drawing from a
// different one.
void BM_land_depth_over_chunks(benchmark::State& state) {
    const Ground& g = ground();
    const auto [eye, vp] = view_over(g, state);
    for (auto _ : state) {
        const gpu::LandDepth land = gpu::land_depth(vp, eye, kWidth, kHeight, g.chunks, 0, 0, kReach);
        benchmark::DoNotOptimize(land.far.data());
    }
    const gpu::LandDepth land = gpu::land_depth(vp, eye, kWidth, kHeight, g.chunks, 0, 0, kReach);
    state.counters["tiles"] =
        double(std::count_if(land.far.begin(), land.far.end(), [](float f) { return std::isfinite(f); }));
    size_t covered = 0;
    for (const uint64_t w : land.covered)
        covered += size_t(std::popcount(w));
    state.counters["covered"] = double(covered);
    // FNV-1a of the tiles' and the pixels' bits: equal digests, the same depth bit for bit.
    uint32_t digest = 2'166'136'261u;
    const auto mix = [&](const void* data, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            digest = (digest ^ static_cast<const uint8_t*>(data)[i]) * 16'777'619u;
    };
    mix(land.far.data(), land.far.size() * sizeof(float));
    mix(land.covered.data(), land.covered.size() * sizeof(uint64_t));
    state.counters["digest"] = double(digest);
    // And of the partly depths and the full tiles' marks.
    digest = 2'166'136'261u;
    mix(land.partly.data(), land.partly.size() * sizeof(uint16_t));
    mix(land.full.data(), land.full.size() * sizeof(uint64_t));
    state.counters["partly_digest"] = double(digest);
}
BENCHMARK(BM_land_depth_over_chunks)
    ->ArgName("yaw_centiradians")
    ->Arg(0)
    ->Arg(80)
    ->Arg(240)
    ->Unit(benchmark::kMicrosecond);

void BM_face_slice_groups(benchmark::State& state) {
    const Ground& g = ground();
    std::vector<std::pair<const std::vector<uint8_t>*, const gpu::ChunkGpu*>> list;
    for (const auto& [key, c] : g.chunks)
        list.emplace_back(&g.images.at(key), &c);
    size_t i = 0;
    for (auto _ : state) {
        const auto& [image, c] = list[i++ % list.size()];
        const gpu::SliceGroups groups =
            gpu::face_slice_groups(*image, c->packed.ranges[0], c->face_starts, c->face_slices);
        benchmark::DoNotOptimize(groups.groups[0].data());
    }
    size_t groups = 0, blocks = 0, bytes = 0;
    for (const auto& [image, c] : list) {
        const gpu::SliceGroups& s = c->slice_groups;
        for (size_t j = 0; j < s.groups.size(); ++j) {
            groups += s.groups[j].size();
            blocks += s.blocks[j].size();
            bytes += s.groups[j].size() * sizeof(gpu::FaceGroup) +
                     s.blocks[j].size() * sizeof(gpu::FaceBlock) +
                     (s.slice_first[j].size() + s.slice_blocks[j].size()) * sizeof(uint32_t);
        }
    }
    state.counters["groups"] = double(groups);
    state.counters["blocks"] = double(blocks);
    state.counters["group_bytes"] = double(bytes);
}
BENCHMARK(BM_face_slice_groups)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
