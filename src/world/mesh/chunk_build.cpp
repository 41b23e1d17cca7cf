#include "world/mesh/chunk_build.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "base/hash.h"
#include "base/heap_trim.h"
#include "world/biomes/plant_spots.h"
#include "world/climate/ext_biomes.h"
#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/plant_spot.h"
#include "world/hell/hell_map.h"
#include "world/mesh/lighting.h"
#include "world/mesh/mesh.h"
#include "world/mesh/waterfalls.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// The first level from -60 up to top_y that is not sealed rock (flags as light_chunk gives them),
// less one; -60 at least.
int32_t lowest_unsealed_level(const Chunk& chunk, const std::vector<uint8_t>& sealed) {
    const int32_t top = std::min(chunk.top_y, kMaxY);
    if (top < kMinY) return kMinY;
    int32_t y = kMinY;
    while (y < top && sealed[static_cast<std::size_t>(y - chunk.y0)] != 0)
        ++y;
    return std::max(y - 1, kMinY);
}

void append_mesh(MeshBuffers& to, const MeshBuffers& from) {
    const auto base = static_cast<uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    to.indices.reserve(to.indices.size() + from.indices.size());
    for (const uint32_t i : from.indices)
        to.indices.push_back(i + base);
}

// The meshes of a build grow in buffers kept per thread, which keep their capacity from one build
// to the next; the built chunk then gets exact copies. Growing fresh vectors cost more (copies at
// each doubling, and new pages every time). A build that is packed lends its buffers to the
// packer instead; if the packer keeps or frees them, the next build reserves what they held.
struct BuildScratch {
    MeshBuffers terrain;
    MeshBuffers water;
    MeshBuffers glass;
    MeshBuffers solid;
    FaceMask mask;
    std::vector<uint8_t> sealed;
    std::array<std::size_t, 3> vertex_room{};
    std::array<std::size_t, 3> index_room{};

    std::array<MeshBuffers*, 3> lent() { return {&terrain, &water, &glass}; }

    void clear() {
        for (MeshBuffers* m : {&terrain, &water, &glass, &solid}) {
            m->vertices.clear();
            m->indices.clear();
        }
        const auto meshes = lent();
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            meshes[i]->vertices.reserve(vertex_room[i]);
            meshes[i]->indices.reserve(index_room[i]);
        }
    }
};

MeshBuffers exact_copy(const MeshBuffers& from) {
    MeshBuffers to;
    to.vertices.assign(from.vertices.begin(), from.vertices.end());
    to.indices.assign(from.indices.begin(), from.indices.end());
    return to;
}

}  // namespace

int32_t lowest_meshed_level(const Chunk& chunk) {
    std::vector<uint8_t> sealed;
    light_chunk(chunk, &sealed);
    return lowest_unsealed_level(chunk, sealed);
}

