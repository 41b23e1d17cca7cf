#include "world/stream/sim/weather_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/num.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/changed_chunks.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {

namespace {

// Rain falls through what bodies pass, except water and lava, which take it.
bool passes_rain(Block b) {
    return !is_solid(b) && b != Block::Water && b != Block::Lava;
}

bool is_leaf(Block b) {
    return b == Block::Leaves || b == Block::GoldLeaves;
}

uint8_t surface_class(Block b) {
    switch (b) {
        case Block::Sand:
        case Block::Glass:
        case Block::Water:
        case Block::Snow:
        case Block::Salt:
        case Block::RedSand:
        case Block::PackedIce:
        case Block::Quicksand:
        case Block::Lava:
            return 0;
        case Block::Stone:
        case Block::Log:
        case Block::Brick:
        case Block::Planks:
        case Block::Plaster:
        case Block::Tiles:
        case Block::DarkStone:
        case Block::Timber:
        case Block::Birch:
        case Block::Gravel:
        case Block::Slate:
        case Block::Limestone:
        case Block::Basalt:
        case Block::Granite:
        case Block::Driftwood:
        case Block::Marble:
        case Block::Andesite:
        case Block::Tuff:
        case Block::Deepslate:
        case Block::Calcite:
        case Block::MossyStone:
        case Block::Obsidian:
        case Block::Blackstone:
            return 2;
        case Block::Clay:
        case Block::Terracotta:
        case Block::OrangeTerracotta:
        case Block::PaleTerracotta:
        case Block::Mud:
        case Block::CoarseDirt:
        case Block::Podzol:
        case Block::YellowTerracotta:
        case Block::Farmland:
            return 3;
        default:
            return 1;
    }
}

constexpr std::array<float, 4> kBaseCapacity{0.0f, 0.3f, 0.55f, 0.6f};

uint32_t nibble(float v) {
    const float r = std::round(v * 15.0f);
    if (!(r > 0.0f)) return 0;
    return r > 15.0f ? 15u : uint32_t(r);
}

uint32_t twelve_bits(float v) {
    const int64_t t = base::saturating_cast<int64_t>(std::trunc(v)) + 64;
    return uint32_t(std::clamp<int64_t>(t, 0, 4095));
}

Block block_of(BlockReader& reader, int32_t x, int32_t y, int32_t z) {
    const uint8_t id = block_reader_at(reader, {x, y, z});
    return id == kNotLoaded ? Block::Air : static_cast<Block>(id);
}

std::array<ColumnSurvey, 576> survey_chunk(const World& world, const ChunkKey& key, const Chunk& chunk) {
    const WorldState& ws = state_of(world);
    int32_t start = chunk.top_y;
    if (const auto e = ws.edits.find(key); e != ws.edits.end())
        for (const auto& [pos, block] : e->second)
            start = std::max(start, pos.y);
    start = std::min(start, kMaxY);
    std::array<ColumnSurvey, 576> out;
    for (int32_t lz = 0; lz < kChunkSize; ++lz)
        for (int32_t lx = 0; lx < kChunkSize; ++lx)
            out[size_t(lz * kChunkSize + lx)] =
                survey_column(world, key.cx * kChunkSize + lx, key.cz * kChunkSize + lz, start);
    return out;
}

}  // namespace

