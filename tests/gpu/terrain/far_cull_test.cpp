// The horizon walk against its plain form: every box's azimuth span from five arc tangents, every
// occluder waiting in one list, every box tested bin by bin. The walk's shortcuts (the ground's
// occluders kept between walks, the highest bin, the remainder of a turn) must not change one
// answer.
#include "gpu/terrain/far_cull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/num.h"

namespace {

using mf::gpu::far_horizon_bins;
using mf::gpu::far_no_top;
using mf::gpu::FarGroundSquare;
using mf::gpu::FarTileCandidate;
using Eye = std::array<float, 3>;
using Bins = std::array<float, far_horizon_bins>;

float plain_wrap(float a) {
    float r = std::fmod(a + mf::base::kPi, mf::base::kTwoPi);
    if (r < 0.0f) r += mf::base::kTwoPi;
    return r - mf::base::kPi;
}

std::optional<std::pair<float, float>> plain_span(float x0, float z0, float x1, float z1, float px,
                                                  float pz) {
    if (x0 <= px && px <= x1 && z0 <= pz && pz <= z1) return std::nullopt;
    const float c = std::atan2((z0 + z1) / 2.0f - pz, (x0 + x1) / 2.0f - px);
    float lo = 0.0f, hi = 0.0f;
    for (const auto& [cx, cz] : {std::pair{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}}) {
        const float d = plain_wrap(std::atan2(cz - pz, cx - px) - c);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    const float start = plain_wrap(c + lo);
    return std::pair{start, start + (hi - lo)};
}

int64_t plain_bin(float azimuth, bool up) {
    const float b = (azimuth / mf::base::kTwoPi + 0.5f) * static_cast<float>(far_horizon_bins);
    return mf::base::saturating_cast<int64_t>(up ? std::ceil(b) : std::floor(b));
}

size_t plain_index(int64_t k) {
    const int64_t m = k % far_horizon_bins;
    return static_cast<size_t>(m < 0 ? m + far_horizon_bins : m);
}

float near_distance(float x0, float z0, float x1, float z1, float px, float pz) {
    const float dx = std::max({x0 - px, 0.0f, px - x1});
    const float dz = std::max({z0 - pz, 0.0f, pz - z1});
    return std::sqrt(dx * dx + dz * dz);
}

float far_distance(float x0, float z0, float x1, float z1, float px, float pz) {
    const float dx = std::max(std::fabs(px - x0), std::fabs(px - x1));
    const float dz = std::max(std::fabs(pz - z0), std::fabs(pz - z1));
    return std::sqrt(dx * dx + dz * dz);
}

// An occluder raises the bins its span covers whole, and covers the bins at its ends in part: the
// head's bin first − 1 from its end back by `head` of a bin, the tail's bin first + count from its
// start on by `tail`.
struct Occluder {
    int64_t first = 0, count = 0;
    float distance = 0.0f, slope = 0.0f;
    float head = 0.0f, tail = 0.0f;
};

float plain_number(float azimuth) {
    return (azimuth / mf::base::kTwoPi + 0.5f) * static_cast<float>(far_horizon_bins);
}

std::optional<Occluder> plain_occluder(float x0, float z0, float x1, float z1, float top, const Eye& eye,
                                       float curvature) {
    const auto span = plain_span(x0, z0, x1, z1, eye[0], eye[2]);
    if (!span) return std::nullopt;
    // A span narrower than a bin is left out (the walk's shortcut: it covers little of one).
    const float d = near_distance(x0, z0, x1, z1, eye[0], eye[2]);
    const float diagonal = std::hypot(x1 - x0, z1 - z0);
    if (diagonal < 0.99f * d * (mf::base::kTwoPi / float(far_horizon_bins))) return std::nullopt;
    const float n = std::max(d, 1.0f);
    const float big_n = far_distance(x0, z0, x1, z1, eye[0], eye[2]);
    const int64_t first = plain_bin(span->first, true), last = plain_bin(span->second, false);
    if (first > last) return std::nullopt;
    const float height = top - curvature * big_n * big_n - eye[1];
    const float slope = height > 0.0f ? height / big_n : height / n;
    // The parts from the ends' bounds where those name the same bins, else from the span.
    float start = plain_number(span->first), end = plain_number(span->second);
    if (const auto q = mf::gpu::far_span_bounds(x0, z0, x1, z1, eye[0], eye[2]);
        q && std::ceil(q->first_low) == std::ceil(q->first_high) &&
        std::floor(q->last_low) == std::floor(q->last_high)) {
        start = q->first_high;
        end = q->last_low;
    }
    return Occluder{static_cast<int64_t>(plain_index(first)),
                    last - first,
                    big_n,
                    slope,
                    std::clamp(float(first) - start, 0.0f, 1.0f),
                    std::clamp(end - float(last), 0.0f, 1.0f)};
}

// The horizon with the parts of bins: of the parts from each edge of a bin, the highest and the
// widest of the others are kept; a part meeting one from the other edge raises the bin to the
// lower of the two.
struct Part {
    float share = 0.0f, slope = far_no_top;
};
struct PlainHorizon {
    Bins bins;
    std::vector<std::array<std::vector<Part>, 2>> parts =
        std::vector<std::array<std::vector<Part>, 2>>(far_horizon_bins);  // from the end, from the start

    PlainHorizon() { bins.fill(far_no_top); }

    void part(int64_t k, Part p, size_t edge) {
        const size_t i = plain_index(k);
        if (p.share <= 0.0f || p.slope <= bins[i]) return;
        for (const Part& o : parts[i][1 - edge])
            if (p.share + o.share >= 1.0f) bins[i] = std::max(bins[i], std::min(p.slope, o.slope));
        std::vector<Part>& kept = parts[i][edge];
        kept.push_back(p);
        std::stable_sort(kept.begin(), kept.end(), [](const Part& a, const Part& b) {
            return std::tuple(a.slope, a.share) > std::tuple(b.slope, b.share);
        });
        if (kept.size() > 1)
            std::stable_sort(kept.begin() + 1, kept.end(), [](const Part& a, const Part& b) {
                return std::tuple(a.share, a.slope) > std::tuple(b.share, b.slope);
            });
        if (kept.size() > 2) kept.resize(2);
    }
    void raise(const Occluder& o) {
        for (int64_t k = o.first; k < o.first + o.count; ++k)
            bins[plain_index(k)] = std::max(bins[plain_index(k)], o.slope);
        part(o.first - 1, {o.head, o.slope}, 0);
        part(o.first + o.count, {o.tail, o.slope}, 1);
    }
};

bool plain_hides(const Bins& bins, const std::array<float, 3>& min, const std::array<float, 3>& max,
                 const Eye& eye) {
    const auto span = plain_span(min[0], min[2], max[0], max[2], eye[0], eye[2]);
    if (!span) return false;
    const float d = near_distance(min[0], min[2], max[0], max[2], eye[0], eye[2]);
    const float h = max[1] - eye[1];
    const float r =
        h > 0.0f ? std::max(d, 1.0f) : far_distance(min[0], min[2], max[0], max[2], eye[0], eye[2]);
    const float s = h / r;
    const int64_t first = plain_bin(span->first, false), last = plain_bin(span->second, false);
    bool hidden = first <= last;
    for (int64_t k = first; hidden && k <= last; ++k)
        hidden = bins[plain_index(k)] > s;
    return hidden;
}

// A box probed at a visible tile's turn of the walk, and what the walk's horizon said of it.
struct Probe {
    std::array<float, 3> min, max;
};

// The probes, then boxes inside the tile (its quarters and strips at heights from its top down to
// its bottom, as a tile's blocks are judged at its turn) and one reaching a tile's width past its
// edge.
std::vector<Probe> with_parts_of(const FarTileCandidate& tile, std::span<const Probe> probes) {
    std::vector<Probe> out(probes.begin(), probes.end());
    const auto& lo = tile.bounds_min;
    const auto& hi = tile.bounds_max;
    const float w = hi[0] - lo[0], l = hi[2] - lo[2], h = hi[1] - lo[1];
    for (int i = 0; i < 16; ++i) {
        const float fx = float(i % 4) / 4.0f, fz = float(i / 4) / 4.0f, fy = float((i * 7) % 16) / 16.0f;
        const float top = hi[1] - fy * h;
        out.push_back({{lo[0] + fx * w, top - 4.0f, lo[2] + fz * l},
                       {lo[0] + (fx + 0.25f) * w, top, lo[2] + (fz + 0.25f) * l}});
    }
    out.push_back({{lo[0], lo[1], lo[2] + 0.5f * l}, {hi[0], hi[1] - 0.5f * h, lo[2] + 0.5f * l}});
    out.push_back({{lo[0] - w, lo[1], lo[2]}, {hi[0], hi[1] - 0.3f * h, hi[2]}});
    return out;
}

struct Walked {
    std::vector<std::pair<mf::world::FarVoxelKey, bool>> tiles;  // in walk order, hidden or not
    std::vector<bool> probes;                                    // per visible tile, per probe
};

int32_t total_order(float f) {
    const auto i = std::bit_cast<int32_t>(f);
    return i < 0 ? static_cast<int32_t>(i ^ 0x7fffffff) : i;
}

Walked plain_walk(const std::vector<FarTileCandidate>& candidates, const Eye& eye, float curvature,
                  float occluder_radius, std::span<const FarGroundSquare> ground,
                  std::span<const Probe> probes) {
    std::vector<std::pair<float, FarTileCandidate>> order;
    for (const FarTileCandidate& c : candidates)
        order.emplace_back(
            near_distance(c.bounds_min[0], c.bounds_min[2], c.bounds_max[0], c.bounds_max[2], eye[0], eye[2]),
            c);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return std::tuple(total_order(a.first), a.second.key.lod, a.second.key.x, a.second.key.z) <
               std::tuple(total_order(b.first), b.second.key.lod, b.second.key.x, b.second.key.z);
    });
    PlainHorizon horizon;
    const Bins& bins = horizon.bins;
    std::vector<Occluder> pending;
    for (const FarGroundSquare& g : ground)
        if (g.top > far_no_top)
            if (const auto o = plain_occluder(g.x0, g.z0, g.x1, g.z1, g.top, eye, curvature))
                pending.push_back(*o);
    // The ground's occluders join in order of distance, those without one first.
    std::stable_sort(pending.begin(), pending.end(), [](const Occluder& a, const Occluder& b) {
        return std::isnan(a.distance) ? !std::isnan(b.distance) : a.distance < b.distance;
    });
    Walked out;
    for (const auto& [d, tile] : order) {
        std::erase_if(pending, [&](const Occluder& o) {
            if (o.distance > d) return false;
            horizon.raise(o);
            return true;
        });
        const bool hidden = plain_hides(bins, tile.bounds_min, tile.bounds_max, eye);
        out.tiles.emplace_back(tile.key, hidden);
        if (!hidden)
            for (const Probe& p : with_parts_of(tile, probes))
                out.probes.push_back(plain_hides(bins, p.min, p.max, eye));
        if (hidden || occluder_radius > d || tile.lowest_top <= far_no_top) continue;
        const int64_t size = int64_t{64} << tile.key.lod;
        const auto x0 = float(int64_t{tile.key.x} * size), z0 = float(int64_t{tile.key.z} * size);
        if (const auto o =
                plain_occluder(x0, z0, x0 + float(size), z0 + float(size), tile.lowest_top, eye, curvature))
            pending.push_back(*o);
    }
    return out;
}

