// Paints the map's 24 marker icons (64 × 64 RGBA) and the brand's mark and logo, from shapes
// alone, and writes them as PNG files. Same bytes on every run.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/num.h"
#include "common/png_file.h"

namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba kInk{0.05f, 0.07f, 0.2f, 1};
constexpr Rgba kCream{1.0f, 0.95f, 0.83f, 1};

// A straight-alpha canvas, each pixel sampled 4 × 4 times for smooth edges.
struct Canvas {
    int w, h;
    std::vector<Rgba> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, Rgba{0, 0, 0, 0}) {}

    // Paints colour `c` where `inside(x, y)` holds (coordinates in pixels).
    void shape(const std::function<bool(float, float)>& inside, Rgba c, int x0 = 0, int y0 = 0, int x1 = -1,
               int y1 = -1) {
        if (x1 < 0) x1 = w;
        if (y1 < 0) y1 = h;
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
                if (hits == 0) continue;
                const float a = c.a * float(hits) / 16.0f;
                Rgba& d = px[size_t(y) * w + x];
                const float out = a + d.a * (1 - a);
                if (out <= 0) continue;
                d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
                d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
                d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
                d.a = out;
            }
    }
    void disc(float cx, float cy, float r, Rgba c) {
        shape([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c,
              int(cx - r - 1), int(cy - r - 1), int(cx + r + 2), int(cy + r + 2));
    }
    void ring(float cx, float cy, float r, float width, Rgba c) {
        shape(
            [=](float x, float y) {
                const float d = std::hypot(x - cx, y - cy);
                return d <= r && d >= r - width;
            },
            c);
    }
    void rect(float x0, float y0, float x1, float y1, Rgba c) {
        shape([=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c, int(x0), int(y0),
              int(x1) + 1, int(y1) + 1);
    }
    void triangle(float ax, float ay, float bx, float by, float cx, float cy, Rgba c) {
        auto side = [](float px, float py, float qx, float qy, float x, float y) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        shape(
            [=](float x, float y) {
                const float d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y),
                            d3 = side(cx, cy, ax, ay, x, y);
                return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
            },
            c);
    }
    void line(float ax, float ay, float bx, float by, float width, Rgba c) {
        shape(
            [=](float x, float y) {
                const float dx = bx - ax, dy = by - ay;
                const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                return std::hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2;
            },
            c);
    }
    void star(float cx, float cy, float r, Rgba c) {
        shape(
            [=](float x, float y) {
                // A five-pointed star as the union of its five triangles around the centre.
                const float a = std::atan2(y - cy, x - cx) + mf::base::kHalfPi;
                const float sector = mf::base::kTwoPi / 5;
                float f = std::fmod(a + 100 * sector, sector) / sector;
                f = std::abs(f - 0.5f) * 2;  // 1 at a point, 0 between
                const float edge = r * (0.45f + 0.55f * f * f);
                return std::hypot(x - cx, y - cy) <= edge;
            },
            c);
    }
};

// Each marker: a badge of its own colour with a cream glyph on it.
void badge(Canvas& c, Rgba body) {
    c.disc(32, 32, 30, kInk);
    c.disc(32, 32, 27, body);
}

struct Marker {
    const char* name;
    Rgba body;
    std::function<void(Canvas&)> glyph;
};

