#include "save/session.h"

#include "base/log.h"
#include "game/game.h"
#include "game/items/snapshot.h"
#include "save/player_conditions.h"
#include "save/worlds.h"
#include "world/stream/world.h"

namespace mf::save {
namespace {

Cell cell_of(const world::BlockPos& p) {
    return {p.x, p.y, p.z};
}
world::BlockPos pos_of(const Cell& c) {
    return {c[0], c[1], c[2]};
}

}  // namespace

Saved build_saved(const world::World& world, const game::Game& game, const WorldSession& session) {
    Saved s;
    s.seed = world.seed;
    s.time = game.clock;
    s.environment = session.environment;
    s.player = game::snapshot_player(game);
    snapshot_conditions(game, s.player);
    for (const world::BlockEdit& e : world.collect_edits())
        s.edits.push_back({cell_of(e.pos), e.block});
    for (const world::BlockPos& p : world::list_plant_cells(world))
        s.plants.push_back(cell_of(p));
    s.forest = world.forest;
    s.terrain = world.kind;
    s.map = map_state_snapshot(*session.map);
    s.dimension = session.dimension;
    s.dimension.crafts_by_place = true;
    s.generator = *world::world_settings_of_seed(world.seed);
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
    world.replace_plant_cells(plants);

    game::restore_game(game, saved.player, world);
    restore_conditions(game, saved.player);
    game.clock = saved.time;

    map_state_restore(*session.map, saved.map);
    session.environment = saved.environment ? *saved.environment : stored_from_time(saved.time);
    session.dimension = saved.dimension;
}

Result<void> save_open_world(SaveStore& store, const world::World& world, const game::Game& game,
                             const WorldSession& session) {
    const Saved saved = build_saved(world, game, session);
    if (auto r = save_current_world(store, saved); !r) return r;

    const std::string key = store.seed_text(world.seed);
    const uint64_t now = unix_now();
    std::optional<WorldMeta> found = read_world_meta(store.folder, key);
    WorldMeta meta =
        found ? std::move(*found) : WorldMeta{.name = default_world_name(world.seed), .created = now};
    meta.last_played = now;
    meta.mode = mode_text(game.mode);
    meta.options = saved.generator;
    if (auto r = write_world_meta(store.folder, key, meta); !r)
        base::log("World metadata: {}", r.error().chain());
    return {};
}

}  // namespace mf::save
