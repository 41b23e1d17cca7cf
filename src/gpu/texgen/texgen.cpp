// The page painter. Material pages are drawn on a 32 × 32 grid of 4-pixel cells, the look of a
// block face seen up close; every random choice is a hash of the page and the cell.
#include "gpu/texgen/texgen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>
#include <thread>

#include "base/hash.h"
#include "base/panic.h"
#include "base/thread.h"
#include "gpu/frame/surface_codes.h"
#include "world/core/block.h"

namespace mf::texgen {
namespace {

using world::Block;

constexpr int kCells = 32;  // cells per page side
constexpr uint64_t kSalt = 0x7e47u;

struct Rgb {
    float r, g, b;
};

// Block map colours keep red in the low byte.
Rgb rgb_of(uint32_t colour) {
    return {float(colour & 255u), float((colour >> 8) & 255u), float((colour >> 16) & 255u)};
}
Rgb scale(Rgb c, float f) {
    return {c.r * f, c.g * f, c.b * f};
}
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
uint8_t byte_of(float v) {
    return uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

float hash01(uint64_t seed, int x, int y) {
    return base::unit_float(base::hash64(seed, x, y));
}

// Smooth value noise over the cell grid with period kCells, so pages tile.
float value_noise(uint64_t seed, float x, float y, int period) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        return hash01(seed, ((i % period) + period) % period, ((j % period) + period) % period);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Noise in [0, 1) over the page with features about `size` cells wide.
float page_noise(uint64_t seed, int x, int y, int size) {
    const int period = kCells / size;
    return value_noise(seed, (float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size), period);
}

enum class Style {
    Plain,
    GrassTop,
    GrassSide,
    Dirt,
    Stone,
    Sand,
    Gravel,
    Water,
    Lava,
    Bark,
    LogEnd,
    Planks,
    Brick,
    Tiles,
    Leaves,
    Snow,
    Ore,
    Glass,
    Crystal,
};

bool has(std::string_view name, std::string_view part) {
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(name.begin(), name.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

Style style_of(Block b, int face) {  // face: 0 side, 1 top, 2 bottom
    const std::string_view n = world::block_name(b);
    switch (b) {
        case Block::Grass:
            return face == 1 ? Style::GrassTop : (face == 0 ? Style::GrassSide : Style::Dirt);
        case Block::Log:
        case Block::Birch:
        case Block::CharredLog:
            return face == 0 ? Style::Bark : Style::LogEnd;
        case Block::BasaltColumn:
            return Style::Stone;
        case Block::Water:
            return Style::Water;
        case Block::Lava:
        case Block::Magma:
            return Style::Lava;
        case Block::Glass:
            return Style::Glass;
        case Block::Tiles:
            return Style::Tiles;
        case Block::Gravel:
            return Style::Gravel;
        case Block::Snow:
            return Style::Snow;
        default:
            break;
    }
    if (has(n, "ore")) return Style::Ore;
    if (has(n, "leaves") || has(n, "frond")) return Style::Leaves;
    if (has(n, "brick")) return Style::Brick;
    if (has(n, "plank") || has(n, "timber") || has(n, "wicker") || has(n, "shutter")) return Style::Planks;
    if (has(n, "log") || has(n, "stem") || has(n, "driftwood") || has(n, "branch")) return Style::Bark;
    if (has(n, "sand") && !has(n, "stone")) return Style::Sand;
    if (has(n, "ice") || has(n, "crystal") || has(n, "glacite") || has(n, "rime")) return Style::Crystal;
    if (has(n, "frost") || has(n, "snow")) return Style::Snow;
    if (has(n, "turf") || has(n, "moss") || has(n, "nylium") || has(n, "mycelium")) return Style::GrassTop;
    if (has(n, "dirt") || has(n, "mud") || has(n, "loam") || has(n, "clay") || has(n, "podzol") ||
        has(n, "farmland") || has(n, "earth") || has(n, "ash") || has(n, "regolith"))
        return Style::Dirt;
    if (has(n, "rug") || has(n, "plaster") || has(n, "terracotta") || has(n, "glow")) return Style::Plain;
    return Style::Stone;
}

struct PageLabel {
    Block block = Block::Air;
    int face = 0;
    bool used = false;
};

// Page → the first block face (in block order: top, side, bottom) that reads it.
const std::array<PageLabel, kMaterialPages>& page_labels() {
    static const auto table = [] {
        std::array<PageLabel, kMaterialPages> t{};
        // Planet surfaces: each ground tile comes in groups of blocks, one per body: the first
        // group is the home world's, then the moons', the last Hell's. Bottom faces come last, so
        // a page such as dirt is painted as the block it belongs to.
        std::map<uint32_t, int> seen;
        for (size_t n = 1; n < 2 * world::kBlockCount; ++n) {
            const bool bottoms = n >= world::kBlockCount;
            const auto b = static_cast<Block>(bottoms ? n - world::kBlockCount + 1 : n);
            if (bottoms && n - world::kBlockCount + 1 >= world::kBlockCount) break;
            constexpr std::array<std::array<int, 2>, 3> faces = {{{1, 1}, {0, 1}, {1, -1}}};
            for (int f = bottoms ? 2 : 0; f < (bottoms ? 3 : 2); ++f) {
                const uint32_t tile = world::block_face_tile(b, faces[f][0], faces[f][1]);
                int body = 0;
                bool hell = false;
                if (gpu::is_ground_code(tile)) {
                    if (f != 0) continue;
                    const int g = seen[tile]++;
                    body = g + 1;
                    hell = g > 6;
                }
                const auto page = gpu::material_page(tile, f != 1, body, hell, true);
                const int face = f == 0 ? 1 : (f == 1 ? 0 : 2);
                if (page && *page < kMaterialPages && !t[*page].used) t[*page] = {b, face, true};
            }
        }
        return t;
    }();
    return table;
}

struct Cell {
    Rgb colour;
    float height;  // 0..1, 1 at the surface
};

// One cell of a material page.
Cell paint_cell(Style style, Rgb base, uint64_t seed, int x, int y) {
    const float n = page_noise(seed, x, y, 8);
    const float fine = hash01(seed ^ 0x51u, x, y);
    const float grain = 0.92f + 0.16f * fine;
    switch (style) {
        case Style::GrassTop: {
            const float blade = hash01(seed ^ 7u, x, y);
            float f = 0.82f + 0.3f * n + (blade > 0.85f ? 0.18f : 0.f) - (blade < 0.1f ? 0.15f : 0.f);
            return {scale(base, f), 0.6f + 0.4f * blade};
        }
        case Style::GrassSide: {
            const int edge = 5 + int(hash01(seed ^ 3u, x, 0) * 4.f);
            if (y < edge)
                return paint_cell(Style::GrassTop, rgb_of(world::block_color(Block::Grass)), seed, x, y);
            return paint_cell(Style::Dirt, rgb_of(world::block_color(Block::Dirt)), seed, x, y);
        }
        case Style::Dirt: {
            const float speck = hash01(seed ^ 11u, x, y);
            float f = (0.85f + 0.25f * n) * grain;
            if (speck > 0.93f) f *= 1.25f;  // pebbles
            if (speck < 0.06f) f *= 0.7f;
            return {scale(base, f), 0.5f + 0.3f * n + (speck > 0.93f ? 0.2f : 0.f)};
        }
        case Style::Stone: {
            const float big = page_noise(seed ^ 5u, x, y, 16);
            const float crack = std::abs(page_noise(seed ^ 9u, x, y, 4) - 0.5f);
            float f = (0.8f + 0.2f * n + 0.15f * big) * (0.95f + 0.1f * fine);
            if (crack < 0.03f) f *= 0.7f;
            return {scale(base, f), crack < 0.03f ? 0.3f : 0.7f + 0.3f * n};
        }
        case Style::Sand: {
            const float ripple = 0.5f + 0.5f * std::sin((float(y) + 3.f * n) * 0.8f);
            return {scale(base, (0.94f + 0.08f * ripple) * (0.96f + 0.08f * fine)), 0.7f + 0.2f * ripple};
        }
        case Style::Gravel: {
            const float stone = hash01(seed ^ 13u, x / 3 + (y / 3) * 17, y / 3);
            const bool gap = x % 3 == 0 && y % 3 == 0;
            return {scale(base, gap ? 0.6f : 0.7f + 0.5f * stone), gap ? 0.2f : 0.5f + 0.5f * stone};
        }
        case Style::Water: {
            const float wave = 0.5f + 0.5f * std::sin(float(y) * 0.6f + 6.f * n);
            return {mix(base, scale(base, 1.35f), 0.35f * wave * (0.8f + 0.4f * fine)), 1.f};
        }
        case Style::Lava: {
            const float vein = page_noise(seed ^ 17u, x, y, 4);
            const Rgb hot{255.f, 214.f, 90.f};
            return {vein > 0.6f ? mix(base, hot, (vein - 0.6f) * 2.5f) : scale(base, 0.75f + 0.3f * vein),
                    1.f};
        }
        case Style::Bark: {
            const float stripe = hash01(seed ^ 19u, x, 0);
            const float along = page_noise(seed ^ 23u, x, y, 8);
            float f = 0.8f + 0.25f * along;
            if (stripe > 0.7f) f *= 0.7f;
            return {scale(base, f * grain), stripe > 0.7f ? 0.3f : 0.8f};
        }
        case Style::LogEnd: {
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy) + 1.5f * n;
            if (r > 14.f) return {scale(base, 0.6f * grain), 0.6f};  // bark rim
            const Rgb wood = mix(base, Rgb{196.f, 160.f, 104.f}, 0.6f);
            const bool ring = int(r / 2.2f) % 2 == 0;
            return {scale(wood, (ring ? 0.85f : 1.f) * grain), ring ? 0.8f : 0.9f};
        }
        case Style::Planks: {
            const int board = y / 8;
            const bool seam = y % 8 == 0 || (x + board * 11) % 32 == 0;
            const float shade = 0.85f + 0.2f * hash01(seed ^ 29u, board, 0);
            const float grain_line = hash01(seed ^ 31u, 0, y) > 0.7f ? 0.92f : 1.f;
            return {scale(base, seam ? 0.55f : shade * grain_line * (0.96f + 0.06f * fine)),
                    seam ? 0.2f : 0.85f};
        }
        case Style::Brick: {
            const int row = y / 4;
            const bool mortar = y % 4 == 0 || (x + (row % 2) * 4) % 8 == 0;
            const float shade = 0.85f + 0.25f * hash01(seed ^ 37u, (x + (row % 2) * 4) / 8, row);
            return {mortar ? Rgb{180.f, 172.f, 160.f} : scale(base, shade * grain), mortar ? 0.25f : 0.9f};
        }
        case Style::Tiles: {
            const bool grout = x % 8 == 0 || y % 8 == 0;
            const float shade = 0.9f + 0.15f * hash01(seed ^ 41u, x / 8, y / 8);
            return {grout ? scale(base, 0.55f) : scale(base, shade), grout ? 0.3f : 1.f};
        }
        case Style::Leaves: {
            const float clump = page_noise(seed ^ 43u, x, y, 4);
            const float leaf = hash01(seed ^ 47u, x, y);
            float f = clump > 0.45f ? 0.9f + 0.35f * leaf : 0.45f + 0.2f * leaf;
            return {scale(base, f), clump > 0.45f ? 0.6f + 0.4f * leaf : 0.2f};
        }
        case Style::Snow: {
            const float sparkle = fine > 0.97f ? 1.1f : 1.f;
            return {scale(mix(base, Rgb{232.f, 240.f, 255.f}, 0.1f * n), (0.95f + 0.05f * n) * sparkle),
                    0.8f + 0.2f * n};
        }
        case Style::Ore: {
            const Cell rock = paint_cell(Style::Stone, Rgb{125.f, 125.f, 128.f}, seed, x, y);
            const float lump = page_noise(seed ^ 53u, x, y, 4);
            if (lump > 0.68f && fine > 0.3f) return {scale(base, 1.1f + 0.3f * fine), 1.f};
            return rock;
        }
        case Style::Glass: {
            const bool frame = x == 0 || y == 0 || x == kCells - 1 || y == kCells - 1;
            const bool streak = (x - y + 40) % 32 < 2 && x > 4 && x < 14;
            const Rgb c = frame ? scale(base, 0.7f) : (streak ? Rgb{250.f, 252.f, 255.f} : base);
            // The glass pass reads this alpha as the pane's opacity: the lead frame and the
            // highlight stand out, the pane between them lets most of the light through.
            return {c, frame ? 0.8f : streak ? 0.6f : 0.3f};
        }
        case Style::Crystal: {
            const float facet = hash01(seed ^ 59u, (x + y) / 6, (x - y + 64) / 6);
            return {scale(base, 0.85f + 0.3f * facet), 0.6f + 0.4f * facet};
        }
        case Style::Plain:
            break;
    }
    return {scale(base, (0.92f + 0.1f * n) * (0.97f + 0.06f * fine)), 0.8f + 0.2f * n};
}

// Colour page k as RGBA, 128 × 128, relief height in alpha.
void paint_material_page(uint32_t page, uint8_t* out) {
    const PageLabel& label = page_labels()[page];
    const uint64_t seed = base::splitmix64(kSalt ^ page);
    Style style = Style::Plain;
    Rgb base{140.f, 140.f, 140.f};
    if (label.used) {
        style = style_of(label.block, label.face);
        base = rgb_of(world::block_color(label.block));
    } else {
        // An unused page: a quiet grey with its own tint, so a stray read shows up as a pattern.
        base = Rgb{110.f + 60.f * hash01(seed, 1, 0), 110.f + 60.f * hash01(seed, 2, 0),
                   110.f + 60.f * hash01(seed, 3, 0)};
        style = Style::Tiles;
    }
    constexpr int px = int(kMaterialEdge) / kCells;
    for (int cy = 0; cy < kCells; ++cy) {
        for (int cx = 0; cx < kCells; ++cx) {
            const Cell c = paint_cell(style, base, seed, cx, cy);
            const uint8_t rgba[4] = {byte_of(c.colour.r), byte_of(c.colour.g), byte_of(c.colour.b),
                                     byte_of(c.height * 255.f)};
            for (int dy = 0; dy < px; ++dy) {
                for (int dx = 0; dx < px; ++dx) {
                    const size_t at = (size_t(cy * px + dy) * kMaterialEdge + size_t(cx * px + dx)) * 4;
                    std::copy(rgba, rgba + 4, out + at);
                }
            }
        }
    }
}

uint8_t srgb_byte(float linear) {
    const float s = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.f / 2.4f) - 0.055f;
    return byte_of(s * 255.f);
}

// The normal map of one colour page, from its height: bevels where the cells step.
void paint_normal_page(const uint8_t* colour, uint8_t* out) {
    const int e = int(kMaterialEdge);
    auto h = [&](int x, int y) {
        return float(colour[(size_t(((y + e) % e) * e + (x + e) % e)) * 4 + 3]) / 255.f;
    };
    for (int y = 0; y < e; ++y) {
        for (int x = 0; x < e; ++x) {
            float nx = -(h(x + 1, y) - h(x - 1, y)) * 2.f;
            float ny = -(h(x, y + 1) - h(x, y - 1)) * 2.f;
            float nz = 1.f;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len, ny /= len, nz /= len;
            uint8_t* p = out + (size_t(y) * e + x) * 4;
            // Sampling decodes sRGB: store the encoding of the value the shader must read.
            p[0] = srgb_byte(0.5f * nx + 0.5f);
            p[1] = srgb_byte(0.5f * ny + 0.5f);
            p[2] = srgb_byte(0.5f * nz + 0.5f);
            p[3] = 255;
        }
    }
}

// Tree pages: bark for the first half, leaf sprays with alpha cut-outs for the second.
void paint_tree_page(uint32_t page, uint8_t* out) {
    const uint64_t seed = base::splitmix64(kSalt ^ 0x7733u ^ page);
    const bool bark = page < kTreePages / 2;
    const Rgb bark_base = mix(Rgb{92.f, 66.f, 42.f}, Rgb{200.f, 196.f, 182.f}, page % 6 == 5 ? 1.f : 0.f);
    const Rgb leaf_base = mix(Rgb{52.f, 110.f, 40.f}, Rgb{150.f, 150.f, 40.f}, float(page % 4) / 6.f);
    constexpr int px = int(kTreeEdge) / kCells;
    for (int cy = 0; cy < kCells; ++cy) {
        for (int cx = 0; cx < kCells; ++cx) {
            uint8_t rgba[4];
            if (bark) {
                const Cell c = paint_cell(Style::Bark, bark_base, seed, cx, cy);
                rgba[0] = byte_of(c.colour.r), rgba[1] = byte_of(c.colour.g), rgba[2] = byte_of(c.colour.b);
                rgba[3] = 255;
            } else {
                const float clump = page_noise(seed ^ 43u, cx, cy, 4);
                const float leaf = hash01(seed ^ 47u, cx, cy);
                const Rgb c = scale(leaf_base, 0.75f + 0.45f * leaf);
                rgba[0] = byte_of(c.r), rgba[1] = byte_of(c.g), rgba[2] = byte_of(c.b);
                rgba[3] = clump > 0.42f ? 255 : 0;
            }
            for (int dy = 0; dy < px; ++dy) {
                for (int dx = 0; dx < px; ++dx) {
                    const size_t at = (size_t(cy * px + dy) * kTreeEdge + size_t(cx * px + dx)) * 4;
                    std::copy(rgba, rgba + 4, out + at);
                }
            }
        }
    }
}

// One far tree picture of the card atlas: kind by row, and per column its own crown, lean and
// colour, so that neighbouring cards differ. (u, v) runs across and up the cell, v = 0 on the
// ground. Returns the texel's colour, or nothing where the tree leaves the cell clear.
struct CardTexel {
    bool solid = false;
    Rgb colour{};
};

CardTexel card_texel(uint32_t row, uint32_t column, float u, float v) {
    const uint64_t seed = base::splitmix64(kSalt ^ 0xca4du ^ (uint64_t(row) << 8) ^ column);
    const float jitter = hash01(seed, 1, 0) - 0.5f, lean = (hash01(seed, 2, 0) - 0.5f) * 0.08f;
    const float x = u - 0.5f - lean * v;
    // Ragged crown edges: value noise over a 16 × 8 lattice of the cell.
    const float ragged = value_noise(seed ^ 0x51u, u * 16.0f, v * 8.0f, 64);
    const float speck = hash01(seed ^ 0x77u, int(u * 64.0f), int(v * 32.0f));
    const bool conifer = row == 1 || row == 4;
    CardTexel t;
    if (conifer) {
        // Stacked tiers narrowing to a spire.
        const float base = 0.1f + 0.03f * jitter, top = 0.97f;
        if (v >= base && v <= top) {
            const float h = (v - base) / (top - base);
            const float tiers = 4.0f + float(column % 2);
            const float tier = h * tiers - std::floor(h * tiers);
            const float half = (0.37f + 0.04f * jitter) * (1.0f - h) * (0.72f + 0.28f * (1.0f - tier));
            if (std::fabs(x) < half * (0.9f + 0.2f * ragged)) {
                const Rgb needles = mix(Rgb{52.f, 92.f, 58.f}, Rgb{70.f, 112.f, 62.f}, float(column) / 3.f);
                t = {true, scale(needles, 0.72f + 0.3f * h + 0.12f * speck)};
                // Snow lies on the upper side of each tier and on the tip.
                if (row == 4 && (tier > 0.62f || h > 0.86f) && speck > 0.22f)
                    t.colour = scale(Rgb{232.f, 238.f, 244.f}, 0.9f + 0.1f * speck);
                return t;
            }
        }
        if (std::fabs(x) < 0.035f && v < base + 0.05f) return {true, Rgb{96.f, 72.f, 52.f}};
        return t;
    }
    const bool birch = row == 2;
    // Round crowns: one main ellipse with two side lobes.
    const float cy = (birch ? 0.62f : 0.58f) + 0.04f * jitter;
    const float rx = birch ? 0.3f + 0.03f * jitter : 0.36f + 0.03f * jitter, ry = birch ? 0.3f : 0.33f;
    const float side = 0.14f + 0.04f * hash01(seed, 3, 0);
    auto lobe = [&](float ox, float oy, float sx, float sy) {
        const float dx = (x - ox) / sx, dy = (v - oy) / sy;
        return dx * dx + dy * dy;
    };
    const float d = std::min({lobe(0.0f, cy, rx, ry), lobe(-side, cy - 0.1f, rx * 0.55f, ry * 0.7f),
                              lobe(side, cy - 0.08f, rx * 0.55f, ry * 0.7f)});
    if (d < 0.78f + 0.3f * ragged) {
        Rgb leaves = birch ? Rgb{140.f, 166.f, 92.f} : Rgb{92.f, 140.f, 70.f};
        if (row == 3) {
            // Maples turn gold and red; the cherries bloom pink.
            constexpr std::array<Rgb, 4> autumn = {Rgb{206.f, 152.f, 46.f}, Rgb{196.f, 92.f, 38.f},
                                                   Rgb{232.f, 168.f, 196.f}, Rgb{170.f, 58.f, 40.f}};
            leaves = autumn[column % 4];
        } else {
            leaves = scale(leaves, 0.9f + 0.07f * float(column));
        }
        // Lit from above, darker under the crown.
        const float lit = std::clamp(0.68f + 0.5f * (v - cy + ry) / (2.0f * ry), 0.6f, 1.15f);
        return {true, scale(leaves, lit * (0.88f + 0.2f * speck))};
    }
    const float trunk_top = birch ? 0.58f : 0.45f, trunk_half = birch ? 0.032f : 0.045f;
    if (std::fabs(x) < trunk_half * (1.2f - 0.4f * v) && v < trunk_top) {
        if (birch) return {true, speck > 0.8f ? Rgb{60.f, 56.f, 52.f} : Rgb{226.f, 222.f, 210.f}};
        return {true, Rgb{112.f, 84.f, 58.f}};
    }
    return t;
}

constexpr std::array<uint32_t, kFigurePieceCount> kPiecePages = {6, 4, 8, 138, 6, 15, 8, 1, 47, 4, 7};

// One pixel of a figure page at level edge t: a grid of 32 × 32 patches, hue by piece and page.
// Neutral pages are near white: the models that read them carry their colours in their vertex
// shades (wheat, gulls, torches and lanterns on the ambiance page; the player's figure, beasts and
// the other animated models on the animated pages; bushes, logs and rocks on the surface-prop
// pages; pebbles, logs, stumps and ruins on the last base pages). Grain pages are a light grey speckle: the
// woodland's loose stones and tools (surfaces 128 to 135, the last two pages of the second base
// piece) show their own colours on them.
std::array<uint8_t, 4> figure_pixel(uint64_t seed, bool detail, bool neutral, bool grain, uint32_t t,
                                    uint32_t x, uint32_t y) {
    const int cx = int(uint64_t(x) * kCells / t), cy = int(uint64_t(y) * kCells / t);
    const float v = hash01(seed, cx, cy);
    if (detail)
        return {uint8_t(118 + int(v * 20.f)), uint8_t(118 + int(hash01(seed ^ 1u, cx, cy) * 20.f)),
                uint8_t(180 + int(v * 50.f)), 0};
    if (grain) {
        // A light grey speckle texel by texel, with no patches: a stone shows a fine grain and no
        // checker, and neighbouring texels still differ enough to blend visibly between them.
        const uint8_t grey = byte_of(186.f + 56.f * hash01(seed ^ 0x9e37u, int(x), int(y)));
        return {grey, grey, grey, 255};
    }
    if (neutral) {
        const uint8_t grey = byte_of(236.f + 19.f * v);
        return {grey, grey, grey, 255};
    }
    const float r = hash01(seed, -1, 0), g = hash01(seed, -2, 0), b = hash01(seed, -3, 0);
    const float f = ((cx + cy) % 2 == 0 ? 0.8f : 1.f) * (0.85f + 0.3f * v);
    return {byte_of((60.f + 150.f * r) * f), byte_of((60.f + 150.f * g) * f), byte_of((60.f + 150.f * b) * f),
            255};
}

}  // namespace

Strip paint_material_strip(int strip) {
    Strip s{kMaterialEdge, kMaterialPages,
            std::vector<uint8_t>(size_t(kMaterialEdge) * kMaterialEdge * 4 * kMaterialPages)};
    const size_t page_bytes = size_t(kMaterialEdge) * kMaterialEdge * 4;
    std::vector<uint8_t> colour(page_bytes);
    for (uint32_t k = 0; k < kMaterialPages; ++k) {
        uint8_t* out = s.rgba.data() + k * page_bytes;
        if (strip == 0) {
            paint_material_page(k, out);
        } else {
            paint_material_page(k, colour.data());
            paint_normal_page(colour.data(), out);
        }
    }
    return s;
}

Strip paint_tree_strip() {
    constexpr uint32_t pages = kTreePages + 1;
    Strip s{kTreeEdge, pages, std::vector<uint8_t>(size_t(kTreeEdge) * kTreeEdge * 4 * pages)};
    const size_t page_bytes = size_t(kTreeEdge) * kTreeEdge * 4;
    for (uint32_t k = 0; k < kTreePages; ++k)
        paint_tree_page(k, s.rgba.data() + k * page_bytes);
    paint_card_atlas(s.rgba.data() + kCardAtlasLayer * page_bytes);
    return s;
}

void paint_card_atlas(uint8_t* out) {
    constexpr uint32_t cw = kTreeEdge / kCardColumns, ch = kTreeEdge / kCardRows;
    for (uint32_t row = 0; row < kCardRows; ++row) {
        for (uint32_t column = 0; column < kCardColumns; ++column) {
            std::vector<CardTexel> cell(size_t(cw) * ch);
            double sum[3] = {0, 0, 0};
            uint32_t solid = 0;
            if (row < kCardPictureRows) {
                for (uint32_t py = 0; py < ch; ++py)
                    for (uint32_t px = 0; px < cw; ++px) {
                        CardTexel& t = cell[py * cw + px];
                        t = card_texel(row, column, (float(px) + 0.5f) / float(cw),
                                       1.0f - (float(py) + 0.5f) / float(ch));
                        if (!t.solid) continue;
                        sum[0] += t.colour.r, sum[1] += t.colour.g, sum[2] += t.colour.b;
                        ++solid;
                    }
            }
            const Rgb mean = solid ? Rgb{float(sum[0] / solid), float(sum[1] / solid), float(sum[2] / solid)}
                                   : Rgb{0.f, 0.f, 0.f};
            for (uint32_t py = 0; py < ch; ++py)
                for (uint32_t px = 0; px < cw; ++px) {
                    const CardTexel& t = cell[py * cw + px];
                    const Rgb c = t.solid ? t.colour : mean;
                    uint8_t* p = out + (size_t(row * ch + py) * kTreeEdge + column * cw + px) * 4;
                    p[0] = byte_of(c.r), p[1] = byte_of(c.g), p[2] = byte_of(c.b);
                    p[3] = t.solid ? 255 : 0;
                }
        }
    }
}

std::string material_page_label(uint32_t page) {
    if (page >= kMaterialPages || !page_labels()[page].used) return "";
    const PageLabel& l = page_labels()[page];
    static constexpr std::array<const char*, 3> faces = {"side", "top", "bottom"};
    return std::string(world::block_name(l.block)) + " " + faces[size_t(l.face)];
}

uint32_t figure_piece_pages(FigurePiece piece) {
    return kPiecePages[size_t(piece)];
}

uint64_t bc7_page_bytes(uint32_t edge) {
    uint64_t total = 0;
    for (uint32_t t = edge;; t /= 2) {
        const uint64_t side = std::max<uint32_t>(t / 4, 1);
        total += side * side * 16;
        if (t <= 1) break;
    }
    return total;
}

void paint_figure_page(FigurePiece piece, uint32_t k, uint32_t edge, FigureSheet sheet, uint8_t* out) {
    const bool detail = sheet == FigureSheet::Detail;
    const bool neutral = piece == FigurePiece::Ambiance || piece == FigurePiece::Animated ||
                         piece == FigurePiece::Energy || piece == FigurePiece::SurfaceProps ||
                         piece == FigurePiece::Base2;
    const bool grain = piece == FigurePiece::Base1 && k >= 2;
    std::array<uint8_t, 64> tile{};
    uint64_t at = 0;
    {
        const uint64_t seed = base::splitmix64(kSalt ^ (uint64_t(piece) << 16) ^ k);
        for (uint32_t t = edge;; t /= 2) {
            const uint32_t blocks = std::max<uint32_t>(t / 4, 1);
            // From edge 128 up every block lies inside one patch: one pixel names the block. A
            // grain page changes texel by texel.
            const bool flat_blocks = t / kCells >= 4 && !grain;
            for (uint32_t by = 0; by < blocks; ++by) {
                for (uint32_t bx = 0; bx < blocks; ++bx) {
                    if (flat_blocks) {
                        const auto block =
                            encode_bc7_flat(figure_pixel(seed, detail, neutral, grain, t, bx * 4, by * 4));
                        std::copy(block.begin(), block.end(), out + at);
                        at += 16;
                        continue;
                    }
                    for (uint32_t p = 0; p < 16; ++p) {
                        // Levels under 4 × 4 repeat their pixels over the block.
                        const uint32_t x = (bx * 4 + p % 4) % t, y = (by * 4 + p / 4) % t;
                        const auto px = figure_pixel(seed, detail, neutral, grain, t, x, y);
                        std::copy(px.begin(), px.end(), tile.begin() + p * 4);
                    }
                    const auto block = encode_bc7_block(tile);
                    std::copy(block.begin(), block.end(), out + at);
                    at += 16;
                }
            }
            if (t <= 1) break;
        }
    }
}

std::vector<uint8_t> paint_figure_piece(FigurePiece piece, uint32_t edge, FigureSheet sheet) {
    const uint32_t pages = figure_piece_pages(piece);
    const uint64_t page_bytes = bc7_page_bytes(edge);
    std::vector<uint8_t> out(page_bytes * pages);
    // Pages are independent: threads take every n-th page and write only their own bytes, so the
    // result does not depend on the thread count.
    const uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, std::min(pages, 8u));
    std::vector<JoinHandle<void>> workers;
    for (uint32_t w = 1; w < threads; ++w) {
        auto spawned = spawn_named("texture-pages", [&, w] {
            for (uint32_t k = w; k < pages; k += threads)
                paint_figure_page(piece, k, edge, sheet, out.data() + k * page_bytes);
        });
        if (spawned) workers.push_back(std::move(*spawned));
    }
    // Pages of a thread that could not start are painted here.
    for (uint32_t k = 0; k < pages; ++k) {
        const uint32_t w = k % threads;
        if (w == 0 || w > workers.size())
            paint_figure_page(piece, k, edge, sheet, out.data() + k * page_bytes);
    }
    for (auto& h : workers) {
        if (!h.join()) panic("texture page painter failed");
    }
    return out;
}

}  // namespace mf::texgen
