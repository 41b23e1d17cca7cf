#include "save/session.h"

#include "base/log.h"
#include "game/actions/mined_rocks.h"
#include "game/game.h"
#include "game/snapshot.h"
#include "save/worlds.h"
#include "world/stream/game_edits.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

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

}  // namespace

Saved build_saved(const world::World& world, const game::Game& game, const WorldSession& session) {
    Saved s;
    s.seed = world.seed();
    s.time = game.clock;
    s.environment = session.environment;
    s.player = game::snapshot_player(game);
    for (const world::BlockEdit& e : world.collect_edits())
        s.edits.push_back({cell_of(e.pos), e.block});
    for (const world::BlockPos& p : world::list_plant_cells(world))
        s.plants.push_back(cell_of(p));
    s.forest = world.forest();
    s.terrain = world.kind();
    for (const auto& [x, z] : world::collect_felled_trees(world))
        s.felled_trees.push_back({x, z});
    const world::BrokenProps broken = world::collect_broken_props(world);
    s.broken_props = cells_of(broken.ground);
    s.broken_cave_props = cells_of(broken.cave);
    s.broken_flora = cells_of(broken.flora);
    for (const auto& [p, n] : world.collect_aux_edits())
        s.forms.push_back({cell_of(p), n});
    for (const world::Sapling& sp : world::collect_saplings(world))
        s.saplings.push_back({cell_of(sp.cell), sp.growth, sp.light});
    s.map = map_state_snapshot(*session.map);
    s.dimension = session.dimension;
    s.dimension.crafts_by_place = true;
    s.generator = *world::world_settings_of_seed(world.seed());
    s.floor = -60;
    return s;
}

void apply_saved(const Saved& saved, world::World& world, game::Game& game, WorldSession& session) {
    std::vector<world::BlockEdit> edits;
    edits.reserve(saved.edits.size());
    for (const auto& [cell, block] : saved.edits)
        edits.push_back({pos_of(cell), block});
    world.replace_edits(edits);
    std::vector<world::BlockPos> plants;
    for (const Cell& c : saved.plants)
        plants.push_back(pos_of(c));
    std::vector<std::pair<world::BlockPos, uint8_t>> forms;
    for (const auto& [cell, n] : saved.forms)
        forms.push_back({pos_of(cell), n});
    world::restore_forms(world, forms);
    world::requeue_fluid_edits(world);
    world.replace_plant_cells(plants);
    std::vector<std::array<int32_t, 2>> felled;
    for (const Column& c : saved.felled_trees)
        felled.push_back({c[0], c[1]});
    world::replace_felled_trees(world, felled);
    world::replace_broken_props(world,
                                {positions_of(saved.broken_props), positions_of(saved.broken_cave_props),
                                 positions_of(saved.broken_flora)});
    std::vector<world::Sapling> saplings;
    for (const Sapling& sp : saved.saplings)
        saplings.push_back({pos_of(sp.cell), sp.growth, sp.light});
    world::replace_saplings(world, std::move(saplings));
    game::install_mined_rocks(game.hands.mined_rocks, saved.player.mined_rocks);

    game::restore_game(game, saved.player, world);
    game.clock = saved.time;

    map_state_restore(*session.map, saved.map);
    session.environment = saved.environment ? *saved.environment : stored_from_time(saved.time);
    session.dimension = saved.dimension;
}

Result<void> save_open_world(SaveStore& store, const world::World& world, const game::Game& game,
                             const WorldSession& session) {
    const Saved saved = build_saved(world, game, session);
    if (auto r = save_current_world(store, saved); !r) return r;

    const std::string key = store.seed_text(world.seed());
    const uint64_t now = unix_now();
    std::optional<WorldMeta> found = read_world_meta(store.folder, key);
    WorldMeta meta =
        found ? std::move(*found) : WorldMeta{.name = default_world_name(world.seed()), .created = now};
    meta.last_played = now;
    meta.mode = mode_text(game.avatar.mode);
    meta.options = saved.generator;
    if (auto r = write_world_meta(store.folder, key, meta); !r)
        base::log("World metadata: {}", r.error().chain());
    return {};
}

}  // namespace mf::save
