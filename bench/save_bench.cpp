// Saving and loading a world save with 10,000 edited blocks and a full pack, through the atomic
// file write and the tolerant reader.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "game/records/items/slot.h"
#include "save/world_save.h"

namespace {

using namespace mf;

save::Saved bench_world() {
    save::Saved s;
    s.seed = 424242;
    s.time = 5000.0f;
    s.environment = save::stored_from_time(s.time);
    for (int i = 0; i < 10000; ++i)
        s.edits.push_back({{i % 97 - 48, 40 + i % 31, i / 97 - 50}, static_cast<world::Block>(1 + i % 100)});
    save::GameSave& p = s.player;
    p.position = {10.0f, 70.0f, -20.0f};
    game::Storage storage;
    game::Slot item = 0;
    for (game::Pockets& pockets : storage.pockets) {
        for (size_t slot = 0; slot < game::kAllSlots; ++slot)
            pockets.at(slot) = {static_cast<game::Slot>(item++ % 500), 64};
        pockets.cursor = {game::item::Stone, 12};
        pockets.origin = 3;
    }
    for (int i = 0; i < 40; ++i)
        storage.reserve.push_back({static_cast<game::Slot>(100 + i), 64});
    p.inventory = storage;
    for (game::Slot k = 6; k < 500; ++k)
        if (k != game::item::Log) p.pack.push_back({static_cast<game::SavedSlot>(k), 64});
    return s;
}

struct Folder {
    Folder() {
        path = std::filesystem::temp_directory_path() / ("mf-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void BM_SaveWorld(benchmark::State& state) {
    Folder folder;
    save::SaveStore store(folder.path, std::nullopt);
    const save::Saved world = bench_world();
    for (auto _ : state) {
        auto r = save::save_current_world(store, world);
        if (!r) state.SkipWithError(r.error().chain().c_str());
    }
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(folder.path / "wilderness-424242.json"));
}
BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoadWorld(benchmark::State& state) {
    Folder folder;
    save::SaveStore store(folder.path, std::nullopt);
    const save::Saved world = bench_world();
    if (auto r = save::save_current_world(store, world); !r) state.SkipWithError(r.error().chain().c_str());
    for (auto _ : state) {
        auto loaded = save::load_world_save(store, world.seed);
        if (!loaded || !*loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
