#include "world/water/crevasse.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <memory>
#include <tuple>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/segments.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"
#include "world/water/island_column.h"

namespace mf::world {

namespace {

constexpr float kTile = 448.0f;

// The 24 bits of h from bit s, taken cyclically.
float u(uint64_t h, int s) {
    return static_cast<float>(std::rotr(h, s) & 0xFFFFFFull) * 5.9604645e-8f;
}

float nonneg_mod(float a, float b) {
    const float r = std::fmod(a, b);
    return r < 0.0f ? r + b : r;
}

// The uncut land under a crevasse.
Column uncut_column(uint64_t seed, int32_t x, int32_t z) {
    return island_column(seed, x, z);
}

std::pair<int32_t, int32_t> rounded_axis_point(const Crevasse& c, float t) {
    const auto [x, z] = crevasse_axis_point(c, t);
    return {round_to_i32(x), round_to_i32(z)};
}

struct Entry {
    Crevasse crevasse;
    Crevasse main;
};
using EntryList = std::shared_ptr<const std::vector<Entry>>;

using TileKey = std::tuple<uint64_t, int32_t, int32_t>;
using CrackKey = std::tuple<uint64_t, int32_t, int32_t, uint8_t>;

// Per-thread caches. Each key holds the seed; a change of the registries empties them all, since
// the land under a crevasse depends on a seed's options.
struct Caches {
    uint64_t generation = 0;
    absl::flat_hash_map<TileKey, std::optional<CrevasseTile>> tiles;
    std::deque<std::pair<TileKey, EntryList>> lists;
    absl::flat_hash_map<CrackKey, std::pair<int32_t, int32_t>> floors;
    absl::flat_hash_map<CrackKey, bool> icy;
    absl::flat_hash_map<TileKey, NeighbourColumn> neighbours;
};
thread_local Caches t_caches;

Caches& caches() {
    Caches& c = t_caches;
    const uint64_t g = registry_generation();
    if (c.generation != g) {
        c.tiles.clear();
        c.lists.clear();
        c.floors.clear();
        c.icy.clear();
        c.neighbours.clear();
        c.generation = g;
    }
    return c;
}

float segment_distance(const Crevasse& a, const Crevasse& b) {
    return segment_distance_2d(a.centre_x, a.centre_z, a.dir_x, a.dir_z, a.length, b.centre_x, b.centre_z,
                               b.dir_x, b.dir_z, b.length);
}

float reach(const Crevasse& c) {
    return 1.2f * c.half_width + c.meander_amp + 1.5f;
}

struct System {
    Crevasse parts[3];
    int count = 0;
};

System system_of(const Crevasse& main) {
    System s;
    s.parts[s.count++] = main;
    for (uint8_t k = 1; k <= 2; ++k)
        if (const auto c = side_crack(main, k)) s.parts[s.count++] = *c;
    return s;
}

bool conflict(const System& a, const System& b) {
    for (int i = 0; i < a.count; ++i)
        for (int j = 0; j < b.count; ++j)
            if (segment_distance(a.parts[i], b.parts[j]) < reach(a.parts[i]) + reach(b.parts[j]) + 6.0f)
                return true;
    return false;
}

std::optional<CrevasseTile> compute_tile(uint64_t seed, int32_t tx, int32_t tz) {
    const auto m = crevasse_candidate(seed, tx, tz);
    if (!m) return std::nullopt;
    const System mine = system_of(*m);
    const uint64_t priority = hash2(seed, tx, tz, 0xC4CEB9FEDE62E642ull);
    for (int32_t dz = -4; dz <= 4; ++dz) {
        for (int32_t dx = -4; dx <= 4; ++dx) {
            if (dx == 0 && dz == 0) continue;
            const int32_t ntx = static_cast<int32_t>(static_cast<uint32_t>(tx) + static_cast<uint32_t>(dx));
            const int32_t ntz = static_cast<int32_t>(static_cast<uint32_t>(tz) + static_cast<uint32_t>(dz));
            const auto n = crevasse_candidate(seed, ntx, ntz);
            if (!n) continue;
            if (hash2(seed, ntx, ntz, 0xC4CEB9FEDE62E642ull) < priority) continue;
            if (conflict(mine, system_of(*n))) return std::nullopt;
        }
    }
    CrevasseTile tile;
    tile.main = *m;
    tile.priority = priority;
    for (uint8_t k = 1; k <= 2; ++k)
        tile.cracks[k - 1] = side_crack(*m, k);
    return tile;
}

EntryList candidate_list(uint64_t seed, int32_t tx, int32_t tz) {
    Caches& c = caches();
    const TileKey key{seed, tx, tz};
    for (const auto& [k, list] : c.lists)
        if (k == key) return list;
    auto list = std::make_shared<std::vector<Entry>>();
    for (int32_t dz = -2; dz <= 2; ++dz) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const auto tile = crevasse_tile(
                seed, static_cast<int32_t>(static_cast<uint32_t>(tx) + static_cast<uint32_t>(dx)),
                static_cast<int32_t>(static_cast<uint32_t>(tz) + static_cast<uint32_t>(dz)));
            if (!tile) continue;
            list->push_back({tile->main, tile->main});
            for (const auto& crack : tile->cracks)
                if (crack) list->push_back({*crack, tile->main});
        }
    }
    if (c.lists.size() >= 6) c.lists.pop_front();
    c.lists.emplace_back(key, list);
    return list;
}