Walked walk(const std::vector<FarTileCandidate>& candidates, const Eye& eye, float curvature,
            float occluder_radius, std::span<const FarGroundSquare> ground, std::span<const Probe> probes,
            std::span<const FarGroundSquare> more_ground = {}) {
    Walked out;
    const auto visit = [&](const FarTileCandidate& tile, const mf::gpu::FarHorizonView& horizon) {
        for (const Probe& p : with_parts_of(tile, probes))
            out.probes.push_back(horizon.hides(p.min, p.max));
    };
    for (const auto& v : mf::gpu::cull_far_tiles_by_horizon(candidates, eye, curvature, occluder_radius,
                                                            ground, visit, more_ground))
        out.tiles.emplace_back(v.tile.key, v.occluded);
    return out;
}

// A small deterministic generator: the cases are the same on every machine.
struct Draws {
    uint64_t state;
    float uniform(float lo, float hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * float(state >> 40) / float(1 << 24);
    }
};

FarTileCandidate tile_of(mf::world::FarVoxelKey key, float bottom, float top, float lowest) {
    const int64_t size = int64_t{64} << key.lod;
    const auto x0 = float(int64_t{key.x} * size), z0 = float(int64_t{key.z} * size);
    return {key, {x0, bottom, z0}, {x0 + float(size), top, z0 + float(size)}, lowest};
}