ColumnSurvey survey_column(const World& world, int32_t x, int32_t z, int32_t start) {
    BlockReader reader(world);
    ColumnSurvey s;
    std::optional<int32_t> leaf_top;
    int32_t top = -60;
    bool found = false;
    for (int32_t y = start; y >= -59; --y) {
        const Block b = block_of(reader, x, y, z);
        if (passes_rain(b)) continue;
        if (is_leaf(b)) {
            if (!leaf_top) leaf_top = y + 1;
            continue;
        }
        top = y;
        found = true;
        s.roof = int16_t(y + 1);
        s.fluid = (b == Block::Water || b == Block::Lava) ? 1 : 0;
        s.surface_class = surface_class(b);
        break;
    }
    if (!found) {
        s.roof = -60;
        s.fluid = 0;
        s.surface_class = 0;
    }
    int32_t cur = top;
    while (cur >= -59) {
        const Block below = block_of(reader, x, cur - 1, z);
        if (passes_rain(below) || is_leaf(below)) break;
        if (top - cur < 24)
            --cur;
        else
            break;
    }
    s.underside = int16_t(cur);
    s.floor = s.roof;
    for (int32_t y = cur - 1; y >= std::max(cur - 26, -60) + 1; --y) {
        const Block b = block_of(reader, x, y, z);
        if (passes_rain(b) || is_leaf(b)) continue;
        s.floor = y + 1 >= cur ? s.roof : int16_t(y + 1);
        break;
    }
    s.canopy = leaf_top ? int16_t(std::max<int32_t>(s.roof, *leaf_top)) : s.roof;
    return s;
}

uint32_t weather_word(const WeatherCell& c) {
    return twelve_bits(c.roof) | (twelve_bits(std::max(c.canopy, c.roof)) << 12) | (nibble(c.density) << 24) |
           (nibble(c.puddle) << 28);
}

const WeatherCell* weather_cell_at(const WeatherMap& map, float x, float z) {
    const int64_t col = int64_t(base::floor_to<int32_t>(x)) - map.origin_x;
    const int64_t row = int64_t(base::floor_to<int32_t>(z)) - map.origin_z;
    if (col < 0 || col >= kWeatherMapSide || row < 0 || row >= kWeatherMapSide) return nullptr;
    return &map.cells[size_t(row * kWeatherMapSide + col)];
}

