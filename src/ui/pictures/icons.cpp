#include "ui/pictures/icons.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "base/pages.h"
#include "base/panic.h"
#include "embedded/item_icons_0.h"
#include "embedded/item_icons_1.h"
#include "ui/pictures/menu_art.h"

namespace mf::ui {

namespace {

constexpr size_t kSheetBytes = size_t(kIconSheetWidth) * kIconSheetHeight * 4;

// The embedded sheet's two pieces, checked against the sheet's size.
std::pair<std::span<const std::byte>, std::span<const std::byte>> sheet_pieces() {
    const auto first = embedded::item_icons_0();
    const auto second = embedded::item_icons_1();
    if (first.size() + second.size() != kSheetBytes)
        panic("the item icon sheet is " + std::to_string(first.size() + second.size()) + " bytes, not " +
              std::to_string(kSheetBytes));
    return {first, second};
}

// Writes the half-size copy below the sheet that fills the image's first rows.
void fill_half_size(std::vector<uint8_t>& out) {
    const uint32_t W = kIconSheetWidth;
    const uint8_t* sheet = out.data();
    const uint32_t hw = W / 2, hh = kIconSheetHeight / 2;
    for (uint32_t y = 0; y < hh; ++y)
        for (uint32_t x = 0; x < hw; ++x) {
            const uint8_t* q[4] = {
                &sheet[(size_t(2 * y) * W + 2 * x) * 4], &sheet[(size_t(2 * y) * W + 2 * x + 1) * 4],
                &sheet[(size_t(2 * y + 1) * W + 2 * x) * 4], &sheet[(size_t(2 * y + 1) * W + 2 * x + 1) * 4]};
            uint32_t S = 0;
            for (const uint8_t* p : q)
                S += p[3];
            const uint32_t band = y / 48;
            const uint32_t ox = x + hw * (band % 2);
            const uint32_t oy = kIconSheetHeight + 48 * (band / 2) + y % 48;
            uint8_t* o = &out[(size_t(oy) * W + ox) * 4];
            o[3] = uint8_t(S / 4);
            if (S > 0)
                for (int c = 0; c < 3; ++c) {
                    uint32_t sum = 0;
                    for (const uint8_t* p : q)
                        sum += uint32_t(p[c]) * p[3];
                    o[c] = uint8_t(sum / S);
                }
        }
}

}  // namespace

std::vector<uint8_t> item_icon_sheet() {
    const auto [first, second] = sheet_pieces();
    std::vector<uint8_t> sheet(kSheetBytes);
    std::memcpy(sheet.data(), first.data(), first.size());
    std::memcpy(sheet.data() + first.size(), second.data(), second.size());
    return sheet;
}

std::vector<uint8_t> build_item_icon_image(std::span<const uint8_t> sheet) {
    std::vector<uint8_t> out(size_t(kIconSheetWidth) * kIconImageHeight * 4, 0);
    std::copy(sheet.begin(), sheet.begin() + std::min(sheet.size(), kSheetBytes), out.begin());
    fill_half_size(out);
    return out;
}

namespace {

// The sheet with its half-size copy below it. The embedded pieces go straight into the image's
// first rows (no second copy of the sheet), and their pages are let go: they are read again only
// when a band goes up.
std::vector<uint8_t> icon_image_from_pages() {
    std::vector<uint8_t> image(size_t(kIconSheetWidth) * kIconImageHeight * 4, 0);
    const auto [first, second] = sheet_pieces();
    std::memcpy(image.data(), first.data(), first.size());
    std::memcpy(image.data() + first.size(), second.data(), second.size());
    base::release_embedded_pages(first);
    base::release_embedded_pages(second);
    fill_half_size(image);
    return image;
}

constexpr size_t kBandBytes = size_t(kIconSheetWidth) * kIconBandCellRows * kIconCell * 4;
static_assert(kIconBandCount * kIconBandCellRows * kIconCell == kIconSheetHeight);

}  // namespace

Texture upload_half_size_item_icons(UiContext& ctx) {
    std::vector<uint8_t> image = icon_image_from_pages();
    const size_t split = size_t(kIconSheetWidth) * kIconSheetHeight * 4;
    const std::span<uint8_t> half = std::span<uint8_t>(image).subspan(split);
    premultiply(half);
    return ctx.upload("Survival inventory (half size)", kIconSheetWidth, kIconImageHeight - kIconSheetHeight,
                      half);
}

std::vector<uint8_t> item_icon_band_pixels(uint32_t band) {
    if (band >= kIconBandCount) panic("item icon band " + std::to_string(band) + " past the sheet");
    const auto [first, second] = sheet_pieces();
    std::vector<uint8_t> out(kBandBytes);
    // The band's bytes of the sheet, which its two pieces split somewhere.
    const size_t begin = size_t(band) * kBandBytes, end = begin + kBandBytes;
    for (size_t at = begin; at < end;) {
        const bool in_first = at < first.size();
        const std::span<const std::byte> piece = in_first ? first : second;
        const size_t offset = in_first ? at : at - first.size();
        const size_t n = std::min(end - at, piece.size() - offset);
        std::memcpy(out.data() + (at - begin), piece.data() + offset, n);
        base::release_embedded_pages(piece.subspan(offset, n));
        at += n;
    }
    premultiply(out);
    return out;
}

Texture large_icon_band(UiContext& ctx, LargeIconBands& bands, uint32_t band, double now) {
    if (band >= kIconBandCount) return {};
    bands.used[band] = now;
    if (!bands.bands[band]) {
        const std::vector<uint8_t> pixels = item_icon_band_pixels(band);
        bands.bands[band] = ctx.upload("Survival inventory band " + std::to_string(band), kIconSheetWidth,
                                       kIconBandCellRows * kIconCell, pixels);
    }
    return bands.bands[band];
}

void release_idle_icon_bands(UiContext& ctx, LargeIconBands& bands, double now) {
    for (uint32_t b = 0; b < kIconBandCount; ++b)
        if (bands.bands[b] && now - bands.used[b] >= kIconBandIdleSeconds) {
            ctx.release(bands.bands[b]);
            bands.bands[b] = {};
        }
}

ItemIconTextures upload_item_icons(UiContext& ctx) {
    std::vector<uint8_t> image = icon_image_from_pages();
    premultiply(image);
    const size_t split = size_t(kIconSheetWidth) * kIconSheetHeight * 4;
    ItemIconTextures t;
    t.large = ctx.upload("Survival inventory", kIconSheetWidth, kIconSheetHeight,
                         std::span<const uint8_t>(image).subspan(0, split));
    t.small = ctx.upload("Survival inventory (half size)", kIconSheetWidth,
                         kIconImageHeight - kIconSheetHeight, std::span<const uint8_t>(image).subspan(split));
    return t;
}

}  // namespace mf::ui