bool icy_biome(BiomeKind k) {
    return k == BiomeKind::Peaks || k == BiomeKind::Tundra;
}

struct Kept {
    const Entry* entry;
    float along, uu, lat, r, e;
    bool opening;
};

}  // namespace

std::optional<Crevasse> crevasse_candidate(uint64_t seed, int32_t tx, int32_t tz) {
    const uint64_t v = hash2(seed, tx, tz, 0xC4E75EEDull);
    if (!(u(v, 40) < 0.62f)) return std::nullopt;
    Crevasse c;
    c.great = u(v, 43) < 0.8f;
    const float theta = base::kPi * u(v, 33);
    c.dir_x = std::cos(theta);
    c.dir_z = std::sin(theta);
    c.centre_x = kTile * static_cast<float>(tx) + kTile * (0.15f + 0.7f * u(v, 27));
    c.centre_z = kTile * static_cast<float>(tz) + kTile * (0.15f + 0.7f * u(v, 21));
    c.hash = v;
    c.tile_x = tx;
    c.tile_z = tz;
    c.crack = 0;
    if (c.great) {
        c.length = 300.0f + 900.0f * std::pow(u(v, 15), 1.3f);
        c.half_width = 6.0f + 14.0f * u(v, 9);
        c.depth = 70.0f + 60.0f * u(v, 3);
        c.stream_depth = u(v, 61) < 0.75f ? 1.0f + 2.5f * u(v, 57) : 0.0f;
        c.small_stream = false;
        c.meander_amp = std::min(0.08f * c.length, 40.0f);
        c.meander_wavelength = 150.0f;
        c.bridge_period = 60.0f + 60.0f * u(v, 55);
        c.bridge_width = 3.0f + 2.5f * u(v, 49);
        c.boulder_spacing = u(v, 45) < 0.7f ? 90.0f + 110.0f * u(v, 37) : 0.0f;
    } else {
        c.length = 100.0f + 300.0f * u(v, 15);
        c.half_width = 2.5f + 3.5f * u(v, 9);
        c.depth = 16.0f + 24.0f * u(v, 3);
        c.stream_depth = 0.0f;
        c.small_stream = u(v, 61) < 0.45f;
        c.meander_amp = std::min(0.12f * c.length, 22.0f);
        c.meander_wavelength = 70.0f;
        c.bridge_period = 35.0f + 30.0f * u(v, 55);
        c.bridge_width = 3.0f + 2.5f * u(v, 49);
        c.boulder_spacing = 0.0f;
    }
    return c;
}

