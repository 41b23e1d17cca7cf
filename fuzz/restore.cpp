// Fuzz target of restoring a saved game: any bytes as the save file of one world, read by the
// loader (load_world_save: the size cap, the repair of nulls standing for floats, the format and
// seed checks, a broken file set aside) and, when it reads, applied to a fresh game on that world
// as the game does when it opens a world (apply_saved: the world's lists, the player, the map,
// the sky and the places). Restoring never fails, so it must never crash or hang either.
//
// The world is made once per process, before the first input (its spawn search is far slower
// than a restore); each input gets a new game, and the restore replaces the lists an earlier
// input left in the world.
#include <cstdint>
#include <optional>

#include "fuzz_support.h"
#include "game/game.h"
#include "game/new_game.h"
#include "save/session.h"
#include "save/store.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace {

constexpr const char* kName = "restore";
constexpr uint64_t kSeed = mf::fuzz::kCorpusSeed;

mf::world::World& fuzz_world() {
    // Never destroyed: its workers may still run while the process exits.
    static auto* world = new mf::world::World(mf::world::World::create(
        kSeed, mf::world::ForestGenerator::Models, mf::world::WorldKind::Biomes, 1, 1));
    return *world;
}

}  // namespace

// Made before the first input: under the sanitizers it takes longer than a run may.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mf::fuzz::quiet_log();
    (void)fuzz_world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    scratch.clear();
    const mf::save::SaveStore store(scratch.folder(), kSeed);
    scratch.put(mf::save::save_path(store.folder, store.seed_text(kSeed)).filename().native(),
                mf::fuzz::text_of(data, size));

    auto loaded = mf::save::load_world_save(store, kSeed);
    if (!loaded || !*loaded) return 0;
    mf::world::World& world = fuzz_world();
    mf::game::Game game = mf::game::new_game(world, false);
    mf::save::WorldSession session(world.seed());
    mf::save::apply_saved(**loaded, world, game, session);
    return 0;
}