std::vector<Marker> markers() {
    const Rgba g = kCream;
    return {
        {"battle",
         {0.75f, 0.15f, 0.15f, 1},
         [g](Canvas& c) {
             c.line(18, 18, 46, 46, 5, g);
             c.line(46, 18, 18, 46, 5, g);
         }},
        {"boat",
         {0.15f, 0.45f, 0.75f, 1},
         [g](Canvas& c) {
             c.triangle(14, 36, 50, 36, 42, 46, g);
             c.triangle(14, 36, 22, 46, 42, 46, g);
             c.triangle(32, 14, 32, 33, 46, 33, g);
             c.rect(30, 14, 32, 36, g);
         }},
        {"bridge",
         {0.5f, 0.35f, 0.2f, 1},
         [g](Canvas& c) {
             c.rect(12, 28, 52, 33, g);
             for (int i = 0; i < 5; ++i)
                 c.rect(14 + i * 8.5f, 33, 17 + i * 8.5f, 44, g);
         }},
        {"camp",
         {0.3f, 0.5f, 0.25f, 1},
         [g](Canvas& c) {
             c.triangle(32, 14, 12, 46, 52, 46, g);
             c.triangle(32, 30, 26, 46, 38, 46, kInk);
         }},
        {"campfire",
         {0.85f, 0.4f, 0.1f, 1},
         [g](Canvas& c) {
             c.triangle(32, 12, 22, 38, 42, 38, g);
             c.disc(32, 36, 10, g);
             c.line(18, 48, 46, 42, 4, kInk);
             c.line(18, 42, 46, 48, 4, kInk);
         }},
        {"cave",
         {0.3f, 0.28f, 0.32f, 1},
         [g](Canvas& c) {
             c.disc(32, 38, 16, g);
             c.rect(16, 38, 48, 48, g);
             c.disc(32, 40, 9, kInk);
             c.rect(23, 40, 41, 48, kInk);
         }},
        {"chest",
         {0.6f, 0.4f, 0.15f, 1},
         [g](Canvas& c) {
             c.rect(16, 22, 48, 46, g);
             c.rect(16, 31, 48, 34, kInk);
             c.rect(29, 29, 35, 37, kInk);
         }},
        {"crystal",
         {0.45f, 0.3f, 0.75f, 1},
         [g](Canvas& c) {
             c.triangle(32, 10, 22, 28, 42, 28, g);
             c.triangle(22, 28, 42, 28, 32, 54, g);
         }},
        {"danger",
         {0.9f, 0.7f, 0.1f, 1},
         [](Canvas& c) {
             c.triangle(32, 12, 12, 48, 52, 48, kInk);
             c.rect(30, 24, 34, 38, kCream);
             c.rect(30, 41, 34, 45, kCream);
         }},
        {"farm",
         {0.55f, 0.65f, 0.2f, 1},
         [g](Canvas& c) {
             for (int i = 0; i < 3; ++i) {
                 c.line(20 + i * 12, 48, 20 + i * 12, 20, 3, g);
                 c.disc(20 + i * 12, 20, 4, g);
             }
         }},
        {"flag",
         {0.8f, 0.2f, 0.35f, 1},
         [g](Canvas& c) {
             c.rect(20, 12, 24, 52, g);
             c.triangle(24, 12, 24, 32, 48, 22, g);
         }},
        {"flower",
         {0.85f, 0.45f, 0.65f, 1},
         [g](Canvas& c) {
             for (int i = 0; i < 5; ++i) {
                 const float a = i * mf::base::kTwoPi / 5;
                 c.disc(32 + 9 * std::cos(a), 28 + 9 * std::sin(a), 6, g);
             }
             c.disc(32, 28, 5, {0.95f, 0.8f, 0.2f, 1});
             c.rect(31, 36, 33, 52, g);
         }},
        {"forest",
         {0.15f, 0.45f, 0.25f, 1},
         [g](Canvas& c) {
             c.triangle(24, 14, 12, 44, 36, 44, g);
             c.triangle(40, 20, 28, 48, 52, 48, g);
             c.rect(22, 44, 26, 50, g);
             c.rect(38, 48, 42, 52, g);
         }},
        {"heart",
         {0.85f, 0.2f, 0.3f, 1},
         [g](Canvas& c) {
             c.disc(25, 26, 9, g);
             c.disc(39, 26, 9, g);
             c.triangle(16.5f, 29, 47.5f, 29, 32, 48, g);
         }},
        {"home",
         {0.25f, 0.4f, 0.7f, 1},
         [g](Canvas& c) {
             c.triangle(32, 12, 12, 30, 52, 30, g);
             c.rect(17, 30, 47, 50, g);
             c.rect(28, 38, 36, 50, kInk);
         }},
        {"hunt",
         {0.55f, 0.3f, 0.2f, 1},
         [g](Canvas& c) {
             c.line(16, 48, 46, 18, 3, g);
             c.triangle(50, 14, 40, 18, 46, 24, g);
             c.line(16, 48, 22, 48, 3, g);
             c.line(16, 48, 16, 42, 3, g);
         }},
        {"mine",
         {0.4f, 0.4f, 0.45f, 1},
         [g](Canvas& c) {
             c.line(20, 48, 42, 22, 4, g);
             c.line(26, 16, 50, 28, 5, g);
         }},
        {"mushroom",
         {0.7f, 0.2f, 0.15f, 1},
         [g](Canvas& c) {
             c.disc(32, 32, 16, g);
             c.rect(14, 32, 50, 50, {0.7f, 0.2f, 0.15f, 1});
             c.rect(27, 32, 37, 48, g);
             c.disc(26, 24, 3, kInk);
             c.disc(38, 26, 3, kInk);
         }},
        {"peak",
         {0.35f, 0.5f, 0.65f, 1},
         [g](Canvas& c) {
             c.triangle(26, 14, 8, 48, 44, 48, g);
             c.triangle(42, 24, 28, 48, 56, 48, g);
         }},
        {"ruin",
         {0.5f, 0.45f, 0.35f, 1},
         [g](Canvas& c) {
             c.rect(16, 24, 23, 48, g);
             c.rect(29, 32, 36, 48, g);
             c.rect(42, 20, 49, 48, g);
             c.rect(12, 48, 52, 52, g);
         }},
        {"sign",
         {0.55f, 0.4f, 0.25f, 1},
         [g](Canvas& c) {
             c.rect(30, 26, 34, 52, g);
             c.rect(14, 16, 50, 30, g);
             c.rect(18, 21, 44, 24, kInk);
         }},
        {"star", {0.9f, 0.75f, 0.2f, 1}, [g](Canvas& c) { c.star(32, 33, 20, g); }},
        {"tower",
         {0.35f, 0.35f, 0.55f, 1},
         [g](Canvas& c) {
             c.rect(24, 20, 40, 52, g);
             for (int i = 0; i < 3; ++i)
                 c.rect(22 + i * 7.5f, 13, 27 + i * 7.5f, 20, g);
             c.rect(30, 28, 34, 36, kInk);
         }},
        {"water",
         {0.2f, 0.55f, 0.85f, 1},
         [g](Canvas& c) {
             c.disc(32, 38, 12, g);
             c.triangle(32, 12, 20.5f, 34, 43.5f, 34, g);
         }},
    };
}

