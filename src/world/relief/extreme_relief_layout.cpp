#include "world/relief/extreme_relief_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <set>

#include "base/num.h"
#include "world/climate/biome.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief_islands.h"
#include "world/relief/relief_cells.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

SeedTable<ExtremeReliefLayout>& layouts() {
    // Never freed: detached river builds may still read it while the process ends.
    static SeedTable<ExtremeReliefLayout>* const table = new SeedTable<ExtremeReliefLayout>("extreme relief");
    return *table;
}

bool biome_in(uint8_t biome, std::initializer_list<BiomeKind> kinds) {
    for (const BiomeKind k : kinds)
        if (biome == static_cast<uint8_t>(k)) return true;
    return false;
}

std::pair<float, float> home_of(uint64_t seed) {
    const auto [hx, hz] = home_point(seed);
    return {static_cast<float>(hx), static_cast<float>(hz)};
}

struct Cell {
    int32_t row, col;
    float ox, oz;
    bool operator<(const Cell& o) const { return row != o.row ? row < o.row : col < o.col; }
};

std::set<Cell> island_cells(uint64_t seed) {
    const auto [ox, oz] = extreme_island_origin(seed);
    std::set<Cell> cells;
    for (float r = (oz - 7436.0f) - 6400.0f; r < (oz + 7436.0f) + 6400.0f; r += 3200.0f) {
        const int32_t row = base::floor_to<int32_t>(r / 6400.0f);
        const float s = unit(mix(widen(row) * K2 ^ seed ^ 0x4e6c2dfa1180ce87ull), 40) * 6400.0f;
        for (float c = (ox - 7436.0f) - 12800.0f; c < (ox + 7436.0f) + 12800.0f; c += 3200.0f) {
            const int32_t col = base::floor_to<int32_t>((c - s) / 6400.0f);
            cells.insert(
                {row, col, static_cast<float>(col) * 6400.0f + s, static_cast<float>(row) * 6400.0f});
        }
    }
    return cells;
}

bool spaced(const std::vector<ExtremeFeature>& placed, const ExtremeCandidate& c, float r) {
    for (const ExtremeFeature& f : placed) {
        const float dx = f.centre_x - c.x, dz = f.centre_z - c.z;
        if (!(std::sqrt(dx * dx + dz * dz) > f.radius + r + 160.0f)) return false;
    }
    return true;
}

// Total order of floats, as the extras' kind ranking compares keys.
int32_t total_key(float v) {
    const auto bits = std::bit_cast<int32_t>(v);
    return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
}

std::unique_ptr<const ExtremeReliefLayout> build_extreme_relief_layout(uint64_t seed) {
    auto layout = std::make_unique<ExtremeReliefLayout>();
    std::vector<ExtremeFeature>& features = layout->features;
    const std::vector<ExtremeCandidate> candidates = extreme_relief_candidates(seed);
    std::vector<bool> taken(candidates.size(), false);

    for (const ExtremeKind kind : kExtremeForcedOrder) {
        const ExtremeKindInfo& info = extreme_kind_info(kind);
        const auto k = static_cast<int>(kind);
        std::optional<std::size_t> best;
        float best_score = 0.0f, best_r = 0.0f;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const ExtremeCandidate& c = candidates[i];
            if (taken[i] || info.min_radius > c.inland * 192.0f * 0.85f) continue;
            const float score = landmark_suitability(kind, c) + unit(std::rotl(c.hash, 7 * k), 40) * 0.15f;
            if (best && best_score >= score) continue;
            const float r = extreme_feature_radius(seed, c, info.preferred_radius);
            if (r < info.min_radius) continue;
            if (!spaced(features, c, r)) continue;
            best = i;
            best_score = score;
            best_r = r;
        }
        if (best) {
            taken[*best] = true;
            features.push_back(build_extreme_feature(seed, kind, candidates[*best], best_r, true));
        }
    }

    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ExtremeCandidate& c = candidates[i];
        if (taken[i] || !(unit(c.hash, 40) <= 0.065f)) continue;
        std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
        std::array<float, 8> key{};
        for (int k = 0; k < 8; ++k)
            key[static_cast<std::size_t>(k)] = landmark_suitability(static_cast<ExtremeKind>(k), c) +
                                               unit(std::rotl(c.hash, 5 * k + 13), 40) * 0.5f;
        // Stable insertion sort by descending key.
        for (std::size_t a = 1; a < order.size(); ++a) {
            const int v = order[a];
            std::size_t b = a;
            while (b > 0 && total_key(key[static_cast<std::size_t>(order[b - 1])]) <
                                total_key(key[static_cast<std::size_t>(v)])) {
                order[b] = order[b - 1];
                --b;
            }
            order[b] = v;
        }
        for (int t = 0; t < 3; ++t) {
            const auto kind = static_cast<ExtremeKind>(order[static_cast<std::size_t>(t)]);
            const ExtremeKindInfo& info = extreme_kind_info(kind);
            const float r = extreme_feature_radius(seed, c, info.preferred_radius);
            if (r < info.min_radius || !spaced(features, c, r)) continue;
            taken[i] = true;
            features.push_back(build_extreme_feature(seed, kind, c, r, false));
            break;
        }
    }

    for (std::size_t n = 0; n < features.size(); ++n) {
        const ExtremeFeature& f = features[n];
        const float R = f.radius * 1.05f;
        const int32_t cx0 = base::floor_to<int32_t>((f.centre_x - R) / 256.0f);
        const int32_t cx1 = base::floor_to<int32_t>((f.centre_x + R) / 256.0f);
        const int32_t cz0 = base::floor_to<int32_t>((f.centre_z - R) / 256.0f);
        const int32_t cz1 = base::floor_to<int32_t>((f.centre_z + R) / 256.0f);
        for (int32_t cz = cz0; cz <= cz1; ++cz)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                layout->cells[{cx, cz}].push_back(static_cast<uint16_t>(n));
    }
    return layout;
}

}  // namespace

