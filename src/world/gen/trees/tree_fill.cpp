#include "world/gen/trees/tree_fill.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

constexpr int32_t kTreeCell = 11;
// Feet farther than this outside the box cannot reach it (the largest reach F of any shape is
// at most 10): the reach of the cell search.
constexpr int32_t kFootMargin = 15;

struct ParsedTable {
    std::span<const std::byte> bytes;
    std::array<TreeShape, kTreeShapeCount> shapes{};
    int32_t max_reach = 0;
};

int32_t shape_reach(const TreeShape& s) {
    return std::max({int32_t{s.origin_x}, int32_t{s.origin_z}, s.size_x - s.origin_x, s.size_z - s.origin_z});
}

ParsedTable parse_table(std::span<const std::byte> bytes) {
    ParsedTable t;
    t.bytes = bytes;
    for (std::size_t i = 0; i < kTreeShapeCount; ++i) {
        t.shapes[i] = tree_shape_header(bytes, i);
        t.max_reach = std::max(t.max_reach, shape_reach(t.shapes[i]));
    }
    return t;
}

const ParsedTable& legacy_parsed() {
    static const ParsedTable t = parse_table(legacy_tree_table());
    return t;
}
const ParsedTable& grovemark_parsed() {
    static const ParsedTable t = parse_table(grovemark_tree_table());
    return t;
}

uint64_t column_key(uint64_t seed, int32_t x, int32_t z) {
    return seed ^ widen(x) * K1 ^ widen(z) * K2;
}

// Blocks of each voxel type (index 1..5) by tree kind.
constexpr std::array<std::array<Block, 6>, 4> kKindBlocks = {{
    {Block::Air, Block::Log, Block::Leaves, Block::Branch, Block::Root, Block::Twig},
    {Block::Air, Block::Log, Block::Leaves, Block::Branch, Block::Root, Block::Twig},
    {Block::Air, Block::Birch, Block::Leaves, Block::BirchBranch, Block::Root, Block::Twig},
    {Block::Air, Block::Log, Block::GoldLeaves, Block::Branch, Block::Root, Block::GoldTwig},
}};

bool town_site_within(uint64_t seed, int32_t x, int32_t z, int32_t limit) {
    const auto site = settlement_site_in_cell(seed, x >> 7, z >> 7);
    return site && std::max(std::abs(site->first - x), std::abs(site->second - z)) < limit;
}

int tree_kind(uint64_t seed, uint64_t h, int32_t x, int32_t z) {
    const uint64_t c = (h >> 30) % 10;
    if (c <= 3) {
        const float n =
            value_noise(seed ^ 0x7bb2ull, static_cast<float>(x) * 0.006f, static_cast<float>(z) * 0.006f);
        return n < 0.55f ? 1 : 0;
    }
    if (c <= 5) return 2;
    if (c <= 7) return 0;
    return 3;
}

std::size_t shape_index(int kind, uint64_t u) {
    uint64_t v = 0;
    switch (kind) {
        case 0:
            v = u % 5 == 0 ? 2 : (u & 1);
            break;
        case 1:
            v = 5 + u % 3;
            break;
        case 2:
            v = 3 + (u & 1);
            break;
        default:
            v = u & 1;
            break;
    }
    return static_cast<std::size_t>(2 * v + ((u >> 21) & 1));
}

struct Foot {
    int32_t x = 0;
    int32_t z = 0;
    int32_t base = 0;  // m: the first y above the ground at the foot
    int kind = 0;
    std::size_t shape = 0;
    int rotation = 0;
    bool mirrored = false;
};