namespace {

// Sixteen horizontal directions a blade can lean toward, as exact constants (no libm).
constexpr std::array<std::array<float, 2>, 16> kBladeDirections = {{
    {1.0f, 0.0f},
    {0.923879504f, 0.382683426f},
    {0.707106769f, 0.707106769f},
    {0.382683426f, 0.923879504f},
    {0.0f, 1.0f},
    {-0.382683426f, 0.923879504f},
    {-0.707106769f, 0.707106769f},
    {-0.923879504f, 0.382683426f},
    {-1.0f, 0.0f},
    {-0.923879504f, -0.382683426f},
    {-0.707106769f, -0.707106769f},
    {-0.382683426f, -0.923879504f},
    {0.0f, -1.0f},
    {0.382683426f, -0.923879504f},
    {0.707106769f, -0.707106769f},
    {0.923879504f, -0.382683426f},
}};

// The salt of the column hash; the same hash check_plant_spot gives its spots.
constexpr uint64_t kTuftColumnSalt = 0xc4ceb9fe1a856d2cull;

bool tuft_ground(Block b) {
    return b == Block::Grass || b == Block::Moss || b == Block::Podzol;
}

// How readily a column grows tufts: broad noise, less on moss and podzol, and less again the
// higher the biome record's decoration class (bare records carry high classes).
float tuft_fertility(uint64_t seed, int32_t x, int32_t z, Block ground) {
    float f = 0.2f + 0.45f * value_noise(seed ^ 0x2f3e'11a5, static_cast<float>(x) / 41.0f,
                                         static_cast<float>(z) / 41.0f);
    if (ground == Block::Moss) f *= 0.8f;
    if (ground == Block::Podzol) f *= 0.6f;
    const Biome biome = sample_column_cached(seed, x, z).biome;
    if (biome.kind == BiomeKind::Ext && biome.ext < 200) {
        const float bare = static_cast<float>(extended_biome(biome.ext).decoration_class) / 16.0f;
        f *= std::max(1.0f - bare, 0.0f);
    }
    return f;
}

// The blades of one tuft standing on (x, y, z): variant v picks the count (2 or 3) and the
// material (the five swaying plant materials); the ground-cover patch the height.
void add_tuft(MeshBuffers& mesh, int32_t x, int32_t y, int32_t z, uint64_t h, uint8_t v, uint8_t patch) {
    static constexpr std::array<float, 4> kPatchHeight = {0.42f, 0.68f, 0.58f, 0.3f};
    const float tall = kPatchHeight[patch & 3] * (0.85f + 0.05f * static_cast<float>(v));
    const int blades = 2 + v % 2;
    const uint32_t material = 21u + v % 5u;
    for (int i = 0; i < blades; ++i) {
        const uint64_t g = base::splitmix64(h + static_cast<uint64_t>(i + 1) * 0x9e3779b97f4a7c15ull);
        const auto& d = kBladeDirections[g & 15];
        const float spread = 0.3f * base::unit_float(g);
        const auto& o = kBladeDirections[(g >> 4) & 15];
        const PlantPoint at = {static_cast<float>(x) + 0.5f + spread * o[0], static_cast<float>(y) - 0.02f,
                               static_cast<float>(z) + 0.5f + spread * o[1]};
        const float height = tall * (0.7f + 0.6f * static_cast<float>((g >> 8) & 255) / 255.0f);
        const float width = 0.07f + 0.05f * static_cast<float>((g >> 16) & 255) / 255.0f;
        const float lean = height * (0.15f + 0.35f * static_cast<float>((g >> 24) & 255) / 255.0f);
        add_plant_blade(mesh, at, {d[0], 0.0f, d[1]}, height, width, lean, material);
    }
}

// A flower: a stiff stem as tall as a single plant before its noise extra, times the species'
// size, and a ring of five petals spread nearly flat at its top, whose tips sway.
void add_flower(MeshBuffers& mesh, const PlantSpot& spot, const FlowerSpecies& species) {
    constexpr uint32_t kStemMaterial = 45;
    const float r = static_cast<float>(spot.hash >> 40) / 16777216.0f;
    const float height = 0.5f * (0.72f + 0.22f * r) * species.size;
    const auto& lean = kBladeDirections[(spot.hash >> 3) & 15];
    const PlantPoint foot = {spot.x, spot.y, spot.z};
    add_plant_blade(mesh, foot, {lean[0], 0.0f, lean[1]}, height, 0.025f, 0.04f, kStemMaterial);
    const PlantPoint top = {spot.x + lean[0] * 0.04f, spot.y + height, spot.z + lean[1] * 0.04f};
    const float petal = 0.07f + 0.05f * species.size;
    const auto first = static_cast<std::size_t>((spot.hash >> 52) & 15);
    for (std::size_t i = 0; i < 5; ++i) {
        // Five petals about a turn: steps of three sixteenths, the last gap four.
        const auto& d = kBladeDirections[(first + 3 * i) & 15];
        add_plant_blade(mesh, top, {d[0], 0.0f, d[1]}, 0.025f, 0.45f * petal, petal, species.material);
    }
}

// The cell over column (x, z)'s ground: the first block down from the top that is not Air or
// leaves, so that edits count and plants grow under tree crowns too; none below `floor`.
std::optional<BlockPos> surface_cell(const Chunk& chunk, int32_t x, int32_t z, int32_t floor) {
    int32_t y = std::min(chunk.top_y, kMaxY);
    while (y >= floor) {
        const Block b = chunk.block_at({x, y, z});
        if (b != Block::Air && b != Block::Leaves && b != Block::GoldLeaves) break;
        --y;
    }
    if (y < floor) return std::nullopt;
    return BlockPos{x, y + 1, z};
}

bool decoration_removed(const Chunk& chunk, const BlockPos& cell) {
    return std::binary_search(chunk.no_decoration.begin(), chunk.no_decoration.end(), cell);
}

// Meadow grass: the salt of the hash that picks a patch's block in its 2 x 2 group.
constexpr uint64_t kMeadowSalt = 0x5e1d'0a7f'93c2'64b1ull;
// Stand heights by ground-cover patch (grass, wheat, golden grass); heather grows none.
constexpr std::array<float, 3> kMeadowStand = {0.38f, 0.82f, 0.64f};
// Plain grass grows a meadow only in the fringe about the long-grass patches.
constexpr float kMeadowFringe = 0.42f;

}  // namespace

