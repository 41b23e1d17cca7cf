// Paints the menus' pictures from fixed seeds: blocky landscapes under a sky, each picture with
// its own palette and motif, written as lossy WebP without alpha. Same bytes on every run.
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "common/png_file.h"
#include "base/hash.h"

namespace {

struct Rgb {
    float r, g, b;
};

Rgb lerp(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float unit(uint32_t x) {
    return float(mf::base::mix32(x) & 0xFFFFFF) / float(0x1000000);
}

// Smooth 1-D value noise over integer lattice points.
float noise(float x, uint32_t seed) {
    const float f = std::floor(x);
    const float t = x - f;
    const float s = t * t * (3 - 2 * t);
    const uint32_t i = uint32_t(int32_t(f));
    return unit(i * 2654435761U + seed) * (1 - s) + unit((i + 1) * 2654435761U + seed) * s;
}

struct Canvas {
    int w, h;
    std::vector<Rgb> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_) {}
    Rgb& at(int x, int y) { return px[size_t(y) * w + x]; }
    void fill_rect(int x0, int y0, int x1, int y1, Rgb c, float a = 1) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
                at(x, y) = lerp(at(x, y), c, a);
    }
    void disc(float cx, float cy, float r, Rgb c, float a = 1) {
        for (int y = std::max(int(cy - r - 1), 0); y < std::min(int(cy + r + 2), h); ++y)
            for (int x = std::max(int(cx - r - 1), 0); x < std::min(int(cx + r + 2), w); ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                const float k = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
                if (k > 0) at(x, y) = lerp(at(x, y), c, k * a);
            }
    }
};

struct Theme {
    Rgb sky_top, sky_bottom, sun, far, near, top, water;
    bool stars = false;
    bool flat = false;
    bool islands = false;
    float sun_x = 0.7f, sun_y = 0.3f;
};

// Stepped hills of square blocks, from the back layer to the front.
void hills(Canvas& c, const Theme& t, uint32_t seed) {
    const int block = std::max(8, c.w / 40);
    for (int layer = 0; layer < 3; ++layer) {
        const float base = t.flat ? 0.62f + 0.08f * layer : 0.45f + 0.14f * layer;
        const float amp = t.flat ? 0.0f : 0.22f - 0.05f * layer;
        const Rgb col = lerp(t.far, t.near, layer / 2.0f);
        const Rgb cap = lerp(lerp(t.far, t.top, 0.5f), t.top, layer / 2.0f);
        for (int bx = 0; bx * block < c.w; ++bx) {
            float n = noise(bx * 0.18f + layer * 7.3f, seed + layer * 101);
            if (t.islands) n = n > 0.5f ? n : -1.0f;
            if (n < 0) continue;
            int top = int((base - amp * n) * c.h);
            top = top / block * block;
            c.fill_rect(bx * block, top, (bx + 1) * block, c.h, col);
            c.fill_rect(bx * block, top, (bx + 1) * block, top + block / 2, cap);
            // Block seams.
            for (int y = top; y < c.h; y += block)
                c.fill_rect(bx * block, y, (bx + 1) * block, y + 1, {0, 0, 0}, 0.18f);
            c.fill_rect(bx * block, top, bx * block + 1, c.h, {0, 0, 0}, 0.18f);
            // A blocky tree now and then on the front layers.
            if (layer > 0 && unit(bx * 31 + seed + layer) > 0.86f && !t.flat) {
                const int tx = bx * block;
                c.fill_rect(tx + block / 3, top - 2 * block, tx + 2 * block / 3, top, {0.35f, 0.22f, 0.12f});
                c.fill_rect(tx - block / 2, top - 3 * block, tx + block + block / 2, top - 2 * block + 2,
                            lerp(t.top, {0.1f, 0.35f, 0.15f}, 0.6f));
            }
        }
    }
}

