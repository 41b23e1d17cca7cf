#include "relief_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "png_write.h"
#include "world/gen/maps/planet_bake.h"
#include "world/relief/relief_height.h"

namespace mf::tools {

int run_relief_view(const ReliefViewRequest& request, const std::string& out) {
    const int32_t n = request.size;
    const float step = static_cast<float>(request.step);
    // One sample more on each side for the shading.
    const int32_t m = n + 2;
    std::vector<float> heights(static_cast<size_t>(m) * m);
    std::set<uint16_t> tiles;
    for (int32_t j = 0; j < m; ++j) {
        for (int32_t i = 0; i < m; ++i) {
            const float x = static_cast<float>(request.x0) + static_cast<float>(i - 1) * step;
            const float z = static_cast<float>(request.z0) + static_cast<float>(j - 1) * step;
            const world::ReliefSample s = world::relief_height_at(request.seed, x, z, 0.0f);
            heights[static_cast<size_t>(j) * m + i] = s.height;
            if (i > 0 && j > 0 && i <= n && j <= n) tiles.insert(s.tile);
        }
    }
    float lo = 1e30f, hi = -1e30f;
    RgbImage image{n, n, std::vector<uint8_t>(static_cast<size_t>(n) * n * 3)};
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const auto at = [&](int32_t di, int32_t dj) {
                return heights[static_cast<size_t>(j + 1 + dj) * m + i + 1 + di];
            };
            const float h = at(0, 0);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            // Lit from the north-west; below the relief base the land reads as water.
            const float gx = (at(1, 0) - at(-1, 0)) / (2.0f * step);
            const float gz = (at(0, 1) - at(0, -1)) / (2.0f * step);
            const float len = std::sqrt(gx * gx + gz * gz + 1.0f);
            const float light = std::clamp((0.6f * gx + 0.6f * gz + 0.55f) / len + 0.25f, 0.15f, 1.0f);
            float r, g, b;
            if (h < 0.0f) {
                const float d = std::clamp(-h / 40.0f, 0.0f, 1.0f);
                r = 0.25f - 0.15f * d;
                g = 0.45f - 0.2f * d;
                b = 0.75f - 0.25f * d;
            } else {
                const float t = std::clamp(h / 160.0f, 0.0f, 1.0f);
                r = 0.35f + 0.55f * t;
                g = 0.55f + 0.3f * t;
                b = 0.3f + 0.6f * t;
            }
            uint8_t* px = image.pixels.data() + (static_cast<size_t>(j) * n + i) * 3;
            px[0] = static_cast<uint8_t>(std::clamp(r * light * 255.0f, 0.0f, 255.0f));
            px[1] = static_cast<uint8_t>(std::clamp(g * light * 255.0f, 0.0f, 255.0f));
            px[2] = static_cast<uint8_t>(std::clamp(b * light * 255.0f, 0.0f, 255.0f));
        }
    }
    if (auto written = write_png(image, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    std::printf("%s: %dx%d px, %d block(s) per px, relief %.1f..%.1f m, %zu distinct tiles\n", out.c_str(), n,
                n, request.step, static_cast<double>(lo), static_cast<double>(hi), tiles.size());
    return 0;
}

int run_planet_view(uint64_t seed, const std::string& out) {
    const world::PlanetBake bake = world::bake_planet_texture(seed);
    const auto n = static_cast<int32_t>(bake.size);
    RgbImage image{n, n, std::vector<uint8_t>(static_cast<size_t>(n) * n * 3)};
    for (size_t i = 0; i < static_cast<size_t>(n) * n; ++i)
        std::copy_n(bake.pixels.data() + 4 * i, 3, image.pixels.data() + 3 * i);
    if (auto written = write_png(image, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    std::printf("%s: %dx%d px, land %.4f, water %.4f, snow %.4f, %zu mip bytes\n", out.c_str(), n, n,
                static_cast<double>(bake.land), static_cast<double>(bake.water),
                static_cast<double>(bake.snow), bake.mips.size());
    return 0;
}

}  // namespace mf::tools