// Tiles in rings about the eye, from right beside it out to 3000 blocks, at heights about it:
// every azimuth, the wrap at ±π among them, and tiles holding the eye.
std::vector<FarTileCandidate> scene_tiles(Draws& r, const Eye& eye) {
    std::vector<FarTileCandidate> out;
    for (int32_t lod = 0; lod < 3; ++lod) {
        const float size = float(64 << lod);
        const int32_t reach = 12 >> lod;
        const auto cx = int32_t(std::floor(eye[0] / size)), cz = int32_t(std::floor(eye[2] / size));
        for (int32_t dz = -reach; dz <= reach; ++dz)
            for (int32_t dx = -reach; dx <= reach; ++dx) {
                if (r.uniform(0.0f, 1.0f) < 0.6f) continue;
                const float top = eye[1] + r.uniform(-60.0f, 90.0f);
                const float lowest = r.uniform(0.0f, 1.0f) < 0.1f ? far_no_top : top - r.uniform(0.0f, 40.0f);
                out.push_back(tile_of({uint8_t(lod), cx + dx, cz + dz}, top - 80.0f, top, lowest));
            }
    }
    return out;
}

// The near ground: 8-block squares over a disc about the eye, some unknown.
std::vector<FarGroundSquare> scene_ground(Draws& r, const Eye& eye, float raise) {
    std::vector<FarGroundSquare> out;
    const auto cx = std::floor(eye[0] / 8.0f) * 8.0f, cz = std::floor(eye[2] / 8.0f) * 8.0f;
    for (int dz = -12; dz <= 12; ++dz)
        for (int dx = -12; dx <= 12; ++dx) {
            if (dx * dx + dz * dz > 144) continue;
            const float x0 = cx + 8.0f * float(dx), z0 = cz + 8.0f * float(dz);
            const float top =
                r.uniform(0.0f, 1.0f) < 0.05f ? far_no_top : eye[1] + raise + r.uniform(-25.0f, 6.0f);
            out.push_back({x0, z0, x0 + 8.0f, z0 + 8.0f, top});
        }
    return out;
}