// Letters of the logo on a 5 × 7 grid, rows top to bottom, bit 4 the left column.
const std::vector<std::pair<char, std::array<uint8_t, 7>>>& letters() {
    static const std::vector<std::pair<char, std::array<uint8_t, 7>>> table = {
        {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    };
    return table;
}

// The launcher's palette and rainbow (RGBA bytes), for the brand pictures.
constexpr Rgba bytes(int r, int g, int b, int a = 255) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}
constexpr Rgba kBrandInk = bytes(11, 18, 64), kBrandNight = bytes(6, 10, 40),
               kBrandCream = bytes(254, 242, 211), kBrandEmber = bytes(254, 117, 27),
               kBrandGold = bytes(254, 163, 54), kBrandIndigo = bytes(28, 38, 104),
               kBrandShade = bytes(212, 57, 2);
constexpr Rgba kBrandRainbow[7] = {bytes(255, 79, 90), bytes(255, 142, 2),  bytes(255, 221, 3),
                                   bytes(136, 242, 3), bytes(41, 191, 254), bytes(114, 102, 253),
                                   bytes(192, 70, 253)};

// A lantern of height 140 · k standing on (cx, foot): ring, cap, cream frame, glowing glass, flame.
void brand_lantern(Canvas& c, float cx, float foot, float k) {
    const auto at = [&](float dx, float dy) { return std::pair<float, float>{cx + dx * k, foot - dy * k}; };
    const auto box = [&](float x0, float y0, float x1, float y1, Rgba colour) {
        const auto [ax, ay] = at(x0, y1);
        const auto [bx, by] = at(x1, y0);
        c.rect(ax, ay, bx, by, colour);
    };
    c.disc(cx, foot - 62 * k, 66 * k, bytes(254, 163, 54, 70));  // the glow
    c.ring(cx, foot - 136 * k, 12 * k, 5 * k, kBrandCream);      // the ring it hangs by
    box(-30, 104, 30, 114, kBrandCream);                         // the cap
    box(-20, 114, 20, 124, kBrandCream);
    box(-34, 10, 34, 104, kBrandCream);  // the frame
    box(-25, 19, 25, 95, kBrandGold);    // the glass
    box(-25, 19, 25, 30, kBrandEmber);
    const auto [t0x, t0y] = at(0, 84);
    const auto [t1x, t1y] = at(-12, 30);
    const auto [t2x, t2y] = at(12, 30);
    c.triangle(t0x, t0y, t1x, t1y, t2x, t2y, kBrandCream);  // the flame
    box(-4, 10, 4, 104, bytes(254, 242, 211, 90));          // the frame's middle bar, over the glass
    box(-40, 0, 40, 10, kBrandCream);                       // the foot
}

// An isometric cube as the launcher paints them: its own colour on the left, 35 % lighter on
// top, 30 % toward Night on the right, outlined in Night.
void brand_cube(Canvas& c, float cx, float cy, float r, Rgba colour) {
    const auto toward = [](Rgba a, Rgba b, float t) {
        return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    };
    const float o = std::max(0.12f * r, 1.0f);
    // The outline first, a little larger, then the three faces over it.
    c.shape(
        [=](float x, float y) {
            const float dx = std::abs(x - cx) / (r + o);
            const float dy = (y - cy) / (r + o);
            return dx <= 1 && dy <= 1 - dx / 2 && dy >= -1 + dx / 2;
        },
        kBrandNight);
    const float h = r / 2;
    c.triangle(cx - r, cy - h, cx, cy, cx, cy + r, colour);
    c.triangle(cx - r, cy - h, cx, cy + r, cx - r, cy + h, colour);
    const Rgba dark = toward(colour, kBrandNight, 0.3f), light = toward(colour, Rgba{1, 1, 1, 1}, 0.35f);
    c.triangle(cx, cy, cx + r, cy - h, cx + r, cy + h, dark);
    c.triangle(cx, cy, cx + r, cy + h, cx, cy + r, dark);
    c.triangle(cx, cy - r, cx + r, cy - h, cx, cy, light);
    c.triangle(cx, cy - r, cx, cy, cx - r, cy - h, light);
}

