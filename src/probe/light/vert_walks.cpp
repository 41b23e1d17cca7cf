#include "probe/light/vert_walks.h"

#include <cmath>
#include <limits>

#include "base/num.h"
#include "base/panic.h"

namespace mf::probe {
namespace {

using Point = std::array<float, 3>;

constexpr float kVertEye = 1.62f;

float standing_eye(const VertGround& g, int32_t x, int32_t z) {
    return float(g.height(x, z) + 1) + kVertEye;
}

// Air over every non-Air cell of column (x, z) from y0 up to y1, both included.
void dig_column(const VertGround& g, int32_t x, int32_t z, int32_t y0, int32_t y1,
                std::vector<world::BlockEdit>& out) {
    for (int32_t y = y0; y <= y1; ++y)
        if (g.block(x, y, z) != world::Block::Air) out.push_back({{x, y, z}, world::Block::Air});
}

std::vector<Point> standing_points(const VertGround& g, uint32_t count,
                                   const std::function<std::array<float, 2>(uint32_t)>& at) {
    std::vector<Point> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto [x, z] = at(i);
        out.push_back({x, standing_eye(g, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)), z});
    }
    return out;
}

std::array<int32_t, 2> meadow_column(const VertGround& g, std::array<int32_t, 2> s) {
    for (int32_t i = 0; i < 60; ++i)
        for (const std::array<int32_t, 2> c : {std::array{s[0] + i, s[1]}, std::array{s[0] - i, s[1]},
                                               std::array{s[0], s[1] + i}, std::array{s[0], s[1] - i}})
            if (g.grass(c[0], c[1]) && g.height(c[0], c[1]) > 5) return c;
    return s;
}

struct VertTunnelSite {
    std::array<int32_t, 2> t{};
    std::array<int32_t, 2> d{};
    int32_t rise = 0;
};

std::optional<VertTunnelSite> vert_tunnel_site(const VertGround& g, std::array<int32_t, 2> candidate) {
    static constexpr std::array<std::array<int32_t, 2>, 4> kDirs{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    std::optional<VertTunnelSite> best;
    for (int32_t dz = -120; dz <= 120; dz += 3)
        for (int32_t dx = -120; dx <= 120; dx += 3) {
            const int32_t tx = candidate[0] + dx, tz = candidate[1] + dz;
            const int32_t h = g.height(tx, tz);
            for (const auto& d : kDirs) {
                const int32_t hf = g.height(tx + 3 * d[0], tz + 3 * d[1]);
                if (hf < 4 || h - hf < 5 || (best && h - hf <= best->rise)) continue;
                bool flat = true;
                for (int32_t k = 4; k <= 17 && flat; ++k)
                    flat = std::abs(g.height(tx + k * d[0], tz + k * d[1]) - hf) < 2;
                if (flat) best = VertTunnelSite{{tx, tz}, d, h - hf};
            }
        }
    return best;
}

}  // namespace

uint32_t four_per_metre(float top, float bottom) {
    return base::saturating_cast<uint32_t>(std::ceil(std::fabs(top - bottom) * 4.0f));
}

std::vector<Point> vertical_path(float x, float z, float top, float bottom, uint32_t n) {
    std::vector<Point> out;
    if (n == 0) return {Point{x, top, z}};
    for (uint32_t i = 0; i <= n; ++i)
        out.push_back({x, top + (bottom - top) * float(i) / float(n), z});
    return out;
}

std::vector<Point> round_trip_timeline(const std::vector<Point>& path, uint32_t end_hold,
                                       uint32_t start_hold) {
    if (path.empty()) mf::panic("a vert walk needs at least one point");
    std::vector<Point> out(10, path.front());
    out.insert(out.end(), path.begin(), path.end());
    out.insert(out.end(), end_hold, path.back());
    out.insert(out.end(), path.rbegin(), path.rend());
    out.insert(out.end(), start_hold, path.front());
    return out;
}

VertScenario shaft_scenario(const VertGround& g, std::string name, int32_t x, int32_t z, int32_t depth) {
    const int32_t d = g.height(x, z);
    const float top = float(d + 1) + kVertEye;
    const float bottom = float(d - depth) + kVertEye;
    VertScenario s;
    s.name = std::move(name);
    s.path = round_trip_timeline(
        vertical_path(float(x) + 0.5f, float(z) + 0.5f, top, bottom, four_per_metre(top, bottom)), 50, 50);
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            dig_column(g, x + dx, z + dz, d - depth, g.height(x + dx, z + dz) + 3, s.edits);
    s.look = {0.5304098f, -0.3428978f, -0.7752978f};
    return s;
}

std::vector<Point> tunnel_walk_path(std::array<float, 2> start, std::array<int32_t, 2> d, int32_t floor,
                                    uint32_t n) {
    std::vector<Point> out;
    for (uint32_t i = 0; i <= n; ++i)
        out.push_back({start[0] + 0.15f * float(i) * float(d[0]), float(floor) + kVertEye,
                       start[1] + 0.15f * float(i) * float(d[1])});
    return out;
}