std::vector<MeadowPatch> meadow_patches(uint64_t seed, const BlockPos& origin, const Chunk& chunk) {
    std::vector<MeadowPatch> out;
    const PlantBlocks blocks = [&chunk](const BlockPos& p) { return chunk.block_at(p); };
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            for (int32_t gz = 0; gz < 8; gz += 2) {
                for (int32_t gx = 0; gx < 8; gx += 2) {
                    const int32_t x0 = origin.x + 8 * column + gx, z0 = origin.z + 8 * row + gz;
                    const uint64_t g = base::hash64(seed ^ kMeadowSalt, x0, z0);
                    const int32_t x = x0 + static_cast<int32_t>(g & 1),
                                  z = z0 + static_cast<int32_t>((g >> 1) & 1);
                    const auto cell = surface_cell(chunk, x, z, origin.y);
                    if (!cell || chunk.block_at({x, cell->y - 1, z}) != Block::Grass) continue;
                    if (chunk.block_at(*cell) != Block::Air) continue;
                    // The blades cover the whole 2 x 2 group: cutting any of its plants mows them.
                    bool cut = false;
                    for (int32_t dz = 0; dz < 2 && !cut; ++dz)
                        for (int32_t dx = 0; dx < 2 && !cut; ++dx) {
                            const auto c = surface_cell(chunk, x0 + dx, z0 + dz, origin.y);
                            cut = c && decoration_removed(chunk, *c);
                        }
                    if (cut) continue;
                    // The same column hash as the tufts, so patch edges fray alike.
                    const uint64_t h = base::hash64(seed ^ kTuftColumnSalt, x, z);
                    const SurfacePatch patch = surface_patch_at(seed, x, z, h, 0.0f);
                    if (patch.kind >= kMeadowStand.size()) continue;
                    if (patch.kind == 0 && !(patch.coverage > kMeadowFringe)) continue;
                    const PlantSpot spot = check_plant_spot(seed, *cell, blocks);
                    if (spot.kind == 2 || spot.shaded) continue;
                    const float jx = 0.7f * (base::unit_float(base::splitmix64(g ^ 1)) - 0.5f);
                    const float jz = 0.7f * (base::unit_float(base::splitmix64(g ^ 2)) - 0.5f);
                    const float stand =
                        kMeadowStand[patch.kind] * (0.85f + 0.3f * base::unit_float(base::splitmix64(g ^ 3)));
                    out.push_back({static_cast<float>(x) + 0.5f + jx, static_cast<float>(cell->y),
                                   static_cast<float>(z) + 0.5f + jz, stand});
                }
            }
        }
    }
    return out;
}

