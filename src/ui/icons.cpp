#include "ui/icons.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/panic.h"
#include "embedded/item_icons_0.h"
#include "embedded/item_icons_1.h"

namespace mf::ui {

std::vector<uint8_t> item_icon_sheet() {
    const auto first = embedded::item_icons_0();
    const auto second = embedded::item_icons_1();
    const size_t bytes = size_t(kIconSheetWidth) * kIconSheetHeight * 4;
    if (first.size() + second.size() != bytes)
        panic("the item icon sheet is " + std::to_string(first.size() + second.size()) + " bytes, not " +
              std::to_string(bytes));
    std::vector<uint8_t> sheet(bytes);
    std::memcpy(sheet.data(), first.data(), first.size());
    std::memcpy(sheet.data() + first.size(), second.data(), second.size());
    return sheet;
}

std::vector<uint8_t> build_item_icon_image(std::span<const uint8_t> sheet) {
    const uint32_t W = kIconSheetWidth;
    std::vector<uint8_t> out(size_t(W) * kIconImageHeight * 4, 0);
    std::copy(sheet.begin(), sheet.begin() + std::min(sheet.size(), size_t(W) * kIconSheetHeight * 4),
              out.begin());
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
    return out;
}

ItemIconTextures upload_item_icons(UiContext& ctx) {
    std::vector<uint8_t> image = build_item_icon_image(item_icon_sheet());
    for (size_t i = 0; i < image.size(); i += 4) {
        const uint32_t a = image[i + 3];
        for (int c = 0; c < 3; ++c)
            image[i + c] = uint8_t((image[i + c] * a + 127) / 255);
    }
    const size_t split = size_t(kIconSheetWidth) * kIconSheetHeight * 4;
    ItemIconTextures t;
    t.large = ctx.upload("Survival inventory", kIconSheetWidth, kIconSheetHeight,
                         std::span<const uint8_t>(image).subspan(0, split));
    t.small = ctx.upload("Survival inventory (half size)", kIconSheetWidth,
                         kIconImageHeight - kIconSheetHeight, std::span<const uint8_t>(image).subspan(split));
    return t;
}

}  // namespace mf::ui
