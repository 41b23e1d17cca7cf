#include "world/gen/maps/planet_bake.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "base/log.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "base/thread.h"
#include "world/core/block.h"
#include "world/core/thread_modes.h"
#include "world/gen/column/column_cache.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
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

PlanetTexel planet_texel(int32_t height, uint8_t top, bool beyond_limit) {
    return uint64_t(uint32_t(height)) | uint64_t(top) << 32 | (beyond_limit ? uint64_t(1) << 40 : 0);
}

PlanetBake bake_planet_texture(uint64_t seed) {
    const uint32_t n = kPlanetBakeSize;
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t workers = cores == 0 ? 4 : std::clamp(cores, 2u, 8u);
    const WorldKind kind = world_kind_of_seed(seed);
    const bool limited = is_overworld(kind) && map_limit_enabled(seed).has_value();
    std::vector<PlanetTexel> texels(size_t(n) * n);
    try {
        base::parallel_for("morrowfen-planet", workers, [&](size_t w) {
            // Samples 32 blocks apart would only evict the thread's useful cached columns.
            const ScopedThreadMode uncached(ThreadMode::UncachedSample);
            for (size_t r = w * n / workers; r < (w + 1) * n / workers && !slot().stop; ++r)
                for (uint32_t c = 0; c < n; ++c) {
                    const auto x = int32_t((float(c) + 0.5f) * 32.0f - 8192.0f);
                    const auto z = int32_t((float(r) + 0.5f) * 32.0f - 8192.0f);
                    PlanetTexel& t = texels[r * n + c];
                    if (limited && map_limit_falloff(seed, x, z).zone == MapLimitZone::Beyond) {
                        t = planet_texel(3, 0, true);
                        continue;
                    }
                    const Column col = sample_column_cached(seed, x, z);
                    t = planet_texel(col.height, block_id(col.surface), false);
                }
        });
    } catch (...) {
        panic("planet bake");
    }
    PlanetBake bake = colour_planet_texels(texels, n);
    bake.seed = seed;
    return bake;
}

namespace {

int32_t texel_height(PlanetTexel t) {
    return int32_t(uint32_t(t & 0xffffffffu));
}
Block texel_top(PlanetTexel t) {
    return static_cast<Block>(uint8_t(t >> 32));
}
bool texel_void(PlanetTexel t) {
    return (t >> 40) & 1;
}

uint8_t channel(float v) {
    return uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

// The terrain class of a land texel's top block.
uint8_t land_class(Block b) {
    using enum Block;
    switch (b) {
        case Water:
            return 1;
        case Sand:
        case Salt:
        case Driftwood:
        case CoralStone:
            return 2;
        case Grass:
        case Moss:
            return 3;
        case Log:
        case Leaves:
        case Podzol:
            return 4;
        case Stone:
        case DarkStone:
        case Gravel:
        case Slate:
        case Basalt:
        case Granite:
        case Andesite:
        case Tuff:
        case Deepslate:
        case MossyStone:
        case Rimstone:
            return 5;
        case Snow:
        case PackedIce:
            return 6;
        case Sandstone:
        case RedSandstone:
        case RedSand:
        case Terracotta:
        case OrangeTerracotta:
        case PaleTerracotta:
        case YellowTerracotta:
            return 7;
        case Clay:
        case Mud:
        case Quicksand:
            return 8;
        case Limestone:
        case Marble:
        case Calcite:
            return 9;
        default:
            return 10;
    }
}

// The next level down: 2 × 2 texels averaged in linear light, alpha plainly.
std::vector<uint8_t> half_level(std::span<const uint8_t> level, uint32_t size) {
    const uint32_t h = size / 2;
    std::vector<uint8_t> out(size_t(h) * h * 4);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < h; ++c)
            for (uint32_t k = 0; k < 4; ++k) {
                const uint8_t v[4] = {level[(size_t(2 * r) * size + 2 * c) * 4 + k],
                                      level[(size_t(2 * r) * size + 2 * c + 1) * 4 + k],
                                      level[(size_t(2 * r + 1) * size + 2 * c) * 4 + k],
                                      level[(size_t(2 * r + 1) * size + 2 * c + 1) * 4 + k]};
                float value;
                if (k == 3) {
                    value = float(int(v[0]) + v[1] + v[2] + v[3]) / 4.0f;
                } else {
                    float sum = 0.0f;
                    for (uint8_t x : v)
                        sum += std::pow(float(x) / 255.0f, 2.2f);
                    value = std::pow(sum / 4.0f, 1.0f / 2.2f) * 255.0f;
                }
                out[(size_t(r) * h + c) * 4 + k] = channel(value);
            }
    return out;
}

}  // namespace