bool extreme_relief_allowed(uint64_t seed) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return false;
    const SharedOptions& options = registered_world_settings(seed);
    return !options || options->structures;
}

std::vector<ExtremeCandidate> extreme_relief_candidates(uint64_t seed) {
    const auto [ox, oz] = extreme_island_origin(seed);
    const auto [hx, hz] = home_of(seed);
    std::vector<ExtremeCandidate> out;
    for (const Cell& cell : island_cells(seed)) {
        for (const ExtremeIsland& island : extreme_cell_islands(seed, cell.col, cell.row, cell.ox, cell.oz)) {
            for (std::size_t i = 0; i < island.regions.size(); ++i) {
                const ExtremeIslandRegion& region = island.regions[i];
                const float u = region.shape_x, v = region.shape_z;
                float px = u - ox, pz = v - oz;
                for (int k = 0; k < 10; ++k) {
                    const ExtremeIslandPoint s = extreme_island_at(seed, px, pz);
                    px = px + (u - s.shape_x);
                    pz = pz + (v - s.shape_z);
                }
                px = std::round(px);
                pz = std::round(pz);
                const float dx = px - hx, dz = pz - hz;
                if (!(std::sqrt(dx * dx + dz * dz) >= 1400.0f)) continue;
                if (!(std::fabs(px) <= 6400.0f && std::fabs(pz) <= 6400.0f)) continue;
                const ExtremeIslandPoint at = extreme_island_at(seed, px, pz);
                if (!at.island_id || *at.island_id != island.id || !(at.land >= 0.55f)) continue;
                const uint64_t id = island.id & 0xffffffffull;
                ExtremeCandidate c;
                c.x = px;
                c.z = pz;
                c.island_id = island.id;
                c.hash = mix(((id >> 16) & 0xffffull) * 0x9e3779b97f4a7c15ull ^ (id & 0xffffull) * K3 ^
                             static_cast<uint64_t>(static_cast<int64_t>(i)) * K1 ^ seed ^ 0xe77e3eull);
                c.inland = at.land;
                c.climate_a = region.warmth;
                c.climate_b = region.wetness;
                c.biome = region.biome;
                c.biome_variant = region.variant;
                c.island_size = island.size_class;
                out.push_back(c);
            }
        }
    }
    return out;
}