std::optional<Crevasse> side_crack(const Crevasse& M, uint8_t k) {
    if (!M.great || k < 1 || k > 2) return std::nullopt;
    const uint64_t b = M.hash ^ (0x4022F3DA3F360000ull + static_cast<uint64_t>(k) * K2);
    if (!(u(b, 40) < (k == 1 ? 0.65f : 0.25f))) return std::nullopt;
    const float t = (u(b, 35) - 0.5f) * 0.6f * M.length;
    const auto [ox, oz] = crevasse_axis_point(M, t);
    const float a = 0.45f + 0.6f * u(b, 29);
    const float phi = u(b, 31) < 0.5f ? a : -a;
    Crevasse c;
    c.dir_x = M.dir_x * std::cos(phi) - M.dir_z * std::sin(phi);
    c.dir_z = M.dir_z * std::cos(phi) + M.dir_x * std::sin(phi);
    c.length = std::min((0.25f + 0.2f * u(b, 25)) * M.length, 420.0f);
    const float back = c.length / 2.0f - M.half_width / 4.0f;
    c.centre_x = ox + c.dir_x * back;
    c.centre_z = oz + c.dir_z * back;
    c.half_width = std::max((0.4f + 0.2f * u(b, 23)) * M.half_width, 3.0f);
    c.depth = 0.5f * M.depth;
    c.stream_depth = 0.0f;
    c.meander_amp = std::min(0.05f * c.length, 8.0f);
    c.meander_wavelength = 60.0f;
    c.bridge_period = M.bridge_period;
    c.bridge_width = M.bridge_width;
    c.boulder_spacing = 0.0f;
    c.crack = k;
    c.great = true;
    c.small_stream = false;
    c.tile_x = M.tile_x;
    c.tile_z = M.tile_z;
    c.hash = b;
    return c;
}

float crevasse_meander(const Crevasse& c, float t) {
    return (value_noise(c.hash ^ 1, t / c.meander_wavelength, 0.5f) - 0.5f) * 2.0f * c.meander_amp +
           (value_noise(c.hash ^ 2, t / 17.0f, 0.5f) - 0.5f) * 3.0f;
}

std::pair<float, float> crevasse_axis_point(const Crevasse& c, float t) {
    const float m = crevasse_meander(c, t);
    return {c.centre_x + t * c.dir_x + m * -c.dir_z, c.centre_z + t * c.dir_z + m * c.dir_x};
}

std::optional<CrevasseTile> crevasse_tile(uint64_t seed, int32_t tx, int32_t tz) {
    Caches& c = caches();
    const TileKey key{seed, tx, tz};
    if (const auto it = c.tiles.find(key); it != c.tiles.end()) return it->second;
    auto tile = compute_tile(seed, tx, tz);
    if (c.tiles.size() > 8192) c.tiles.clear();
    c.tiles.emplace(key, tile);
    return tile;
}

std::pair<int32_t, int32_t> crevasse_floor(const Crevasse& c, uint64_t seed, const Crevasse& main) {
    Caches& caches_ = caches();
    const CrackKey key{seed, c.tile_x, c.tile_z, c.crack};
    if (const auto it = caches_.floors.find(key); it != caches_.floors.end()) return it->second;
    int32_t rim_low = INT32_MAX;
    const bool small = !c.great;
    const int samples = small ? 9 : 17;
    for (int i = 0; i < samples; ++i) {
        const float t = small ? (-0.4f + 0.1f * static_cast<float>(i)) * c.length
                              : (static_cast<float>(i) / 16.0f - 0.5f) * 0.8f * c.length;
        const auto [px, pz] = rounded_axis_point(c, t);
        rim_low = std::min(rim_low, uncut_column(seed, px, pz).height);
    }
    int32_t floor;
    if (small) {
        floor = std::max(rim_low - static_cast<int32_t>(std::floor(0.75f * c.depth)), 5);
    } else if (c.crack == 0) {
        floor = std::max(rim_low - static_cast<int32_t>(std::floor(0.8f * c.depth)), -56);
    } else {
        const int32_t main_floor = crevasse_floor(main, seed, main).first;
        floor = std::max(main_floor + 8, rim_low - static_cast<int32_t>(std::floor(0.8f * c.depth)));
    }
    if (caches_.floors.size() > 4096) caches_.floors.clear();
    caches_.floors.emplace(key, std::pair{floor, rim_low});
    return {floor, rim_low};
}

bool crevasse_is_icy(const Crevasse& c, uint64_t seed) {
    Caches& caches_ = caches();
    const CrackKey key{seed, c.tile_x, c.tile_z, c.crack};
    if (const auto it = caches_.icy.find(key); it != caches_.icy.end()) return it->second;
    int n = 0;
    for (const float f : {-0.35f, -0.175f, 0.0f, 0.175f, 0.35f}) {
        const auto [px, pz] = rounded_axis_point(c, f * c.length);
        if (icy_biome(uncut_column(seed, px, pz).biome.kind)) ++n;
    }
    if (caches_.icy.size() > 4096) caches_.icy.clear();
    caches_.icy.emplace(key, n >= 3);
    return n >= 3;
}

