#include "world/climate/finite_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "base/panic.h"
#include "world/climate/ext_biomes.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

int64_t lo_of(uint64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}
int64_t hi_of(uint64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
}

struct Region {
    const LayoutIsland* island;
    bool main;
};
struct Site {
    uint64_t key;
    uint64_t blob;
    float t, m;
    Biome biome;
    uint8_t kind;
    bool main;
};
struct Assignment {
    uint64_t key;
    uint64_t blob;
    Biome biome;
};

bool same_biome(Biome a, Biome b) {
    return a.kind == b.kind && (a.kind != BiomeKind::Ext || a.ext == b.ext);
}

// Within 600 of the square of half-size 6400 about the origin.
bool corner_inside(float px, float pz) {
    const float dx = std::fabs(px) - 6400.0f;
    const float dz = std::fabs(pz) - 6400.0f;
    const float ox = std::max(dx, 0.0f);
    const float oz = std::max(dz, 0.0f);
    return std::min(std::max(dx, dz), 0.0f) + std::sqrt(ox * ox + oz * oz) - 600.0f <= 0.0f;
}

bool class_allows(uint8_t island_class, uint8_t region_kind) {
    return !(island_class == 1 && region_kind == 0);
}

}  // namespace

std::vector<IslandCellRecord> island_cell_records(
    const std::map<std::pair<int32_t, int32_t>, std::pair<float, float>>& cells) {
    std::vector<IslandCellRecord> out;
    out.reserve(cells.size());
    for (const auto& [key, point] : cells)
        out.push_back({key.second, key.first, point.first, point.second});
    return out;
}

std::vector<IslandCellRecord> finite_map_cells(uint64_t seed, float ox, float oz) {
    std::map<std::pair<int32_t, int32_t>, std::pair<float, float>> cells;  // (row, column) → origin
    for (float z = oz - 13836.0f; z < oz + 13836.0f; z += 3200.0f) {
        for (float x = ox - 20236.0f; x < ox + 20236.0f; x += 3200.0f) {
            const int32_t row = base::floor_to<int32_t>(z / 6400.0f);
            const float o =
                unit_float(mix((widen(row) * 0x9e3779b97f4a7c15ull) ^ seed ^ 0x4e6c2dfa1180ce87ull)) *
                6400.0f;
            const int32_t col = base::floor_to<int32_t>((x - o) / 6400.0f);
            cells.try_emplace({row, col}, static_cast<float>(col) * 6400.0f + o,
                              static_cast<float>(row) * 6400.0f);
        }
    }
    return island_cell_records(cells);
}

