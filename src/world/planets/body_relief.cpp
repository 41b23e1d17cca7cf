#include "world/planets/body_relief.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "base/thread.h"
#include "world/core/block.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr size_t kTexelBytes = 4;

uint8_t gamma_mean(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    float sum = 0.0f;
    for (const uint8_t v : {a, b, c, d})
        sum += std::pow(float(v) / 255.0f, 2.2f);
    const float mean = std::max(0.0f, sum / 4.0f);
    return uint8_t(std::clamp(std::round(255.0f * std::pow(mean, 0.454545438f)), 0.0f, 255.0f));
}

// Fills rows [first, first + count) of the map.
void fill_relief_rows(uint64_t seed, uint8_t kind, uint32_t first, uint32_t count, uint8_t* pixels,
                      const std::atomic<bool>* stop) {
    for (uint32_t r = first; r < first + count && !(stop && stop->load()); ++r)
        for (uint32_t i = 0; i < kBodyReliefSize; ++i) {
            const std::array<uint8_t, 4> t = body_relief_texel(seed, kind, i, r);
            std::memcpy(pixels + (size_t(r) * kBodyReliefSize + i) * kTexelBytes, t.data(), kTexelBytes);
        }
}

}  // namespace

float body_relief_texel_size(uint8_t kind) {
    // Kinds past the rocky planets' (the Moon's map among them) take the Moon's period.
    const int32_t period = kind < kPlanetPeriods.size() ? kPlanetPeriods[kind] : kMoonPeriod;
    return float(period) / float(kBodyReliefSize);
}

uint8_t relief_height_byte(int32_t level) {
    return uint8_t(std::clamp<int64_t>(int64_t(level) + 64, 0, 255));
}

uint32_t relief_band_rows(unsigned processors) {
    const unsigned workers = processors == 0 ? 4 : std::min(processors, 8u);
    return (kBodyReliefSize + workers - 1) / workers;
}

std::array<uint8_t, 4> body_relief_texel(uint64_t seed, uint8_t kind, uint32_t column, uint32_t row) {
    const float s = body_relief_texel_size(kind);
    const auto x = base::floor_to<int32_t>((float(column) + 0.5f) * s);
    const auto z = base::floor_to<int32_t>((float(row) + 0.5f) * s);
    Block block = Block::Air;
    int32_t level = 0;
    if (kind < 8) {
        const PlanetColumn c = planet_surface_blocks(kind, seed, x, z);
        // A sea over the ground shows the sea.
        if (c.fluid && c.fluid_level > c.ground_height) {
            block = *c.fluid;
            level = c.fluid_level;
        } else {
            block = c.surface;
            level = c.ground_height;
        }
    } else {
        const MoonColumn c = moon_column(seed, x, z);
        block = c.surface;
        level = c.height + 1;
    }
    const uint32_t colour = block_color(block);
    return {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), relief_height_byte(level)};
}

std::vector<uint8_t> body_relief_mips(const std::vector<uint8_t>& pixels, uint32_t side) {
    std::vector<uint8_t> mips;
    size_t total = 0;
    for (uint32_t e = side;; e /= 2) {
        total += size_t(e) * e * kTexelBytes;
        if (e <= 1) break;
    }
    mips.reserve(total);
    mips.insert(mips.end(), pixels.begin(), pixels.end());
    std::vector<uint8_t> source = pixels;
    for (uint32_t e = side; e > 1; e /= 2) {
        const uint32_t h = e / 2;
        std::vector<uint8_t> level(size_t(h) * h * kTexelBytes);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < h; ++c) {
                const uint8_t* a = &source[(size_t(2 * r) * e + 2 * c) * kTexelBytes];
                const uint8_t* b = a + kTexelBytes;
                const uint8_t* d = a + size_t(e) * kTexelBytes;
                const uint8_t* f = d + kTexelBytes;
                uint8_t* out = &level[(size_t(r) * h + c) * kTexelBytes];
                for (int k = 0; k < 3; ++k)
                    out[k] = gamma_mean(a[k], b[k], d[k], f[k]);
                const float mean = float(int(a[3]) + b[3] + d[3] + f[3]) / 4.0f;
                out[3] = uint8_t(std::clamp(std::round(mean), 0.0f, 255.0f));
            }
        mips.insert(mips.end(), level.begin(), level.end());
        source = std::move(level);  // the level above is freed here
    }
    return mips;
}

Result<BodyRelief> bake_body_relief(uint64_t seed, uint8_t kind, const std::atomic<bool>* stop) {
    lower_current_thread_priority();
    const uint32_t rows = relief_band_rows(std::thread::hardware_concurrency());
    BodyRelief map;
    map.size = kBodyReliefSize;
    map.pixels.assign(size_t(kBodyReliefSize) * kBodyReliefSize * kTexelBytes, 0);
    std::vector<JoinHandle<void>> workers;
    std::optional<Error> failure;
    for (uint32_t first = 0; first < kBodyReliefSize; first += rows) {
        const uint32_t count = std::min(rows, kBodyReliefSize - first);
        auto started = spawn_named(
            "tovalin-body-relief-" + std::to_string(workers.size()),
            [seed, kind, first, count, stop, pixels = map.pixels.data()] {
                fill_relief_rows(seed, kind, first, count, pixels, stop);
            },
            SpawnOptions{.below_normal_priority = true});
        if (!started) {
            failure = std::move(started.error()).context("failed to spawn thread");
            break;
        }
        workers.push_back(std::move(*started));
    }
    // Every worker writes into the map's pixels, so each is joined before any failure returns.
    for (JoinHandle<void>& w : workers)
        if (auto joined = w.join(); !joined && !failure) failure = std::move(joined.error());
    if (!failure && stop && stop->load()) failure = Error("stopped before its rows were done");
    if (failure) return fail(std::move(*failure).context("baking a body relief map"));
    map.mips = body_relief_mips(map.pixels, kBodyReliefSize);
    return map;
}

