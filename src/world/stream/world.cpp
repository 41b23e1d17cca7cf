#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "base/log.h"
#include "base/num.h"
#include "base/panic.h"
#include "world/biomes/terrain_block.h"
#include "world/caves/caves.h"
#include "world/core/smooth_mode.h"
#include "world/core/view_range.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/gen/column/surface_forms.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_fill.h"
#include "world/gen/waters/waves.h"
#include "world/hell/hell.h"
#include "world/planets/moon.h"
#include "world/planets/planets.h"
#include "world/relief/finite_map.h"
#include "world/stream/edits/changed_chunks.h"
#include "world/stream/edits/floor.h"
#include "world/stream/streaming/workers.h"
#include "world/stream/wave_settings.h"
#include "world/stream/world_state.h"
#include "world/water/column.h"
#include "world/water/spawn_heading.h"

namespace mf::world {
namespace {

// Makes revision stamps of two worlds never meet; starts at 1 so that no epoch is 0.
std::atomic<uint64_t> g_world_serial{1};

// Frees a container's storage now (clear keeps the capacity).
template <class T>
void release(T& value) {
    T().swap(value);
}

uint64_t next_world_serial() {
    return g_world_serial.fetch_add(1, std::memory_order_relaxed);
}

bool in_horizontal_limits(int32_t x, int32_t z) {
    return std::abs(static_cast<int64_t>(x)) <= kWorldLimit &&
           std::abs(static_cast<int64_t>(z)) <= kWorldLimit;
}

void set_kind_globals(uint64_t seed, WorldKind kind) {
    const bool round_world = kind == WorldKind::Biomes && !map_limit_enabled(seed).has_value();
    const int32_t planet = round_body_period(static_cast<uint8_t>(kind));
    register_world_circumferences({round_world ? kBiomesWorldPeriod : 0.0f, planet});
}

std::array<float, 3> block_centre(const BlockPos& p) {
    return {static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y), static_cast<float>(p.z) + 0.5f};
}

bool grass_or_moss(Block b) {
    return b == Block::Grass || b == Block::Moss;
}

struct SpawnCandidate {
    int32_t x;
    int32_t z;
    int64_t score;
    int32_t h;
};

std::optional<std::array<float, 3>> search_spawn_candidates(const World& world, int32_t bx, int32_t bz) {
    const uint64_t seed = state_of(world).seed;
    std::vector<SpawnCandidate> candidates;
    for (int32_t dz = -48; dz <= 48; dz += 2) {
        for (int32_t dx = -48; dx <= 48; dx += 2) {
            const int32_t x = bx + dx;
            const int32_t z = bz + dz;
            const Column c = sample_column_cached(seed, x, z);
            const int32_t h = c.height;
            if (h < 5 || !grass_or_moss(c.surface)) continue;
            int64_t s = 0;
            const std::array<std::array<int32_t, 2>, 4> around = {
                {{x + 3, z}, {x - 3, z}, {x, z + 3}, {x, z - 3}}};
            for (const auto& [nx, nz] : around) {
                const int64_t d =
                    std::abs(static_cast<int64_t>(sample_column_cached(seed, nx, nz).height) - h);
                s = std::max(s, d);
            }
            int64_t score = s * s * 280 + static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dz) * dz +
                            std::abs(static_cast<int64_t>(h) - 9) * 12;
            if (static_cast<uint8_t>(c.biome.kind) == 4) score += 90;
            candidates.push_back({x, z, score, h});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const SpawnCandidate& a, const SpawnCandidate& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.x != b.x) return a.x < b.x;
        return a.z < b.z;
    });
    for (const auto& c : candidates) {
        if (!grass_or_moss(block_at(world, {c.x, c.h - 1, c.z}))) continue;
        bool clear = block_at(world, {c.x, c.h, c.z}) == Block::Air;
        const std::array<std::array<int32_t, 2>, 5> offsets = {{{0, 0}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}}};
        for (const auto& [ox, oz] : offsets) {
            for (int32_t dy = 1; dy <= 3 && clear; ++dy) {
                if (block_at(world, {c.x + ox, c.h + dy, c.z + oz}) != Block::Air) clear = false;
            }
        }
        if (clear) return block_centre({c.x, c.h, c.z});
    }
    return std::nullopt;
}