// Small boxes about the eye, some on its axes (an arc tangent of exactly 0 or π) and some holding it.
std::vector<Probe> scene_probes(Draws& r, const Eye& eye) {
    std::vector<Probe> out;
    for (int i = 0; i < 24; ++i) {
        const float a = r.uniform(-mf::base::kPi, mf::base::kPi), d = r.uniform(2.0f, 900.0f),
                    w = r.uniform(0.5f, 40.0f);
        const float x = eye[0] + d * std::cos(a), z = eye[2] + d * std::sin(a),
                    y = eye[1] + r.uniform(-50.0f, 30.0f);
        out.push_back({{x, y - 10.0f, z}, {x + w, y, z + w}});
    }
    out.push_back(
        {{eye[0] - 300.0f, eye[1] - 40.0f, eye[2]}, {eye[0] - 280.0f, eye[1] - 30.0f, eye[2] + 4.0f}});
    out.push_back(
        {{eye[0] - 300.0f, eye[1] - 40.0f, eye[2] - 4.0f}, {eye[0] - 280.0f, eye[1] - 30.0f, eye[2]}});
    out.push_back(
        {{eye[0] + 200.0f, eye[1] - 40.0f, eye[2] - 2.0f}, {eye[0] + 230.0f, eye[1] - 30.0f, eye[2] + 2.0f}});
    out.push_back(
        {{eye[0] - 1.0f, eye[1] - 5.0f, eye[2] - 1.0f}, {eye[0] + 1.0f, eye[1] - 4.0f, eye[2] + 1.0f}});
    // Long thin boxes with the eye just beside one end: a near corner lies almost opposite the
    // centre's azimuth.
    for (const float h : {-30.0f, -3.0f, 2.0f}) {
        const float y = eye[1] + h;
        out.push_back({{eye[0] - 1000.0f, y - 1.0f, eye[2] + 1e-4f}, {eye[0] + 1.0f, y, eye[2] + 1.0f}});
        out.push_back({{eye[0] - 1.0f, y - 1.0f, eye[2] - 1.0f}, {eye[0] + 1000.0f, y, eye[2] - 1e-4f}});
        out.push_back({{eye[0] + 1e-4f, y - 1.0f, eye[2] - 1.0f}, {eye[0] + 1.0f, y, eye[2] + 1000.0f}});
        out.push_back({{eye[0] - 1.0f, y - 1.0f, eye[2] - 1000.0f}, {eye[0] - 1e-4f, y, eye[2] + 1.0f}});
    }
    return out;
}

void expect_same(const Walked& got, const Walked& want, const std::string& what) {
    ASSERT_EQ(got.tiles.size(), want.tiles.size()) << what;
    for (size_t i = 0; i < got.tiles.size(); ++i) {
        EXPECT_EQ(got.tiles[i].first, want.tiles[i].first) << what << " tile " << i;
        EXPECT_EQ(got.tiles[i].second, want.tiles[i].second) << what << " tile " << i;
    }
    EXPECT_EQ(got.probes, want.probes) << what;
}

}  // namespace

// Random scenes, each walked over its ground, over the same ground from another eye, over other
// ground from the same eye, on a curved world and again: the walk keeps what it made for one
// ground and eye, which must never answer for another. Ground handed over in two lists answers as
// the one list they make.
TEST(FarHorizonWalk, AnswersAsThePlainWalkDoes) {
    Draws r{20261220};
    int hidden_tiles = 0, hidden_probes = 0, shown_probes = 0;
    for (int scene = 0; scene < 40; ++scene) {
        // Eyes on the negative x axis too: the boxes behind them straddle the azimuth ±π.
        const Eye eye{scene % 5 == 0 ? -0.0f : r.uniform(-300.0f, 300.0f), r.uniform(10.0f, 120.0f),
                      scene % 3 == 0 ? 32.0f : r.uniform(-300.0f, 300.0f)};
        const std::vector<FarTileCandidate> tiles = scene_tiles(r, eye);
        const std::vector<FarGroundSquare> ground = scene_ground(r, eye, 0.0f);
        std::vector<FarGroundSquare> higher = ground;
        higher[higher.size() / 2].top += 30.0f;
        const std::vector<Probe> probes = scene_probes(r, eye);
        const Eye beside{eye[0] + 0.5f, eye[1], eye[2]};
        const struct {
            const char* what;
            Eye eye;
            float curvature;
            float radius;
            const std::vector<FarGroundSquare>* ground;
            bool split = false;
        } walks[] = {
            {"ground", eye, 0.0f, 64.0f, &ground},
            {"ground again", eye, 0.0f, 64.0f, &ground},
            {"another eye", beside, 0.0f, 64.0f, &ground},
            {"one square higher", eye, 0.0f, 64.0f, &higher},
            {"curved", eye, 2e-5f, 0.0f, &ground},
            {"no ground", eye, 0.0f, 0.0f, nullptr},
            {"ground after none", eye, 2e-5f, 0.0f, &ground},
            {"ground in two lists", eye, 2e-5f, 64.0f, &ground, true},
            {"ground in two lists again", eye, 0.0f, 64.0f, &ground, true},
        };
        for (const auto& w : walks) {
            const std::span<const FarGroundSquare> g =
                w.ground ? std::span(*w.ground) : std::span<const FarGroundSquare>{};
            const Walked want = plain_walk(tiles, w.eye, w.curvature, w.radius, g, probes);
            // The squares split unevenly between the two lists, in their order.
            const size_t split = w.split ? g.size() / 3 : 0;
            const Walked got =
                w.split ? walk(tiles, w.eye, w.curvature, w.radius, g.first(split), probes, g.subspan(split))
                        : walk(tiles, w.eye, w.curvature, w.radius, g, probes);
            expect_same(got, want, "scene " + std::to_string(scene) + ", " + w.what);
            for (const auto& t : want.tiles)
                hidden_tiles += t.second ? 1 : 0;
            for (const bool p : want.probes)
                (p ? hidden_probes : shown_probes) += 1;
        }
    }
    // The scenes exercise both answers.
    EXPECT_GT(hidden_tiles, 100);
    EXPECT_GT(hidden_probes, 100);
    EXPECT_GT(shown_probes, 100);
}