FiniteBiomeLayout build_finite_biome_layout(uint64_t seed, const IslandGridView& grid) {
    FiniteBiomeLayout out;
    std::vector<LayoutIsland> islands;  // kept islands, owned here
    std::vector<bool> mains;
    for (const IslandCellRecord& cell : finite_map_cells(seed, grid.origin_x, grid.origin_z)) {
        for (LayoutIsland& isl : grid.islands_of_cell(cell.row, cell.column, cell.x, cell.z)) {
            const bool main = cell.row == 0 && cell.column == 0 && isl.kind == 2;
            if (!main) {
                const float gx = isl.half_x + 436.0f, gz = isl.half_z + 436.0f;
                const float cx = isl.centre_x - grid.origin_x, cz = isl.centre_z - grid.origin_z;
                if (!corner_inside(cx - gx, cz - gz) || !corner_inside(cx + gx, cz - gz) ||
                    !corner_inside(cx - gx, cz + gz) || !corner_inside(cx + gx, cz + gz))
                    continue;
            }
            out.island_keys.insert(isl.key);
            islands.push_back(std::move(isl));
            mains.push_back(main);
        }
    }
    std::vector<Site> sites;
    for (std::size_t r = 0; r < islands.size(); ++r)
        for (std::size_t b = 0; b < islands[r].blobs.size(); ++b) {
            const auto& blob = islands[r].blobs[b];
            sites.push_back(
                {islands[r].key, b, blob.temperature, blob.moisture, blob.biome, islands[r].kind, mains[r]});
        }

    const std::size_t n_regions = islands.size();
    std::vector<std::vector<std::size_t>> neighbours(n_regions);
    for (std::size_t i = 0; i < n_regions; ++i) {
        for (std::size_t j = 0; j < n_regions; ++j) {
            if (i == j) continue;
            const auto& a = islands[i];
            const auto& b = islands[j];
            const float dx = std::max(std::fabs(a.centre_x - b.centre_x) - a.half_x - b.half_x, 0.0f);
            const float dz = std::max(std::fabs(a.centre_z - b.centre_z) - a.half_z - b.half_z, 0.0f);
            if (std::sqrt(dx * dx + dz * dz) < 900.0f) neighbours[i].push_back(j);
        }
    }
    std::vector<std::size_t> order(n_regions);
    for (std::size_t i = 0; i < n_regions; ++i)
        order[i] = i;
    const auto visit_key = [&](std::size_t r) {
        const uint64_t k = islands[r].key;
        return mix(seed ^ 0xdaa66d2c703fee2eull ^ (static_cast<uint64_t>(lo_of(k)) * K1) ^
                   (static_cast<uint64_t>(hi_of(k)) * K3));
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return visit_key(a) < visit_key(b); });

    const auto records = extended_biomes();
    std::vector<uint32_t> count(kExtBiomeCount, 0);
    std::vector<std::vector<uint8_t>> used(n_regions);
    std::vector<Assignment> assignments;
    const auto in = [](const std::vector<uint8_t>& v, uint8_t m) {
        return std::find(v.begin(), v.end(), m) != v.end();
    };

    for (const std::size_t r : order) {
        if (mains[r]) continue;
        const LayoutIsland& isl = islands[r];
        const std::size_t nb = isl.blobs.size();
        const uint64_t k = isl.key;
        const uint64_t o =
            (static_cast<uint64_t>(hi_of(k)) * K3) ^ seed ^ (static_cast<uint64_t>(lo_of(k)) * K1);
        const uint64_t h = mix(o ^ 0x1715609fd10a6c68ull);
        uint64_t g = 0;
        if (isl.kind == 1) {
            g = 2 + ((h >> 20) & 1);
        } else if (isl.kind == 2) {
            g = 3 + ((h >> 24) % 3);
        } else if (unit_float(h) < 0.8f) {
            g = 1;
        } else if (nb > 0) {
            for (const std::size_t j : neighbours[r])
                for (const auto& blob : islands[j].blobs)
                    if (same_biome(blob.biome, isl.blobs[0].biome)) g = 1;
        }
        const std::size_t n = std::min<std::size_t>(g, nb);
        if (n == 0) continue;
        const float u = unit_float(mix(o ^ 0x9e3779b901747c1cull));
        const uint8_t group = u < 0.34f ? 0 : (u < 0.64f ? 1 : 2);
        const std::size_t a = static_cast<std::size_t>((h >> 32) % nb);
        std::vector<std::size_t> blobs(nb);
        std::vector<float> rank(nb);
        for (std::size_t i = 0; i < nb; ++i) {
            blobs[i] = i;
            const float dt = isl.blobs[i].temperature - isl.blobs[a].temperature;
            const float dm = isl.blobs[i].moisture - isl.blobs[a].moisture;
            rank[i] = static_cast<float>(i > a ? i - a : a - i) + 0.01f * std::sqrt(dt * dt + dm * dm);
        }
        std::stable_sort(blobs.begin(), blobs.end(),
                         [&](std::size_t x, std::size_t y) { return rank[x] < rank[y]; });
        for (std::size_t kk = 0; kk < n; ++kk) {
            const std::size_t b = blobs[kk];
            const auto& blob = isl.blobs[b];
            float best = std::numeric_limits<float>::infinity();
            uint8_t pick = 0;
            for (uint8_t m = 0; m < kExtBiomeCount; ++m) {
                const ExtendedBiome& rec = records[m];
                if (!class_allows(rec.island_class, isl.kind)) continue;
                const float dt = blob.temperature - rec.temperature;
                const float dm = 0.9f * (blob.moisture - rec.moisture);
                float cost = 0.22f * static_cast<float>(count[m]) + 0.6f * (dt * dt + dm * dm);
                if (in(used[r], m)) cost += 2.0f;
                for (const std::size_t j : neighbours[r]) {
                    if (in(used[j], m)) {
                        cost += kk == 0 ? 1.5f : 0.35f;
                        break;
                    }
                }
                if (rec.group != group) cost += kk == 0 ? 0.25f : 0.08f;
                cost += 0.04f * unit_float(std::rotl(h, m % 63) ^ (static_cast<uint64_t>(b) * 0x9e3779b9ull));
                if (isl.kind == 2 && rec.island_class == 2) cost += 0.1f;
                if (cost < best) {
                    best = cost;
                    pick = m;
                }
            }
            ++count[pick];
            used[r].push_back(pick);
            assignments.push_back({k, b, Biome::extended(pick)});
        }
    }

    const auto region_of = [&](uint64_t key) -> std::size_t {
        for (std::size_t r = 0; r < n_regions; ++r)
            if (islands[r].key == key) return r;
        return n_regions;
    };
    const auto blob_climate = [&](const Assignment& as) {
        const auto& blob = islands[region_of(as.key)].blobs[as.blob];
        return std::pair{blob.temperature, blob.moisture};
    };
    for (uint8_t m = 0; m < kExtBiomeCount; ++m) {
        if (count[m] != 0) continue;
        Assignment* chosen = nullptr;
        float best = std::numeric_limits<float>::infinity();
        for (Assignment& as : assignments) {
            const uint8_t j = as.biome.ext;
            if (count[j] < 2) continue;
            if (!class_allows(records[m].island_class, islands[region_of(as.key)].kind)) continue;
            const auto [t, mo] = blob_climate(as);
            const float dt = t - records[m].temperature, dm = mo - records[m].moisture;
            const float cost = dt * dt + dm * dm - 0.05f * static_cast<float>(count[j]);
            if (cost < best) {
                best = cost;
                chosen = &as;
            }
        }
        if (!chosen) continue;
        --count[chosen->biome.ext];
        count[m] = 1;
        chosen->biome = Biome::extended(m);
    }

    for (const Assignment& as : assignments) {
        for (Site& s : sites) {
            if (s.key == as.key && s.blob == as.blob) {
                s.biome = as.biome;
                break;
            }
        }
        out.blob_biomes[{as.key, as.blob}] = as.biome;
    }

    std::vector<std::pair<Biome, uint32_t>> site_counts;
    const auto counter = [&](Biome b) -> uint32_t* {
        for (auto& [biome, c] : site_counts)
            if (biome == b) return &c;
        return nullptr;
    };
    for (const Site& s : sites) {
        if (uint32_t* c = counter(s.biome)) {
            ++*c;
        } else {
            site_counts.emplace_back(s.biome, 1);
        }
    }
    const auto cover = [&](const RegionalProfile& p) {
        if (const uint32_t* c = counter(p.biome); c && *c > 0) return;
        Site* chosen = nullptr;
        float best = std::numeric_limits<float>::infinity();
        for (Site& s : sites) {
            if (s.main) continue;
            const uint32_t* c = counter(s.biome);
            if (!c || *c < 2) continue;
            float z = 0.0f;
            if (p.class_byte == 1) {
                if (s.kind == 0) continue;
            } else if (p.class_byte == 2) {
                z = s.kind == 0 ? 0.0f : (s.kind == 1 ? 0.03f : 0.08f);
            } else {
                z = s.kind == 0 ? 0.06f : 0.0f;
            }
            const float dt = s.t - p.w[0], dm = s.m - p.w[1];
            const float cost = dt * dt + dm * dm + z;
            if (cost < best) {
                best = cost;
                chosen = &s;
            }
        }
        if (!chosen) return;
        uint32_t* old = counter(chosen->biome);
        if (!old) mf::panic("counted");
        --*old;
        chosen->biome = p.biome;
        if (uint32_t* c = counter(p.biome)) {
            ++*c;
        } else {
            site_counts.emplace_back(p.biome, 1);
        }
        out.blob_biomes[{chosen->key, chosen->blob}] = p.biome;
    };
    for (const RegionalProfile& p : regional_profiles())
        cover(p);
    for (const RegionalProfile& p : extended_profiles())
        cover(p);
    return out;
}

}  // namespace mf::world