// Steps away along the spawn heading and stands on the first solid block below the surface.
std::array<float, 3> fallback_spawn(const World& world, int32_t bx, int32_t bz) {
    const WorldState& ws = state_of(world);
    const auto [hx, hz] = spawn_heading(ws.seed, static_cast<float>(bx), static_cast<float>(bz));
    const auto step = [](int32_t base, float h) {
        const int64_t v = static_cast<int64_t>(base) + base::saturating_cast<int32_t>(h * 90.0f);
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const int32_t x = step(bx, hx);
    const int32_t z = step(bz, hz);
    const int64_t t = static_cast<int64_t>(sample_column_cached(ws.seed, x, z).height) + 40;
    int32_t y = 4;
    if (t >= kMinY) {
        bool found = false;
        for (int64_t n = std::min<int64_t>(t, kMaxY); n >= kMinY + 1; --n) {
            if (is_solid(block_at(world, {x, static_cast<int32_t>(n), z}))) {
                y = static_cast<int32_t>(n) + 1;
                found = true;
                break;
            }
        }
        if (!found) y = is_solid(block_at(world, {x, kMinY, z})) ? kMinY + 1 : 4;
    }
    return block_centre({x, y, z});
}

std::array<float, 3> find_spawn_point(const World& world) {
    const WorldState& ws = state_of(world);
    const uint64_t seed = ws.seed;
    switch (ws.kind) {
        case WorldKind::Moon:
            return block_centre(moon_arrival_point(seed, 0, 0));
        case WorldKind::Hell:
            return block_centre(find_hell_arrival(seed, 0, 0));
        case WorldKind::Islands:
        case WorldKind::Biomes:
            break;
        default:
            return block_centre(planet_arrival_point(static_cast<uint8_t>(ws.kind), seed, 0, 0));
    }
    if (const auto settled = settlement_spawn_point(seed)) return *settled;
    const auto [bx, bz] = world_spawn_point(seed);
    if (const auto found = search_spawn_candidates(world, bx, bz)) return *found;
    return fallback_spawn(world, bx, bz);
}

// Only the surface forms and snow layers that generation writes count as natural.
bool is_natural_form(uint8_t u) {
    return (u >= 1 && u <= 10) || (u >= 218 && u <= 221);
}

bool is_form_base(Block b) {
    return b == Block::Snow || takes_rock_form(b);
}

// Per-thread cache of generated blocks; forest 255 marks an empty slot.
struct GeneratedSlot {
    uint64_t seed = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t forest = 255;
    uint8_t kind = 0;
    uint8_t block = 255;
};

constexpr std::size_t kGeneratedSlots = 8192;

std::array<GeneratedSlot, kGeneratedSlots>& generated_cache() {
    thread_local auto table = std::make_unique<std::array<GeneratedSlot, kGeneratedSlots>>();
    return *table;
}

std::size_t generated_slot(const BlockPos& p) {
    const uint32_t h = (static_cast<uint32_t>(p.x) * 3635633u) ^ (static_cast<uint32_t>(p.y) * 3321397u) ^
                       (static_cast<uint32_t>(p.z) * 2869879u);
    return (h >> 9) & (kGeneratedSlots - 1);
}

const Chunk* loaded_chunk(const World& world, const ChunkKey& key) {
    const WorldState& ws = state_of(world);
    const auto it = ws.loaded.find(key);
    return it == ws.loaded.end() ? nullptr : &it->second;
}

const Block* edit_at(const World& world, const ChunkKey& key, const BlockPos& pos) {
    const WorldState& ws = state_of(world);
    const auto chunk = ws.edits.find(key);
    if (chunk == ws.edits.end()) return nullptr;
    const auto edit = chunk->second.find(pos);
    return edit == chunk->second.end() ? nullptr : &edit->second;
}

// The limits of a replayed edit: inside the horizontal limits, at most y = 1023, and above
// the floor unless the floor cell is open.
bool replay_allowed(const World& world, const BlockPos& p) {
    if (!in_horizontal_limits(p.x, p.z) || p.y > kMaxY) return false;
    if (p.y >= kMinY + 1) return true;
    return p.y == kMinY && floor_cell_is_open(world, p.x, p.z);
}

void mark_loaded_for_remesh(World& world) {
    WorldState& ws = state_of(world);
    for (const auto& [key, chunk] : ws.loaded)
        ws.remesh_dirty.insert(key);
    for (const auto& key : ws.in_flight)
        ws.remesh_dirty.insert(key);
}

}  // namespace