float relief_tile_texel(const BodyRelief& map, float x, float z, float s) {
    const auto n = static_cast<int64_t>(map.size);
    const float u = x / s - 0.5f, v = z / s - 0.5f;
    const auto i = base::saturating_cast<int64_t>(std::floor(u));
    const auto j = base::saturating_cast<int64_t>(std::floor(v));
    const float fu = u - std::floor(u), fv = v - std::floor(v);
    auto h = [&](int64_t a, int64_t b) {
        const int64_t c = base::floor_mod<int64_t>(a, n), r = base::floor_mod<int64_t>(b, n);
        return float(map.pixels[size_t(r * n + c) * kTexelBytes + 3]) - 64.0f;
    };
    return (1.0f - fv) * ((1.0f - fu) * h(i, j) + fu * h(i + 1, j)) +
           fv * ((1.0f - fu) * h(i, j + 1) + fu * h(i + 1, j + 1));
}

struct BodyReliefCache::State {
    Bake bake;
    size_t keep = 3;
    mutable std::mutex ready_lock;
    std::list<std::pair<uint64_t, std::shared_ptr<const BodyRelief>>> ready;
    struct Pending {
        uint64_t seed = 0;
        JoinHandle<std::shared_ptr<const BodyRelief>> thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    mutable std::mutex pending_lock;
    std::optional<Pending> pending;
};

BodyReliefCache::BodyReliefCache(Bake bake, size_t keep) : state_(std::make_unique<State>()) {
    state_->bake = std::move(bake);
    state_->keep = keep;
}

BodyReliefCache::~BodyReliefCache() {
    // A bake still running writes into nothing of ours once it ends; wait for it.
    join_bake();
}

void BodyReliefCache::join_bake() {
    std::lock_guard guard(state_->pending_lock);
    if (state_->pending) (void)state_->pending->thread.join();
    state_->pending.reset();
}

bool BodyReliefCache::bake_pending() const {
    std::lock_guard guard(state_->pending_lock);
    return state_->pending.has_value();
}

bool BodyReliefCache::bake_running() const {
    std::lock_guard guard(state_->pending_lock);
    return state_->pending && !state_->pending->finished->load();
}

bool BodyReliefCache::holds_map() const {
    std::lock_guard guard(state_->ready_lock);
    return !state_->ready.empty();
}

std::shared_ptr<const BodyRelief> BodyReliefCache::get(uint8_t kind, uint64_t seed) {
    State& s = *state_;
    {
        std::lock_guard guard(s.ready_lock);
        const auto it =
            std::find_if(s.ready.begin(), s.ready.end(), [&](const auto& e) { return e.first == seed; });
        if (it != s.ready.end()) {
            s.ready.splice(s.ready.begin(), s.ready, it);
            return s.ready.front().second;
        }
    }
    std::lock_guard guard(s.pending_lock);
    if (s.pending) {
        if (!s.pending->finished->load()) return nullptr;
        const uint64_t baked = s.pending->seed;
        auto joined = s.pending->thread.join();
        s.pending.reset();
        // A bake that failed or panicked leaves nothing; the next call starts it again.
        if (!joined || !*joined) return nullptr;
        {
            std::lock_guard ready(s.ready_lock);
            s.ready.emplace_front(baked, *joined);
            while (s.ready.size() > s.keep)
                s.ready.pop_back();
        }
        return baked == seed ? *joined : nullptr;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto started = spawn_named(
        "tovalin-body-relief",
        [bake = s.bake, kind, seed, finished]() -> std::shared_ptr<const BodyRelief> {
            // Marks the thread finished however it ends, a panic included.
            struct Done {
                std::atomic<bool>& flag;
                ~Done() { flag = true; }
            } done{*finished};
            auto map = bake(kind, seed);
            if (!map) {
                base::log("[relief] {}", map.error().chain());
                return nullptr;
            }
            return std::make_shared<const BodyRelief>(std::move(*map));
        },
        SpawnOptions{.below_normal_priority = true});
    if (started) s.pending = State::Pending{seed, std::move(*started), std::move(finished)};
    return nullptr;
}

namespace {
std::atomic<bool> process_bakes_stopped{false};

BodyReliefCache& process_cache() {
    // Never destroyed: the exit path stops its bake first.
    static BodyReliefCache* cache = new BodyReliefCache([](uint8_t k, uint64_t s) -> Result<BodyRelief> {
        if (process_bakes_stopped) return fail("the process is ending");
        return bake_body_relief(s, k, &process_bakes_stopped);
    });
    return *cache;
}
}  // namespace

std::shared_ptr<const BodyRelief> body_relief_cached(uint8_t kind, uint64_t seed) {
    return process_cache().get(kind, seed);
}

bool body_relief_ready() {
    return process_cache().holds_map();
}

void stop_body_relief_bakes() {
    process_bakes_stopped = true;
    process_cache().join_bake();
}

}  // namespace mf::world
