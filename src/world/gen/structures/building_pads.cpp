#include "world/gen/structures/building_pads.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/column_cache.h"

namespace mf::world {
namespace {

// Weathering of tower walls, keyed by local coordinates so that equal towers weather alike.
uint64_t local_hash(uint64_t seed, int32_t a, int32_t b, int32_t c) {
    return mix(widen(a) * K1 ^ widen(b) * K3 ^ widen(c) * K2 ^ seed ^ 0x814f);
}

// The tower's stair, one ring position per level.
constexpr std::array<std::pair<int32_t, int32_t>, 16> kStairRing = {{{2, 1},
                                                                     {2, 0},
                                                                     {2, -1},
                                                                     {2, -2},
                                                                     {1, -2},
                                                                     {0, -2},
                                                                     {-1, -2},
                                                                     {-2, -2},
                                                                     {-2, -1},
                                                                     {-2, 0},
                                                                     {-2, 1},
                                                                     {-2, 2},
                                                                     {-1, 2},
                                                                     {0, 2},
                                                                     {1, 2},
                                                                     {2, 2}}};

std::pair<int32_t, int32_t> stair(int64_t i) {
    return kStairRing[static_cast<size_t>(((i % 16) + 16) % 16)];
}

}  // namespace

std::pair<int32_t, int32_t> Placement::world_column(int32_t lx, int32_t lz) const {
    switch (rotation & 3u) {
        case 1:
            return {origin_x - lz, origin_z + lx};
        case 2:
            return {origin_x - lx, origin_z - lz};
        case 3:
            return {origin_x + lz, origin_z - lx};
        default:
            return {origin_x + lx, origin_z + lz};
    }
}

void Placement::put(int32_t lx, int32_t ly, int32_t lz, Block block) const {
    const auto [x, z] = world_column(lx, lz);
    sink->put(x, floor_y + ly, z, block);
}

void for_each_column_in_rect(const Placement& placement, uint64_t seed, int32_t x0, int32_t z0, int32_t x1,
                             int32_t z1, Block floor_block) {
    if (z0 > z1 || x0 > x1) return;
    BlockSink& sink = *placement.sink;
    const SinkBox box = sink.box;
    const int32_t floor_y = placement.floor_y;
    for (int32_t lz = z0; lz <= z1; ++lz) {
        for (int32_t lx = x0; lx <= x1; ++lx) {
            const auto [x, z] = placement.world_column(lx, lz);
            // Columns outside the box are never sampled.
            if (x < box.x0 || x > box.x1 || z < box.z0 || z > box.z1) continue;
            const int32_t g = sample_column_cached(seed, x, z).height;
            if (g < floor_y - 1) {
                for (int32_t y = std::max(box.y0, g); y <= std::min(box.y1, floor_y - 2); ++y)
                    sink.put(x, y, z, Block::Brick);
            }
            if (box.y0 <= floor_y - 1 && floor_y - 1 <= box.y1) sink.put(x, floor_y - 1, z, floor_block);
            if (g > floor_y) {
                for (int32_t y = std::max(box.y0, floor_y); y <= std::min(box.y1, g - 1); ++y)
                    sink.put(x, y, z, Block::Air);
            }
        }
    }
}

void rotate_footprint(const Placement& placement, LocalCell a, LocalCell b, Block block) {
    BlockSink& sink = *placement.sink;
    const auto [ax, az] = placement.world_column(a.x, a.z);
    const auto [bx, bz] = placement.world_column(b.x, b.z);
    const SinkBox& box = sink.box;
    const int32_t x0 = std::max(std::min(ax, bx), box.x0);
    const int32_t x1 = std::min(std::max(ax, bx), box.x1);
    const int32_t z0 = std::max(std::min(az, bz), box.z0);
    const int32_t z1 = std::min(std::max(az, bz), box.z1);
    const int32_t y0 = std::max(placement.floor_y + std::min(a.y, b.y), box.y0);
    const int32_t y1 = std::min(placement.floor_y + std::max(a.y, b.y), box.y1);
    if (x0 > x1 || y0 > y1 || z0 > z1) return;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x)
                sink.put(x, y, z, block);
}