std::pair<MeshBuffers, std::vector<DecorationItem>> decorate_surface_section(uint64_t seed,
                                                                             const BlockPos& origin,
                                                                             const Chunk& chunk) {
    MeshBuffers mesh;
    std::vector<DecorationItem> items;
    const PlantBlocks blocks = [&chunk](const BlockPos& p) { return chunk.block_at(p); };
    for (int32_t z = origin.z; z < origin.z + kChunkSize; ++z) {
        for (int32_t x = origin.x; x < origin.x + kChunkSize; ++x) {
            const auto found = surface_cell(chunk, x, z, origin.y);
            if (!found) continue;
            const BlockPos cell = *found;
            const Block ground = chunk.block_at({x, cell.y - 1, z});
            if (!tuft_ground(ground) || chunk.block_at(cell) != Block::Air) continue;
            if (decoration_removed(chunk, cell)) continue;
            // A plant the player can cut stands on Grass, or on the ground's own surface: moss or
            // podzol that edits raised or sank grows nothing.
            if (ground != Block::Grass && cell.y != column_ground_height(seed, &chunk, x, z)) continue;
            const uint64_t h = base::hash64(seed ^ kTuftColumnSalt, x, z);
            // Flowers and tufts stand only on plant spots, so that the player can cut each one. The
            // spot is dear (trees, props, patches): ask for it only where a flower could stand by
            // the cheap noise rule, or where a tuft could stand if its column were forced.
            PlantSpot likely;
            likely.kind = 0;
            likely.hash = h;
            likely.bloom =
                value_noise(seed ^ 0x6bd4, 0.19f * static_cast<float>(x), 0.19f * static_cast<float>(z));
            likely.spread =
                value_noise(seed ^ 0x611e, 0.09f * static_cast<float>(x), 0.09f * static_cast<float>(z));
            const bool may_flower = spot_flower(seed, x, z, likely).has_value();
            const float fertility = tuft_fertility(seed, x, z, ground);
            if (!may_flower && !plant_patch_at(seed, x, z, h, fertility, true)) continue;
            const PlantSpot spot = check_plant_spot(seed, cell, blocks);
            if (spot.kind == 2) continue;
            if (const auto species = spot_flower(seed, x, z, spot)) {
                add_flower(mesh, spot, kFlowerSpecies[*species]);
                items.push_back({x, cell.y, z, kFlowerDecoration + *species});
            }
            // A flower patch's tall plants are forced to keep tufts about them even on poor ground.
            const auto variant = plant_patch_at(seed, x, z, h, fertility, spot.kind == 1);
            if (!variant) continue;
            const SurfacePatch patch = surface_patch_at(seed, x, z, h, 0.0f);
            add_tuft(mesh, x, cell.y, z, h, *variant, patch.kind);
            items.push_back({x, cell.y, z, *variant});
        }
    }
    return {std::move(mesh), std::move(items)};
}