PlanetBake colour_planet_texels(std::span<const PlanetTexel> texels, uint32_t size) {
    PlanetBake bake;
    bake.size = size;
    bake.pixels.assign(size_t(size) * size * 4, 0);
    uint64_t land = 0, water = 0, snow = 0;
    const auto height_at = [&](uint32_t r, uint32_t c) { return texel_height(texels[size_t(r) * size + c]); };
    for (uint32_t r = 0; r < size; ++r)
        for (uint32_t c = 0; c < size; ++c) {
            const PlanetTexel t = texels[size_t(r) * size + c];
            uint8_t* px = bake.pixels.data() + (size_t(r) * size + c) * 4;
            const Block top = texel_top(t);
            if (!texel_void(t) && (top == Block::Snow || top == Block::PackedIce)) ++snow;
            if (texel_void(t)) {
                px[3] = 255;
                continue;
            }
            const int32_t h = texel_height(t);
            if (h < 3) {
                ++water;
                const float w = std::clamp(float(3 - h) / 22.0f, 0.0f, 1.0f);
                if (w < 0.35f) {
                    const float s = w / 0.35f;
                    px[0] = channel(70.0f + (26.0f - 70.0f) * s);
                    px[1] = channel(172.0f + (104.0f - 172.0f) * s);
                    px[2] = channel(168.0f + (124.0f - 168.0f) * s);
                } else {
                    const float s = (w - 0.35f) / 0.65f;
                    px[0] = channel(26.0f + (10.0f - 26.0f) * s);
                    px[1] = channel(104.0f + (42.0f - 104.0f) * s);
                    px[2] = channel(124.0f + (72.0f - 124.0f) * s);
                }
                px[3] = 0;
                continue;
            }
            ++land;
            // Hillshade from the texels to the left and above, wrapping at the edges.
            const auto raised = [](int32_t v) { return v < 4 ? 3 : v; };
            const int32_t hl = raised(height_at(r, (c + size - 1) % size));
            const int32_t hu = raised(height_at((r + size - 1) % size, c));
            const float f = std::clamp(1.0f + 3.5f * float(2 * h - hl - hu) / 32.0f, 0.55f, 1.35f);
            const uint32_t rgb = block_color(top);
            px[0] = channel(float(rgb & 0xff) * f);
            px[1] = channel(float((rgb >> 8) & 0xff) * f);
            px[2] = channel(float((rgb >> 16) & 0xff) * f);
            px[3] = 255;
        }
    const float all = float(size) * float(size);
    bake.land = float(land) / all;
    bake.water = float(water) / all;
    bake.snow = float(snow) / all;

    bake.mips = bake.pixels;
    std::vector<uint8_t> level = bake.pixels;
    for (uint32_t s = size; s > 1; s /= 2) {
        level = half_level(level, s);
        bake.mips.insert(bake.mips.end(), level.begin(), level.end());
    }

    auto& classes = bake.classes.emplace();
    for (uint32_t i = 0; i < kPlanetClassSide; ++i)
        for (uint32_t j = 0; j < kPlanetClassSide; ++j) {
            const uint32_t r = std::min(8 * i + 4, size - 1), c = std::min(8 * j + 4, size - 1);
            const PlanetTexel t = texels[size_t(r) * size + c];
            const int32_t h = texel_height(t);
            uint8_t cls;
            uint8_t band = uint8_t(std::clamp((h - 3) / 6, 0, 15));
            if (texel_void(t)) {
                cls = 11;
                band = 0;
            } else if (h < 3) {
                cls = h >= -4 ? 1 : 0;
            } else {
                cls = land_class(texel_top(t));
            }
            classes[size_t(i) * kPlanetClassSide + j] = uint8_t(cls | band << 4);
        }
    return bake;
}

std::vector<uint8_t> opaque_planet_pixels(const PlanetBake& bake) {
    std::vector<uint8_t> out = bake.pixels;
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

std::shared_ptr<const PlanetBake> shared_view_snapshot(uint64_t seed) {
    BakeSlot& s = slot();
    std::lock_guard guard(s.lock);
    if (s.done && s.done->seed == seed) return s.done;
    if (s.running == seed) return nullptr;
    auto started = spawn_named(
        "morrowfen-planet",
        [seed] {
            auto bake = std::make_shared<const PlanetBake>(bake_planet_texture(seed));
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