// The spans of boxes about the eye in every direction, on the ±π seam and on the axes, to the bit.
TEST(FarHorizonWalk, SpansAreThePlainSpansToTheBit) {
    Draws r{7};
    for (int i = 0; i < 20000; ++i) {
        const float px = r.uniform(-100.0f, 100.0f), pz = i % 4 == 0 ? 0.0f : r.uniform(-100.0f, 100.0f);
        const float a = r.uniform(-mf::base::kPi, mf::base::kPi), d = r.uniform(0.0f, 3000.0f);
        float x0 = px + d * std::cos(a), z0 = pz + d * std::sin(a);
        if (i % 4 == 0) z0 = i % 8 == 0 ? 0.0f : -r.uniform(0.0f, 50.0f);  // on or across the seam
        const float x1 = x0 + r.uniform(0.0f, 256.0f), z1 = z0 + r.uniform(0.0f, 256.0f);
        const auto got = mf::gpu::angular_span(x0, z0, x1, z1, px, pz);
        const auto want = plain_span(x0, z0, x1, z1, px, pz);
        ASSERT_EQ(got.has_value(), want.has_value()) << i;
        if (!got) continue;
        ASSERT_EQ(std::bit_cast<uint32_t>(got->first), std::bit_cast<uint32_t>(want->first)) << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(got->second), std::bit_cast<uint32_t>(want->second)) << i;
    }
}

// The quick bounds on a span's bins hold the bins of the arc tangents' span (angular_span) for
// boxes about the eye in every direction, on the ±π seam and on the axes, thin and wide, far and
// right beside it: a bound too tight would let the walk answer otherwise than the plain walk.
TEST(FarHorizonWalk, QuickSpanBoundsHoldTheSpansBins) {
    Draws r{11};
    int bounded = 0;
    for (int i = 0; i < 40000; ++i) {
        const float px = r.uniform(-100.0f, 100.0f), pz = i % 4 == 0 ? 0.0f : r.uniform(-100.0f, 100.0f);
        const float a = r.uniform(-mf::base::kPi, mf::base::kPi), d = r.uniform(0.0f, 3000.0f);
        float x0 = px + d * std::cos(a), z0 = pz + d * std::sin(a);
        if (i % 4 == 0) z0 = i % 8 == 0 ? 0.0f : -r.uniform(0.0f, 50.0f);  // on or across the seam
        const float wide = i % 3 == 0 ? 0.0f : r.uniform(0.0f, 256.0f);    // walls are planes
        const float x1 = x0 + wide, z1 = z0 + r.uniform(0.0f, 256.0f);
        const auto span = mf::gpu::angular_span(x0, z0, x1, z1, px, pz);
        const auto quick = mf::gpu::far_span_bounds(x0, z0, x1, z1, px, pz);
        if (!span) {
            EXPECT_FALSE(quick.has_value()) << i;
            continue;
        }
        if (!quick) continue;
        ++bounded;
        const float bins = float(far_horizon_bins);
        const float first = (span->first / mf::base::kTwoPi + 0.5f) * bins;
        const float last = (span->second / mf::base::kTwoPi + 0.5f) * bins;
        // The whole turns between the two, from the starts.
        const float turns = std::round((quick->first_low - first) / bins) * bins;
        EXPECT_LE(quick->first_low, first + turns) << i;
        EXPECT_GE(quick->first_high, first + turns) << i;
        EXPECT_LE(quick->last_low, last + turns) << i;
        EXPECT_GE(quick->last_high, last + turns) << i;
    }
    // Only boxes almost opposite themselves about the eye lack bounds.
    EXPECT_GT(bounded, 39000);
}

// Two squares side by side hide what lies behind their join, though each covers the bin the join
// falls in only in part: the bin holds the lower of their slopes, and nothing where a gap opens
// between them. Seen from the origin the squares' shared edge lies in bin 1024, which starts at
// azimuth 0 and is 0.00307 rad wide; the box behind spans the end of bin 1023 and half of 1024.
TEST(FarHorizonWalk, SquaresSideBySideHideWhatLiesBehindTheirJoin) {
    const Eye eye{0.0f, 10.0f, 0.0f};
    // A box reaching 12, slope 2 / 200 from the eye.
    const FarTileCandidate behind{{0, 0, 0}, {200.0f, 0.0f, -0.05f}, {201.0f, 12.0f, 0.3f}, far_no_top};
    const struct {
        const char* what;
        float b_from;  // where the second square starts in z
        float b_top;
        bool hidden;
    } cases[] = {
        {"joined at the same height", 0.16f, 30.0f, true},
        // Slope 1 / 110 under the box's 2 / 200: the bin takes the lower square's.
        {"the second square lower", 0.16f, 11.0f, false},
        {"just above the box", 0.16f, 13.0f, true},
        // atan2(0.2, 110) lies past the first square's end, atan2(0.16, 100).
        {"a gap between them", 0.2f, 30.0f, false},
        {"overlapping", -0.5f, 30.0f, true},
    };
    for (const auto& c : cases) {
        const std::vector<FarGroundSquare> ground{{100.0f, -20.0f, 110.0f, 0.16f, 30.0f},
                                                  {100.0f, c.b_from, 110.0f, 20.0f, c.b_top}};
        const auto hidden = mf::gpu::hidden_behind_ground({behind}, 1, eye, 0.0f, ground);
        EXPECT_EQ(hidden[0] != 0, c.hidden) << c.what;
    }
    // Either square alone leaves the join's bin open.
    for (const FarGroundSquare& g : {FarGroundSquare{100.0f, -20.0f, 110.0f, 0.16f, 30.0f},
                                     FarGroundSquare{100.0f, 0.16f, 110.0f, 20.0f, 30.0f}})
        EXPECT_EQ(mf::gpu::hidden_behind_ground({behind}, 1, eye, 0.0f, std::span(&g, 1))[0], 0);
}