std::array<float, 3> vert_sun_direction(float c) {
    float t = std::fmod(c / 1100.0f, 1.0f);
    if (t < 0.0f) t += 1.0f;
    const float a = 6.2831855f * t + 0.67f;
    const float v[3] = {0.51f * std::cos(a), std::sin(a), -0.86f * std::cos(a)};
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

std::vector<VertScenario> build_vert_walks(const VertGround& g, const VertPlaces& p) {
    std::vector<VertScenario> walks;
    const auto [sx, sz] = p.spawn;
    const std::array<int32_t, 2> m = meadow_column(g, p.spawn);
    walks.push_back(shaft_scenario(g, "meadow_shaft", m[0], m[1], 14));
    walks.push_back(shaft_scenario(g, "forest_shaft", p.woodland[0], p.woodland[1], 14));

    {
        const int32_t px = m[0] + 30, pz = m[1];
        VertScenario s;
        s.name = "pit_descent";
        for (int32_t dz = -4; dz <= 4; ++dz)
            for (int32_t dx = -4; dx <= 4; ++dx)
                dig_column(g, px + dx, pz + dz, -15, g.height(px + dx, pz + dz) + 3, s.edits);
        const float top = standing_eye(g, px, pz);
        s.path = round_trip_timeline(
            vertical_path(float(px) + 0.5f, float(pz) + 0.5f, top, -13.38f, four_per_metre(top, -13.38f)), 40,
            50);
        s.look = {0.1070840f, -0.9320391f, -0.3461736f};
        walks.push_back(std::move(s));
    }
    {
        VertScenario s;
        s.name = "pit_approach";
        s.path = round_trip_timeline(
            standing_points(g, 167,
                            [&](uint32_t i) {
                                return std::array{float(m[0]) + 0.5f + 0.15f * float(i), float(m[1]) + 0.5f};
                            }),
            40, 50);
        s.look = {0.9004471f, -0.4349655f, 0.0f};
        walks.push_back(std::move(s));
    }
    [&] {
        for (int32_t d = 0; d <= 138; d += 3)
            for (const std::array<int32_t, 2> o :
                 {std::array{d, 0}, std::array{-d, 0}, std::array{0, d}, std::array{0, -d}, std::array{d, d},
                  std::array{-d, -d}, std::array{d, -d}, std::array{-d, d}}) {
                const int32_t cx = sx + o[0], cz = sz + o[1];
                const int32_t h = g.height(cx, cz);
                for (int32_t y = h - 9; y >= -19; --y) {
                    const bool open = g.block(cx, y - 1, cz) == world::Block::Air &&
                                      g.block(cx, y, cz) == world::Block::Air &&
                                      g.block(cx, y + 1, cz) == world::Block::Air;
                    if (!open || !world::is_solid(g.block(cx, y - 2, cz))) continue;
                    VertScenario s = shaft_scenario(g, "cave_shaft", cx, cz, h - (y - 1));
                    s.look = {0.5583022f, -0.1494381f, -0.8160680f};
                    walks.push_back(std::move(s));
                    return;
                }
            }
    }();
    {
        std::optional<std::array<int32_t, 3>> hill;
        for (int32_t dz = -120; dz <= 120; dz += 4)
            for (int32_t dx = -120; dx <= 120; dx += 4) {
                const int32_t x = sx + dx, z = sz + dz;
                if (!g.grass(x, z)) continue;
                const int32_t h = g.height(x, z);
                if (!hill || h > (*hill)[2]) hill = std::array{x, z, h};
            }
        if (hill) {
            const float ux = float(sx - (*hill)[0]), uz = float(sz - (*hill)[1]);
            const float inv = 1.0f / std::sqrt(ux * ux + uz * uz);
            const std::array<float, 2> u =
                std::isfinite(inv) && inv > 0.0f ? std::array{ux * inv, uz * inv} : std::array{1.0f, 0.0f};
            VertScenario s;
            s.name = "hill_walk";
            s.path = round_trip_timeline(
                standing_points(g, 200,
                                [&](uint32_t i) {
                                    return std::array{float((*hill)[0]) + 0.5f + 0.25f * float(i) * u[0],
                                                      float((*hill)[1]) + 0.5f + 0.25f * float(i) * u[1]};
                                }),
                20, 50);
            s.look = {0.9800666f * u[0], -0.1986693f, 0.9800666f * u[1]};
            walks.push_back(std::move(s));
        }
    }
    [&] {
        for (const auto& c : {p.river, p.beach, p.ocean})
            for (int32_t r = 0; r < 60; ++r)
                for (const std::array<int32_t, 2> o :
                     {std::array{r, 0}, std::array{-r, 0}, std::array{0, r}, std::array{0, -r}}) {
                    const int32_t x = c[0] + o[0], z = c[1] + o[1];
                    if (g.height(x, z) > -4) continue;
                    VertScenario s;
                    s.name = "lake_surface";
                    s.path = round_trip_timeline(
                        vertical_path(float(x) + 0.5f, float(z) + 0.5f, 7.0f, 1.0f, 24), 40, 50);
                    s.look = {0.5618216f, -0.0998334f, -0.8212124f};
                    walks.push_back(std::move(s));
                    return;
                }
    }();
    std::optional<VertTunnelSite> site = vert_tunnel_site(g, p.spawn);
    if (!site) site = vert_tunnel_site(g, p.highest);
    if (site) {
        const auto [t, d, rise] = *site;
        const int32_t fx = t[0] + 3 * d[0], fz = t[1] + 3 * d[1];
        const int32_t floor = g.height(fx, fz) + 1;
        VertScenario s;
        s.name = "walk_into_tunnel";
        for (int32_t k = -3; k <= 13; ++k)
            for (int32_t w = -1; w <= 1; ++w)
                for (int32_t y = floor; y <= floor + 2; ++y) {
                    const int32_t x = fx - k * d[0] - w * d[1], z = fz - k * d[1] - w * d[0];
                    if (g.block(x, y, z) != world::Block::Air)
                        s.edits.push_back({{x, y, z}, world::Block::Air});
                }
        s.path = round_trip_timeline(
            tunnel_walk_path({float(t[0] + 13 * d[0]) + 0.5f, float(t[1] + 13 * d[1]) + 0.5f}, {-d[0], -d[1]},
                             floor, 146),
            60, 60);
        s.look = {-0.9968017f * float(d[0]), -0.0799147f, -0.9968017f * float(d[1])};
        walks.push_back(std::move(s));
    }
    {
        const std::vector<world::TreeCrown> trees = g.trees(p.woodland_stream, 48.0f);
        std::optional<size_t> densest;
        size_t best = 0;
        for (size_t i = 0; i < trees.size(); ++i) {
            size_t n = 0;
            for (const auto& t : trees)
                n += std::hypot(t.x - trees[i].x, t.z - trees[i].z) < trees[i].radius + t.radius ? 1 : 0;
            if (!densest || n >= best) {
                densest = i;
                best = n;
            }
        }
        std::optional<std::array<float, 3>> clear;  // r, cos, sin
        if (densest) {
            const float cx = trees[*densest].x, cz = trees[*densest].z;
            for (int a = 0; a < 16; ++a) {
                const float th = 0.3927f * float(a), c = std::cos(th), s = std::sin(th);
                for (int32_t r = 4; r <= 44; ++r) {
                    if (clear && float(r) >= (*clear)[0]) break;
                    const float x = cx + float(r) * c, z = cz + float(r) * s;
                    bool free = true;
                    for (const auto& t : trees)
                        free = free && std::hypot(x - t.x, z - t.z) > t.radius + 1.5f;
                    if (free) {
                        clear = std::array{float(r), c, s};
                        break;
                    }
                }
            }
            if (clear) {
                const auto [r, c, s] = *clear;
                const float l = r + 10.0f;
                const float ax = cx + l * c, az = cz + l * s;
                const uint32_t n = base::saturating_cast<uint32_t>(l / 0.15f);
                const std::vector<Point> points = standing_points(g, n + 1, [&](uint32_t i) {
                    return std::array{ax - 0.15f * float(i) * c, az - 0.15f * float(i) * s};
                });
                VertScenario under;
                under.name = "walk_under_canopy";
                under.path = round_trip_timeline(points, 60, 60);
                under.look = {-0.9950042f * c, -0.0998334f, -0.9950042f * s};
                walks.push_back(under);
                const float q = std::hypot(p.sun[0], p.sun[2]);
                VertScenario sun;
                sun.name = "canopy_into_sun";
                sun.path = std::move(under.path);
                sun.look = {0.9004471f * p.sun[2] / q, 0.4349655f, 0.9004471f * p.sun[0] / q};
                walks.push_back(std::move(sun));
            }
        }
    }
    if (site) {
        const auto [t, d, rise] = *site;
        const int32_t fx = t[0] + 3 * d[0], fz = t[1] + 3 * d[1];
        const float top = float(g.height(t[0], t[1]) + 4);
        const float bottom = float(g.height(fx, fz) + 1) + kVertEye;
        VertScenario s;
        s.name = "cliff_fall";
        s.path = round_trip_timeline(
            vertical_path(float(fx) + 0.5f, float(fz) + 0.5f, top, bottom, four_per_metre(top, bottom)), 30,
            50);
        s.look = {-0.9689124f * float(d[0]), -0.2474040f, -0.9689124f * float(d[1])};
        walks.push_back(std::move(s));
    }
    return walks;
}

}  // namespace mf::probe
