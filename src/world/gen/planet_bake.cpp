#include "world/gen/planet_bake.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "base/log.h"
#include "base/thread.h"
#include "world/gen/column_cache.h"
#include "world/gen/map_survey.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

struct BakeSlot {
    std::mutex lock;
    std::shared_ptr<const PlanetBake> done;
    std::optional<uint64_t> running;
    std::vector<JoinHandle<void>> threads;
    std::atomic<bool> stop{false};
};

BakeSlot& slot() {
    static BakeSlot* s = new BakeSlot();  // never destroyed: the exit handler below uses it
    return *s;
}

}  // namespace

void stop_planet_bakes() {
    BakeSlot& s = slot();
    s.stop = true;
    std::vector<JoinHandle<void>> threads;
    {
        std::lock_guard guard(s.lock);
        threads = std::move(s.threads);
    }
    for (JoinHandle<void>& t : threads)
        (void)t.join();
}

PlanetBake bake_planet(uint64_t seed, uint32_t side) {
    PlanetBake bake{seed, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    const int32_t step = int32_t(16384 / side);
    for (uint32_t i = 0; i < side && !slot().stop; ++i)
        for (uint32_t j = 0; j < side; ++j) {
            const int32_t x = int32_t(j) * step - 8192 + step / 2, z = int32_t(i) * step - 8192 + step / 2;
            const MapPixel c = survey_column_colour(sample_column_cached(seed, x, z));
            uint8_t* px = bake.pixels.data() + (size_t(i) * side + j) * 4;
            px[0] = c[0];
            px[1] = c[1];
            px[2] = c[2];
            px[3] = 255;
        }
    return bake;
}

std::shared_ptr<const PlanetBake> shared_view_snapshot(uint64_t seed) {
    BakeSlot& s = slot();
    std::lock_guard guard(s.lock);
    if (s.done && s.done->seed == seed) return s.done;
    if (s.running == seed) return nullptr;
    auto started = spawn_named(
        "morrowfen-planet",
        [seed] {
            auto bake = std::make_shared<const PlanetBake>(bake_planet(seed));
            BakeSlot& sl = slot();
            std::lock_guard g(sl.lock);
            if (sl.stop) return;
            if (sl.running == seed) sl.running.reset();
            sl.done = std::move(bake);
        },
        SpawnOptions{.below_normal_priority = true});
    if (!started) {
        base::log("[world] planet picture: {}", started.error().chain());
        return nullptr;
    }
    // One thread per seed baked in the run, all joined at exit.
    s.threads.push_back(std::move(*started));
    s.running = seed;
    return nullptr;
}

}  // namespace mf::world