float overworld_circumference() {
    return world_circumferences().overworld;
}
int32_t planet_circumference() {
    return world_circumferences().planet;
}

// ---- Construction and teardown ----

World::World() : state_(std::make_unique<WorldState>()) {}

World::World(World&& other) noexcept = default;

World World::create(uint64_t seed, ForestGenerator forest, WorldKind kind, int32_t view_radius,
                    uint64_t workers, ChunkPacker pack) {
    register_world_kind(seed, kind);
    set_kind_globals(seed, kind);
    const uint64_t n = workers == 0 ? 1 : std::min<uint64_t>(workers, 12);

    World world;
    WorldState& s = state_of(world);
    s.seed = seed;
    s.kind = kind;
    s.forest = forest;

    auto jobs = base::bounded<WorldJob>(2 * n);
    auto results = base::unbounded<WorldJobResult>();
    auto shared_jobs = std::make_shared<SharedReceiver<WorldJob>>();
    shared_jobs->rx = std::move(jobs.rx);
    s.stream_focus = std::make_shared<SharedFocus>();
    for (uint64_t i = 0; i < n; ++i) {
        auto handle = spawn_named(
            "morrowfen-world-" + std::to_string(i),
            [rx = shared_jobs, tx = results.tx, focus = s.stream_focus, seed, forest, pack]() mutable {
                world_job_queue_worker(rx, std::move(tx), focus, seed, forest, default_chunk_maker(pack));
            });
        if (!handle) mf::panic("start world generation worker");
        s.world_workers.push_back(std::move(*handle));
    }
    s.job_tx = std::move(jobs.tx);
    s.built_rx = std::move(results.rx);

    s.far_voxels = far_voxels_new(seed);
    s.view_radius = clamp_view_radius(view_radius);
    s.edit_revision = next_world_serial() << 40;

    auto remesh_jobs = base::unbounded<RemeshJob>();
    auto remesh_results = base::unbounded<ChunkBuild>();
    auto shared_remesh = std::make_shared<SharedReceiver<RemeshJob>>();
    shared_remesh->rx = std::move(remesh_jobs.rx);
    // A failed remesh is answered as skipped on the world workers' result channel.
    s.remesh.remesh_workers =
        start_remesh_workers(shared_remesh, remesh_results.tx, seed, 3, results.tx, pack);
    s.remesh.remesh_tx = std::move(remesh_jobs.tx);
    s.remesh.remesh_rx = std::move(remesh_results.rx);
    // Our own clones of the result senders and shared receivers go with this scope, so the
    // channels disconnect when the last worker ends.

    s.spawn_point = find_spawn_point(world);
    return world;
}

void World::apply_kind_settings() const {
    set_kind_globals(state_->seed, world_kind_of_seed(state_->seed));
}

uint64_t World::seed() const {
    return state_->seed;
}
WorldKind World::kind() const {
    return state_->kind;
}
ForestGenerator World::forest() const {
    return state_->forest;
}
int32_t World::view_radius() const {
    return state_->view_radius;
}
void World::set_view_radius(int32_t radius) {
    radius = clamp_view_radius(radius);
    if (radius == state_->view_radius) return;
    state_->view_radius = radius;
    state_->view_radius_changed = true;
}
std::array<float, 3> World::spawn_point() const {
    return state_->spawn_point;
}