void stamp_tree(uint64_t seed, const ParsedTable& table, const Foot& foot, BlockSink& sink) {
    const SinkBox box = sink.box;
    const TreeShape& s = table.shapes[foot.shape];
    const int32_t reach = shape_reach(s);
    const int32_t xa = std::max(box.x0, foot.x - reach);
    const int32_t xb = std::min(box.x1, foot.x + reach);
    const int32_t za = std::max(box.z0, foot.z - reach);
    const int32_t zb = std::min(box.z1, foot.z + reach);
    const int32_t ya = std::max(box.y0, foot.base - 3);
    const int32_t yb = std::min(box.y1, foot.base + int32_t{s.top});
    if (xa > xb || za > zb || ya > yb) return;
    const auto& blocks = kKindBlocks[static_cast<std::size_t>(foot.kind)];
    const std::size_t data = kTreeTableHeader + s.offset;
    const std::size_t voxels = data + (std::size_t{s.size_x} * s.size_z + 1) * 2;
    for (int32_t wz = za; wz <= zb; ++wz) {
        for (int32_t wx = xa; wx <= xb; ++wx) {
            const int32_t dx = wx - foot.x;
            const int32_t dz = wz - foot.z;
            const int32_t e = foot.mirrored ? -dx : dx;
            int32_t lx = e;
            int32_t lz = dz;
            switch (foot.rotation) {
                case 1:
                    lx = dz, lz = -e;
                    break;
                case 2:
                    lx = -e, lz = -dz;
                    break;
                case 3:
                    lx = -dz, lz = e;
                    break;
                default:
                    break;
            }
            lx += s.origin_x;
            lz += s.origin_z;
            if (lx < 0 || lx >= s.size_x || lz < 0 || lz >= s.size_z) continue;
            const std::size_t run =
                data + (static_cast<std::size_t>(lz) * s.size_x + static_cast<std::size_t>(lx)) * 2;
            const uint16_t from = tree_table_u16(table.bytes, run);
            const uint16_t to = tree_table_u16(table.bytes, run + 2);
            if (from >= to) continue;
            const int32_t d = std::max(std::abs(dx), std::abs(dz));
            std::optional<int32_t> ground;
            const auto ground_at = [&] {
                if (!ground) ground = sample_column_cached(seed, wx, wz).height;
                return *ground;
            };
            for (std::size_t at = voxels + from; at < voxels + to; at += 2) {
                const int32_t dy = std::to_integer<int32_t>(table.bytes[at]);
                const uint8_t t = std::to_integer<uint8_t>(table.bytes[at + 1]);
                const int32_t v = foot.base + dy;
                if (t == 1 && dy <= 1) {
                    // A trunk over lower ground on a slope is carried down to it, by at most 3.
                    const int32_t g = ground_at();
                    if (v - 3 <= g && g <= v - 1) {
                        for (int32_t y = g; y <= v - 1; ++y)
                            sink.put(wx, y, wz, blocks[1]);
                    }
                }
                if (t == 4) {
                    // Roots only where the ground is level with the tree's base.
                    const int32_t g = ground_at();
                    if (g != foot.base || (d >= 2 && dy != 0)) continue;
                }
                if (t >= 1 && t <= 5 && v >= ya && v <= yb) sink.put(wx, v, wz, blocks[t]);
            }
        }
    }
}

void fill_voxel_trees(uint64_t seed, const ParsedTable& table, bool grovemark, BlockSink& sink) {
    const SinkBox box = sink.box;
    const int32_t czs = base::floor_div(box.z0 - kFootMargin, kTreeCell);
    const int32_t cze = base::floor_div(box.z1 + kFootMargin, kTreeCell);
    const int32_t cxs = base::floor_div(box.x0 - kFootMargin, kTreeCell);
    const int32_t cxe = base::floor_div(box.x1 + kFootMargin, kTreeCell);
    // A foot farther than the largest reach from the box puts nothing: skipping it early leaves
    // the result unchanged and spares its density and town samples.
    const int32_t near = table.max_reach;
    for (int32_t cz = czs; cz <= cze; ++cz) {
        for (int32_t cx = cxs; cx <= cxe; ++cx) {
            const uint64_t h = mix(seed ^ 0x39b0b7e93e47b847ull ^ widen(cx) * K1 ^ widen(cz) * K2);
            Foot foot;
            foot.x = kTreeCell * cx + 3 + static_cast<int32_t>(h % 9);
            foot.z = kTreeCell * cz + 3 + static_cast<int32_t>((h >> 10) % 9);
            if (foot.x < box.x0 - kFootMargin || foot.x > box.x1 + kFootMargin ||
                foot.z < box.z0 - kFootMargin || foot.z > box.z1 + kFootMargin)
                continue;
            if (foot.x < box.x0 - near || foot.x > box.x1 + near || foot.z < box.z0 - near ||
                foot.z > box.z1 + near)
                continue;
            if (unit(h, 40) > 0.86f * forest_density(seed, foot.x, foot.z) + 0.035f) continue;
            if (town_site_within(seed, foot.x, foot.z, 20)) continue;
            foot.kind = tree_kind(seed, h, foot.x, foot.z);
            const Column col = sample_column_cached(seed, foot.x, foot.z);
            if (col.height < 4 || (col.surface != Block::Grass && col.surface != Block::Moss)) continue;
            foot.base = col.height;
            const uint64_t key = column_key(seed, foot.x, foot.z);
            foot.shape = shape_index(foot.kind, salted_mix(key, 0x9c42));
            const uint64_t r = salted_mix(key, 0xdef6);
            foot.rotation = static_cast<int>(r & 3);
            foot.mirrored = grovemark && ((r >> 7) & 1) != 0;
            stamp_tree(seed, table, foot, sink);
        }
    }
}

