// The terrain cull against the land depth over real chunks: what it leaves out of a view is only
// what the land hides, and within the slices that show it still leaves out their hidden squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/land_depth.h"
#include "world/gen/column/chunk_gen.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"

namespace {

using namespace mf;
using namespace mf::gpu;

constexpr uint64_t kSeed = 31'337;
constexpr int32_t kReach = 3;
constexpr uint32_t kWidth = 640, kHeight = 384;

// The chunks around (0, 0) as the upload holds them, each with its packed terrain as a mesh.
struct Ground {
    std::map<world::ChunkKey, ChunkGpu> chunks;
    std::map<world::ChunkKey, world::MeshBuffers> terrain;
    float eye_y = 0.0f;
};

const Ground& ground() {
    static const Ground g = [] {
        Ground out;
        for (int32_t cz = -kReach; cz <= kReach; ++cz)
            for (int32_t cx = -kReach; cx <= kReach; ++cx) {
                const world::Chunk c = world::generate_chunk(kSeed, world::ForestGenerator::Models, cx, cz);
                if (cx == 0 && cz == 0) out.eye_y = float(c.heights[13 * 26 + 13]) + 2.5f;
                QueuedChunkMesh q{{cx, cz}, world::build_chunk(kSeed, cx, cz, c)};
                std::vector<uint8_t> image;
                TerrainFaces faces;
                ChunkGpu& e = out.chunks[{cx, cz}];
                e.packed = pack_chunk_mesh(q, image, &faces);
                e.buffer = rendu::Tampon{};
                e.face_starts = faces.starts;
                e.face_slices = faces.slices;
                e.slice_boxes = face_slice_boxes(image, e.packed.ranges[0], e.face_starts, e.face_slices);
                e.slice_groups = face_slice_groups(image, e.packed.ranges[0], e.face_starts, e.face_slices);
                e.light = q.mesh.light;
                e.opaque_tops = chunk_opaque_tops(e.light);
                e.ground_tops = chunk_ground_tops(e.light);
                TerrainFaces again;
                out.terrain[{cx, cz}] =
                    join_terrain_faces(q.mesh.terrain, q.mesh.face_starts, q.mesh.face_slices, again);
            }
        return out;
    }();
    return g;
}

// Whether index i lies in one of the ranges.
bool in_ranges(const FaceRanges& r, uint32_t i) {
    for (uint32_t k = 0; k < r.count; ++k)
        if (i >= r.ranges[k].first && i < r.ranges[k].first + r.ranges[k].count) return true;
    return false;
}

// Whether every corner of the box lies beyond one side of the picture, in front of the eye.
bool off_picture(const glm::mat4& vp, const Box3& box) {
    std::array<bool, 4> beyond{true, true, true, true};
    for (int c = 0; c < 8; ++c) {
        const glm::vec4 p = vp * glm::vec4(box.min[0] + (c & 1 ? box.max[0] - box.min[0] : 0.0f),
                                           box.min[1] + (c & 2 ? box.max[1] - box.min[1] : 0.0f),
                                           box.min[2] + (c & 4 ? box.max[2] - box.min[2] : 0.0f), 1.0f);
        if (!(p.w > 0.0f)) return false;
        beyond = {beyond[0] && p.x > p.w, beyond[1] && p.x < -p.w, beyond[2] && p.y > p.w,
                  beyond[3] && p.y < -p.w};
    }
    return beyond[0] || beyond[1] || beyond[2] || beyond[3];
}

// Seen from over the middle of the ground at several yaws, each triangle the cull leaves out of
// the directions facing the eye lies wholly behind the land depth (or off the picture, where the
// depth answers for no box), and some of those it leaves out
// lie in slices whose faces as a whole the land does not hide.
TEST(TerrainPieces, WhatTheCullLeavesOutOfARealViewTheLandHides) {
    const Ground& g = ground();
    ASSERT_GT(g.eye_y, 0.0f);
    uint32_t left_out_of_shown = 0;
    for (const float yaw : {0.0f, 0.8f, 2.4f, 4.0f}) {
        SCOPED_TRACE(yaw);
        const glm::vec3 eye(12.0f, g.eye_y, 12.0f);
        const glm::vec3 target = eye + glm::vec3(std::sin(yaw), -0.15f, -std::cos(yaw));
        const glm::mat4 vp = camera_projection(1.2f, kWidth, kHeight) * camera_view(eye, target);
        const LandDepth land = land_depth(vp, eye, kWidth, kHeight, g.chunks, 0, 0, kReach);
        ASSERT_FALSE(land.far.empty());
        uint32_t left_out = 0;
        for (const auto& [key, c] : g.chunks) {
            const world::MeshBuffers& mesh = g.terrain.at(key);
            const FaceRanges turned =
                visible_face_ranges(c.packed.ranges[0].index_count, c.face_starts, c.face_slices,
                                    c.packed.box, {eye.x, eye.y, eye.z}, 0.0f);
            const FaceRanges kept = ranges_past_land(turned, c, land);
            for (uint32_t r = 0; r < kept.count; ++r)
                ASSERT_EQ(kept.ranges[r].count % 3, 0u) << "a range ends inside a triangle";
            for (int j = 0; j < world::kFaceDirections; ++j) {
                const std::vector<world::FaceSlice>& list = c.face_slices[size_t(j)];
                for (size_t k = 0; k < list.size(); ++k) {
                    const uint32_t end =
                        k + 1 < list.size() ? list[k + 1].first : c.face_starts[size_t(j) + 1];
                    const bool slice_hidden = land_hides(land, c.slice_boxes[size_t(j)][k]);
                    for (uint32_t t = list[k].first; t + 3 <= end; t += 3) {
                        if (!in_ranges(turned, t) || in_ranges(kept, t)) continue;
                        Box3 box = empty_box();
                        for (uint32_t i = t; i < t + 3; ++i) {
                            const world::MeshVertex& v = mesh.vertices[mesh.indices[i]];
                            widen(box, v.x, v.y, v.z);
                        }
                        ASSERT_TRUE(land_hides(land, box) || off_picture(vp, box))
                            << "chunk " << key.cx << ", " << key.cz << " direction " << j << " triangle "
                            << t;
                        ++left_out;
                        if (!slice_hidden) ++left_out_of_shown;
                    }
                }
            }
        }
        EXPECT_GT(left_out, 0u);
    }
    EXPECT_GT(left_out_of_shown, 0u);
}

}  // namespace
