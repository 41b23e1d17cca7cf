#include "world/gen/maps/map_survey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/block.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/thread_caches.h"
#include "world/gen/structures/settlements.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

constexpr int32_t kGrid = kMapTilePixels + 2;

struct Rgb {
    float r, g, b;
};

std::optional<Rgb> map_surface_color(Block b) {
    switch (b) {
        case Block::Grass:
            return Rgb{104, 146, 64};
        case Block::Dirt:
            return Rgb{126, 94, 60};
        case Block::Stone:
            return Rgb{136, 136, 132};
        case Block::Sand:
            return Rgb{222, 204, 150};
        case Block::DarkStone:
            return Rgb{92, 92, 96};
        case Block::Moss:
            return Rgb{82, 122, 60};
        case Block::Gravel:
            return Rgb{150, 144, 132};
        case Block::Limestone:
            return Rgb{198, 192, 172};
        case Block::Snow:
            return Rgb{244, 247, 250};
        case Block::Basalt:
            return Rgb{70, 70, 76};
        case Block::Granite:
            return Rgb{160, 144, 138};
        case Block::Sandstone:
            return Rgb{210, 176, 126};
        case Block::Clay:
            return Rgb{172, 126, 100};
        case Block::Salt:
            return Rgb{234, 232, 220};
        case Block::CoralStone:
            return Rgb{216, 150, 128};
        case Block::Marble:
            return Rgb{230, 227, 220};
        default:
            return std::nullopt;
    }
}

Rgb surface_color(Block b) {
    if (const auto c = map_surface_color(b)) return *c;
    const uint32_t packed = block_color(b);
    return {static_cast<float>(packed & 0xFF), static_cast<float>((packed >> 8) & 0xFF),
            static_cast<float>((packed >> 16) & 0xFF)};
}

bool carries_tree(BiomeKind kind, Block s) {
    if (kind == BiomeKind::Classic) return s == Block::Grass || s == Block::Moss;
    if (s == Block::Grass || s == Block::Moss || s == Block::Mud || s == Block::CoarseDirt ||
        s == Block::Podzol)
        return true;
    switch (kind) {
        case BiomeKind::Desert:
        case BiomeKind::Badlands:
        case BiomeKind::Tropical:
        case BiomeKind::Oasis:
            return s == Block::Sand || s == Block::RedSand;
        case BiomeKind::Taiga:
        case BiomeKind::Tundra:
        case BiomeKind::AlpineMeadow:
            return s == Block::Snow;
        case BiomeKind::Ext:
            return s == Block::Sand || s == Block::Snow || s == Block::Blackstone || s == Block::Ash ||
                   s == Block::FungusStem || s == Block::Bone;
        default:
            return false;
    }
}

int32_t top_of(const Column& c) {
    return c.has_water ? std::max(c.height, int32_t{c.water_level}) : c.height;
}

int32_t band(int32_t v) {
    return v < 120 ? base::floor_div(v, int32_t{8}) : 15 + base::floor_div(v - 120, int32_t{40});
}

// Wrapping block coordinate of a tile: far tiles fold rather than overflow.
int32_t at(int32_t tile, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(tile) * 128u + static_cast<uint32_t>(offset));
}

