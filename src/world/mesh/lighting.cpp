#include "world/mesh/lighting.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "world/core/sections.h"
#include "world/hell/hell_map.h"

namespace mf::world {
namespace {

constexpr uint64_t kLampPhaseSalt = 0x6C616D7050686173ull;

// Glow of the two lamp kinds: lanterns (0) and torches (1), whose flame sits up the stick.
LampLight make_lamp(Block block, const BlockPos& p) {
    LampLight lamp;
    lamp.block = block_id(block);
    lamp.cell = {p.x, p.y, p.z};
    lamp.direction = {0.0f, 1.0f, 0.0f};
    const auto fx = static_cast<float>(p.x) + 0.5f;
    const auto fz = static_cast<float>(p.z) + 0.5f;
    if (block == Block::Torch) {
        lamp.kind = 1;
        lamp.color = {1.0f, 0.34f, 0.065f};
        lamp.intensity = 22.0f;
        lamp.radius = 13.0f;
        lamp.base = {fx, static_cast<float>(p.y), fz};
    } else {
        // A lantern hangs from the top of its cell; its light sits just below the middle.
        lamp.kind = 0;
        lamp.color = {1.0f, 0.4f, 0.1f};
        lamp.intensity = 18.0f;
        lamp.radius = 11.0f;
        lamp.base = {fx, static_cast<float>(p.y) + 1.0f, fz};
    }
    lamp.phase = base::unit_float(base::hash64(kLampPhaseSalt ^ static_cast<uint64_t>(p.y), p.x, p.z));
    return lamp;
}

// Per block: kStops, it stops light (when its auxiliary byte is at most 10); kLamp, a lantern,
// torch or lava cell, listed from the inner columns; kOpen, light or sight passes it or it is the
// furnace or workbench model, so its level is not sealed rock.
constexpr uint8_t kStops = 1;
constexpr uint8_t kLamp = 2;
constexpr uint8_t kOpen = 4;
constexpr std::array<uint8_t, 256> kLightClass = [] {
    std::array<uint8_t, 256> t{};
    for (int id = 0; id < 256; ++id) {
        const auto b = static_cast<Block>(id);
        uint8_t c = 0;
        if (is_opaque(b)) c |= kStops;
        if (b == Block::Lantern || b == Block::Torch || b == Block::Lava) c |= kLamp;
        if (!is_opaque(b) || b == Block::Furnace || b == Block::Workbench) c |= kOpen;
        t[static_cast<std::size_t>(id)] = c;
    }
    return t;
}();
static_assert(blocks_light(Block::Stone, 10) && !blocks_light(Block::Stone, 11));

bool inner_column(std::size_t column) {
    const std::size_t dx = column % kChunkSide;
    const std::size_t dz = column / kChunkSide;
    return dx >= 1 && dx <= kChunkSize && dz >= 1 && dz <= kChunkSize;
}

}  // namespace

bool ChunkLight::blocks_at(int32_t x, int32_t y, int32_t z) const {
    const int64_t dx = static_cast<int64_t>(x) - x0;
    const int64_t dz = static_cast<int64_t>(z) - z0;
    const int64_t dy = static_cast<int64_t>(y) - y0;
    if (dx < 0 || dx >= kChunkSide || dz < 0 || dz >= kChunkSide || dy < 0) return false;
    const auto word = static_cast<uint64_t>(dy) / 64;
    if (word >= words_per_column) return false;
    const auto column = static_cast<std::size_t>(dz * kChunkSide + dx);
    return (blocking[column * words_per_column + word] >> (static_cast<uint64_t>(dy) % 64)) & 1u;
}

ChunkLight light_chunk(const Chunk& chunk, std::vector<uint8_t>* sealed) {
    ChunkLight light;
    light.x0 = chunk.x0;
    light.y0 = chunk.y0;
    light.z0 = chunk.z0;
    // Levels from y0 up to the top, at least one.
    const std::size_t levels =
        std::clamp<int64_t>(static_cast<int64_t>(chunk.top_y) - chunk.y0 + 1, 1, kChunkLevels);
    light.words_per_column = static_cast<uint32_t>((levels + 63) / 64);
    light.blocking.assign(kColumnCells * light.words_per_column, 0);
    if (sealed) sealed->assign(levels, 0);

    std::array<int32_t, kColumnCells> highest;
    highest.fill(-1);
    std::array<int32_t, kColumnCells> whole{};
    std::vector<std::array<int32_t, 3>> lava;
    const std::size_t stride = light.words_per_column;

    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        const std::size_t first_level = slot * kSectionLevels;
        if (first_level >= levels) break;
        const uint8_t* blocks = chunk.blocks.section(slot);
        if (!blocks) continue;
        const uint8_t* aux = chunk.aux.section(slot);
        const std::size_t section_levels = std::min(kSectionLevels, levels - first_level);
        // Level by level, upwards: the last blocking level seen in a column is its highest. The
        // cells are classed without branches; lamps are looked for only on levels holding one.
        for (std::size_t within = 0; within < section_levels; ++within) {
            const uint8_t* row = blocks + within * kColumnCells;
            const auto level = static_cast<int32_t>(first_level + within);
            uint64_t* words = light.blocking.data() + static_cast<std::size_t>(level) / 64;
            const auto shift = static_cast<uint32_t>(level % 64);
            uint8_t seen = 0;
            if (aux) {
                const uint8_t* aux_row = aux + within * kColumnCells;
                for (std::size_t column = 0; column < kColumnCells; ++column) {
                    const uint8_t c = kLightClass[row[column]];
                    const uint8_t a = aux_row[column];
                    const uint64_t stops = c & kStops & (a <= 10 ? 1u : 0u);
                    words[column * stride] |= stops << shift;
                    highest[column] = stops ? level : highest[column];
                    whole[column] +=
                        int32_t(whole[column] == level && (c & (kStops | kOpen)) == kStops && a == 0);
                    seen |= c | (a != 0 ? kOpen : 0);
                }
            } else {
                for (std::size_t column = 0; column < kColumnCells; ++column) {
                    const uint8_t c = kLightClass[row[column]];
                    const uint64_t stops = c & kStops;
                    words[column * stride] |= stops << shift;
                    highest[column] = stops ? level : highest[column];
                    whole[column] += int32_t(whole[column] == level && (c & (kStops | kOpen)) == kStops);
                    seen |= c;
                }
            }
            if (sealed) (*sealed)[static_cast<std::size_t>(level)] = (seen & kOpen) == 0 ? 1 : 0;
            if ((seen & kLamp) == 0) continue;
            for (std::size_t column = 0; column < kColumnCells; ++column) {
                const auto block = static_cast<Block>(row[column]);
                if (!(kLightClass[row[column]] & kLamp) || !inner_column(column)) continue;
                const BlockPos p{chunk.x0 + static_cast<int32_t>(column % kChunkSide), chunk.y0 + level,
                                 chunk.z0 + static_cast<int32_t>(column / kChunkSide)};
                if (block == Block::Lava)
                    lava.push_back({p.x, p.y, p.z});
                else
                    light.lamps.push_back(make_lamp(block, p));
            }
        }
    }