std::optional<float> boulder_bridge_at(float along, const Crevasse& c) {
    if (!(c.boulder_spacing > 0.0f)) return std::nullopt;
    const float s = along + c.length;
    const int32_t k = base::floor_to<int32_t>(s / c.boulder_spacing);
    const float f = nonneg_mod(s, c.boulder_spacing);
    const uint64_t h = hash2(c.hash, k, 0, 0xB0D1ull);
    const float boulder = 3.0f + 3.0f * u(h, 40);
    // Presence from bits 0..23, the height draw from bits 24..39.
    if (!(u(h, 0) < 0.8f)) return std::nullopt;
    if (!(f < boulder)) return std::nullopt;
    return static_cast<float>((h >> 24) & 0xFFFFull) * (1.0f / 65536.0f);
}

std::optional<CrevasseSample> crevasse_at(uint64_t seed, int32_t x, int32_t z, Biome biome) {
    switch (biome.kind) {
        case BiomeKind::Classic:
        case BiomeKind::Ocean:
        case BiomeKind::Beach:
        case BiomeKind::Swamp:
            return std::nullopt;
        default:
            break;
    }
    if (const SharedOptions& options = registered_world_settings(seed);
        options && (!options->caves || options->world_type == WorldType::Flat)) {
        return std::nullopt;
    }
    const int32_t tx = base::floor_div(x, int32_t{448});
    const int32_t tz = base::floor_div(z, int32_t{448});
    const EntryList list = candidate_list(seed, tx, tz);
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    std::optional<Kept> chosen;
    for (const Entry& entry : *list) {
        const Crevasse& F = entry.crevasse;
        const float qx = px - F.centre_x, qz = pz - F.centre_z;
        if (std::sqrt(qx * qx + qz * qz) >
            0.5f * F.length + 1.2f * F.half_width + F.meander_amp + 1.5f + 50.0f)
            continue;
        const float along = qx * F.dir_x + qz * F.dir_z;
        const float uu = 2.0f * along / F.length;
        if (!(std::fabs(uu) < 1.0f)) continue;
        const float lat = qx * -F.dir_z + qz * F.dir_x - crevasse_meander(F, along);
        const float w = std::max(std::sqrt(1.0f - uu * uu) * F.half_width *
                                     (0.82f + 0.36f * value_noise(F.hash ^ 3, static_cast<float>(x) / 3.3f,
                                                                  static_cast<float>(z) / 3.3f)),
                                 0.8f);
        const float r = std::fabs(lat) / w;
        const float e = std::fabs(lat) - w;
        if (r >= 2.2f && e >= 4.0f) continue;
        const Kept k{&entry, along, uu, lat, r, e, r < 1.0f};
        if (!chosen) {
            chosen = k;
            continue;
        }
        const Crevasse& held = chosen->entry->crevasse;
        if ((k.opening && !chosen->opening) || (k.opening == chosen->opening && F.crack < held.crack) ||
            (k.opening == chosen->opening && F.crack == held.crack && k.r < chosen->r)) {
            chosen = k;
        }
    }
    if (!chosen) return std::nullopt;
    const Crevasse& F = chosen->entry->crevasse;
    const float along = chosen->along;
    const float au = std::fabs(chosen->uu);
    CrevasseSample s;
    s.crevasse = F;
    s.rel_offset = chosen->r;
    s.edge_offset = chosen->e;
    s.icy_ground = icy_biome(biome.kind);
    const float E = std::clamp((1.0f - au) / 0.35f, 0.0f, 1.0f);
    s.cut_depth =
        F.depth * (0.85f + 0.3f * value_noise(F.hash ^ 4, along / 40.0f, 0.5f)) * (E * E * (3.0f - 2.0f * E));
    if (F.great) {
        const int64_t sigma = chosen->lat >= 0.0f ? 1 : -1;
        const uint64_t hs = F.hash ^ static_cast<uint64_t>(sigma);
        s.ledge_factor =
            value_noise(hs ^ 5, along / 90.0f, 0.5f) > 0.42f
                ? 0.35f + 0.35f * value_noise(F.hash ^ 6, along / 60.0f, static_cast<float>(sigma))
                : 1.0f;
        if (value_noise(hs ^ 7, along / 90.0f, 0.5f) > 0.3f && F.half_width >= 7.0f) {
            const float sg = static_cast<float>(sigma);
            const float g = 0.37f * sg + along * sg / (2.6f * std::min(F.depth, 90.0f));
            const float gf = g - std::floor(g);
            s.ramp_factor = 0.08f + 0.88f * gf;
            s.ledge_factor = std::max(s.ledge_factor, s.ramp_factor);
        } else {
            s.ramp_factor = s.ledge_factor;
        }
        s.core_fraction = 0.5f;
    } else {
        s.ledge_factor = value_noise(F.hash ^ 5, along / 45.0f, 0.5f) > 0.55f
                             ? 0.3f + 0.3f * value_noise(F.hash ^ 6, along / 30.0f, 0.5f)
                             : 1.0f;
        s.ramp_factor = s.ledge_factor;
        s.core_fraction = 0.62f;
    }
    s.ice_bridge = au < 0.8f && nonneg_mod(along + F.length, F.bridge_period) < F.bridge_width &&
                   crevasse_is_icy(F, seed);
    const auto [floor, rim_low] = crevasse_floor(F, seed, chosen->entry->main);
    s.floor = floor;
    if (F.crack == 0 && F.stream_depth > 0.0f) {
        s.water_top = std::min(floor + static_cast<int32_t>(std::floor(F.stream_depth)) + 1, 3);
        s.wet = s.water_top > floor;
    }
    if (F.boulder_spacing > 0.0f && au < 0.75f && !s.ice_bridge && !crevasse_is_icy(F, seed)) {
        if (const auto w = boulder_bridge_at(along, F)) {
            s.boulder_bridge = true;
            s.boulder_top =
                floor + static_cast<int32_t>(std::floor(static_cast<float>(std::max(rim_low - floor, 0)) *
                                                        (0.35f + 0.25f * *w)));
        }
    }
    return s;
}

