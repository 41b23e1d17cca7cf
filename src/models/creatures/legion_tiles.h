#pragma once
// Creature tiles: which of the 1343 tiles of the "MFLT" archive sits in which of the 96 GPU
// slots, the "legion-tiles" thread that decodes missing tiles into mip chains, and the queue of
// decoded tiles the renderer uploads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace mf::models {

inline constexpr uint32_t legion_tile_slots = 96;
inline constexpr uint32_t legion_tile_edge = 512;
inline constexpr uint32_t legion_tile_levels = 10;
inline constexpr size_t legion_tile_chain_bytes = 1398100;
inline constexpr uint32_t legion_tile_first_code = 512;

struct TileSlot {
    uint32_t occupied = 0;
    uint32_t tile = 0;
};

struct ReadyTile {
    std::vector<uint8_t> chain;
    uint32_t slot = 0;
    uint32_t tile = 0;
};

struct TileAnswer {
    bool resident = false;
    uint32_t code = 0;  // 512 + slot when resident
};

struct TileStats {
    uint32_t resident = 0;
    uint64_t loads = 0;
};

// Decodes tile `tile` of an "MFLT" archive into its mip chain; none when the index or payload lies
// outside the archive, the PNG does not decode, is not 8-bit RGB/RGBA or is not 512 x 512.
std::optional<std::vector<uint8_t>> read_legion_tile_from(std::span<const std::byte> archive, uint32_t tile);
// The same over the embedded archive.
std::optional<std::vector<uint8_t>> read_legion_tile(uint32_t tile);

// The mip chain of a 512 x 512 RGBA picture, averaged in linear light.
std::vector<uint8_t> build_tile_mip_chain(std::span<const uint8_t> rgba);

// The slot bookkeeping and its loader thread. The game uses one process-wide instance through the
// free functions below; tests make their own with another tile reader.
class LegionTileState {
public:
    using Reader = std::function<std::optional<std::vector<uint8_t>>(uint32_t tile)>;
    explicit LegionTileState(Reader reader);
    ~LegionTileState();
    LegionTileState(const LegionTileState&) = delete;
    LegionTileState& operator=(const LegionTileState&) = delete;

    TileAnswer slot(uint32_t tile);
    std::vector<ReadyTile> take_ready(size_t max);
    void commit(uint32_t slot, uint32_t tile);
    TileStats stats();
    size_t table_size();
    size_t ready_count();

    struct Shared;  // shared with the loader thread

private:
    std::shared_ptr<Shared> shared_;
};

TileAnswer legion_tile_slot(uint32_t tile);
std::vector<ReadyTile> take_ready_legion_tiles(size_t max);
void commit_legion_tile(uint32_t slot, uint32_t tile);
TileStats legion_tile_stats();

}  // namespace mf::models