float landmark_suitability(ExtremeKind kind, const ExtremeCandidate& c) {
    const auto near = [&](float ta, float tb) {
        const float da = c.climate_a - ta, db = c.climate_b - tb;
        return 1.0f - std::sqrt(da * da + db * db);
    };
    using B = BiomeKind;
    const uint8_t b = c.biome;
    float s = 0.0f;
    switch (kind) {
        case ExtremeKind::TitanTablelands:
            s = near(0.7f, 0.3f);
            if (biome_in(b, {B::Desert, B::Badlands, B::Crags, B::Savanna, B::Steppe})) s += 0.8f;
            break;
        case ExtremeKind::TheAbyss:
            s = c.island_size >= 1 ? 0.8f : std::bit_cast<float>(0x3ECCCCCCu);
            if (biome_in(b, {B::Crags, B::Tundra, B::Mushroom})) s += 0.4f;
            break;
        case ExtremeKind::TheCataract:
            s = near(0.5f, 0.75f);
            if (biome_in(b, {B::Forest, B::Taiga, B::Autumn, B::Jungle, B::Cherry, B::BirchGrove})) s += 0.6f;
            if (biome_in(b, {B::Desert, B::Badlands, B::SaltFlats, B::DuneSea})) s -= 0.8f;
            break;
        case ExtremeKind::NeedleForest:
            s = near(0.8f, 0.8f);
            if (biome_in(b, {B::Forest, B::Jungle, B::Tropical, B::Mushroom, B::Cherry})) s += 0.6f;
            break;
        case ExtremeKind::GreatRift:
            s = near(0.85f, 0.2f);
            if (biome_in(b, {B::Desert, B::Badlands, B::Savanna, B::Steppe, B::SaltFlats, B::DuneSea}))
                s += 0.7f;
            break;
        case ExtremeKind::Caldera:
            s = near(0.75f, 0.5f);
            if (biome_in(b, {B::Volcanic})) s += 1.5f;
            if (biome_in(b, {B::Swamp, B::Tundra, B::Mangrove})) s -= 0.5f;
            break;
        case ExtremeKind::SkyArches:
            s = near(0.6f, 0.55f);
            if (c.island_size == 0) s += 0.7f;
            if (biome_in(b, {B::Plains, B::Forest, B::Crags, B::Tropical})) s += 0.3f;
            break;
        case ExtremeKind::CascadeTerraces:
            s = near(0.4f, 0.7f);
            if (biome_in(b, {B::Forest, B::Taiga, B::Autumn, B::Jungle, B::Cherry, B::BirchGrove})) s += 0.6f;
            break;
    }
    return s;
}

float extreme_feature_radius(uint64_t seed, const ExtremeCandidate& c, float preferred) {
    const float limit = c.inland * 192.0f * 0.85f;
    float r = std::min(limit, preferred);
    if (std::isnan(r)) r = limit;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) r = r * 0.8f;
        bool ok = true;
        for (int k = 0; k < 12 && ok; ++k) {
            const float theta = static_cast<float>(k) * base::kTwoPi / 12.0f;
            ok = extreme_island_at(seed, c.x + std::cos(theta) * r, c.z + std::sin(theta) * r).land > 0.12f;
        }
        if (ok) return r;
    }
    return 0.0f;
}

Waterfall extreme_fall_waterfall(const ExtremeFall& e) {
    Waterfall w;
    w.top_x = e.start_x;
    w.top_z = e.start_z;
    w.dir_x = e.dir_x;
    w.dir_z = e.dir_z;
    w.foot_x = e.end_x;
    w.foot_z = e.end_z;
    w.half_width = std::max(0.5f * e.width - 0.6f, 0.0f);
    w.top_level = e.top;
    w.bottom_level = e.bottom;
    w.pool_radius = e.foot;
    w.into = e.style == 0 ? WaterfallInto::River : (e.style == 1 ? WaterfallInto::Lake : WaterfallInto::Sea);
    return w;
}

const ExtremeReliefLayout& extreme_relief_layout(uint64_t seed) {
    // The thread's last layout stays held, so the reference handed out outlives a reset until this
    // thread asks again.
    return *layouts().get_on_thread(seed, build_extreme_relief_layout);
}

const ExtremeFeature* extreme_relief_cell(uint64_t seed, float x, float z) {
    if (!extreme_relief_allowed(seed)) return nullptr;
    const ExtremeReliefLayout& layout = extreme_relief_layout(seed);
    if (layout.cells.empty()) return nullptr;
    const auto it = layout.cells.find(
        std::pair{base::floor_to<int32_t>(x / 256.0f), base::floor_to<int32_t>(z / 256.0f)});
    if (it == layout.cells.end()) return nullptr;
    for (const uint16_t n : it->second) {
        const ExtremeFeature& f = layout.features[n];
        const float dx = f.centre_x - x, dz = f.centre_z - z;
        const float r = f.radius * 1.02f;
        if (r * r > dx * dx + dz * dz) return &f;
    }
    return nullptr;
}

std::optional<NearestExtremeFall> nearest_extreme_fall(uint64_t seed, float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
    if (!extreme_relief_allowed(seed)) return std::nullopt;
    std::optional<NearestExtremeFall> best;
    for (const ExtremeFeature& f : extreme_relief_layout(seed).features) {
        if (f.falls.empty()) continue;
        const float cx = f.centre_x - x, cz = f.centre_z - z;
        if (std::sqrt(cx * cx + cz * cz) > f.radius + 300.0f) continue;
        for (const ExtremeFall& fall : f.falls) {
            const float dx = fall.start_x - x, dz = fall.start_z - z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (!best || d < best->distance) best = NearestExtremeFall{fall, d};
        }
    }
    return best;
}

}  // namespace mf::world
