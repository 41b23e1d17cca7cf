#pragma once
// The item icon sheet: 576 × 11,904 RGBA rows, a grid of 48-pixel cells twelve across and 248 down
// in which each icon covers 2 × 2 cells (96 pixels, six across; items 0–499, model icons from 504),
// embedded as painted by tools/gen_item_icons. Below the sheet the texture holds every icon again
// at half size. The whole image is
// 576 × 17,856, taller than a GPU image may be (16,384), so it is uploaded as two textures: the
// sheet itself and the half-size rows.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/toolkit/context.h"

namespace mf::ui {

inline constexpr uint32_t kIconSheetWidth = 576;
inline constexpr uint32_t kIconSheetHeight = 11'904;
inline constexpr uint32_t kIconCell = 96;
inline constexpr uint32_t kIconImageHeight = kIconSheetHeight * 3 / 2;  // 17,856

// The embedded sheet's pixels (straight-alpha RGBA rows), its two stored pieces joined.
std::vector<uint8_t> item_icon_sheet();

// The 576 × 17,856 image: the sheet, then its half-size copy in 48-row bands, even bands left and
// odd bands right, the remaining rows transparent.
std::vector<uint8_t> build_item_icon_image(std::span<const uint8_t> sheet);

struct ItemIconTextures {
    Texture large;  // rows 0 … 11,903
    Texture small;  // rows 11,904 … 17,855
};
ItemIconTextures upload_item_icons(UiContext& ctx);

// The game keeps only the half-size rows for good (the HUD draws from them) and the large sheet
// in four bands of 31 cell rows (2,976 pixels), each uploaded the first time an icon of it is
// drawn large and released once none has been for kIconBandIdleSeconds.
inline constexpr uint32_t kIconBandCount = 4;
inline constexpr uint32_t kIconBandCellRows = 31;
inline constexpr double kIconBandIdleSeconds = 10.0;
struct LargeIconBands {
    std::array<Texture, kIconBandCount> bands{};
    std::array<double, kIconBandCount> used{};
};
// The half-size rows alone, as upload_item_icons's `small`.
Texture upload_half_size_item_icons(UiContext& ctx);
// The premultiplied pixels of band `band` of the large sheet, as upload_item_icons uploads them.
std::vector<uint8_t> item_icon_band_pixels(uint32_t band);
// Band `band`, uploaded when missing, marked used at `now`.
Texture large_icon_band(UiContext& ctx, LargeIconBands& bands, uint32_t band, double now);
// Releases the bands not used for kIconBandIdleSeconds before `now`.
void release_idle_icon_bands(UiContext& ctx, LargeIconBands& bands, double now);

}  // namespace mf::ui