constexpr std::array<BushOffset, 1> kBush1 = {{{0, 0, 0}}};
constexpr std::array<BushOffset, 2> kBush2 = {{{0, 0, 0}, {1, 0, 0}}};
constexpr std::array<BushOffset, 4> kBush4 = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
constexpr std::array<BushOffset, 6> kBush6 = {
    {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}}};

void fill_bushes(uint64_t seed, BlockSink& sink) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return;
    const SinkBox box = sink.box;
    for (int32_t zc = box.z0 - 1; zc <= box.z1 + 1; ++zc) {
        for (int32_t xc = box.x0 - 1; xc <= box.x1 + 1; ++xc) {
            const auto bush = bush_at_column(seed, xc, zc);
            if (!bush) continue;
            for (const BushOffset& o : bush->offsets) {
                const int32_t x = xc + o.dx;
                const int32_t z = zc + o.dz;
                int32_t base = bush->base;
                if (o.dx != 0 || o.dz != 0) {
                    base = sample_column_cached(seed, x, z).height;
                    if (std::abs(base - bush->base) > 1) continue;
                }
                sink.put(x, base + o.dy, z, bush->block);
            }
        }
    }
}

Block probe_fill(uint64_t seed, uint8_t forest, Block start, const BlockPos& pos, bool near_settlements) {
    Block answer = start;
    BlockSink sink = BlockSink::for_probe(answer, pos);
    if (near_settlements) sink = sink.near_settlements(seed);
    fill_trees(seed, static_cast<ForestGenerator>(forest), sink);
    return answer;
}

}  // namespace

std::optional<Bush> bush_at_column(uint64_t seed, int32_t x, int32_t z) {
    const uint64_t w = salted_mix(column_key(seed, x, z), 0x1eafb10c);
    if (!(unit(w, 40) < 0.022f)) return std::nullopt;
    const Column col = sample_column_cached(seed, x, z);
    if (col.height < 5) return std::nullopt;
    if (col.surface != Block::Grass && col.surface != Block::Moss && col.surface != Block::Podzol)
        return std::nullopt;
    if (!deep_forest_enabled()) return std::nullopt;
    const float cx = static_cast<float>(x) + 0.5f;
    const float cz = static_cast<float>(z) + 0.5f;
    const float s = tree_spot_weight(seed, cx, cz, static_cast<uint8_t>(col.biome.kind), col.biome.ext);
    if (!(s >= 0.3f) || !(unit(w, 27) <= s)) return std::nullopt;
    if (town_site_within(seed, x, z, 22)) return std::nullopt;
    if (!clear_of_trees(seed, cx, cz, 1.6f)) return std::nullopt;
    Bush bush;
    bush.base = col.height;
    bush.block =
        col.biome.kind == BiomeKind::Autumn && unit(w, 11) < 0.6f ? Block::GoldLeaves : Block::Leaves;
    const float f = static_cast<float>(((w & 0x7fffffull) << 1) | (w >> 63)) * 5.9604645e-8f;
    if (f < 0.38f)
        bush.offsets = kBush1;
    else if (f < 0.6f)
        bush.offsets = kBush2;
    else if (f < 0.84f)
        bush.offsets = kBush4;
    else
        bush.offsets = kBush6;
    return bush;
}

void fill_trees(uint64_t seed, ForestGenerator style, BlockSink& sink) {
    switch (style) {
        case ForestGenerator::Legacy:
            fill_voxel_trees(seed, legacy_parsed(), false, sink);
            break;
        case ForestGenerator::Grovemark:
            fill_voxel_trees(seed, grovemark_parsed(), true, sink);
            break;
        default:
            fill_bushes(seed, sink);
            break;
    }
}

void model_tree_block_at(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos) {
    slot = probe_fill(seed, forest, slot, pos, false);
}

void model_tree_block_near_settlements(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos) {
    slot = probe_fill(seed, forest, slot, pos, true);
}

}  // namespace mf::world