Canvas landscape(int w, int h, const Theme& t, uint32_t seed) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        const Rgb row = lerp(t.sky_top, t.sky_bottom, float(y) / h);
        for (int x = 0; x < w; ++x)
            c.at(x, y) = row;
    }
    if (t.stars)
        for (int i = 0; i < w * h / 900; ++i)
            c.disc(unit(i * 3 + seed) * w, unit(i * 7 + seed) * h * 0.7f, 0.6f + unit(i * 11) * 1.2f,
                   {1, 1, 0.95f});
    c.disc(t.sun_x * w, t.sun_y * h, 0.16f * std::min(w, h), t.sun, 0.25f);
    c.disc(t.sun_x * w, t.sun_y * h, 0.09f * std::min(w, h), t.sun);
    if (t.islands || t.flat) c.fill_rect(0, int(0.6f * h), w, h, t.water);
    hills(c, t, seed);
    return c;
}

// The ranger: a hooded blocky face in a round frame.
Canvas ranger() {
    Theme t{{0.05f, 0.08f, 0.3f}, {0.2f, 0.3f, 0.6f}, {1, 0.85f, 0.4f},  {0.1f, 0.3f, 0.2f},
            {0.1f, 0.4f, 0.2f},   {0.3f, 0.7f, 0.3f}, {0.1f, 0.3f, 0.6f}};
    Canvas c = landscape(256, 256, t, 99);
    c.fill_rect(64, 48, 192, 208, {0.16f, 0.42f, 0.2f});   // hood
    c.fill_rect(84, 84, 172, 188, {0.93f, 0.75f, 0.58f});  // face
    c.fill_rect(100, 116, 116, 132, {0.1f, 0.1f, 0.2f});   // eyes
    c.fill_rect(140, 116, 156, 132, {0.1f, 0.1f, 0.2f});
    c.fill_rect(108, 156, 148, 164, {0.6f, 0.3f, 0.25f});  // mouth
    c.fill_rect(64, 48, 192, 70, {0.12f, 0.34f, 0.16f});
    return c;
}

// The frontispiece: a lantern fallen in the grass at dusk, its glow spilling over the ground.
Canvas fallen_lantern(const Theme& t) {
    Canvas c = landscape(1672, 941, t, 12);
    const float cx = 1040, cy = 800;
    c.disc(cx, cy, 230, {1.0f, 0.7f, 0.3f}, 0.18f);
    c.disc(cx, cy, 120, {1.0f, 0.8f, 0.4f}, 0.25f);
    // The lantern lies on its side: frame, glass and flame as rotated boxes.
    const float a = -1.2f, ca = std::cos(a), sa = std::sin(a);
    auto box = [&](float u0, float v0, float u1, float v1, Rgb col) {
        for (int y = int(cy) - 160; y < int(cy) + 160; ++y)
            for (int x = int(cx) - 160; x < int(cx) + 160; ++x) {
                if (x < 0 || y < 0 || x >= c.w || y >= c.h) continue;
                const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                const float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
                if (u >= u0 && u < u1 && v >= v0 && v < v1) c.at(x, y) = col;
            }
    };
    box(-70, -110, 70, 100, {0.16f, 0.12f, 0.1f});
    box(-55, -95, 55, 85, {1.0f, 0.62f, 0.15f});
    box(-20, -40, 20, 50, {1.0f, 0.93f, 0.55f});
    box(-80, 100, 80, 118, {0.16f, 0.12f, 0.1f});
    box(-25, -150, 25, -110, {0.16f, 0.12f, 0.1f});
    return c;
}

std::vector<uint8_t> rgb_bytes(const Canvas& c) {
    std::vector<uint8_t> rgb(size_t(c.w) * c.h * 3);
    for (size_t i = 0; i < c.px.size(); ++i) {
        rgb[i * 3] = uint8_t(std::clamp(c.px[i].r, 0.0f, 1.0f) * 255 + 0.5f);
        rgb[i * 3 + 1] = uint8_t(std::clamp(c.px[i].g, 0.0f, 1.0f) * 255 + 0.5f);
        rgb[i * 3 + 2] = uint8_t(std::clamp(c.px[i].b, 0.0f, 1.0f) * 255 + 0.5f);
    }
    return rgb;
}

bool write_png(const Canvas& c, const std::string& path) {
    const std::vector<uint8_t> rgb = rgb_bytes(c);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(c.w);
    image.height = png_uint_32(c.h);
    image.format = PNG_FORMAT_RGB;
    return mf::tools::write_png_file(image, rgb, path);
}

