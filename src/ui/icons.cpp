#include "ui/icons.h"

#include <algorithm>
#include <cmath>

#include "game/items/item_names.h"
#include "game/items/pack_sort.h"
#include "world/core/block.h"

namespace mf::ui {
namespace {

// Cells that hold an icon: the items, then the vehicle and spacecraft model icons.
bool cell_has_icon(uint32_t cell) {
    return cell < 500 || (cell >= 504 && cell < 504 + 235);
}

uint32_t mix_bits(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Which face of an iso cube centred in the cell covers (x, y): 0 none, 1 top, 2 left, 3 right.
int cube_face(float x, float y) {
    const float r = 30.0f;
    const float dx = x - kIconCell / 2.0f, dy = y - kIconCell / 2.0f;
    const float ax = std::abs(dx);
    if (ax > r) return 0;
    if (ax / r + std::abs(dy + r / 2) / (r / 2) <= 1.0f) return 1;
    if (dy > -ax / 2 && dy <= r - ax / 2) return dx < 0 ? 2 : 3;
    return 0;
}

// Distance from (px, py) to the segment a–b.
float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = px - ax - t * vx, dy = py - ay - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

// What an icon shows: a block as a cube in its map colour; a tool or weapon as a handle with a
// metal head; food as a round piece; a material as a gem; a vehicle as a hull with a sail.
enum class Shape : uint8_t { Cube, Tool, Food, Gem, Hull };

Shape shape_of(uint32_t cell) {
    if (cell >= 500) return Shape::Hull;
    const auto item = game::Slot(cell);
    if (game::item_block(item) != 0xFF) return Shape::Cube;
    switch (game::pack_sort_group(item)) {
        case 2:
            return Shape::Tool;
        case 3:
            return Shape::Food;
        case 5:
            return Shape::Hull;
        default:
            return Shape::Gem;
    }
}

// The shade of (x, y) in the shape: 0 outside, else a brightness factor.
float shade_at(Shape shape, float x, float y) {
    const float c = kIconCell / 2.0f, dx = x - c, dy = y - c;
    switch (shape) {
        case Shape::Cube: {
            const float shade[4] = {0.0f, 1.15f, 0.85f, 0.62f};
            return shade[cube_face(x, y)];
        }
        case Shape::Tool: {
            // Head first: a bar across the handle's upper end.
            if (segment_distance(x, y, c + 6, c - 30, c + 30, c - 6) <= 7.0f) return -1.0f;
            return segment_distance(x, y, c - 28, c + 28, c + 14, c - 14) <= 5.0f ? 0.8f : 0.0f;
        }
        case Shape::Food: {
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 28.0f) return 0.0f;
            return 1.15f - 0.5f * std::clamp((dx + dy) / 56.0f + 0.5f, 0.0f, 1.0f);
        }
        case Shape::Gem: {
            if (std::abs(dx) / 26.0f + std::abs(dy) / 32.0f > 1.0f) return 0.0f;
            return dx < 0 ? (dy < 0 ? 1.2f : 0.9f) : (dy < 0 ? 1.0f : 0.7f);
        }
        case Shape::Hull: {
            if (dy >= 6 && dy <= 24 && std::abs(dx) <= 34.0f - (dy - 6) * 0.8f) return 0.75f;
            if (dx >= -3 && dx <= 3 && dy >= -30 && dy < 6) return 0.6f;
            if (dx > 3 && dy >= -26 && dy < 2 && dx - 3 <= (dy + 26) * 0.9f) return 1.15f;
            return 0.0f;
        }
    }
    return 0.0f;
}

}  // namespace

std::vector<uint8_t> generate_item_icon_sheet() {
    std::vector<uint8_t> sheet(size_t(kIconSheetWidth) * kIconSheetHeight * 4, 0);
    const uint32_t across = kIconSheetWidth / kIconCell;
    const uint32_t cells = across * (kIconSheetHeight / kIconCell);
    for (uint32_t cell = 0; cell < cells; ++cell) {
        if (!cell_has_icon(cell)) continue;
        const Shape shape = shape_of(cell);
        const uint32_t h = mix_bits(cell + 1);
        float base[3] = {float(60 + (h & 0xFF) % 180), float(60 + (h >> 8 & 0xFF) % 180),
                         float(60 + (h >> 16 & 0xFF) % 180)};
        if (shape == Shape::Cube) {
            const uint32_t rgb = world::block_color(world::Block(game::item_block(game::Slot(cell))));
            if (rgb != 0)
                for (int k = 0; k < 3; ++k)
                    base[k] = float((rgb >> (8 * k)) & 0xFF);
        }
        const float metal[3] = {186, 192, 200};
        const uint32_t x0 = (cell % across) * kIconCell, y0 = (cell / across) * kIconCell;
        for (uint32_t y = 0; y < kIconCell; ++y)
            for (uint32_t x = 0; x < kIconCell; ++x) {
                const float k = shade_at(shape, x + 0.5f, y + 0.5f);
                if (k == 0.0f) continue;
                uint8_t* p = &sheet[(size_t(y0 + y) * kIconSheetWidth + x0 + x) * 4];
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(std::clamp(k < 0.0f ? metal[c] : base[c] * k, 0.0f, 255.0f));
                p[3] = 255;
            }
    }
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
    std::vector<uint8_t> image = build_item_icon_image(generate_item_icon_sheet());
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