void RemeshPool::shutdown() {
    remesh_tx.reset();
    for (auto& w : remesh_workers)
        (void)w.join();
    remesh_workers.clear();
    remesh_rx = base::Receiver<ChunkBuild>();
}

World::~World() {
    // A World moved from holds nothing.
    if (state_) teardown();
}

void World::teardown() {
    WorldState& s = *state_;
    // Closing the job channel ends the workers once their current job is done.
    s.job_tx.reset();
    for (auto& w : s.world_workers)
        (void)w.join();
    s.horizon = HorizonWorker();
    s.far_voxels = FarVoxelState();
    release(s.wanted);
    release(s.wanted_order);
    release(s.loaded);
    release(s.in_flight);
    release(s.remesh_dirty);
    release(s.edits);
    release(s.aux_edits);
    release(s.plant_cells);
    // A hint thread reads only its own copies; each ends once its cells are done.
    for (EditHintJob& job : s.edit_hint_jobs)
        (void)job.thread.join();
    release(s.edit_hint_jobs);
    release(s.edit_hints);
    release(s.edit_counts);
    s.built_rx = base::Receiver<WorldJobResult>();
    s.stream_focus.reset();
    release(s.world_workers);
    s.sim.block_updates = BlockUpdates();
    s.remesh.shutdown();
}

void reset_world_caches(World& world) {
    WorldState& s = state_of(world);
    release(s.loaded);
    s.wanted.clear();
    s.wanted_order.clear();
    s.remesh_dirty.clear();
    s.wanted_key.reset();

    HorizonWorker old_horizon = std::exchange(s.horizon, HorizonWorker());
    old_horizon.cancel->cancelled.store(true);
    FarVoxelState old_far = std::exchange(s.far_voxels, far_voxels_new(s.seed));
    auto dropper =
        spawn_named("tovalin-far-drop", [h = std::move(old_horizon), f = std::move(old_far)]() mutable {
            HorizonWorker drop_h = std::move(h);
            FarVoxelState drop_f = std::move(f);
        });
    if (dropper) dropper->detach();
}

// ---- Bulk edit operations ----

void World::replace_edits(const std::vector<BlockEdit>& list) {
    WorldState& s = *state_;
    s.edit_revision += 1;
    s.edit_epoch = next_world_serial() << 40;
    release(s.edit_counts);
    release(s.edits);
    release(s.aux_edits);
    s.sim.block_updates.due.clear();
    release(s.sim.block_updates.scheduled);
    for (const auto& key : s.far_voxels.live)
        s.far_voxels.stale.insert(key);
    mark_loaded_for_remesh(*this);

    std::vector<BlockPos> accepted;
    for (const auto& e : list) {
        const bool reopens_floor = e.block == Block::Air && e.pos.y == kMinY;
        const bool allowed = reopens_floor ? is_overworld(s.kind) : replay_allowed(*this, e.pos);
        if (!allowed) continue;
        if (put_block(*this, e.pos, e.block, 0)) {
            accepted.push_back(e.pos);
            accepted.push_back({e.pos.x, e.pos.y - 1, e.pos.z});
        }
    }
    // Grass buried under an opaque block by the replay turns to soil.
    for (const auto& p : accepted) {
        if (block_at(*this, p) != Block::Grass) continue;
        if (!is_opaque(block_at(*this, {p.x, p.y + 1, p.z}))) continue;
        if (!replay_allowed(*this, p)) continue;
        put_block(*this, p, Block::Dirt, 0);
    }
}

void World::replace_plant_cells(const std::vector<BlockPos>& cells) {
    release(state_->plant_cells);
    for (const auto& c : cells)
        state_->plant_cells[chunk_key_of(c)].insert(c);
    mark_loaded_for_remesh(*this);
}

