// The bytes of the chunk meshes stay what they were when the face sweep and the light pass were
// made faster: seeded hand-built chunks (terrain, caves, leaves, glass, lamps, lava, levelled and
// roofed water, shaped cells) go through the light record, the face sweep and the packed light,
// and a digest of every output byte is compared with the one recorded from the earlier code.
// Only our own mesh code runs here, so terrain changes elsewhere do not move the digests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh_fixtures.h"
#include "world/mesh/chunk_build.h"

namespace mf::world {
namespace {

struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int32_t in(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % uint64_t(hi - lo + 1)); }
};

struct Digest {
    uint64_t h = 0xCBF29CE484222325ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 0x100000001B3ull;
    }
    template <class T>
    void list(const std::vector<T>& v) {
        const uint64_t n = v.size();
        bytes(&n, sizeof n);
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
    }
    void mesh(const MeshBuffers& m) {
        list(m.vertices);
        list(m.indices);
    }
};

// A chunk of rolling ground over solid rock, with caves, trees, lamps, lava, water and shaped cells.
Chunk seeded_chunk(uint64_t seed, ChunkKey key) {
    Chunk chunk{key};
    Rng rng{seed};
    auto put = [&](int32_t x, int32_t y, int32_t z, Block b, uint8_t aux = 0) {
        chunk.set_block({x, y, z}, b);
        const auto i = chunk.cell_index({x, y, z});
        if (i) chunk.aux.set(*i, aux);
    };
    const Block ground[] = {Block::Grass, Block::Sand, Block::Snow, Block::Moss, Block::Gravel};
    std::vector<int32_t> tops(kColumnCells);
    const int32_t x0 = chunk.x0, z0 = chunk.z0;
    for (int32_t dz = 0; dz < kChunkSide; ++dz) {
        for (int32_t dx = 0; dx < kChunkSide; ++dx) {
            // Smooth slopes with steps, so that faces merge and break.
            const int32_t top = 20 + (dx / 5 + dz / 7) % 6 + (rng.next() % 9 == 0 ? 2 : 0);
            tops[static_cast<std::size_t>(dz * kChunkSide + dx)] = top;
            const Block skin = ground[(dx / 6 + dz / 9) % 5];
            for (int32_t y = kMinY; y <= top; ++y) {
                const Block b =
                    y == top ? skin : (y > top - 3 ? Block::Dirt : (y % 7 == 0 ? Block::Ore : Block::Stone));
                put(x0 + dx, y, z0 + dz, b);
            }
        }
    }
    // Caves, some holding lava.
    for (int k = 0; k < 400; ++k) {
        const int32_t x = x0 + rng.in(0, 25), z = z0 + rng.in(0, 25), y = rng.in(-40, 15);
        put(x, y, z, rng.next() % 6 == 0 ? Block::Lava : Block::Air);
    }
    // Things on the ground: trees, glass, lamps, shaped planks, levelled water, roofed water.
    for (int k = 0; k < 160; ++k) {
        const int32_t dx = rng.in(0, 25), dz = rng.in(0, 25);
        const int32_t x = x0 + dx, z = z0 + dz;
        const int32_t y = tops[static_cast<std::size_t>(dz * kChunkSide + dx)] + 1;
        switch (rng.next() % 8) {
            case 0:
                for (int32_t t = 0; t < 4; ++t)
                    put(x, y + t, z, Block::Log);
                for (int32_t ly = y + 3; ly < y + 6; ++ly)
                    for (int32_t lz = z - 1; lz <= z + 1; ++lz)
                        for (int32_t lx = x - 1; lx <= x + 1; ++lx)
                            if (chunk.block_at({lx, ly, lz}) == Block::Air)
                                put(lx, ly, lz, k % 3 == 0 ? Block::GoldLeaves : Block::Leaves);
                break;
            case 1:
                put(x, y, z, Block::Glass);
                break;
            case 2:
                put(x, y, z, k % 2 ? Block::Lantern : Block::Torch);
                break;
            case 3:
                put(x, y, z, Block::Planks, static_cast<uint8_t>(rng.in(1, 10)));
                break;
            case 4:
                put(x, y, z, Block::Water, static_cast<uint8_t>(rng.in(0xF1, 0xF8)));
                break;
            case 5:
                put(x, y, z, Block::Water);
                put(x, y + 1, z, Block::Brick);
                break;
            case 6:
                put(x, y, z, Block::Glass, static_cast<uint8_t>(rng.in(1, 10)));
                break;
            default:
                put(x, y, z, Block::Brick);
                break;
        }
    }
    return chunk;
}

// The light record, the face sweep and the packed light, as the chunk build runs them.
uint64_t mesh_digest(const Chunk& chunk) {
    const ChunkLight light = light_chunk(chunk);
    const int32_t start = lowest_meshed_level(chunk);
    testing::SweepResult r;
    FaceSweepInput in;
    in.seed = 11;
    in.cx = chunk.key().cx;
    in.cz = chunk.key().cz;
    in.chunk = &chunk;
    in.start = start;
    in.h = std::max(chunk.top_y - start + 1, 1);
    in.light = &light;
    FaceSweepOutput out{&r.terrain, &r.water, &r.glass, &r.solid, &r.slices, &r.starts};
    FaceMask mask = make_face_mask(in.h);
    sweep_block_faces(in, mask, out);
    pack_terrain_light(r.terrain, chunk, light, nullptr);
    pack_terrain_light(r.solid, chunk, light, nullptr);

    Digest d;
    d.mesh(r.terrain);
    d.mesh(r.water);
    d.mesh(r.glass);
    d.mesh(r.solid);
    for (const auto& slices : r.slices)
        for (const FaceSlice& s : slices)
            d.bytes(&s, sizeof s);
    d.bytes(r.starts.data(), sizeof r.starts);
    d.list(light.blocking);
    d.list(light.lava_glow);
    d.list(light.lamps);
    d.bytes(light.ceilings.data(), sizeof light.ceilings);
    d.bytes(light.column_colors.data(), sizeof light.column_colors);
    d.bytes(&start, sizeof start);
    return d.h;
}

TEST(ChunkBytes, MeshesOfSeededChunksKeepTheirBytes) {
    struct Case {
        uint64_t seed;
        ChunkKey key;
        uint64_t digest;
    };
    // Recorded from the build before the sweep read copied cells and the meshes grew in buffers
    // kept per thread.
    const Case cases[] = {
        {1, {0, 0}, 0x3bb5a46807ca11a9ull},
        {2, {3, -2}, 0xf52a00a834d0a365ull},
        {3, {-7, 5}, 0x8c652cfb92bf1c34ull},
    };
    for (const Case& c : cases) {
        const Chunk chunk = seeded_chunk(c.seed, c.key);
        EXPECT_EQ(mesh_digest(chunk), c.digest) << "seed " << c.seed;
    }
}

}  // namespace
}  // namespace mf::world
