#include "save/session.h"

#include "base/log.h"
#include "game/actions/actions_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/snapshot.h"
#include "save/worlds.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::save {
namespace {

Cell cell_of(const world::BlockPos& p) {
    return {p.x, p.y, p.z};
}
world::BlockPos pos_of(const Cell& c) {
    return {c[0], c[1], c[2]};
}

std::vector<Cell> cells_of(const std::vector<world::BlockPos>& list) {
    std::vector<Cell> out;
    out.reserve(list.size());
    for (const world::BlockPos& p : list)
        out.push_back(cell_of(p));
    return out;
}
std::vector<world::BlockPos> positions_of(const std::vector<Cell>& list) {
    std::vector<world::BlockPos> out;
    out.reserve(list.size());
    for (const Cell& c : list)
        out.push_back(pos_of(c));
    return out;
}

// The world's changes as both the save and the snapshots keep them.
struct WorldLists {
    std::vector<SavedEdit> edits;
    std::vector<BlockForm> forms;
    std::vector<Cell> plants;
    std::vector<Column> felled_trees;
    std::vector<Cell> broken_props;
    std::vector<Cell> broken_cave_props;
    std::vector<Cell> broken_flora;
    std::vector<Sapling> saplings;
};

WorldLists collect_world_lists(const world::World& world) {
    WorldLists l;
    for (const world::BlockEdit& e : world.collect_edits())
        l.edits.push_back({cell_of(e.pos), e.block});
    for (const auto& [p, n] : world.collect_aux_edits())
        l.forms.push_back({cell_of(p), n});
    for (const world::BlockPos& p : world::list_plant_cells(world))
        l.plants.push_back(cell_of(p));
    for (const auto& [x, z] : world::collect_felled_trees(world))
        l.felled_trees.push_back({x, z});
    const world::BrokenProps broken = world::collect_broken_props(world);
    l.broken_props = cells_of(broken.ground);
    l.broken_cave_props = cells_of(broken.cave);
    l.broken_flora = cells_of(broken.flora);
    for (const world::Sapling& sp : world::collect_saplings(world))
        l.saplings.push_back({cell_of(sp.cell), sp.growth, sp.light});
    return l;
}

// Puts the lists into a fresh world: edits first, so that each form is checked against the block
// it lands on, then fluids resume, then the plants, trees and props.
void restore_world_lists(world::World& world, const std::vector<SavedEdit>& saved_edits,
                         const std::vector<BlockForm>& saved_forms, const std::vector<Cell>& plants,
                         const std::vector<Column>& felled_trees, const std::vector<Cell>& broken_props,
                         const std::vector<Cell>& broken_cave_props, const std::vector<Cell>& broken_flora,
                         const std::vector<Sapling>& saved_saplings) {
    std::vector<world::BlockEdit> edits;
    edits.reserve(saved_edits.size());
    for (const auto& [cell, block] : saved_edits)
        edits.push_back({pos_of(cell), block});
    world.replace_edits(edits);
    std::vector<std::pair<world::BlockPos, uint8_t>> forms;
    for (const auto& [cell, n] : saved_forms)
        forms.push_back({pos_of(cell), n});
    world::restore_forms(world, forms);
    world::wake_fluids_at_edits(world);
    world.replace_plant_cells(positions_of(plants));
    std::vector<std::array<int32_t, 2>> felled;
    for (const Column& c : felled_trees)
        felled.push_back({c[0], c[1]});
    world::replace_world_cell_set(world, felled);
    world::replace_broken_props(
        world, {positions_of(broken_props), positions_of(broken_cave_props), positions_of(broken_flora)});
    std::vector<world::Sapling> saplings;
    for (const Sapling& sp : saved_saplings)
        saplings.push_back({pos_of(sp.cell), sp.growth, sp.light});
    world::replace_saplings(world, std::move(saplings));
}

}  // namespace