std::vector<BlockEdit> World::collect_edits() const {
    std::vector<BlockEdit> out;
    for (const auto& [key, chunk] : state_->edits) {
        for (const auto& [pos, block] : chunk)
            out.push_back({pos, block});
    }
    std::sort(out.begin(), out.end(), [](const BlockEdit& a, const BlockEdit& b) { return a.pos < b.pos; });
    return out;
}

std::vector<std::pair<BlockPos, uint8_t>> World::collect_aux_edits() const {
    std::vector<std::pair<BlockPos, uint8_t>> out(state_->aux_edits.begin(), state_->aux_edits.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::vector<BlockPos> list_plant_cells(const World& world) {
    std::vector<BlockPos> out;
    for (const auto& [key, cells] : state_of(world).plant_cells)
        out.insert(out.end(), cells.begin(), cells.end());
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Block queries ----

float world_wave_strength(const World& world) {
    return state_of(world).wave_strength;
}

void set_world_waves(World& world, float clock, float strength) {
    state_of(world).wave_clock = clock;
    state_of(world).wave_strength = strength;
}

WaveSample wave_height_at_vertex(const World& world, int32_t x, int32_t y, int32_t z) {
    const WorldState& ws = state_of(world);
    const WaveState state{ws.seed, ws.wave_strength, ws.wave_clock};
    const auto block = [&world](int32_t bx, int32_t by, int32_t bz) { return block_at(world, {bx, by, bz}); };
    return wave_height_at_vertex(state, block, x, y, z);
}

float water_surface_at(const World& world, float level, float x, float z) {
    const WorldState& ws = state_of(world);
    if (!(ws.wave_strength > 0.0f)) return 0.0f;
    const WaveState state{ws.seed, ws.wave_strength, ws.wave_clock};
    const auto block = [&world](int32_t bx, int32_t by, int32_t bz) { return block_at(world, {bx, by, bz}); };
    return wave_surface_at(state, block, level, x, z);
}

Block block_at(const World& world, const BlockPos& pos) {
    if (!in_horizontal_limits(pos.x, pos.z) || pos.y > kMaxY) return Block::Air;
    if (pos.y < kMinY + 1) return floor_block(world, pos);
    const ChunkKey key = chunk_key_of(pos);
    if (const Block* e = edit_at(world, key, pos)) return *e;
    return chunk_block_at(world, key.cx, key.cz, pos);
}

bool solid_at_point(const World& world, float x, float y, float z) {
    return is_solid(block_at(
        world, {base::floor_to<int32_t>(x), base::floor_to<int32_t>(y), base::floor_to<int32_t>(z)}));
}

Block chunk_block_at(const World& world, int32_t cx, int32_t cz, const BlockPos& pos) {
    const WorldState& ws = state_of(world);
    if (const Chunk* chunk = loaded_chunk(world, {cx, cz})) return chunk->block_at(pos);
    if (const auto h = ws.edit_hints.find(pos); h != ws.edit_hints.end()) return h->second.first;
    return generated_cell_block(ws.seed, ws.kind, ws.forest, pos);
}

Block generated_cell_block(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos) {
    const Block g = generated_block_at(seed, kind, forest, pos);
    if (g != Block::Grass) return g;
    const Block above = generated_block_at(seed, kind, forest, {pos.x, pos.y + 1, pos.z});
    return is_opaque(above) ? Block::Dirt : Block::Grass;
}

uint8_t generated_form_code(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos) {
    if (!in_horizontal_limits(pos.x, pos.z) || pos.y < kMinY + 1 || pos.y > kMaxY) return 0;
    const Column column = sample_column_cached(seed, pos.x, pos.z);
    const auto form = surface_form_block(seed, column, pos);
    if (form && form->first == generated_block_at(seed, kind, forest, pos)) return form->second;
    return 0;
}

uint8_t world_cell_block(const World& world, const BlockPos& pos) {
    if (!in_horizontal_limits(pos.x, pos.z) || pos.y > kMaxY) return block_id(Block::Air);
    if (pos.y < kMinY + 1) return block_id(floor_block(world, pos));
    const ChunkKey key = chunk_key_of(pos);
    if (const Block* e = edit_at(world, key, pos)) return block_id(*e);
    const Chunk* chunk = loaded_chunk(world, key);
    if (chunk == nullptr) return kNotLoaded;
    return block_id(chunk->block_at(pos));
}

void world_cell_blocks(const World& world, const BlockPos& lo, const BlockPos& hi,
                       std::vector<uint8_t>& out) {
    out.clear();
    if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z) return;
    out.reserve(size_t(hi.x - lo.x + 1) * size_t(hi.y - lo.y + 1) * size_t(hi.z - lo.z + 1));
    BlockReader reader(world);
    for (int32_t y = lo.y; y <= hi.y; ++y)
        for (int32_t z = lo.z; z <= hi.z; ++z)
            for (int32_t x = lo.x; x <= hi.x; ++x)
                out.push_back(block_reader_at(reader, {x, y, z}));
}

uint8_t block_reader_at(BlockReader& reader, const BlockPos& pos) {
    if (!in_horizontal_limits(pos.x, pos.z) || pos.y < kMinY + 1 || pos.y > kMaxY)
        return world_cell_block(*reader.world, pos);
    const ChunkKey key = chunk_key_of(pos);
    if (!reader.cached || reader.key != key) {
        reader.chunk = loaded_chunk(*reader.world, key);
        const auto e = state_of(*reader.world).edits.find(key);
        reader.chunk_edits = e == state_of(*reader.world).edits.end() ? nullptr : &e->second;
        reader.key = key;
        reader.cached = true;
    }
    if (reader.chunk_edits != nullptr) {
        if (const auto e = reader.chunk_edits->find(pos); e != reader.chunk_edits->end())
            return block_id(e->second);
    }
    if (reader.chunk == nullptr) return kNotLoaded;
    return block_id(reader.chunk->block_at(pos));
}

int32_t world_height_at(const World& world, int32_t x, int32_t z) {
    const WorldState& ws = state_of(world);
    const Chunk* chunk = ws.kind == WorldKind::Biomes ? loaded_chunk(world, chunk_key_of(x, z)) : nullptr;
    return column_ground_height(ws.seed, chunk, x, z);
}

std::vector<BlockEvent> World::drain_block_events() {
    return std::exchange(state_->sim.block_events, {});
}

std::vector<BlockPos> World::drain_quenched() {
    return std::exchange(state_->sim.block_updates.quenched, {});
}

StreamCounts World::stream_counts() const {
    const WorldState& s = *state_;
    uint64_t queued = 0;
    for (const ChunkKey& key : s.wanted_order)
        if (!s.in_flight.contains(key) && (!s.loaded.contains(key) || s.remesh_dirty.contains(key))) ++queued;
    return {s.loaded.size(), s.in_flight.size(), s.world_workers.size(), !s.built_rx.is_empty(), queued};
}

ChunkStorage World::chunk_storage() const {
    ChunkStorage c;
    for (const auto& [key, chunk] : state_->loaded) {
        ++c.chunks;
        c.block_bytes += chunk.blocks.present_sections() * kSectionBytes;
        c.aux_bytes += chunk.aux.present_sections() * kSectionBytes;
        c.other_bytes += sizeof(Chunk) + chunk.no_decoration.capacity() * sizeof(BlockPos);
    }
    return c;
}

bool streaming_at_rest(const StreamCounts& c) {
    return c.queued == 0 && c.in_flight == 0 && !c.built_waiting;
}

bool is_edited(const World& world, const BlockPos& pos) {
    return edit_at(world, chunk_key_of(pos), pos) != nullptr;
}

bool World::is_chunk_loaded(int32_t x, int32_t z) const {
    return state_->loaded.contains(chunk_key_of(x, z));
}

uint8_t World::aux_byte_at(const BlockPos& pos) const {
    const Chunk* chunk = loaded_chunk(*this, chunk_key_of(pos));
    return chunk == nullptr ? 0 : chunk->aux_at(pos);
}

uint8_t World::aux_at(const BlockPos& pos) const {
    const ChunkKey key = chunk_key_of(pos);
    if (edit_at(*this, key, pos) != nullptr) {
        const auto a = state_->aux_edits.find(pos);
        return a == state_->aux_edits.end() ? 0 : a->second;
    }
    return natural_aux_at(*this, key.cx, key.cz, pos);
}

uint8_t natural_aux_at(const World& world, int32_t cx, int32_t cz, const BlockPos& pos) {
    const WorldState& ws = state_of(world);
    if (const Chunk* chunk = loaded_chunk(world, {cx, cz})) {
        const uint8_t u = chunk->aux_at(pos);
        return is_natural_form(u) ? u : 0;
    }
    if (!in_horizontal_limits(pos.x, pos.z) || pos.y < kMinY + 1 || pos.y > kMaxY) return 0;
    if (const auto h = ws.edit_hints.find(pos); h != ws.edit_hints.end()) return h->second.second;
    return generated_form_code(ws.seed, ws.kind, ws.forest, pos);
}

std::optional<std::pair<Block, uint8_t>> surface_form_block(uint64_t seed, const Column& column,
                                                            const BlockPos& pos) {
    if (pos.y < kMinY + 2 || pos.y != column.height || world_kind_of_seed(seed) != WorldKind::Biomes)
        return std::nullopt;
    if (world_block_at(seed, column, pos.x, pos.y, pos.z) != Block::Air) return std::nullopt;
    const Block below = world_block_at(seed, column, pos.x, pos.y - 1, pos.z);
    if (!is_form_base(below)) return std::nullopt;
    std::array<int32_t, 9> heights{};
    for (int32_t i = 0; i < 9; ++i) {
        const int32_t nx = pos.x - 1 + i % 3;
        const int32_t nz = pos.z - 1 + i / 3;
        heights[i] = i == 4 ? pos.y : sample_column_cached(seed, nx, nz).height;
    }
    const SurfaceForm form = surface_form(below, heights);
    if (!form.place) return std::nullopt;
    return std::pair{form.code < 218 ? below : Block::Snow, form.code};
}

Block generated_block_at(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos) {
    const bool cached = fluids_enabled() && !far_sampling_active();
    if (!cached) return terrain_block_by_kind(seed, kind, forest, pos);
    GeneratedSlot& slot = generated_cache()[generated_slot(pos)];
    const auto kind_byte = static_cast<uint8_t>(kind);
    const auto forest_byte = static_cast<uint8_t>(forest);
    if (slot.forest != 255 && slot.seed == seed && slot.kind == kind_byte && slot.forest == forest_byte &&
        slot.x == pos.x && slot.y == pos.y && slot.z == pos.z && slot.block != 255)
        return static_cast<Block>(slot.block);
    const Block b = terrain_block_by_kind(seed, kind, forest, pos);
    slot = GeneratedSlot{seed, pos.x, pos.y, pos.z, forest_byte, kind_byte, block_id(b)};
    return b;
}

Block terrain_block_by_kind(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos) {
    switch (kind) {
        case WorldKind::Moon:
            return moon_block_at(seed, moon_column(seed, pos.x, pos.z), pos.x, pos.y, pos.z);
        case WorldKind::Hell:
            return hell_block_at(seed, hell_column(seed, pos.x, pos.z), pos.x, pos.y, pos.z);
        case WorldKind::Islands:
        case WorldKind::Biomes:
            break;
        default:
            return planet_block_at(static_cast<uint8_t>(kind), seed, pos);
    }
    const Column column = sample_column_cached(seed, pos.x, pos.z);
    // Settlement ground is tested where the chunk fill tests it: at the generator coordinates.
    const CaveFrame g = cave_frame(cave_world_repeats(seed), pos.x, pos.z);
    Block b = (settlement_ground_packed(seed, g.x, g.z) & 1u) != 0
                  ? terrain_block_at(column, seed, g.x, pos.y, g.z)
                  : world_block_at(seed, column, pos.x, pos.y, pos.z);
    if (b == Block::Air) {
        if (const auto form = surface_form_block(seed, column, pos)) b = form->first;
    }
    {
        BlockSink probe = BlockSink::for_probe(b, pos);
        settlement_fill(seed, probe);
    }
    const auto forest_byte = static_cast<uint8_t>(forest);
    if (settlements_enabled(seed))
        model_tree_block_near_settlements(seed, forest_byte, b, pos);
    else
        model_tree_block_at(seed, forest_byte, b, pos);
    return b;
}

// ---- Edits ----

bool put_block(World& world, const BlockPos& pos, Block block, uint8_t aux) {
    WorldState& ws = state_of(world);
    const ChunkKey key = chunk_key_of(pos);
    const Block* e = edit_at(world, key, pos);
    const auto a_it = ws.aux_edits.find(pos);
    const uint8_t a = a_it == ws.aux_edits.end() ? 0 : a_it->second;
    if (e != nullptr && *e == block && a == aux) return false;

    const Block natural = chunk_block_at(world, key.cx, key.cz, pos);
    ws.far_voxels.edited_chunks.push_back(key);

    bool store = true;
    if (block == natural) {
        const uint8_t m = natural_aux_at(world, key.cx, key.cz, pos);
        if (e == nullptr && m == aux) return false;
        if (m == aux) {
            // The write restores the natural state: the edit goes.
            auto chunk = ws.edits.find(key);
            chunk->second.erase(pos);
            if (chunk->second.empty()) ws.edits.erase(chunk);
            ws.aux_edits.erase(pos);
            store = false;
        }
    }
    if (store) {
        ws.edits[key][pos] = block;
        if (aux != 0)
            ws.aux_edits[pos] = aux;
        else
            ws.aux_edits.erase(pos);
    }

    note_changed_chunk(pos);
    ws.edit_revision += 1;
    ws.edit_counts[key] += 1;

    // Every chunk whose bordered volume holds pos; 64-bit so that extreme positions cannot wrap.
    const auto chunk_of = [](int32_t v, int64_t d) {
        return static_cast<int32_t>(base::floor_div<int64_t>(static_cast<int64_t>(v) + d, kChunkSize));
    };
    for (int32_t cz = chunk_of(pos.z, -1); cz <= chunk_of(pos.z, 1); ++cz) {
        for (int32_t cx = chunk_of(pos.x, -1); cx <= chunk_of(pos.x, 1); ++cx) {
            const ChunkKey k{cx, cz};
            if (ws.loaded.contains(k) || ws.in_flight.contains(k)) ws.remesh_dirty.insert(k);
        }
    }
    return true;
}

void set_extra_lights(World& world, std::vector<BlockPos> cells) {
    state_of(world).extra_lights = std::move(cells);
}

const std::vector<BlockPos>& extra_lights(const World& world) {
    return state_of(world).extra_lights;
}

std::vector<PlacedLight> placed_lights(const World& world) {
    std::vector<PlacedLight> out;
    for (const auto& [key, chunk] : state_of(world).edits) {
        for (const auto& [pos, block] : chunk) {
            if (block != Block::Torch && block != Block::Lantern) continue;
            const bool deep = static_cast<int64_t>(pos.y) + 6 < world_height_at(world, pos.x, pos.z);
            out.push_back({pos.x, pos.y, pos.z, static_cast<uint8_t>(block == Block::Torch ? 1 : 2), deep});
        }
    }
    std::sort(out.begin(), out.end(), [](const PlacedLight& a, const PlacedLight& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    return out;
}

std::vector<BlockPos> placed_fluid_cells(const World& world) {
    std::vector<BlockPos> out;
    for (const auto& [key, chunk] : state_of(world).edits)
        for (const auto& [pos, block] : chunk)
            if (block == Block::Water || block == Block::Lava) out.push_back(pos);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace mf::world