std::optional<NeighbourColumn> crevasse_cache_get(uint64_t seed, int32_t x, int32_t z) {
    Caches& c = caches();
    const auto it = c.neighbours.find(TileKey{seed, x, z});
    if (it == c.neighbours.end()) return std::nullopt;
    return it->second;
}

void clear_crevasse_caches() {
    t_caches = Caches{};
}

void crevasse_cache_put(uint64_t seed, int32_t x, int32_t z, const NeighbourColumn& column) {
    Caches& c = caches();
    if (c.neighbours.size() > 65536) c.neighbours.clear();
    c.neighbours.insert_or_assign(TileKey{seed, x, z}, column);
}

std::vector<std::pair<int32_t, int32_t>> crevasses_in_square(uint64_t seed, int32_t x, int32_t z,
                                                             int32_t half) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const int64_t lo_x = int64_t{x} - half, hi_x = int64_t{x} + half;
    const int64_t lo_z = int64_t{z} - half, hi_z = int64_t{z} + half;
    const auto tile_of = [](int64_t v) { return static_cast<int32_t>(base::floor_div<int64_t>(v, 448)); };
    for (int32_t tz = tile_of(lo_z); tz <= tile_of(hi_z); ++tz) {
        for (int32_t tx = tile_of(lo_x); tx <= tile_of(hi_x); ++tx) {
            const auto tile = crevasse_tile(seed, tx, tz);
            if (!tile) continue;
            std::vector<const Crevasse*> system{&tile->main};
            for (const auto& crack : tile->cracks)
                if (crack) system.push_back(&*crack);
            for (const Crevasse* c : system) {
                for (float t = -0.5f * c->length; t <= 0.5f * c->length; t += 8.0f) {
                    const auto [px, pz] = crevasse_axis_point(*c, t);
                    const auto cx = base::floor_to<int32_t>(px), cz = base::floor_to<int32_t>(pz);
                    if (cx < lo_x || cx > hi_x || cz < lo_z || cz > hi_z) continue;
                    const auto sample = crevasse_at(seed, cx, cz, Biome{BiomeKind::River, 0});
                    if (sample && sample->wet) out.emplace_back(cx, cz);
                }
            }
        }
    }
    return out;
}

}  // namespace mf::world