void paint_trees(uint64_t seed, int32_t tx, int32_t tz, std::vector<float>& cover) {
    const int64_t bx = int64_t{tx} * 128, bz = int64_t{tz} * 128;
    const auto cell = [](int64_t v) { return base::floor_div<int64_t>(v, 11); };
    for (int64_t cz = cell(bz - 8); cz <= cell(bz + 136); ++cz) {
        for (int64_t cx = cell(bx - 8); cx <= cell(bx + 136); ++cx) {
            const uint64_t h = mix(static_cast<uint64_t>(cx) * K1 ^ static_cast<uint64_t>(cz) * K2 ^ seed ^
                                   0x39b0b7e93e47b847ull);
            const int64_t x64 = 11 * cx + 3 + static_cast<int64_t>(h % 9);
            const int64_t z64 = 11 * cz + 3 + static_cast<int64_t>((h >> 10) % 9);
            const auto x = static_cast<int32_t>(x64), z = static_cast<int32_t>(z64);
            if (static_cast<float>(h >> 40) * 5.9604645e-8f > forest_density(seed, x, z) * 0.86f + 0.035f)
                continue;
            if (const auto site = settlement_site_in_cell(seed, x >> 7, z >> 7)) {
                if (std::max(std::abs(int64_t{site->first} - x), std::abs(int64_t{site->second} - z)) < 20)
                    continue;
            }
            const Column c = sample_column_cached(seed, x, z);
            if (c.height < 4 || c.height < c.water_level) continue;
            if (!carries_tree(c.biome.kind, c.surface)) continue;
            const float px = static_cast<float>(x64 - bx) * 0.5f;
            const float pz = static_cast<float>(z64 - bz) * 0.5f;
            const int32_t fr = base::floor_to<int32_t>(pz), fq = base::floor_to<int32_t>(px);
            for (int32_t r = std::max(fr - 3, 0); r <= std::min(fr + 3, kMapTilePixels - 1); ++r) {
                for (int32_t q = std::max(fq - 3, 0); q <= std::min(fq + 3, kMapTilePixels - 1); ++q) {
                    const float dq = static_cast<float>(q) + 0.5f - px,
                                dr = static_cast<float>(r) + 0.5f - pz;
                    const float v = std::clamp(1.9f - std::sqrt(dq * dq + dr * dr), 0.0f, 1.0f);
                    float& slot = cover[static_cast<std::size_t>(r * kMapTilePixels + q)];
                    slot = std::max(slot, v);
                }
            }
        }
    }
}

}  // namespace

std::vector<MapPixel> survey_map_tile(uint64_t seed, int32_t tx, int32_t tz) {
    std::vector<Column> grid(static_cast<std::size_t>(kGrid * kGrid));
    for (int32_t i = 0; i < kGrid; ++i)
        for (int32_t j = 0; j < kGrid; ++j)
            grid[static_cast<std::size_t>(i * kGrid + j)] =
                sample_column_cached(seed, at(tx, 2 * j - 1), at(tz, 2 * i - 1));
    const auto G = [&](int32_t i, int32_t j) -> const Column& {
        return grid[static_cast<std::size_t>(i * kGrid + j)];
    };

    std::vector<float> cover(static_cast<std::size_t>(kMapTilePixels * kMapTilePixels), 0.0f);
    paint_trees(seed, tx, tz, cover);

    std::vector<MapPixel> pixels;
    pixels.reserve(static_cast<std::size_t>(kMapTilePixels * kMapTilePixels));
    for (int32_t r = 0; r < kMapTilePixels; ++r) {
        for (int32_t q = 0; q < kMapTilePixels; ++q) {
            const Column& C = G(r + 1, q + 1);
            const int32_t tl = top_of(G(r + 1, q)), tr = top_of(G(r + 1, q + 2));
            const int32_t tn = top_of(G(r, q + 1)), td = top_of(G(r + 2, q + 1));
            Rgb col;
            if (C.has_water && C.water_level > C.height) {
                const float b =
                    std::sqrt(std::clamp(static_cast<float>(C.water_level - C.height) / 14.0f, 0.0f, 1.0f));
                col = {92.0f - 62.0f * b, 168.0f - 98.0f * b, 190.0f - 70.0f * b};
                if (tl > C.water_level || tr > C.water_level || tn > C.water_level || td > C.water_level)
                    col = {col.r * 0.75f + 63.75f, col.g * 0.75f + 63.75f, col.b * 0.75f + 63.75f};
            } else {
                const int32_t t = top_of(C);
                col = surface_color(C.surface);
                const float a = std::max(0.0f, static_cast<float>(t - 3) * 0.004f);
                const float alt = a > 0.22f ? 1.12f : a + 0.9f;
                const float s = std::max(-0.32f, static_cast<float>(tl + tn - tr - td) * 0.06f);
                const float light = s > 0.32f ? 1.32f : s + 1.0f;
                float f = alt * light;
                if (band(t) != band(tr) || band(t) != band(td)) f *= 0.84f;
                const float U = cover[static_cast<std::size_t>(r * kMapTilePixels + q)];
                if (U > 0.0f) {
                    const float k = U * 0.85f;
                    col = {col.r + (52.0f - col.r) * k, col.g + (92.0f - col.g) * k,
                           col.b + (44.0f - col.b) * k};
                }
                col = {col.r * f, col.g * f, col.b * f};
            }
            const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
            pixels.push_back({byte(col.r), byte(col.g), byte(col.b)});
        }
    }
    return pixels;
}

