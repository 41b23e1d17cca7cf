#pragma once
// The far terrain mesh as square rings around a centre, each ring's quads twice the size of the
// ring inside it, and the geomorph that slides every second vertex of a ring onto the coarser
// grid toward the outer edge of its distance band.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mf::world {

struct FarBake;

struct FarMeshRing {
    int32_t has_inner = 0;
    int32_t inner_x0 = 0, inner_z0 = 0, inner_x1 = 0, inner_z1 = 0;
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    int32_t cell = 0;
    bool flag = false;

    // Whether quad (a, b) is part of the ring: inside its bounds and not wholly in the hole.
    bool has_quad(int32_t a, int32_t b) const;
};

// The far mesh's vertices over the rings: each ring's lattice points on or outside its hole.
int32_t far_ring_vertices(std::span<const FarMeshRing> rings);

struct FarVertex {
    bool found = false;
    float x = 0.0f;
    float z = 0.0f;
    float height = 0.0f;
};

struct FarMorphContext {
    std::vector<FarMeshRing> rings;
    const FarBake* bake = nullptr;
    float ref_x = 0.0f;
    float ref_z = 0.0f;
    bool geomorph = true;
};

// Rings around (x, z) out to `limit`, innermost first.
std::vector<FarMeshRing> far_mesh_rings(int32_t x, int32_t z, float limit, float near, float inner);

// Vertex (a, b) of a ring after geomorphing, with its far height.
FarVertex morph_far_vertex(const FarMorphContext& context, const FarMeshRing& ring, int32_t a, int32_t b);

// The height of the drawn (morphed) mesh at the world point (px, pz): none where no ring covers
// it or a corner of its quad has no height.
std::optional<float> far_mesh_height_at(const FarMorphContext& context, float px, float pz);
// Whether the morphed mesh covers the world point (px, pz).
bool far_mesh_covers(const FarMorphContext& context, float px, float pz);

}  // namespace mf::world
