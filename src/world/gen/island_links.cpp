#include "world/gen/island_links.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/water/islands.h"

namespace mf::world {
namespace {

constexpr float kPi = 3.14159274f;

// A table and its once-only build. A build that fails leaves `built` false, so the next
// request builds again.
struct TableSlot {
    std::mutex build_lock;
    std::atomic<bool> built{false};
    LinkTable table;
};

struct TableRegistry {
    std::mutex lock;
    std::vector<std::pair<uint64_t, std::shared_ptr<TableSlot>>> tables;
};

TableRegistry& table_registry() {
    static TableRegistry registry;
    return registry;
}

struct ThreadTable {
    bool valid = false;
    uint64_t seed = 0;
    std::shared_ptr<const LinkTable> table;
};
thread_local ThreadTable t_last_table;

uint8_t height_class(int32_t k) {
    return k < 7 ? 1 : (k < 34 ? 3 : 5);
}

int8_t clamp_strata(int8_t o) {
    return static_cast<int8_t>(std::clamp<int32_t>(o, -10, 10) + 110);
}

int16_t to_i16(int32_t v) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

ColumnGap make_gap(int32_t bottom, int32_t top) {
    return {true, to_i16(bottom), to_i16(top)};
}

bool is_sea_kind(BiomeKind k) {
    return k == BiomeKind::Ocean || k == BiomeKind::Beach;
}

float vn(uint64_t seed, float x, float z) {
    return value_noise(seed, x, z);
}

void set_wet(Column& c) {
    c.water_level = kSeaLevel;
    c.has_water = true;
}

// Where the link's centre line runs relative to the column.
struct LinkFrame {
    float s;     // 0..1 along the link
    float base;  // ground height of the line at s
    float J;     // distance from the bowed centre line
    uint64_t ls;
};

void apply_causeway(const IslandLink& link, const LinkFrame& f, float X, float Z, uint64_t colhash,
                    Column& c) {
    const int32_t D = c.height;
    const float crest = f.base + 0.8f * (vn(f.ls ^ 1, X / 23.0f, Z / 23.0f) - 0.5f);
    const float hw = (0.85f + 0.3f * vn(f.ls ^ 2, X / 31.0f, Z / 31.0f)) * link.width;
    const float slope = crest > 9.0f ? 1.6f : 0.55f;
    const int32_t K = round_to_i32(crest - std::max(f.J - hw, 0.0f) * slope +
                                   0.6f * (vn(f.ls ^ 3, X / 4.0f, Z / 4.0f) - 0.5f));
    if (K <= D || K < -3) return;
    if (crest > 9.0f) {
        c.height = K;
        c.gap = {};
        set_wet(c);
        c.biome = link.biome;
        c.terrain_class = height_class(K);
        c.surface = f.J < 1.4f ? Block::Gravel : (f.J < hw ? Block::Grass : Block::MossyStone);
        c.soil_depth = c.surface == Block::Grass ? 1 : 0;
        c.strata_offset = clamp_strata(c.strata_offset);
        return;
    }
    Block surface = Block::Sand;
    int32_t soil = 0;
    if (K >= 5 && f.J < 1.4f) {
        surface = Block::Gravel;
    } else if (K >= 5 && f.J >= 1.4f && f.J < hw - 1.5f && unit(mix(f.ls ^ colhash), 40) < 0.7f) {
        surface = Block::Grass;
        soil = 1;
    }
    const bool land_grass = surface == Block::Grass && !is_sea_kind(link.biome.kind);
    c.height = K;
    c.gap = {};
    set_wet(c);
    c.surface = surface;
    c.soil_depth = soil;
    if (!land_grass) {
        c.biome.kind = BiomeKind::Beach;
        c.terrain_class = 1;
    } else if (is_sea_kind(c.biome.kind) || D <= 4) {
        c.biome = link.biome;
        c.terrain_class = height_class(K);
    }
}

void apply_arch(const IslandLink& link, const LinkFrame& f, float X, float Z, Column& c) {
    const int32_t D = c.height;
    const float q = (2.0f * f.s - 1.0f) * (2.0f * f.s - 1.0f);
    const float hw = (1.0f + 0.5f * q * q) * link.width;
    if (f.J >= hw) return;
    const float deck = f.base + (1.0f - q) * link.rise;
    const float jr = f.J / hw;
    const int32_t top =
        round_to_i32(deck - 1.4f * jr * jr + 0.8f * (vn(f.ls ^ 4, X / 3.0f, Z / 3.0f) - 0.5f));
    const int32_t under = round_to_i32(deck - (4.5f + 7.0f * q * q));
    if (top <= D) return;
    c.height = top;
    c.gap = under - D >= 2 ? make_gap(std::max(D, -59), under) : ColumnGap{};
    set_wet(c);
    if (f.J < hw - 0.8f) {
        c.surface = Block::Grass;
        c.soil_depth = 1;
    } else {
        c.surface = Block::MossyStone;
        c.soil_depth = 0;
    }
    c.biome = link.biome;
    c.terrain_class = height_class(top);
    c.strata_offset = clamp_strata(c.strata_offset);
}

void write_ridge(const IslandLink& link, const LinkFrame& f, float g, float X, float Z, int32_t H,
                 ColumnGap gap, Column& c) {
    c.height = H;
    c.gap = gap;
    set_wet(c);
    if (H <= 7) {
        c.surface = f.J < 3.4f ? Block::Gravel : Block::Sand;
        c.soil_depth = 0;
        c.biome.kind = BiomeKind::Beach;
        c.terrain_class = 1;
        return;
    }
    if (g > 0.85f && vn(f.ls ^ 7, X / 7.0f, Z / 7.0f) > 0.6f) {
        c.surface = Block::Stone;
        c.soil_depth = 0;
    } else {
        c.surface = Block::Grass;
        c.soil_depth = 1;
    }
    c.biome = link.biome;
    c.terrain_class = H < 34 ? 3 : 5;
    c.strata_offset = clamp_strata(c.strata_offset);
}

void apply_ridge(const IslandLink& link, const LinkFrame& f, float X, float Z, Column& c) {
    const int32_t D = c.height;
    const float g = std::pow(std::sin(kPi * clamp01((f.s - 0.06f) / 0.88f)), 0.6f);
    const float hw = (0.8f + 0.4f * g) * link.width;
    if (f.J >= std::max(hw, 3.4f)) return;
    const float rough =
        3.0f * (vn(f.ls ^ 5, X / 9.0f, Z / 9.0f) - 0.5f) + 1.5f * (vn(f.ls ^ 6, X / 3.0f, Z / 3.0f) - 0.5f);
    const float crest = f.base + link.rise * g;
    const int32_t top = round_to_i32(rough * g + (1.0f - std::pow(std::min(f.J / hw, 1.0f), 1.7f)) * crest);
    const int32_t pathbase = round_to_i32(f.base);
    if (f.J >= 3.4f) {
        if (top > D) write_ridge(link, f, g, X, Z, top, {}, c);
        return;
    }
    const float jr = f.J / 3.4f;
    const int32_t cut = round_to_i32(2.0f * jr * jr);
    const int32_t floor = pathbase - cut;
    if (top >= floor + 9) {
        const ColumnGap tunnel = make_gap(pathbase, floor + 6);
        if (top > D) {
            write_ridge(link, f, g, X, Z, top, tunnel, c);
        } else if (!c.gap.present && D >= pathbase + 9) {
            c.gap = tunnel;
        }
        return;
    }
    if (pathbase > D) write_ridge(link, f, g, X, Z, pathbase, {}, c);
}

void apply_link(const IslandLink& link, uint64_t seed, float X, float Z, uint64_t colhash, Column& c) {
    const float dx = X - link.start_x;
    const float dz = Z - link.start_z;
    const float t = dx * link.direction_x + dz * link.direction_z;
    if (t < -3.0f || t > link.length + 3.0f) return;
    LinkFrame f;
    f.s = clamp01(t / link.length);
    f.base = link.start_height + f.s * (link.end_height - link.start_height);
    f.J = std::fabs(dz * link.direction_x - dx * link.direction_z - link.sway * std::sin(kPi * f.s));
    f.ls = seed ^ link.salt;
    switch (link.kind) {
        case static_cast<uint8_t>(LinkKind::Causeway):
            apply_causeway(link, f, X, Z, colhash, c);
            break;
        case static_cast<uint8_t>(LinkKind::Arch):
            apply_arch(link, f, X, Z, c);
            break;
        default:
            apply_ridge(link, f, X, Z, c);
            break;
    }
}

void apply_channel(const LinkChannel& ch, uint64_t seed, float X, float Z, Block bank, Column& c) {
    const int32_t D = c.height;
    const float dx = X - ch.start_x;
    const float dz = Z - ch.start_z;
    const float t = dx * ch.direction_x + dz * ch.direction_z;
    if (t < -ch.half_width || t > ch.length) return;
    for (const LinkCircle& circle : ch.circles) {
        const float cx = X - circle.x;
        const float cz = Z - circle.z;
        if (std::sqrt(cx * cx + cz * cz) < circle.r) return;
    }
    const float side =
        dz * ch.direction_x - dx * ch.direction_z + 2.5f * (vn(seed ^ 0xe217, X / 19.0f, Z / 19.0f) - 0.5f);
    const float dist = t < 0.0f ? std::sqrt(t * t + side * side) : std::fabs(side);
    if (dist >= ch.half_width + 3.2f) return;
    // An arch opening or tunnel that the channel passes under is left alone.
    if (c.gap.present && c.gap.gap_bottom < 5 && c.gap.gap_top >= 8 && D > c.gap.gap_top) return;
    if (dist < ch.half_width) {
        const int32_t bed = round_to_i32(-2.0f * vn(seed ^ 0xe218, X / 11.0f, Z / 11.0f));
        if (D <= bed) return;
        c.height = bed;
        c.gap = {};
        set_wet(c);
        c.biome.kind = BiomeKind::Ocean;
        c.terrain_class = 0;
        c.surface = Block::Sand;
        c.soil_depth = 3;
        return;
    }
    if (D > 4 || c.biome.kind == BiomeKind::Ocean) {
        c.height = 4;
        c.gap = {};
        set_wet(c);
        c.biome.kind = BiomeKind::Beach;
        c.terrain_class = 1;
        c.surface = bank;
        c.soil_depth = 0;
    }
}

}  // namespace

std::shared_ptr<const LinkTable> link_table_of_seed(uint64_t seed) {
    ThreadTable& last = t_last_table;
    if (last.valid && last.seed == seed) return last.table;

    std::shared_ptr<TableSlot> slot;
    {
        TableRegistry& registry = table_registry();
        std::lock_guard guard(registry.lock);
        for (const auto& [key, entry] : registry.tables) {
            if (key == seed) {
                slot = entry;
                break;
            }
        }
        if (!slot) {
            slot = std::make_shared<TableSlot>();
            registry.tables.emplace_back(seed, slot);
        }
    }
    // The build runs outside the registry lock; threads needing the same table wait here.
    if (!slot->built.load(std::memory_order_acquire)) {
        std::lock_guard build(slot->build_lock);
        if (!slot->built.load(std::memory_order_relaxed)) {
            LinkTable fresh;
            build_link_table(seed, fresh);
            slot->table = std::move(fresh);
            slot->built.store(true, std::memory_order_release);
        }
    }
    std::shared_ptr<const LinkTable> table(slot, &slot->table);
    last = {true, seed, table};
    return table;
}

void apply_link_table(const LinkTable& table, uint64_t seed, int32_t x, int32_t z, Column& c) {
    const float X = static_cast<float>(x) + 0.5f;
    const float Z = static_cast<float>(z) + 0.5f;
    if (table.grid.empty()) return;
    const int32_t cx = base::floor_to<int32_t>(X / 256.0f);
    const int32_t cz = base::floor_to<int32_t>(Z / 256.0f);
    const auto cell = table.grid.find(link_cell_key(cx, cz));
    if (cell == table.grid.end() || cell->second.empty()) return;

    const uint64_t colhash =
        widen(base::saturating_cast<int32_t>(X)) * K1 ^ widen(base::saturating_cast<int32_t>(Z)) * K2;
    const Block bank = unit(mix(colhash ^ seed ^ 0xe219), 40) < 0.6f ? Block::Gravel : Block::Limestone;

    const std::size_t link_count = table.links.size();
    for (uint16_t n : cell->second) {
        if (n < link_count) {
            apply_link(table.links[n], seed, X, Z, colhash, c);
            continue;
        }
        const std::size_t index = n - link_count;
        if (index >= table.channels.size()) {
            panic("island link grid names channel " + std::to_string(index) + " of " +
                  std::to_string(table.channels.size()));
        }
        apply_channel(table.channels[index], seed, X, Z, bank, c);
    }
}

void apply_island_links(uint64_t seed, int32_t x, int32_t z, Column& column) {
    const std::shared_ptr<const LinkTable> table = link_table_of_seed(seed);
    apply_link_table(*table, seed, x, z, column);
}

}  // namespace mf::world
