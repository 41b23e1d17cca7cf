#pragma once
// The pictures of the map screen: one 64 × 64 image per explored tile from its survey colours and
// explored bits, the parchment of the map sheet, the fog of the unexplored over the globe, and the
// 2 × 2 repetition a globe texture needs. Images hold unmultiplied RGBA unless said otherwise.
#include <cstdint>
#include <span>
#include <vector>

#include "save/map.h"
#include "ui/pictures/menu_art.h"

namespace mf::ui {

inline constexpr int kMapTileSide = 64;
inline constexpr int kParchmentSide = 128;
inline constexpr int kFogSide = 256;

// Explored cells of every tile times 4 m².
double explored_area_m2(const save::MapState& map);

// The tile's image: its survey colours under a tenth of parchment, opaque where the cell and its
// four neighbours are explored, 190 at the explored edge, 64 on the unexplored ring around it.
std::vector<uint8_t> map_tile_image(const save::MapState& map, save::TileKey key,
                                    std::span<const world::MapPixel> survey);

std::vector<uint8_t> parchment_image();

// 256 × 256 pixels of 64 × 64 blocks over the 16384-block wrapping world: clear where any of five
// samples is explored, parchment at alpha 200 elsewhere.
std::vector<uint8_t> globe_fog_image(const save::MapState& map);

// The n × n picture repeated 2 × 2, premultiplied for upload.
RgbaImage tile_2x2(uint32_t n, std::span<const uint8_t> pixels);

}  // namespace mf::ui