void build_tower(uint64_t seed, const Placement& p, int32_t cx, int32_t cz, uint32_t height,
                 int32_t door_side, bool gate) {
    const auto H = static_cast<int32_t>(height);
    for_each_column_in_rect(p, seed, cx - 3, cz - 3, cx + 3, cz + 3, Block::Brick);
    for (int32_t dz = -3; dz <= 3; ++dz) {
        for (int32_t dx = -3; dx <= 3; ++dx) {
            const int32_t x = cx + dx;
            const int32_t z = cz + dz;
            if (std::max(std::abs(dx), std::abs(dz)) == 3) {
                for (int32_t i = 0; i < H; ++i) {
                    Block b;
                    if (dx == 0 && dz == 3 * door_side && i < 3) {
                        b = Block::Air;
                    } else if ((dx == 0 || dz == 0) && i > 3 && (i % 5 == 0 || i % 5 == 1)) {
                        b = Block::Air;
                    } else if (i == 2 || i == H - 2) {
                        b = Block::Stone;
                    } else {
                        const uint64_t h = local_hash(seed, x, i, z);
                        b = i <= 2 && h % 13 == 0 ? Block::Moss
                                                  : (h % 17 == 0 ? Block::DarkStone : Block::Brick);
                    }
                    p.put(x, i, z, b);
                }
            }
            // The roof floor, with the hatch over the stair left open.
            if (!(dx == 2 && dz == 1)) p.put(x, H - 1, z, Block::Brick);
        }
    }
    for (int32_t dz = -4; dz <= 4; ++dz) {
        for (int32_t dx = -4; dx <= 4; ++dx) {
            if (std::max(std::abs(dx), std::abs(dz)) != 4 || std::abs(dx) + std::abs(dz) == 8) continue;
            p.put(cx + dx, H - 2, cz + dz, Block::DarkStone);
            p.put(cx + dx, H - 1, cz + dz, Block::Stone);
            if ((dx + dz) % 2 == 0) p.put(cx + dx, H, cz + dz, Block::Brick);
        }
    }
    if (gate) {
        rotate_footprint(p, {cx - 2, -1, cz - 4}, {cx - 2, 4, cz - 4}, Block::Stone);
        rotate_footprint(p, {cx + 2, -1, cz - 4}, {cx + 2, 4, cz - 4}, Block::Stone);
    }
    const auto [s0x, s0z] = stair(int64_t{2} - H);
    p.put(cx + s0x, 0, cz + s0z, Block::Stone);
    for (int32_t m = 0; m <= H - 3; ++m) {
        const auto [ox, oz] = stair(int64_t{m} + 3 - H);
        if (m >= H - 4) p.put(cx + ox, H - 1, cz + oz, Block::Air);
        p.put(cx + ox, m + 1, cz + oz, Block::Stone);
        p.put(cx + ox, m, cz + oz, Block::Stone);
    }
    p.put(cx - 2, 2, cz, Block::Lantern);
    p.put(cx - 2, H, cz, Block::Lantern);
}

