#pragma once
// The relief map of a whole planet or Moon: one period of its wrapped surface as 2048 × 2048
// texels, each the map colour of the surface block and the surface height, with its mip chain.
// The sky draws a body's ground from it and probes read heights from it. Maps are baked on one
// background thread "tovalin-body-relief" (fanned out to at most 8 workers below normal
// priority) and the three most recently asked for stay cached.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"

namespace mf::world {

inline constexpr uint32_t kBodyReliefSize = 2048;
// The body kind byte of the Moon (planet kinds are 0 to 7; any larger byte is the Moon).
inline constexpr uint8_t kMoonBodyKind = 10;

struct BodyRelief {
    // Rows of texels, 4 bytes each: red, green, blue of the surface block, then the height byte.
    std::vector<uint8_t> pixels;
    // Level 0 (a copy of `pixels`), then every halved level down to 1 × 1, one after another.
    std::vector<uint8_t> mips;
    uint64_t size = 0;
    float gain = 1.0f;
    uint64_t stamp = 0;
};

// Blocks per texel of a body kind: its surface period / 2048.
float body_relief_texel_size(uint8_t kind);
// Height byte of a level: clamp(round(level + 64), 0, 255); a texel's height is the byte − 64.
uint8_t relief_height_byte(int32_t level);
// Rows per worker for a count of logical processors (0: unknown, taken as 4; at most 8 workers).
uint32_t relief_band_rows(unsigned processors);
// One texel: the colour and height byte of the column it shows.
std::array<uint8_t, 4> body_relief_texel(uint64_t seed, uint8_t kind, uint32_t column, uint32_t row);
// The mip chain of a square map of `side` texels (level 0 first), each level from 2 × 2 blocks
// below it: colour by gamma-correct average, height byte by rounded mean.
std::vector<uint8_t> body_relief_mips(const std::vector<uint8_t>& pixels, uint32_t side);

// Bakes the map of a body on the calling thread, blocking until its mips are done. Fails when a
// worker cannot be started or fails, or when `stop` is raised before the rows are done.
Result<BodyRelief> bake_body_relief(uint64_t seed, uint8_t kind, const std::atomic<bool>* stop = nullptr);
// The height at (x, z) in blocks, bilinear between texel centres, wrapping at the map's edges.
float relief_tile_texel(const BodyRelief& map, float x, float z, float s);

// A small cache of baked maps keyed by seed, most recently used first, baking one map at a time
// on its own thread. The process-wide one bakes with `bake_body_relief`; tests give their own.
class BodyReliefCache {
public:
    using Bake = std::function<Result<BodyRelief>(uint8_t kind, uint64_t seed)>;
    explicit BodyReliefCache(Bake bake, size_t keep = 3);
    ~BodyReliefCache();
    BodyReliefCache(const BodyReliefCache&) = delete;
    BodyReliefCache& operator=(const BodyReliefCache&) = delete;

    // The map of `seed` when it is ready; otherwise none, after starting its bake when no other
    // bake runs. Never waits for a bake.
    std::shared_ptr<const BodyRelief> get(uint8_t kind, uint64_t seed);
    // Whether a bake thread has been started and not yet collected by `get`, and whether it is
    // still working.
    bool bake_pending() const;
    bool bake_running() const;
    // Whether at least one finished map is held.
    bool holds_map() const;
    // Waits for a bake under way (its thread is joined, its map dropped).
    void join_bake();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process-wide cache's answer for a body: its map once baked, else none (starting the bake).
std::shared_ptr<const BodyRelief> body_relief_cached(uint8_t kind, uint64_t seed);
// Whether the process-wide cache holds at least one finished map (it starts no bake).
bool body_relief_ready();
// Stops the process-wide cache's bake under way after its current rows and waits for it: the bake
// reads the generator's tables, which the process takes down as it ends. Later asks bake nothing.
void stop_body_relief_bakes();

}  // namespace mf::world
