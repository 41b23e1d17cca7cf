// Paints the item icon sheet: 576 × 11,904 straight-alpha RGBA rows, a grid of 48-pixel cells
// twelve across and 248 down in which each icon takes a 2 × 2 block (96 pixels, six icons across:
// icon i at column i mod 6, row i div 6). Items 0–499 draw their own picture: a block item is a
// cube faced with its block's material pages, the others a tool, a food, a material or a hull;
// the vehicle and spacecraft icons follow from 504. Every icon has a dark outline. The sheet is
// written as two raw pieces (rows 0–8,063 and 8,064–11,903). Same bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "game/items/item_names.h"
#include "game/items/pack_sort.h"
#include "gpu/texgen/texgen.h"
#include "world/core/block.h"
#include "base/hash.h"

namespace {

constexpr uint32_t kWidth = 576;
constexpr uint32_t kHeight = 11'904;
constexpr uint32_t kCell = 96;
constexpr uint32_t kAcross = kWidth / kCell;
constexpr uint32_t kFirstPieceRows = 8'064;  // 18,579,456 bytes
constexpr uint32_t kModelIcons = 235;

bool cell_has_icon(uint32_t cell) {
    return cell < 500 || (cell >= 504 && cell < 504 + kModelIcons);
}

struct Rgb {
    float r, g, b;
};

// The material pages, read by the block cubes.
const mf::texgen::Strip& materials() {
    static const mf::texgen::Strip strip = mf::texgen::paint_material_strip(0);
    return strip;
}

Rgb page_sample(uint32_t page, float u, float v) {
    const auto& s = materials();
    page = std::min(page, s.pages - 1);
    const uint32_t x = std::min(uint32_t(std::clamp(u, 0.0f, 1.0f) * s.edge), s.edge - 1);
    const uint32_t y = std::min(uint32_t(std::clamp(v, 0.0f, 1.0f) * s.edge), s.edge - 1);
    const uint8_t* p = &s.rgba[((size_t(page) * s.edge + y) * s.edge + x) * 4];
    return {float(p[0]), float(p[1]), float(p[2])};
}

// A cube seen from above at an angle, its three faces painted with the block's pages.
bool cube_pixel(mf::world::Block block, float x, float y, Rgb& out) {
    const float r = 34.0f;
    const float dx = x - kCell / 2.0f, dy = y - kCell / 2.0f + 4.0f;
    const float ax = std::abs(dx);
    if (ax > r) return false;
    const float ty = (dy + r / 2) / (r / 2);
    if (ax / r + std::abs(ty) <= 1.0f) {
        const float a = dx / r, b = ty;
        const Rgb c =
            page_sample(mf::world::block_face_tile(block, 1, 1), (a + b) / 2 + 0.5f, (b - a) / 2 + 0.5f);
        out = {c.r * 1.08f, c.g * 1.08f, c.b * 1.08f};
        return true;
    }
    if (dy > -ax / 2 && dy <= r - ax / 2) {
        const bool left = dx < 0;
        const float u = left ? (dx + r) / r : dx / r;
        const float v = (dy + ax / 2) / r;
        const Rgb c = page_sample(mf::world::block_face_tile(block, left ? 2 : 0, 1), u, v);
        const float k = left ? 0.8f : 0.6f;
        out = {c.r * k, c.g * k, c.b * k};
        return true;
    }
    return false;
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = px - ax - t * vx, dy = py - ay - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

enum class Shape : uint8_t { Cube, Tool, Food, Gem, Hull };

Shape shape_of(uint32_t cell) {
    if (cell >= 500) return Shape::Hull;
    const auto item = mf::game::Slot(cell);
    if (mf::game::item_block(item) != 0xFF) return Shape::Cube;
    switch (mf::game::pack_sort_group(item)) {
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

// The picture of a drawn shape at (x, y): false outside it.
bool shape_pixel(Shape shape, Rgb base, float x, float y, Rgb& out) {
    const float c = kCell / 2.0f, dx = x - c, dy = y - c;
    const Rgb metal{186, 192, 200}, wood{120, 82, 46};
    const auto scaled = [](Rgb v, float k) { return Rgb{v.r * k, v.g * k, v.b * k}; };
    switch (shape) {
        case Shape::Tool: {
            if (segment_distance(x, y, c + 6, c - 30, c + 30, c - 6) <= 7.0f) {
                out = scaled(metal, 1.0f - 0.25f * std::clamp((dx + dy) / 60.0f + 0.5f, 0.0f, 1.0f));
                return true;
            }
            if (segment_distance(x, y, c - 28, c + 28, c + 14, c - 14) <= 5.0f) {
                out = scaled(wood, 1.0f + 0.15f * std::sin(0.9f * (dx - dy)));
                return true;
            }
            return false;
        }
        case Shape::Food: {
            const float d = std::sqrt(dx * dx + (dy - 4) * (dy - 4));
            if (d > 28.0f) {
                // A stalk with a leaf.
                if (segment_distance(x, y, c, c - 24, c + 4, c - 34) <= 2.5f) {
                    out = {70, 52, 30};
                    return true;
                }
                return false;
            }
            const float light = std::clamp(1.25f - 0.6f * std::hypot(dx + 10, dy + 6) / 28.0f, 0.5f, 1.25f);
            out = scaled(base, light);
            return true;
        }
        case Shape::Gem: {
            if (std::abs(dx) / 26.0f + std::abs(dy) / 32.0f > 1.0f) return false;
            out = scaled(base, dx < 0 ? (dy < 0 ? 1.25f : 0.9f) : (dy < 0 ? 1.0f : 0.7f));
            return true;
        }
        case Shape::Hull: {
            if (dy >= 6 && dy <= 24 && std::abs(dx) <= 34.0f - (dy - 6) * 0.8f) {
                out = scaled(base, 0.75f);
                return true;
            }
            if (dx >= -3 && dx <= 3 && dy >= -30 && dy < 6) {
                out = wood;
                return true;
            }
            if (dx > 3 && dy >= -26 && dy < 2 && dx - 3 <= (dy + 26) * 0.9f) {
                out = {236, 228, 206};
                return true;
            }
            return false;
        }
        case Shape::Cube:
            return false;
    }
    return false;
}

void paint_cell(std::vector<uint8_t>& sheet, uint32_t cell) {
    const Shape shape = shape_of(cell);
    const uint32_t h = mf::base::mix32(cell + 1);
    const Rgb base{float(60 + (h & 0xFF) % 180), float(60 + (h >> 8 & 0xFF) % 180),
                   float(60 + (h >> 16 & 0xFF) % 180)};
    const auto block = shape == Shape::Cube ? mf::world::Block(mf::game::item_block(mf::game::Slot(cell)))
                                            : mf::world::Block::Air;
    const uint32_t x0 = (cell % kAcross) * kCell, y0 = (cell / kAcross) * kCell;
    std::vector<uint8_t> inside(kCell * kCell, 0);
    for (uint32_t y = 0; y < kCell; ++y)
        for (uint32_t x = 0; x < kCell; ++x) {
            // Two by two samples for smooth edges.
            float sum[3] = {0, 0, 0};
            int hits = 0;
            for (int s = 0; s < 4; ++s) {
                const float sx = x + 0.25f + 0.5f * (s & 1), sy = y + 0.25f + 0.5f * (s >> 1);
                Rgb c;
                const bool hit =
                    shape == Shape::Cube ? cube_pixel(block, sx, sy, c) : shape_pixel(shape, base, sx, sy, c);
                if (!hit) continue;
                sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                ++hits;
            }
            if (hits == 0) continue;
            inside[y * kCell + x] = 1;
            uint8_t* p = &sheet[(size_t(y0 + y) * kWidth + x0 + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::clamp(sum[k] / hits, 0.0f, 255.0f));
            p[3] = uint8_t(hits * 255 / 4);
        }
    // A dark outline around the picture.
    for (uint32_t y = 1; y + 1 < kCell; ++y)
        for (uint32_t x = 1; x + 1 < kCell; ++x) {
            if (inside[y * kCell + x]) continue;
            const bool edge = inside[y * kCell + x - 1] || inside[y * kCell + x + 1] ||
                              inside[(y - 1) * kCell + x] || inside[(y + 1) * kCell + x];
            if (!edge) continue;
            uint8_t* p = &sheet[(size_t(y0 + y) * kWidth + x0 + x) * 4];
            p[0] = 28, p[1] = 22, p[2] = 18, p[3] = 230;
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_item_icons <first piece> <second piece>\n");
        return 2;
    }
    std::vector<uint8_t> sheet(size_t(kWidth) * kHeight * 4, 0);
    for (uint32_t cell = 0; cell < (kWidth / kCell) * (kHeight / kCell); ++cell)
        if (cell_has_icon(cell)) paint_cell(sheet, cell);
    const size_t split = size_t(kWidth) * kFirstPieceRows * 4;
    const std::vector<uint8_t> first(sheet.begin(), sheet.begin() + split);
    const std::vector<uint8_t> second(sheet.begin() + split, sheet.end());
    for (const auto& [path, bytes] : {std::pair{argv[1], &first}, std::pair{argv[2], &second}}) {
        const auto r = mf::base::write_file_atomic(
            path,
            [bytes = bytes](mf::base::json::Sink& sink) {
                return sink.write({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
            },
            false);
        if (!r) {
            std::fprintf(stderr, "gen_item_icons: %s\n", r.error().message().c_str());
            return 1;
        }
    }
    return 0;
}