float update_weather_map(WeatherMap& map, const World& world, float x, float, float z) {
    const auto start = std::chrono::steady_clock::now();
    if (!map.bound || map.seed != world.seed()) {
        map.surveys.clear();
        map.bound = true;
        map.seed = world.seed();
        map.dirty = true;
    }
    const int32_t ox = base::floor_to<int32_t>(x * 0.125f) * 8 - 64;
    const int32_t oz = base::floor_to<int32_t>(z * 0.125f) * 8 - 64;
    if (ox != map.origin_x || oz != map.origin_z) {
        map.origin_x = ox;
        map.origin_z = oz;
        map.dirty = true;
    }
    for (const ChunkKey& k : take_changed_chunks())
        for (int32_t dz = -1; dz <= 1; ++dz)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (map.surveys.erase({k.cx + dx, k.cz + dz}) > 0) map.dirty = true;
    const int32_t cx0 = base::floor_div(ox, kChunkSize), cx1 = base::floor_div(ox + 127, kChunkSize);
    const int32_t cz0 = base::floor_div(oz, kChunkSize), cz1 = base::floor_div(oz + 127, kChunkSize);
    absl::erase_if(map.surveys, [&](const auto& e) {
        return e.first.cx < cx0 - 1 || e.first.cx > cx1 + 1 || e.first.cz < cz0 - 1 || e.first.cz > cz1 + 1;
    });
    const WorldState& ws = state_of(world);
    int budget = 6;
    for (int32_t cz = cz0; cz <= cz1 && budget > 0; ++cz)
        for (int32_t cx = cx0; cx <= cx1 && budget > 0; ++cx) {
            const ChunkKey key{cx, cz};
            if (map.surveys.contains(key)) continue;
            const auto it = ws.loaded.find(key);
            if (it == ws.loaded.end()) continue;
            map.surveys.emplace(key, survey_chunk(world, key, it->second));
            map.dirty = true;
            --budget;
        }
    if (map.dirty) {
        for (int32_t row = 0; row < kWeatherMapSide; ++row)
            for (int32_t col = 0; col < kWeatherMapSide; ++col) {
                const int32_t wx = ox + col, wz = oz + row;
                const ChunkKey key{base::floor_div(wx, kChunkSize), base::floor_div(wz, kChunkSize)};
                WeatherCell& c = map.cells[size_t(row * kWeatherMapSide + col)];
                const auto it = map.surveys.find(key);
                if (it == map.surveys.end()) {
                    c = WeatherCell{};
                    continue;
                }
                const ColumnSurvey& s = it->second[size_t(base::floor_mod(wz, kChunkSize) * kChunkSize +
                                                          base::floor_mod(wx, kChunkSize))];
                c.roof = s.roof;
                c.underside = s.underside;
                c.floor = s.floor;
                c.canopy = s.canopy;
                c.density = s.roof < s.canopy ? 0.8f : 0.0f;
                c.puddle = float(s.surface_class);
                c.fluid = s.fluid;
                c.valid = 1;
            }
        // The crowns of the model trees within 96 blocks shelter the columns under them.
        std::vector<PlacedTree> gathered = gather_within_radius(ws.trees.standing, x, z, 96.0f);
        std::vector<CrownCylinder> crowns;
        crown_cylinders(gathered, crowns);
        for (const CrownCylinder& crown : crowns) {
            const float r = std::max(crown.radius, 0.5f);
            const int32_t r0 = std::max(base::floor_to<int32_t>(crown.z - r) - oz, 0);
            const int32_t r1 = std::min(base::saturating_cast<int32_t>(std::ceil(crown.z + r)) - oz, 127);
            const int32_t c0 = std::max(base::floor_to<int32_t>(crown.x - r) - ox, 0);
            const int32_t c1 = std::min(base::saturating_cast<int32_t>(std::ceil(crown.x + r)) - ox, 127);
            for (int32_t row = r0; row <= r1; ++row)
                for (int32_t col = c0; col <= c1; ++col) {
                    const float dx = float(ox + col) + 0.5f - crown.x, dz = float(oz + row) + 0.5f - crown.z;
                    const float d = std::sqrt(dx * dx + dz * dz) / r;
                    WeatherCell& c = map.cells[size_t(row * kWeatherMapSide + col)];
                    if (!(d <= 1.0f) || !c.valid || !(c.roof < crown.top)) continue;
                    c.canopy = std::max(c.canopy, crown.top);
                    const float density = (1.0f - 0.55f * d * d) * 0.85f;
                    if (!std::isnan(density)) c.density = std::max(c.density, density);
                }
        }
        std::vector<float> roofs(map.cells.size());
        for (size_t i = 0; i < roofs.size(); ++i)
            roofs[i] = map.cells[i].roof;
        constexpr std::array<std::array<int32_t, 2>, 4> dirs{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
        for (int32_t row = 0; row < kWeatherMapSide; ++row)
            for (int32_t col = 0; col < kWeatherMapSide; ++col) {
                WeatherCell& c = map.cells[size_t(row * kWeatherMapSide + col)];
                const int cls = int(std::clamp(c.puddle, 0.0f, 255.0f));
                if (cls == 0 || !c.valid || c.fluid) {
                    c.puddle = 0.0f;
                    continue;
                }
                const float h = c.roof;
                int higher = 0;
                bool lower = false;
                for (const auto& d : dirs) {
                    for (int step = 1; step <= 3; ++step) {
                        const int32_t nc = col + d[0] * step, nr = row + d[1] * step;
                        if (nc < 0 || nc >= kWeatherMapSide || nr < 0 || nr >= kWeatherMapSide) break;
                        const float n = roofs[size_t(nr * kWeatherMapSide + nc)];
                        if (n > h + 0.5f) {
                            ++higher;
                            break;
                        }
                        if (n < h - 0.5f) {
                            lower = true;
                            break;
                        }
                    }
                }
                const float base = kBaseCapacity[size_t(std::min(cls, 3))];
                c.puddle = lower         ? 0.0f
                           : higher == 4 ? 1.0f
                           : higher >= 2 ? std::min(base + 0.25f, 1.0f)
                                         : base;
            }
        const size_t n = std::min(map.cells.size(), map.words.size());
        for (size_t i = 0; i < n; ++i)
            map.words[i] = map.cells[i].valid ? weather_word(map.cells[i]) : 0;
        map.dirty = false;
        ++map.revision;
    }
    map.last_ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    return map.last_ms;
}

}  // namespace mf::world
