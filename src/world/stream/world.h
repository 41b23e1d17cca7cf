#pragma once
// One open world: its loaded chunk columns, every block edit, its world and remesh workers, the
// far terrain, the streamed feeds and the fire and fluids. It is mutated only by the thread that
// owns it and moved whole between threads; dropping it closes the job channels and joins every
// worker. Its inside is world/stream/world_state.h, for the world's own code.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

struct BlockEvent;
struct BuiltChunk;
struct Column;
struct WaveSample;
struct WorldState;

// The streaming at a glance, for the diagnostics: chunks held, chunks being built, workers,
// whether built chunks wait to be taken in, and the wanted chunks still to be sent for building
// (not held, or held but marked for a new mesh, and not being built).
struct StreamCounts {
    uint64_t loaded = 0;
    uint64_t in_flight = 0;
    uint64_t workers = 0;
    bool built_waiting = false;
    uint64_t queued = 0;
};
// The bytes the held chunks keep, for the memory figures: their block and auxiliary sections and
// the rest of each chunk (heights, positions without decoration).
struct ChunkStorage {
    uint64_t chunks = 0;
    uint64_t block_bytes = 0;
    uint64_t aux_bytes = 0;
    uint64_t other_bytes = 0;
};
// No chunk work outstanding: nothing queued, being built, or built and not taken in.
bool streaming_at_rest(const StreamCounts& c);

// Run by the workers on every chunk they build (world/mesh/chunk_build.h).
using ChunkPacker = std::function<void(BuiltChunk&)>;

class World {
public:
    // Starts the workers, sets the process-wide values of the kind and finds the spawn point.
    // The worker count is clamped to 1..12 (0 gives 1) and the view radius by clamp_view_radius. The workers
    // run `pack` on every chunk they build, when given.
    static World create(uint64_t seed, ForestGenerator forest, WorldKind kind, int32_t view_radius,
                        uint64_t workers, ChunkPacker pack = {});

    // The world moved from holds nothing and may only be dropped.
    World(World&& other) noexcept;
    World& operator=(World&&) = delete;
    ~World();

    // Sets the two process-wide circumferences for this world's seed.
    void apply_kind_settings() const;

    bool is_chunk_loaded(int32_t x, int32_t z) const;
    // The auxiliary byte stored in the loaded chunk; 0 when not loaded, outside or absent.
    uint8_t aux_byte_at(const BlockPos& pos) const;
    // The auxiliary byte in effect: an edited cell's stored byte (or 0), else the natural one.
    uint8_t aux_at(const BlockPos& pos) const;

    // Every edit, sorted by x, then y, then z.
    std::vector<BlockEdit> collect_edits() const;
    // Every stored auxiliary-byte edit, sorted by position.
    std::vector<std::pair<BlockPos, uint8_t>> collect_aux_edits() const;

    // Replaces every edit by the list, replaying it within the world's limits.
    void replace_edits(const std::vector<BlockEdit>& edits);
    void replace_plant_cells(const std::vector<BlockPos>& cells);

    // Stops the far work of a world being left (unless MORROWFEN_KEEP_FAR_BAKE is "1").
    void cancel_far_bake();
    StreamCounts stream_counts() const;
    ChunkStorage chunk_storage() const;

    // Takes the block events raised since the last drain (fires, quenched and burnt cells),
    // oldest first, leaving none.
    std::vector<BlockEvent> drain_block_events();
    // Takes the cells where lava met water since the last drain, leaving none.
    std::vector<BlockPos> drain_quenched();

    // Identity and settings.
    uint64_t seed() const;
    WorldKind kind() const;
    ForestGenerator forest() const;
    int32_t view_radius() const;
    // A new view radius (clamped by clamp_view_radius) while the world runs: the next stream chooses the
    // wanted chunks and the far terrain's reach by it.
    void set_view_radius(int32_t radius);
    std::array<float, 3> spawn_point() const;

private:
    World();
    void teardown();