namespace {

// Everything but the terrain, water and glass meshes, which are left in the scratch buffers.
BuiltChunk build_into_scratch(BuildScratch& scratch, uint64_t seed, int32_t cx, int32_t cz,
                              const Chunk& chunk) {
    BuiltChunk out;
    out.cx = cx;
    out.cz = cz;
    // Every table the sweep and the light read is laid out from the chunk's own corner: a key
    // that differs from the chunk's names the result only, and the meshes are the chunk's.
    const ChunkKey own = chunk.key();
    cx = own.cx;
    cz = own.cz;

    scratch.clear();
    out.light = light_chunk(chunk, &scratch.sealed);
    const int32_t start = lowest_unsealed_level(chunk, scratch.sealed);
    const int32_t h = std::max(chunk.top_y - start + 1, 1);
    // As make_face_mask(h) would make it; a larger mask from an earlier build serves as well.
    const std::size_t mask_cells =
        static_cast<std::size_t>(std::max(h, kChunkSize)) * static_cast<std::size_t>(kChunkSize);
    if (scratch.mask.size() < mask_cells) scratch.mask.resize(mask_cells);

    const WorldKind kind = world_kind_of_seed(seed);
    std::unique_ptr<HellMapTile> hell_tile;
    if (kind == WorldKind::Hell) {
        hell_tile = std::make_unique<HellMapTile>(hell_map_tile(seed, cx, cz));
        out.light.lava_glow.clear();
    }

    FaceSweepInput in;
    in.seed = seed;
    in.cx = cx;
    in.cz = cz;
    in.chunk = &chunk;
    in.start = start;
    in.h = h;
    in.light = &out.light;
    in.hell_tile = hell_tile.get();
    FaceSweepOutput sweep;
    sweep.terrain = &scratch.terrain;
    sweep.water = &scratch.water;
    sweep.glass = &scratch.glass;
    sweep.solid = &scratch.solid;
    sweep.face_slices = &out.face_slices;
    sweep.face_starts = &out.face_starts;
    sweep_block_faces(in, scratch.mask, sweep);

    out.face_starts[kFaceDirections] = static_cast<uint32_t>(scratch.terrain.indices.size());
    append_mesh(scratch.terrain, scratch.solid);
    pack_terrain_light(scratch.terrain, chunk, out.light, hell_tile.get());

    auto [decoration, items] =
        decorate_surface_section(seed, {cx * kChunkSize, start, cz * kChunkSize}, chunk);
    out.decoration = std::move(decoration);
    out.decoration_items = std::move(items);
    out.meadow = meadow_patches(seed, {cx * kChunkSize, start, cz * kChunkSize}, chunk);

    // Falling water and landmark pieces keep the values their makers give them: they come after
    // the light pass.
    if (kind == WorldKind::Biomes) add_chunk_waterfalls(seed, cx, cz, scratch.water);
    add_map_edge_waterfalls(seed, cx, cz, scratch.water);
    add_relief_waterfalls(seed, cx, cz, scratch.water);
    add_abyss_floor(seed, cx, cz, scratch.terrain);
    out.extra = 0;
    return out;
}

thread_local BuildScratch t_scratch;

void release_build_scratch() {
    t_scratch = BuildScratch{};
}

BuildScratch& build_scratch() {
    static const bool released_when_idle = (base::register_thread_scratch(&release_build_scratch), true);
    (void)released_when_idle;
    return t_scratch;
}

}  // namespace

BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk) {
    BuildScratch& scratch = build_scratch();
    BuiltChunk out = build_into_scratch(scratch, seed, cx, cz, chunk);
    out.terrain = exact_copy(scratch.terrain);
    out.water = exact_copy(scratch.water);
    out.glass = exact_copy(scratch.glass);
    return out;
}

BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk, const ChunkPacker& pack) {
    BuildScratch& scratch = build_scratch();
    BuiltChunk out = build_into_scratch(scratch, seed, cx, cz, chunk);
    const auto meshes = scratch.lent();
    const std::array<MeshBuffers*, 3> built = {&out.terrain, &out.water, &out.glass};
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        scratch.vertex_room[i] = std::max(scratch.vertex_room[i], meshes[i]->vertices.capacity());
        scratch.index_room[i] = std::max(scratch.index_room[i], meshes[i]->indices.capacity());
        std::swap(*built[i], *meshes[i]);
    }
    if (pack) pack(out);
    // What the packer kept goes out as exact copies; the buffers come back for the next build.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (built[i]->vertices.empty() && built[i]->indices.empty()) continue;
        std::swap(*built[i], *meshes[i]);
        *built[i] = exact_copy(*meshes[i]);
    }
    return out;
}

}  // namespace mf::world