namespace {

using mf::gpu::FarSolidBox;

// A walk that hands `solids` over at its first tile's turn (a tile by the eye) and judges the
// probes at the turn of a tile `at` away (on the −x side, high above the others).
std::vector<bool> probed_behind_solids(const Eye& eye, float curvature,
                                       std::span<const FarGroundSquare> ground,
                                       std::span<const FarSolidBox> solids, std::span<const Probe> probes,
                                       float at) {
    const FarTileCandidate hand{
        {0, 0, 0}, {eye[0] + 1.0f, -1e4f, eye[2]}, {eye[0] + 1.5f, 1e4f, eye[2] + 0.5f}, far_no_top};
    const FarTileCandidate judge{
        {0, 1, 0}, {eye[0] - at - 1.0f, 1e4f, eye[2]}, {eye[0] - at, 2e4f, eye[2] + 1.0f}, far_no_top};
    std::vector<bool> out;
    bool handed = false;
    const auto visit = [&](const FarTileCandidate& tile, const mf::gpu::FarHorizonView& horizon) {
        if (tile.key.x == 0) {
            EXPECT_NE(horizon.solids, nullptr);
            if (horizon.solids) horizon.solids->assign(solids.begin(), solids.end());
            handed = true;
            return;
        }
        for (const Probe& p : probes)
            out.push_back(horizon.hides(p.min, p.max));
    };
    mf::gpu::cull_far_tiles_by_horizon({hand, judge}, eye, curvature, 0.0f, ground, visit);
    EXPECT_TRUE(handed);
    EXPECT_EQ(out.size(), probes.size());
    return out;
}

// Whether the segment from the eye to p passes through the inside of the box.
bool segment_crosses(const Eye& eye, const std::array<float, 3>& p, const std::array<double, 3>& lo,
                     const std::array<double, 3>& hi) {
    double enter = 0.0, leave = 1.0;
    for (size_t c = 0; c < 3; ++c) {
        const double o = eye[c], d = double(p[c]) - o;
        if (std::fabs(d) < 1e-12) {
            if (o <= lo[c] || o >= hi[c]) return false;
            continue;
        }
        double t0 = (lo[c] - o) / d, t1 = (hi[c] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter < leave;
}

}  // namespace

// A solid box standing off the ground hides, once the walk has passed its farthest corner, only
// what lies within the slopes it surely covers over the bins it spans whole: seen from (0, 10, 0)
// the box x 100..104, z −20..20, y 20..30 covers the slopes 0.1 (its bottom at 100) to 0.18886
// (its top at its farthest corner, 105.9), so a box x 200..204, z −2..2 behind it is hidden from
// a bottom of 30.41 (0.1 · 204.01 + 10) to a top of 47.77 (0.18886 · 200 + 10). Bent down by a
// curvature of 1e-4 the slopes become 0.09056 to 0.17765: bottoms from 32.64 (the probe's own
// bottom bent by 4.16), tops to 45.53.
TEST(FarHorizonBands, ASolidBoxHidesOnlyWhatLiesWhollyBetweenItsBottomAndTop) {
    const Eye eye{0.0f, 10.0f, 0.0f};
    const FarSolidBox crown{{100.0f, 20.0f, -20.0f}, {104.0f, 30.0f, 20.0f}};
    const struct {
        const char* what;
        float curvature;
        float x0, bottom, top, z0;
        float at;  // where the probes are judged
        bool hidden;
    } cases[] = {
        {"within", 0.0f, 200.0f, 30.6f, 47.5f, -2.0f, 1000.0f, true},
        {"its bottom below", 0.0f, 200.0f, 30.2f, 47.5f, -2.0f, 1000.0f, false},
        {"its top above", 0.0f, 200.0f, 30.6f, 48.0f, -2.0f, 1000.0f, false},
        {"beside the span", 0.0f, 200.0f, 32.0f, 40.0f, 50.0f, 1000.0f, false},
        {"judged before the far corner", 0.0f, 200.0f, 32.0f, 40.0f, -2.0f, 105.0f, false},
        {"judged past the far corner", 0.0f, 200.0f, 32.0f, 40.0f, -2.0f, 106.0f, true},
        {"curved, within", 1e-4f, 200.0f, 33.0f, 45.0f, -2.0f, 1000.0f, true},
        {"curved, its bottom below", 1e-4f, 200.0f, 32.3f, 45.0f, -2.0f, 1000.0f, false},
        {"curved, its top above", 1e-4f, 200.0f, 33.0f, 46.0f, -2.0f, 1000.0f, false},
    };
    for (const auto& c : cases) {
        const Probe probe{{c.x0, c.bottom, c.z0}, {c.x0 + 4.0f, c.top, c.z0 + 4.0f}};
        EXPECT_EQ(
            probed_behind_solids(eye, c.curvature, {}, std::span(&crown, 1), std::span(&probe, 1), c.at)[0],
            c.hidden)
            << c.what;
    }
    // A box holding the eye's column, or within a block of it, hides nothing.
    const Probe behind{{200.0f, 30.6f, -2.0f}, {204.0f, 47.5f, 2.0f}};
    for (const FarSolidBox& b : {FarSolidBox{{-1.0f, 20.0f, -1.0f}, {1.0f, 30.0f, 1.0f}},
                                 FarSolidBox{{0.5f, -100.0f, -20.0f}, {1.0f, 100.0f, 20.0f}}})
        EXPECT_FALSE(
            probed_behind_solids(eye, 0.0f, {}, std::span(&b, 1), std::span(&behind, 1), 1000.0f)[0]);
    // A tall box from 1.05 away covers the slopes 0.476 (its bottom, 10.5, at 1.05) to 4.41 (its
    // top, 100, at its farthest corner, 20.4): it hides a box behind it within them, but never one
    // within a block of the eye, whose lowest slope is not known.
    const FarSolidBox tall{{1.05f, 10.5f, -20.0f}, {4.0f, 100.0f, 20.0f}};
    const Probe within{{200.0f, 150.0f, -2.0f}, {204.0f, 800.0f, 2.0f}};
    const Probe by_the_eye{{0.5f, 10.5f, -0.2f}, {0.9f, 11.0f, 0.2f}};
    EXPECT_TRUE(probed_behind_solids(eye, 0.0f, {}, std::span(&tall, 1), std::span(&within, 1), 1000.0f)[0]);
    EXPECT_FALSE(
        probed_behind_solids(eye, 0.0f, {}, std::span(&tall, 1), std::span(&by_the_eye, 1), 1000.0f)[0]);
}

// A band joins the ground's slope once that reaches its bottom: a crown over a gap leaves what
// stands on the ground behind it seen, a column from the ground into the crown (a trunk and its
// crown joined) closes the gap. A trunk and a crown apart leave a sliver between their slopes
// (the trunk's top at its farthest corner against the crown's bottom at its nearest), which the
// ground cannot cross.
TEST(FarHorizonBands, ABandOnTheGroundsSlopeRaisesIt) {
    const Eye eye{0.0f, 10.0f, 0.0f};
    const std::vector<FarGroundSquare> ground{{50.0f, -30.0f, 60.0f, 30.0f, 14.0f}};
    const FarSolidBox crown{{100.0f, 20.0f, -20.0f}, {104.0f, 30.0f, 20.0f}};
    const FarSolidBox trunk{{100.0f, 10.0f, -20.0f}, {104.0f, 20.0f, 20.0f}};
    const FarSolidBox column{{100.0f, 10.0f, -20.0f}, {104.0f, 30.0f, 20.0f}};
    const struct {
        const char* what;
        std::vector<FarSolidBox> solids;
        bool hidden;
    } cases[] = {
        {"a crown over a gap", {crown}, false},
        {"a trunk and a crown apart", {trunk, crown}, false},
        {"the crown handed before the trunk", {crown, trunk}, false},
        {"a column", {column}, true},
        {"a crown, then a column", {crown, column}, true},
    };
    // From the ground up to 47.5 at 200.
    const Probe behind{{200.0f, 5.0f, -2.0f}, {204.0f, 47.5f, 2.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(probed_behind_solids(eye, 0.0f, ground, c.solids, std::span(&behind, 1), 1000.0f)[0],
                  c.hidden)
            << c.what;
    // Two crowns whose bands overlap hide what lies across both; apart, neither alone does.
    const FarSolidBox upper{{100.0f, 28.0f, -20.0f}, {104.0f, 40.0f, 20.0f}};
    const FarSolidBox high{{100.0f, 31.0f, -20.0f}, {104.0f, 40.0f, 20.0f}};
    const Probe across{{200.0f, 32.0f, -2.0f}, {204.0f, 60.0f, 2.0f}};
    EXPECT_TRUE(
        probed_behind_solids(eye, 0.0f, {}, std::vector{crown, upper}, std::span(&across, 1), 1000.0f)[0]);
    EXPECT_TRUE(
        probed_behind_solids(eye, 0.0f, {}, std::vector{upper, crown}, std::span(&across, 1), 1000.0f)[0]);
    EXPECT_FALSE(
        probed_behind_solids(eye, 0.0f, {}, std::vector{crown, high}, std::span(&across, 1), 1000.0f)[0]);
}

// A band never lends the ground a share of a bin: where the ground covers a bin in part and a crown's
// span begins just past it (on either side), the bin stays open below the crown's band. Below every
// band, what the ground alone leaves seen stays seen, wherever in its last bin the ground ends and
// wherever about that the crown's span begins.
TEST(FarHorizonBands, ACrownBesideTheGroundsLastBinLeavesItOpenBelowTheBand) {
    const Eye eye{0.0f, 10.0f, 0.0f};
    const float bin = 2.0f * mf::base::kPi / float(mf::gpu::far_horizon_bins);
    int open = 0;  // probes the ground alone leaves seen
    for (const float side : {1.0f, -1.0f})
        for (int g = 0; g < 8; ++g) {
            // The ground's last azimuth (on this side), moved over a bin from 0.1 rad.
            const float end = 0.1f + bin * float(g) / 8.0f;
            const float edge = 50.0f * std::tan(end);
            const std::vector<FarGroundSquare> ground{side > 0.0f ? FarGroundSquare{50.0f, -30.0f, 60.0f, edge, 14.0f}
                                                                  : FarGroundSquare{50.0f, -edge, 60.0f, 30.0f, 14.0f}};
            // Low and narrow, far behind both, about the ground's last azimuth.
            std::vector<Probe> probes;
            for (int i = 0; i < 24; ++i) {
                const float z = 300.0f * std::tan(end + bin * (float(i) / 8.0f - 1.5f));
                probes.push_back(side > 0.0f ? Probe{{300.0f, -20.0f, z}, {300.5f, 12.0f, z + 0.3f}}
                                             : Probe{{300.0f, -20.0f, -z - 0.3f}, {300.5f, 12.0f, -z}});
            }
            const std::vector<bool> without = probed_behind_solids(eye, 0.0f, ground, {}, probes, 1000.0f);
            open += int(std::count(without.begin(), without.end(), false));
            for (int step = 0; step < 24; ++step) {
                const float z0 = 104.0f * std::tan(end + bin * (float(step) / 12.0f - 0.5f));
                const FarSolidBox crown = side > 0.0f
                                              ? FarSolidBox{{100.0f, 20.0f, z0}, {104.0f, 30.0f, z0 + 20.0f}}
                                              : FarSolidBox{{100.0f, 20.0f, -z0 - 20.0f}, {104.0f, 30.0f, -z0}};
                const std::vector<bool> with =
                    probed_behind_solids(eye, 0.0f, ground, std::span(&crown, 1), probes, 1000.0f);
                for (size_t i = 0; i < probes.size(); ++i)
                    ASSERT_EQ(with[i], without[i]) << "side " << side << ", ground to " << edge << ", crown from "
                                                   << z0 << ", probe " << i;
            }
        }
    // Both the ground's whole bins and its last bin's open part are probed.
    EXPECT_GT(open, 16 * 4);
    EXPECT_LT(open, 16 * 20);
}

// Random solid boxes and near ground about the eye: every point of every box the walk hides is
// seen through a solid box or under the ground (a column from far below up to its top), from the
// eye, nearer than itself.
TEST(FarHorizonBands, WhatTheBandsHideLiesBehindSolidBoxesOrGround) {
    Draws r{20270103};
    int hidden = 0, by_bands = 0;
    for (int scene = 0; scene < 30; ++scene) {
        const Eye eye{r.uniform(-50.0f, 50.0f), r.uniform(0.0f, 40.0f), r.uniform(-50.0f, 50.0f)};
        std::vector<FarGroundSquare> ground;
        for (int i = 0; i < 40; ++i) {
            const float a = r.uniform(-mf::base::kPi, mf::base::kPi), d = r.uniform(20.0f, 120.0f);
            const float x = eye[0] + d * std::cos(a), z = eye[2] + d * std::sin(a),
                        s = r.uniform(4.0f, 30.0f);
            ground.push_back({x, z, x + s, z + s, eye[1] + r.uniform(-10.0f, 8.0f)});
        }
        std::vector<FarSolidBox> solids;
        for (int i = 0; i < 300; ++i) {
            const float a = r.uniform(-mf::base::kPi, mf::base::kPi), d = r.uniform(30.0f, 300.0f);
            const float x = eye[0] + d * std::cos(a), z = eye[2] + d * std::sin(a);
            const float w = r.uniform(1.0f, 12.0f), l = r.uniform(1.0f, 12.0f);
            const float y = eye[1] + r.uniform(-12.0f, 25.0f), h = r.uniform(1.0f, 20.0f);
            solids.push_back({{x, y, z}, {x + w, y + h, z + l}});
        }
        std::vector<Probe> probes;
        for (int i = 0; i < 400; ++i) {
            const float a = r.uniform(-mf::base::kPi, mf::base::kPi), d = r.uniform(330.0f, 900.0f);
            const float x = eye[0] + d * std::cos(a), z = eye[2] + d * std::sin(a);
            const float w = r.uniform(0.2f, 10.0f), y = eye[1] + r.uniform(-30.0f, 60.0f),
                        h = r.uniform(0.2f, 30.0f);
            probes.push_back({{x, y, z}, {x + w, y + h, z + w}});
        }
        const std::vector<bool> with = probed_behind_solids(eye, 0.0f, ground, solids, probes, 1000.0f);
        const std::vector<bool> without = probed_behind_solids(eye, 0.0f, ground, {}, probes, 1000.0f);
        for (size_t i = 0; i < probes.size(); ++i) {
            EXPECT_TRUE(with[i] || !without[i]) << "scene " << scene << " probe " << i;
            if (!with[i]) continue;
            ++hidden;
            by_bands += without[i] ? 0 : 1;
            const Probe& p = probes[i];
            for (int s = 0; s < 64; ++s) {
                const std::array<float, 3> at{p.min[0] + (p.max[0] - p.min[0]) * float(s % 4) / 3.0f,
                                              p.min[1] + (p.max[1] - p.min[1]) * float(s / 4 % 4) / 3.0f,
                                              p.min[2] + (p.max[2] - p.min[2]) * float(s / 16) / 3.0f};
                bool blocked = false;
                for (const FarSolidBox& b : solids)
                    blocked = blocked || segment_crosses(eye, at, {b.min[0], b.min[1], b.min[2]},
                                                         {b.max[0], b.max[1], b.max[2]});
                for (const FarGroundSquare& g : ground)
                    blocked = blocked || segment_crosses(eye, at, {g.x0, -1e9, g.z0}, {g.x1, g.top, g.z1});
                ASSERT_TRUE(blocked) << "scene " << scene << " probe " << i << " point " << s;
            }
        }
    }
    // The scenes hide boxes through the bands, not only under the ground.
    EXPECT_GT(by_bands, 100);
    EXPECT_GT(hidden, by_bands);
}
