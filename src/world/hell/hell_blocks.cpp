// Hell blocks: the block at a position, the surface block and the chunk fill, which apply the
// same rules in the same order (bedrock limits, the column's layers, dressing, carving).
#include <algorithm>
#include <limits>

#include "world/caves/cavern_lattice.h"
#include "world/core/noise.h"
#include "world/core/sections.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"
#include "world/hell/hell_land.h"
#include "world/hell/hell_sections.h"

namespace mf::world {
namespace {

constexpr int32_t kYMin = -28;
constexpr int32_t kYMax = 255;

bool lava_covered(const HellColumn& c) {
    return c.floor < c.lava_level || c.lava_column;
}

Block massif_rock(uint64_t seed, int32_t x, int32_t y, int32_t z) {
    const uint64_t k = hash3(seed, x >> 1, y >> 1, z >> 1, 0xB4Eull) % 89;
    if (k < 3) return Block::Magma;
    if (k < 5) return Block::EmberOre;
    const uint64_t m =
        hash3(seed, base::floor_div(x, 13), base::floor_div(y, 5), base::floor_div(z, 13), 0xB4Dull) % 7;
    if (m == 0) return Block::BasaltColumn;
    return m < 3 ? Block::Blackstone : Block::Hellstone;
}

// The ground at depth h under the floor, with u the level's own fraction.
Block ground_block(uint64_t seed, const HellColumn& c, int32_t x, int32_t y, int32_t z, int32_t h, float u) {
    if (h == 0 && c.platform) return Block::Obsidian;
    if (lava_covered(c) && h < 2)
        return u < 0.5f ? Block::Magma : u < 0.72f ? Block::Obsidian : Block::Blackstone;
    switch (c.region) {
        case HellRegion::LavaSea:
            if (h == 0) {
                if (c.floor < -10 && u < 0.4f) return Block::Magma;
                if (c.floor < -10 && u < 0.55f) return Block::Obsidian;
                return u < 0.8f ? Block::Hellstone : Block::Blackstone;
            }
            break;
        case HellRegion::BasaltTerraces:
            if (h <= 3) return (h == 0 && u < 0.07f) ? Block::Magma : Block::BasaltColumn;
            break;
        case HellRegion::CrimsonAshForest:
            if (h <= 1) {
                if (c.floor < -10) return Block::Magma;
                return (h == 0 && u < 0.35f) ? Block::Hellstone : Block::Ash;
            }
            break;
        case HellRegion::CrystalWastes:
            if (h == 0) return u < 0.03f ? Block::GlowCrystal : Block::Hellstone;
            break;
        case HellRegion::BoneCanyons:
            if (h <= 1) return u < 0.3f ? Block::Bone : u < 0.6f ? Block::Hellstone : Block::Ash;
            break;
    }
    return hell_deep_rock(seed, x, y, z);
}

bool stone_or_ash(Block b) {
    return b == Block::Hellstone || b == Block::Ash;
}

float fnoise(uint64_t seed, float scale, int32_t x, int32_t z) {
    return value_noise(seed, scale * static_cast<float>(x), scale * static_cast<float>(z));
}

// The block of (x, y, z); `carved(y)` answers the cavern test for a level that may be carved.
template <class Carved>
Block choose_block(uint64_t seed, const HellColumn& c, int32_t x, int32_t y, int32_t z,
                   const Carved& carved) {
    if (y > 255) return Block::Air;
    if (y < -26 || y > 253) return Block::HellBedrock;
    Block b;
    bool may_carve;
    if (c.solid) {
        b = massif_rock(seed, x, y, z);
        may_carve = true;
    } else if (y < c.floor) {
        const int32_t h = c.floor - 1 - y;
        b = ground_block(seed, c, x, y, z, h, unit_float(hash3(seed, x, y, z, 0x6A0Dull)));
        // The last levels under the floor stay whole.
        const int32_t kept = (c.platform || (lava_covered(c) && c.floor < c.ceiling)) ? 5 : 1;
        may_carve = y < c.floor - kept;
    } else if (y < c.ceiling) {
        if (c.lava_column || y < c.lava_level) return Block::Lava;
        if (c.has_span == 1 && y >= c.span_bottom && y < c.span_top) {
            const int32_t d = c.span_top - 1 - y;
            return hell_structure_block(seed, c, x, y, z, hell_stone_at(seed, x, y, z, d), true, d, kYMin,
                                        kYMax);
        }
        return Block::Air;
    } else if (y == c.ceiling) {
        const float p = c.region == HellRegion::CrimsonAshForest ? 0.04f
                        : c.region == HellRegion::CrystalWastes  ? 0.14f
                                                                 : 0.025f;
        if (unit_float(hash3(seed, x, y, z, 0x2F0Full)) < p)
            b = Block::GlowCrystal;
        else if (c.lava_column)
            b = Block::Magma;
        else
            b = hell_deep_rock(seed ^ 1, x, y, z);
        may_carve = true;
    } else {
        b = hell_deep_rock(seed ^ 1, x, y, z);
        may_carve = true;
    }
    b = hell_structure_block(seed, c, x, y, z, b, false, 0, kYMin, kYMax);
    if (b == Block::HellBedrock || y < -24 || y > 253) return b;
    if (may_carve && carved(y)) return y < -12 ? Block::Lava : Block::Air;
    return b;
}

}  // namespace

Block hell_deep_rock(uint64_t seed, int32_t x, int32_t y, int32_t z) {
    const uint64_t k = hash3(seed, x >> 1, y >> 1, z >> 1, 0x5718ull) % 97;
    if (k < 3) return Block::Magma;
    if (k == 3 && y < -16) return Block::Obsidian;
    const uint64_t m =
        hash3(seed, base::floor_div(x, 11), base::floor_div(y, 7), base::floor_div(z, 11), 0x5717ull) % 9;
    if (m < 2) return Block::Blackstone;
    return m == 2 ? Block::BasaltColumn : Block::Hellstone;
}

Block hell_structure_block(uint64_t seed, const HellColumn& c, int32_t x, int32_t y, int32_t z, Block b,
                           bool in_span, int32_t span_depth, int32_t y_min, int32_t y_max) {
    if (!hell_structures_enabled()) return b;
    // A ragged bedrock edge.
    float p = 0.0f;
    if (y == y_min + 2 || y == y_max - 2) p = 0.5f;
    if (y == y_min + 3 || y == y_max - 3) p = 0.22f;
    if (p > unit_float(hash3(seed, x, y, z, 0xBED0ull))) return Block::HellBedrock;

    if (in_span && span_depth < 3) {
        if (c.region == HellRegion::CrimsonAshForest && span_depth == 0 && stone_or_ash(b) &&
            fnoise(seed ^ 0x9171ull, 0.11f, x, z) > 0.4f)
            return Block::Nylium;
        if (c.region == HellRegion::BoneCanyons && stone_or_ash(b) &&
            fnoise(seed ^ 0x5011ull, 0.07f, x, z) > 0.42f)
            return Block::SoulSand;
    }
    if (!c.solid && y < c.floor && c.floor - 1 - y < 3) {
        const int32_t h = c.floor - 1 - y;
        switch (c.region) {
            case HellRegion::LavaSea:
            case HellRegion::BasaltTerraces:
                if (h == 0 && c.floor < -7 && !lava_covered(c) &&
                    unit_float(hash3(seed, x, y, z, 0xB415ull)) < 0.14f)
                    return Block::HellBrimstone;
                break;
            case HellRegion::CrimsonAshForest:
                if (h == 0 && c.floor >= -10 && stone_or_ash(b) &&
                    fnoise(seed ^ 0x9171ull, 0.11f, x, z) > 0.4f)
                    return Block::Nylium;
                break;
            case HellRegion::BoneCanyons:
                if (stone_or_ash(b) && fnoise(seed ^ 0x5011ull, 0.07f, x, z) > 0.42f) return Block::SoulSand;
                break;
            default:
                break;
        }
        if (b == Block::Obsidian && lava_covered(c))
            return unit_float(hash3(seed, x, y, z, 0xB51ull)) < 0.22f ? Block::WeepingObsidian : b;
    }
    if (b == Block::Hellstone || b == Block::Blackstone || b == Block::BasaltColumn) {
        const uint64_t k = hash3(seed, x >> 1, y >> 1, z >> 1, 0xE0BEull) % 157;
        if (k < 2 && b != Block::BasaltColumn) return Block::EmberOre;
        if (k == 2 && y <= 1) return Block::HellBrimstone;
    }
    return b;
}

Block hell_block_at(uint64_t seed, const HellColumn& c, int32_t x, int32_t y, int32_t z) {
    return choose_block(seed, c, x, y, z, [&](int32_t level) {
        const HellCavernLattice lattice = hell_cavern_lattice(seed, {x, level, z}, {1, 1, 1});
        return hell_cavern_open(lattice, x, level, z);
    });
}

Block hell_surface_block(uint64_t seed, const HellColumn& c, int32_t x, int32_t z) {
    if (c.solid) return Block::Hellstone;
    if (c.floor < c.ceiling && lava_covered(c)) return Block::Lava;
    if (c.platform) return Block::Obsidian;
    return ground_block(seed, c, x, c.floor - 1, z, 0, unit_float(hash3(seed, x, c.floor - 1, z, 0x6A0Dull)));
}

void hell_section_fill(uint64_t seed, Chunk& chunk) {
    const HellCavernLattice lattice =
        hell_cavern_lattice(seed, {chunk.x0, kYMin, chunk.z0}, {kChunkSide, kYMax - kYMin + 1, kChunkSide});
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const HellColumn c = hell_column(seed, x, z);
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            chunk.heights[i] = static_cast<int16_t>(std::clamp<int32_t>(
                c.floor, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
            auto carved = [&](int32_t level) { return hell_cavern_open(lattice, x, level, z); };
            for (int32_t y = kMinY; y <= kYMax; ++y) {
                const Block b = choose_block(seed, c, x, y, z, carved);
                if (b != Block::Air) chunk.set_block({x, y, z}, b);
            }
        }
    }
    build_hell_sections(seed, chunk);
}

std::vector<HellExtra> hell_section_extras(uint64_t seed, int32_t x0, int32_t z0, int32_t cell,
                                           int32_t margin, uint64_t salt) {
    std::vector<HellExtra> out;
    const auto c = static_cast<uint64_t>(cell);
    for (int32_t j = base::floor_div(z0 - margin, cell); j <= base::floor_div(z0 + margin + 26, cell); ++j) {
        for (int32_t i = base::floor_div(x0 - margin, cell); i <= base::floor_div(x0 + margin + 26, cell);
             ++i) {
            const uint64_t h = hash2(seed ^ salt, i, j, 0x4B6B11C9012BC567ull);
            out.push_back(
                {i * cell + static_cast<int32_t>(h % c), j * cell + static_cast<int32_t>((h >> 20) % c), h});
        }
    }
    return out;
}

}  // namespace mf::world
