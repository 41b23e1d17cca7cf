#include "world/core/sections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/num.h"
#include "world/core/branch_forms.h"
#include "world/core/noise.h"

namespace mf::world {
namespace {

std::unique_ptr<uint8_t[]> zeroed_section() {
    return std::make_unique<uint8_t[]>(kSectionBytes);
}

// Facing neighbours in the order the facing index numbers them: z + 1, x - 1, z - 1, x + 1.
constexpr std::array<std::array<int32_t, 2>, 4> kFacingOffsets = {{{0, 1}, {-1, 0}, {0, -1}, {1, 0}}};

uint8_t facing_of(const Chunk& chunk, const BlockPos& pos) {
    for (uint8_t f = 0; f < 4; ++f) {
        const BlockPos n{pos.x + kFacingOffsets[f][0], pos.y, pos.z + kFacingOffsets[f][1]};
        // Outside the bordered volume or in an absent section reads Air: not solid.
        if (is_solid(chunk.block_at(n))) return f;
    }
    return 0;
}

}  // namespace

SectionBytes::SectionBytes(const SectionBytes& other) {
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (other.sections_[i]) {
            sections_[i] = std::make_unique_for_overwrite<uint8_t[]>(kSectionBytes);
            std::memcpy(sections_[i].get(), other.sections_[i].get(), kSectionBytes);
        }
    }
}

