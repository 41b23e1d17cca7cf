#pragma once
// Chunk column storage: the blocks of one chunk column and a one-column border (26 x 26
// columns) from y = -60 to 1023, kept as 68 sections of 16 levels that are allocated on the
// first non-zero write. Beside each block sits an auxiliary byte giving shaped blocks their
// form. A Chunk is a plain value: made on one thread, moved whole, never shared while written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

inline constexpr int32_t kChunkSide = 26;         // bordered columns per axis
inline constexpr int32_t kChunkLevels = 1084;     // y = -60 .. 1023
inline constexpr std::size_t kColumnCells = 676;  // 26 x 26
inline constexpr std::size_t kSectionLevels = 16;
inline constexpr std::size_t kSectionBytes = kColumnCells * kSectionLevels;  // 10,816
inline constexpr std::size_t kSectionCount = 68;
inline constexpr std::size_t kChunkCells = kColumnCells * kChunkLevels;  // 732,784

// A height entry holding one of these was never filled.
inline constexpr int16_t kHeightMissingHigh = 0x7FFF;
inline constexpr int16_t kHeightMissingLow = -0x8000;

// One byte per cell of the bordered volume, in sections that exist only once written. An
// absent section reads as all zeros. Copies are deep.
class SectionBytes {
public:
    SectionBytes() = default;
    SectionBytes(const SectionBytes& other);
    SectionBytes& operator=(const SectionBytes& other);
    SectionBytes(SectionBytes&&) noexcept = default;
    SectionBytes& operator=(SectionBytes&&) noexcept = default;

    uint8_t get(std::size_t index) const {
        const auto& s = sections_[index / kSectionBytes];
        return s ? s[index % kSectionBytes] : 0;
    }
    // Stores a byte; allocates the section only for a non-zero value.
    void set(std::size_t index, uint8_t value);
    // Stores into a present section only; returns whether the section was there.
    bool set_if_present(std::size_t index, uint8_t value) {
        auto& s = sections_[index / kSectionBytes];
        if (!s) return false;
        s[index % kSectionBytes] = value;
        return true;
    }

    bool has_section(std::size_t slot) const { return sections_[slot] != nullptr; }
    // The section's bytes, or null when absent.
    const uint8_t* section(std::size_t slot) const { return sections_[slot].get(); }
    // The section's bytes, allocating a zeroed one when absent.
    uint8_t* section_for_write(std::size_t slot);
    std::size_t present_sections() const;

private:
    std::array<std::unique_ptr<uint8_t[]>, kSectionCount> sections_;
};

struct Chunk {
    // Positions, sorted, where surface decoration places nothing; set per build by the workers.
    std::vector<BlockPos> no_decoration;
    SectionBytes blocks;
    SectionBytes aux;
    // Surface height of each bordered column, index (z - z0) * 26 + (x - x0).
    std::array<int16_t, kColumnCells> heights;
    int32_t x0 = -1;
    int32_t y0 = kMinY;
    int32_t z0 = -1;
    // Highest y at which a non-Air block was written; never lowered.
    int32_t top_y = kMinY;
    // Set once a Branch, BirchBranch, Root, Twig or GoldTwig was written; never cleared.
    bool has_branches = false;

    // An empty chunk (all Air, heights missing) for the chunk column `key`.
    explicit Chunk(ChunkKey key);

    ChunkKey key() const {
        return {base::floor_div(x0 + 1, kChunkSize), base::floor_div(z0 + 1, kChunkSize)};
    }

    // The cell index of pos, none outside the bordered volume. x varies fastest, then z, then y.
    std::optional<std::size_t> cell_index(const BlockPos& pos) const {
        const auto dx = static_cast<uint32_t>(pos.x) - static_cast<uint32_t>(x0);
        const auto dy = static_cast<uint32_t>(pos.y) - static_cast<uint32_t>(y0);
        const auto dz = static_cast<uint32_t>(pos.z) - static_cast<uint32_t>(z0);
        if (dy > kChunkLevels - 1 || dx > kChunkSide - 1 || dz > kChunkSide - 1) return std::nullopt;
        return (static_cast<std::size_t>(dy) * kChunkSide + dz) * kChunkSide + dx;
    }
    BlockPos position_of(std::size_t index) const {
        return {x0 + static_cast<int32_t>(index % kChunkSide),
                y0 + static_cast<int32_t>(index / kColumnCells),
                z0 + static_cast<int32_t>((index / kChunkSide) % kChunkSide)};
    }
    bool contains(const BlockPos& pos) const { return cell_index(pos).has_value(); }

    Block block_at(const BlockPos& pos) const {
        const auto i = cell_index(pos);
        return i ? static_cast<Block>(blocks.get(*i)) : Block::Air;
    }
    uint8_t aux_at(const BlockPos& pos) const {
        const auto i = cell_index(pos);
        return i ? aux.get(*i) : 0;
    }
    // The height entry of column (x, z), none outside the bordered columns.
    std::optional<int16_t> height_at(int32_t x, int32_t z) const;

    void set_block(const BlockPos& pos, Block block);
    // Writes the edits, then the facings of ladders and shutters and the fixed forms of
    // ironwork and rugs, then the branch pass.
    void apply_edits(std::span<const BlockEdit> edits);
    // Recomputes the auxiliary form of every branch-like block up to top_y.
    void fix_branch_forms();
};

// A cluster of glow crystals hanging from a cavern ceiling above the column (x, z).
struct GlowCluster {
    int32_t x = 0;
    int32_t z = 0;
    uint64_t seed = 0;
    float radius = 0.0f;
    int32_t layers = 0;
};

// Hangs the cluster's layers under `ceiling_y` (layer f at ceiling_y - f), each narrower than the
// one above and ragged at its edge; writes GlowCrystal only into Air cells of the bordered volume.
void hang_glow_cluster(const GlowCluster& cluster, int32_t ceiling_y, Chunk& chunk);

// The chunk keys a generation probe walks: for i in [start, end), every second chunk of an 8-wide
// grid around the centre, (cx - 8 + 2 (i mod 8), cz - 6 + 2 (i div 8)).
std::vector<ChunkKey> probe_chunk_grid(ChunkKey centre, uint32_t start, uint32_t end);

}  // namespace mf::world