MapPixel survey_column_colour(const Column& c) {
    Rgb col;
    if (c.has_water && c.water_level > c.height) {
        const float b =
            std::sqrt(std::clamp(static_cast<float>(c.water_level - c.height) / 14.0f, 0.0f, 1.0f));
        col = {92.0f - 62.0f * b, 168.0f - 98.0f * b, 190.0f - 70.0f * b};
    } else {
        col = surface_color(c.surface);
        const float a = std::max(0.0f, static_cast<float>(top_of(c) - 3) * 0.004f);
        const float f = a > 0.22f ? 1.12f : a + 0.9f;
        col = {col.r * f, col.g * f, col.b * f};
    }
    const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    return {byte(col.r), byte(col.g), byte(col.b)};
}

void map_survey_worker(base::Receiver<MapTileRequest> requests, base::Sender<MapTileReply> replies,
                       uint64_t seed) {
    // Between the map's bursts of tiles the worker hands back the terrain caches its tiles filled.
    bool holding = false;
    for (;;) {
        auto request = requests.recv_timeout(kIdleBeforeRelease);
        if (!request) {
            if (request.error() == base::RecvError::Disconnected) return;
            if (std::exchange(holding, false)) release_thread_terrain_caches();
            continue;
        }
        holding = true;
        MapTileReply reply{request->tx, request->tz, survey_map_tile(seed, request->tx, request->tz)};
        if (!replies.send(std::move(reply))) break;
    }
}

MapSurveyState::~MapSurveyState() {
    // Closing both ends lets the worker finish its tile and leave. It is waited for: a worker left
    // running could still be sampling terrain while the process exits and its tables are freed.
    requests_ = base::Sender<MapTileRequest>();
    replies_ = base::Receiver<MapTileReply>();
    if (worker_.joinable()) (void)worker_.join();
}

void MapSurveyState::request_map_tile(int32_t tx, int32_t tz) {
    const std::pair key{tx, tz};
    if (tiles_.contains(key) || pending_.contains(key)) return;
    if (!started_) {
        auto requests = base::unbounded<MapTileRequest>();
        auto replies = base::unbounded<MapTileReply>();
        auto handle = spawn_named(
            "morrowfen-map",
            [rx = std::move(requests.rx), tx_ = std::move(replies.tx), seed = seed_]() mutable {
                map_survey_worker(std::move(rx), std::move(tx_), seed);
            },
            SpawnOptions{});
        if (!handle) mf::panic("start map survey worker");
        worker_ = std::move(*handle);
        requests_ = std::move(requests.tx);
        replies_ = std::move(replies.rx);
        started_ = true;
    }
    pending_.insert(key);
    (void)requests_.send(MapTileRequest{tx, tz});
}

void MapSurveyState::drain_map_survey() {
    while (auto reply = replies_.try_recv()) {
        const std::pair key{reply->tx, reply->tz};
        pending_.erase(key);
        tiles_[key] = std::make_shared<const std::vector<MapPixel>>(std::move(reply->pixels));
    }
}

SharedMapTile MapSurveyState::map_tile_at(int32_t tx, int32_t tz) {
    drain_map_survey();
    if (const auto it = tiles_.find({tx, tz}); it != tiles_.end()) return it->second;
    request_map_tile(tx, tz);
    return nullptr;
}

}  // namespace mf::world