void build_house(uint64_t seed, BlockSink& sink, int32_t x, int32_t y, int32_t z, uint64_t rotation,
                 bool large, uint8_t roof_variant) {
    const int32_t L = large ? 1 : 0;
    const int32_t reach = 5 * L + 7;
    const SinkBox& box = sink.box;
    if (x + reach < box.x0 || x - reach > box.x1 || y + 16 < box.y0 || y - 6 > box.y1 || z + reach < box.z0 ||
        z - reach > box.z1)
        return;
    const Placement p{&sink, rotation, x, y, z};
    const Block R = roof_variant == 0 ? Block::Tiles : Block::DarkStone;
    const auto fill = [&](int32_t ax, int32_t ay, int32_t az, int32_t bx, int32_t by, int32_t bz, Block b) {
        rotate_footprint(p, {ax, ay, az}, {bx, by, bz}, b);
    };

    for_each_column_in_rect(p, seed, -5, -4, 5, 4, Block::Planks);
    for (int32_t lz = -4; lz <= 4; ++lz) {
        for (int32_t lx = -5; lx <= 5; ++lx) {
            const bool zside = std::abs(lz) == 4;
            const bool xside = std::abs(lx) == 5;
            if (!zside && !xside) continue;
            const bool post = (zside && (lx == -5 || lx == 0 || lx == 5)) || (xside && lz == 0);
            for (int32_t n = 0; n <= 4; ++n) {
                const bool door = (lz == 4 && lx == 0 && n <= 2) || (large && lx == 5 && lz == 0 && n <= 2);
                const bool window =
                    (n == 2 || n == 3) &&
                    ((zside && (std::abs(lx) == 2 || std::abs(lx) == 3)) || (xside && std::abs(lz) == 2));
                Block b;
                if (door || (window && n == 2))
                    b = Block::Air;
                else if (n == 0)
                    b = Block::Brick;
                else if (window)
                    b = Block::Glass;
                else if (n == 4 || post)
                    b = Block::Timber;
                else
                    b = Block::Plaster;
                p.put(lx, n, lz, b);
            }
        }
    }
    for (int32_t lx = -6; lx <= 6; ++lx) {
        const int32_t s = std::max(0, 5 - std::abs(lx));
        fill(lx, 5 + s, -5, lx, 5 + s, 5, R);
        p.put(lx, 6 + s, -5, Block::Timber);
        p.put(lx, 6 + s, 5, Block::Timber);
        if (lx == 0) fill(0, 11, -5, 0, 11, 5, Block::Timber);
        if (std::abs(lx) < 5) {
            for (const int32_t lz : {-4, 4}) {
                p.put(lx, 5, lz, lx == 0 || std::abs(lx) == 2 ? Block::Timber : Block::Plaster);
                for (int32_t n = 6; n <= 4 + s; ++n) {
                    Block b = Block::Plaster;
                    if (lx == 0) b = n == 7 || n == 8 ? Block::Glass : Block::Timber;
                    p.put(lx, n, lz, b);
                }
            }
        }
    }
    fill(-4, 0, -3, -3, 11, -3, Block::Brick);
    fill(-4, 12, -3, -3, 12, -3, Block::DarkStone);
    p.put(-3, 1, -2, Block::Lantern);
    p.put(-3, 0, -2, Block::Brick);
    fill(-3, 0, 1, -2, 0, 2, Block::Timber);
    fill(-4, 0, 1, -4, 0, 2, Block::Planks);
    fill(2, 0, -3, 3, 0, -2, Block::Plaster);
    fill(2, 0, -3, 3, 0, -3, Block::Timber);
    p.put(4, 0, -3, Block::Timber);
    p.put(4, 1, -3, Block::Lantern);
    for_each_column_in_rect(p, seed, -1, 5, 1, 6, Block::Brick);
    fill(-1, 3, 5, 1, 3, 6, R);
    fill(-1, 0, 6, -1, 2, 6, Block::Timber);
    p.put(-1, 2, 5, Block::Lantern);
    p.put(1, 0, 6, Block::Moss);
    if (large) {
        for_each_column_in_rect(p, seed, 6, -2, 10, 2, Block::Planks);
        for (int32_t lx = 6; lx <= 10; ++lx) {
            const Block W = lx == 10 ? Block::Timber : Block::Plaster;
            fill(lx, 0, -2, lx, 2, -2, W);
            if (lx == 8) p.put(8, 1, -2, Block::Glass);
            fill(lx, 0, 2, lx, 2, 2, W);
            if (lx == 8) p.put(8, 1, 2, Block::Glass);
            const int32_t r = lx <= 7 ? 4 : 3;
            fill(lx, r, -3, lx, r, 3, R);
        }
        fill(10, 0, -1, 10, 2, 1, Block::Plaster);
        fill(10, 1, -1, 10, 1, 1, Block::Glass);
        fill(7, 0, -1, 9, 0, -1, Block::Timber);
        p.put(9, 1, -1, Block::Lantern);
        p.put(9, 0, 1, Block::Planks);
    } else {
        for_each_column_in_rect(p, seed, 6, -3, 7, 1, Block::Brick);
        fill(6, 3, -3, 7, 3, 1, R);
        fill(7, 0, -3, 7, 2, -3, Block::Timber);
        fill(7, 0, 1, 7, 2, 1, Block::Timber);
        fill(6, 0, -2, 6, 0, 0, Block::Log);
    }
}

}  // namespace mf::world