    std::unique_ptr<WorldState> state_;
    friend inline WorldState& state_of(World& world);
    friend inline const WorldState& state_of(const World& world);
};

// Process-wide values written per world by World::create and World::apply_kind_settings.
float overworld_circumference();
int32_t planet_circumference();

// Drops every loaded chunk and restarts the far terrain; the edits stay.
void reset_world_caches(World& world);

// Every recorded plant cell, sorted by position.
std::vector<BlockPos> list_plant_cells(const World& world);

// ---- Block queries and edits ----

// Value of world_cell_block and block_reader_at for a chunk that is not loaded.
inline constexpr uint8_t kNotLoaded = 0xFF;

// The block at pos as the whole game sees it: limits, the floor rule, edits, the loaded chunk,
// sampled blocks, then the generator.
Block block_at(const World& world, const BlockPos& pos);
// Whether the block holding the point (x, y, z) is solid, by block_at.
bool solid_at_point(const World& world, float x, float y, float z);
// The same lookup restricted to loaded chunks: kNotLoaded where block_at would generate.
uint8_t world_cell_block(const World& world, const BlockPos& pos);
// world_cell_block over the box from lo to hi (both included), x fastest, then z, then y; each
// chunk's map is looked up once per run of cells in it.
void world_cell_blocks(const World& world, const BlockPos& lo, const BlockPos& hi, std::vector<uint8_t>& out);
// Whether pos holds a block edit.
bool is_edited(const World& world, const BlockPos& pos);
// The block at pos ignoring edits; (cx, cz) is the chunk key of pos.
Block chunk_block_at(const World& world, int32_t cx, int32_t cz, const BlockPos& pos);
// The ground height of column (x, z).
int32_t world_height_at(const World& world, int32_t x, int32_t z);
// Water depth and wave height at the water-surface vertex on block corner (x, z) of the water
// at level y, in the world's wind (wave_strength) and wave clock.
WaveSample wave_height_at_vertex(const World& world, int32_t x, int32_t y, int32_t z);
// The waves' offset from the still water level `level` (whole: the top of the water at level − 1)
// at (x, z): the heights of the block cell's four corners blended over the triangle the water
// mesh draws there, its diagonal chosen by the corners' depths. 0 in calm air or for a level that
// is not whole.
float water_surface_at(const World& world, float level, float x, float z);
// The world's wind as the waves feel it (also what drifts the smoke of gunfire).
float world_wave_strength(const World& world);
// The auxiliary byte pos has without edits.
uint8_t natural_aux_at(const World& world, int32_t cx, int32_t cz, const BlockPos& pos);

// The block the generator puts at pos, through a per-thread cache in smooth mode.
Block generated_block_at(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos);
// The generated block as a chunk that is not loaded reads it: grass under an opaque block is dirt.
Block generated_cell_block(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos);
// The form code the terrain gives pos without edits (0 for a plain block and beyond y -59..1023 or
// the horizontal limits).
uint8_t generated_form_code(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos);
// The generator's block by world kind, uncached.
Block terrain_block_by_kind(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos);

// The block and form code that surface forms put on top of a column at pos, if any.
std::optional<std::pair<Block, uint8_t>> surface_form_block(uint64_t seed, const Column& column,
                                                            const BlockPos& pos);

// Writes one block with its auxiliary byte; true when anything changed.
bool put_block(World& world, const BlockPos& pos, Block block, uint8_t aux);

struct PlacedLight {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t kind = 0;  // 1 Torch, 2 Lantern
    bool deep = false;

    bool operator==(const PlacedLight&) const = default;
};
// The cells that shine like a torch in the light field besides the world's own lamps.
void set_extra_lights(World& world, std::vector<BlockPos> cells);
const std::vector<BlockPos>& extra_lights(const World& world);

// Every edited Torch and Lantern, sorted by position.
std::vector<PlacedLight> placed_lights(const World& world);
// Every cell whose edit placed Water or Lava, sorted by position.
std::vector<BlockPos> placed_fluid_cells(const World& world);

}  // namespace mf::world