bool write_webp(const Canvas& c, const std::string& path) {
    const std::vector<uint8_t> rgb = rgb_bytes(c);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeRGB(rgb.data(), c.w, c.h, c.w * 3, 82.0f, &out);
    if (n == 0) return false;
    auto written =
        mf::base::write_file_atomic(path, mf::base::raw_bytes(std::span<const uint8_t>(out, n)), false);
    WebPFree(out);
    if (!written) std::fprintf(stderr, "%s\n", written.error().chain().c_str());
    return written.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_menu_art <output folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    mf::base::sweep_dead_temporaries(dir);
    const Theme dusk{{0.04f, 0.06f, 0.25f}, {0.95f, 0.52f, 0.25f}, {1.0f, 0.86f, 0.45f}, {0.18f, 0.16f, 0.4f},
                     {0.12f, 0.22f, 0.25f}, {0.35f, 0.62f, 0.3f},  {0.15f, 0.35f, 0.6f}};
    const Theme day{{0.25f, 0.55f, 0.95f}, {0.75f, 0.88f, 1.0f}, {1.0f, 0.97f, 0.8f}, {0.35f, 0.5f, 0.6f},
                    {0.3f, 0.45f, 0.22f},  {0.45f, 0.8f, 0.3f},  {0.2f, 0.5f, 0.85f}};
    const Theme night{{0.01f, 0.02f, 0.08f}, {0.08f, 0.1f, 0.3f},  {0.9f, 0.92f, 1.0f},  {0.1f, 0.1f, 0.25f},
                      {0.08f, 0.12f, 0.2f},  {0.3f, 0.35f, 0.55f}, {0.1f, 0.15f, 0.35f}, true};
    const Theme hell{{0.2f, 0.02f, 0.02f}, {0.9f, 0.3f, 0.05f}, {1.0f, 0.7f, 0.2f}, {0.3f, 0.05f, 0.05f},
                     {0.2f, 0.04f, 0.04f}, {0.95f, 0.4f, 0.1f}, {0.9f, 0.3f, 0.0f}};
    const Theme pastel{{0.75f, 0.6f, 0.95f}, {1.0f, 0.85f, 0.9f},  {1.0f, 1.0f, 0.9f}, {0.6f, 0.55f, 0.85f},
                       {0.55f, 0.7f, 0.85f}, {0.9f, 0.75f, 0.95f}, {0.5f, 0.7f, 0.95f}};
    Theme flat = day;
    flat.flat = true;
    Theme islands = day;
    islands.islands = true;
    Theme multi = night;
    multi.sun_x = 0.3f;
    Theme space = night;
    space.sun_y = 0.25f;
    space.near = {0.45f, 0.45f, 0.5f};
    space.top = {0.7f, 0.7f, 0.75f};

    struct Job {
        const char* name;
        int w, h;
        Theme theme;
        uint32_t seed;
    };
    const Job jobs[] = {
        {"bg_play", 1600, 900, dusk, 1},        {"card_solo", 600, 900, day, 2},
        {"card_multi", 600, 900, multi, 3},     {"header_create", 1440, 810, day, 4},
        {"type_default", 256, 256, day, 5},     {"type_flat", 256, 256, flat, 6},
        {"type_islands", 256, 256, islands, 7}, {"opt_hell", 256, 256, hell, 8},
        {"opt_space", 256, 256, space, 9},      {"mode_survival", 256, 256, dusk, 10},
        {"mode_dreamer", 256, 256, pastel, 11},
    };
    for (const Job& j : jobs)
        if (!write_webp(landscape(j.w, j.h, j.theme, j.seed), dir + "/" + j.name + ".webp")) {
            std::fprintf(stderr, "gen_menu_art: cannot write %s\n", j.name);
            return 1;
        }
    if (!write_webp(ranger(), dir + "/loading_ranger.webp")) return 1;
    if (!write_png(fallen_lantern(night), dir + "/fallen_lantern.png")) return 1;
    return 0;
}