    for (std::size_t column = 0; column < kColumnCells; ++column)
        light.whole_runs[column] = static_cast<int16_t>(whole[column]);
    for (std::size_t column = 0; column < kColumnCells; ++column) {
        if (highest[column] < 0) {
            light.ceilings[column] = static_cast<int16_t>(chunk.y0);
            continue;
        }
        light.ceilings[column] = static_cast<int16_t>(chunk.y0 + highest[column] + 1);
        const BlockPos under{chunk.x0 + static_cast<int32_t>(column % kChunkSide), chunk.y0 + highest[column],
                             chunk.z0 + static_cast<int32_t>(column / kChunkSide)};
        const uint32_t rgb = block_color(chunk.block_at(under));
        light.column_colors[column] = {static_cast<uint8_t>(rgb & 0xFF),
                                       static_cast<uint8_t>((rgb >> 8) & 0xFF),
                                       static_cast<uint8_t>((rgb >> 16) & 0xFF)};
    }

    // The glow that matters is the lava nearest the surface: keep the highest cells.
    std::reverse(lava.begin(), lava.end());
    if (lava.size() > kMaxLavaGlow) lava.resize(kMaxLavaGlow);
    light.lava_glow = std::move(lava);
    return light;
}

float sky_exposure_at(const ChunkLight& light, const std::array<float, 3>& point,
                      const std::array<float, 3>& normal) {
    if (light.hell_tile) {
        return hell_map_cell(*light.hell_tile, point[0] + 0.6f * normal[0], point[1] + 0.6f * normal[1],
                             point[2] + 0.6f * normal[2]);
    }
    return ceiling_exposure_at(light, point, normal);
}

}  // namespace mf::world