SectionBytes& SectionBytes::operator=(const SectionBytes& other) {
    if (this != &other) {
        SectionBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SectionBytes::set(std::size_t index, uint8_t value) {
    auto& s = sections_[index / kSectionBytes];
    if (!s) {
        if (value == 0) return;
        s = zeroed_section();
    }
    s[index % kSectionBytes] = value;
}

uint8_t* SectionBytes::section_for_write(std::size_t slot) {
    auto& s = sections_[slot];
    if (!s) s = zeroed_section();
    return s.get();
}

std::size_t SectionBytes::present_sections() const {
    return static_cast<std::size_t>(
        std::count_if(sections_.begin(), sections_.end(), [](const auto& s) { return s != nullptr; }));
}

Chunk::Chunk(ChunkKey key) : x0(key.cx * kChunkSize - 1), y0(kMinY), z0(key.cz * kChunkSize - 1) {
    heights.fill(kHeightMissingLow);
}

std::optional<int16_t> Chunk::height_at(int32_t x, int32_t z) const {
    const auto dx = static_cast<uint32_t>(x) - static_cast<uint32_t>(x0);
    const auto dz = static_cast<uint32_t>(z) - static_cast<uint32_t>(z0);
    if (dx > kChunkSide - 1 || dz > kChunkSide - 1) return std::nullopt;
    return heights[dz * kChunkSide + dx];
}

void Chunk::set_block(const BlockPos& pos, Block block) {
    const auto index = cell_index(pos);
    if (!index) return;
    const auto value = block_id(block);
    if (!blocks.set_if_present(*index, value) && block != Block::Air) blocks.set(*index, value);
    // A new block loses whatever form the cell had; an absent aux section stays absent.
    aux.set_if_present(*index, 0);
    if (block != Block::Air) {
        top_y = std::max(top_y, pos.y);
        if (is_branch_like(block)) has_branches = true;
    }
}

void Chunk::apply_edits(std::span<const BlockEdit> edits) {
    for (const auto& e : edits)
        set_block(e.pos, e.block);
    for (const auto& e : edits) {
        const auto index = cell_index(e.pos);
        if (!index) continue;
        switch (e.block) {
            case Block::Ladder:
                aux.set(*index, static_cast<uint8_t>(facing_of(*this, e.pos) + 66));
                break;
            case Block::Shutter:
                aux.set(*index, static_cast<uint8_t>(facing_of(*this, e.pos) + 11));
                break;
            case Block::HangingIron:
                aux.set(*index, 63);
                break;
            case Block::Rug:
                aux.set(*index, 65);
                break;
            default:
                break;
        }
    }
    fix_branch_forms();
}

void Chunk::fix_branch_forms() {
    if (!has_branches) return;
    const std::size_t limit =
        std::min<std::size_t>(kChunkCells, static_cast<std::size_t>(std::max(top_y + 61, 0)) * kColumnCells);
    std::vector<std::pair<std::size_t, Block>> cells;
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        const uint8_t* s = blocks.section(slot);
        if (!s) continue;
        const std::size_t first = slot * kSectionBytes;
        if (first >= limit) break;
        const std::size_t end = std::min(kSectionBytes, limit - first);
        for (std::size_t i = 0; i < end; ++i) {
            const auto b = static_cast<Block>(s[i]);
            if (is_branch_like(b)) cells.emplace_back(first + i, b);
        }
    }
    if (cells.empty()) return;
    // Take the aux bytes out so the chunk stays readable while they are written; later cells
    // see the codes already written for earlier ones.
    SectionBytes taken = std::move(aux);
    aux = SectionBytes();
    for (const auto& [index, block] : cells) {
        const auto code = branch_form_code(block, position_of(index), *this, taken);
        taken.set(index, code);
    }
    aux = std::move(taken);
}

void hang_glow_cluster(const GlowCluster& cluster, int32_t ceiling_y, Chunk& chunk) {
    const int32_t n = cluster.layers;
    if (n < 1) return;
    const auto reach = static_cast<int64_t>(base::saturating_cast<int32_t>(std::ceil(cluster.radius)));
    // Cells outside the bordered volume are never written, so the square is cut to the chunk.
    const int64_t x_lo = std::max<int64_t>(-reach, int64_t{chunk.x0} - cluster.x);
    const int64_t x_hi = std::min<int64_t>(reach, int64_t{chunk.x0} + kChunkSide - 1 - cluster.x);
    const int64_t z_lo = std::max<int64_t>(-reach, int64_t{chunk.z0} - cluster.z);
    const int64_t z_hi = std::min<int64_t>(reach, int64_t{chunk.z0} + kChunkSide - 1 - cluster.z);
    for (int32_t f = 1; f <= n; ++f) {
        const int64_t y = int64_t{ceiling_y} - f;
        if (y < chunk.y0 || y > int64_t{chunk.y0} + kChunkLevels - 1) continue;
        const float r = cluster.radius * (1.0f - 0.85f * static_cast<float>(f - 1) / static_cast<float>(n));
        const uint64_t s = cluster.seed ^ (static_cast<uint64_t>(f) * 0xC4CEB9FE1A85EC53ull);
        for (int64_t dz = z_lo; dz <= z_hi; ++dz) {
            for (int64_t dx = x_lo; dx <= x_hi; ++dx) {
                const auto ix = static_cast<int32_t>(dx), iz = static_cast<int32_t>(dz);
                const float u = lattice_unit(s, ix, iz);
                const float d = std::sqrt(static_cast<float>(dx * dx + dz * dz));
                if (!(0.6f * u + r - 0.3f >= d)) continue;
                const BlockPos p{static_cast<int32_t>(cluster.x + dx), static_cast<int32_t>(y),
                                 static_cast<int32_t>(cluster.z + dz)};
                if (chunk.block_at(p) == Block::Air) chunk.set_block(p, Block::GlowCrystal);
            }
        }
    }
}

std::vector<ChunkKey> probe_chunk_grid(ChunkKey centre, uint32_t start, uint32_t end) {
    std::vector<ChunkKey> keys;
    for (uint32_t i = start; i < end; ++i) {
        keys.push_back({static_cast<int32_t>(int64_t{centre.cx} - 8 + 2 * int64_t{i % 8}),
                        static_cast<int32_t>(int64_t{centre.cz} - 6 + 2 * int64_t{i / 8})});
    }
    return keys;
}

}  // namespace mf::world