WorldSnapshot snapshot_world(const world::World& world, const MapState& map, Placed placed) {
    WorldLists l = collect_world_lists(world);
    WorldSnapshot s;
    s.seed = world.seed();
    s.forest = world.forest();
    s.terrain = world.kind();
    s.edits = std::move(l.edits);
    s.forms = std::move(l.forms);
    s.plants = std::move(l.plants);
    s.felled_trees = std::move(l.felled_trees);
    s.map = map_state_snapshot(map);
    s.broken_props = std::move(l.broken_props);
    s.broken_cave_props = std::move(l.broken_cave_props);
    s.saplings = std::move(l.saplings);
    s.placed = std::move(placed);
    return s;
}

PlaceWorld world_from_snapshot(const WorldSnapshot& snapshot, int32_t view_radius, uint64_t workers,
                               world::ChunkPacker pack) {
    PlaceWorld out{world::World::create(snapshot.seed, snapshot.forest, snapshot.terrain, view_radius,
                                        workers, std::move(pack)),
                   std::make_unique<MapState>(snapshot.seed)};
    restore_world_lists(out.world, snapshot.edits, snapshot.forms, snapshot.plants, snapshot.felled_trees,
                        snapshot.broken_props, snapshot.broken_cave_props, {}, snapshot.saplings);
    map_state_restore(*out.map, snapshot.map);
    return out;
}

Saved build_saved(const world::World& world, const game::Game& game, const WorldSession& session) {
    Saved s;
    s.seed = world.seed();
    s.time = game::game_clock(game);
    s.environment = session.environment;
    s.player = game::snapshot_player(game);
    WorldLists l = collect_world_lists(world);
    s.edits = std::move(l.edits);
    s.plants = std::move(l.plants);
    s.forest = world.forest();
    s.terrain = world.kind();
    s.felled_trees = std::move(l.felled_trees);
    s.broken_props = std::move(l.broken_props);
    s.broken_cave_props = std::move(l.broken_cave_props);
    s.broken_flora = std::move(l.broken_flora);
    s.forms = std::move(l.forms);
    s.saplings = std::move(l.saplings);
    s.map = map_state_snapshot(*session.map);
    s.dimension = build_dimension_save(session.dimension);
    s.generator = *world::world_settings_of_seed(world.seed());
    s.floor = -60;
    return s;
}

void apply_saved(const Saved& saved, world::World& world, game::Game& game, WorldSession& session) {
    restore_world_lists(world, saved.edits, saved.forms, saved.plants, saved.felled_trees, saved.broken_props,
                        saved.broken_cave_props, saved.broken_flora, saved.saplings);
    game::install_mined_rocks(game::hands_of(game).mined_rocks, saved.player.mined_rocks);

    game::restore_game(game, saved.player, world);
    game::game_clock(game) = saved.time;

    map_state_restore(*session.map, saved.map);
    session.environment = saved.environment ? *saved.environment : stored_from_time(saved.time);
    session.dimension = place_register_from_save(saved.dimension);
}

Result<void> save_open_world(SaveStore& store, const world::World& world, const game::Game& game,
                             const WorldSession& session) {
    const Saved saved = build_saved(world, game, session);
    if (auto r = save_current_world(store, saved); !r) return r;

    const std::string key = store.seed_text(world.seed());
    const uint64_t now = unix_now();
    MetaRead found = read_world_meta_checked(store.folder, key);
    if (found.error && !found.set_aside) {
        // Neither readable nor moved aside: it is not written over.
        base::log("World metadata: {}", found.error->chain());
        return {};
    }
    WorldMeta meta = found.meta ? std::move(*found.meta)
                                : WorldMeta{.name = default_world_name(world.seed()), .created = now};
    meta.last_played = now;
    meta.mode = mode_text(game::player_of(game).mode);
    meta.options = saved.generator;
    if (auto r = write_world_meta(store.folder, key, meta); !r)
        base::log("World metadata: {}", r.error().chain());
    return {};
}

}  // namespace mf::save