// The mark: the lantern on an Ink badge, ringed in Ember over a darker shade, outlined in Night.
Canvas brand_mark() {
    Canvas c(256, 256);
    c.disc(128, 128, 126, kBrandNight);
    c.disc(128, 128, 120, kBrandShade);
    c.disc(128, 124, 118, kBrandEmber);
    c.disc(128, 124, 102, kBrandNight);
    c.disc(128, 124, 98, kBrandInk);
    c.disc(128, 118, 84, kBrandIndigo);
    brand_lantern(c, 128, 196, 0.95f);
    return c;
}

// The logo (1024 × 612): the mark over the name in blocky Ember letters outlined in Night, each
// letter over a darker shade as the launcher's buttons sit on theirs, and the seven rainbow cubes
// in a row beneath.
Canvas brand_logo() {
    Canvas c(1024, 612);
    // The mark, its badge standing above the letters.
    const float mx = 512, my = 150;
    c.disc(mx, my + 6, 134, bytes(3, 4, 18, 114));
    c.disc(mx, my, 132, kBrandNight);
    c.disc(mx, my, 126, kBrandShade);
    c.disc(mx, my - 4, 124, kBrandEmber);
    c.disc(mx, my - 4, 108, kBrandNight);
    c.disc(mx, my - 4, 103, kBrandInk);
    c.disc(mx, my - 10, 88, kBrandIndigo);
    brand_lantern(c, mx, my + 68, 1.0f);
    // The name.
    const std::string name = "TOVALIN";
    const float cell = 18, letter_w = 7 * cell, top = 318;
    const float left = 512 - (float(name.size()) * letter_w - 2 * cell) / 2;
    const auto blocks = [&](float grow, float drop, Rgba colour) {
        for (size_t i = 0; i < name.size(); ++i) {
            const auto it = std::find_if(letters().begin(), letters().end(),
                                         [&](const auto& l) { return l.first == name[i]; });
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it->second[size_t(row)] & (0x10 >> col)) {
                        const float x = left + float(i) * letter_w + float(col) * cell;
                        const float y = top + float(row) * cell + drop;
                        c.rect(x - grow, y - grow, x + cell + grow, y + cell + grow, colour);
                    }
        }
    };
    blocks(7, 12, kBrandNight);  // the shade's outline
    blocks(4, 10, kBrandShade);  // the shade
    blocks(7, 0, kBrandNight);   // the letters' outline
    blocks(0, 0, kBrandEmber);   // the letters
    // The rainbow of cubes.
    for (int k = 0; k < 7; ++k)
        brand_cube(c, 512 + float(k - 3) * 78, 540, 26, kBrandRainbow[k]);
    return c;
}

bool write_png(const Canvas& c, const std::string& path) {
    std::vector<uint8_t> rgba(size_t(c.w) * c.h * 4);
    for (size_t i = 0; i < c.px.size(); ++i) {
        const Rgba& p = c.px[i];
        rgba[i * 4] = uint8_t(std::clamp(p.r, 0.0f, 1.0f) * 255 + 0.5f);
        rgba[i * 4 + 1] = uint8_t(std::clamp(p.g, 0.0f, 1.0f) * 255 + 0.5f);
        rgba[i * 4 + 2] = uint8_t(std::clamp(p.b, 0.0f, 1.0f) * 255 + 0.5f);
        rgba[i * 4 + 3] = uint8_t(std::clamp(p.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(c.w);
    image.height = png_uint_32(c.h);
    image.format = PNG_FORMAT_RGBA;
    return mf::tools::write_png_file(image, rgba, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_map_icons <output folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    mf::base::sweep_dead_temporaries(dir);
    for (const Marker& m : markers()) {
        Canvas c(64, 64);
        badge(c, m.body);
        m.glyph(c);
        if (!write_png(c, dir + "/map_" + m.name + ".png")) {
            std::fprintf(stderr, "gen_map_icons: cannot write %s\n", m.name);
            return 1;
        }
    }
    if (!write_png(brand_mark(), dir + "/tovalin_mark.png") ||
        !write_png(brand_logo(), dir + "/tovalin_logo.png"))
        return 1;
    return 0;
}
