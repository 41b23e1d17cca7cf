#include "gpu/terrain/far_cull.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>

#include "base/num.h"

namespace mf::gpu {
namespace {

// std::fmod(x, 2π) to the bit. fmod is exact; within two turns of zero its remainder is x itself
// or x ∓ 2π, which the float subtraction gives exactly (the operands are within a factor of two).
float remainder_of_turn(float x) {
    constexpr float y = base::kTwoPi;
    if (x > -y && x < y) return x;
    if (x >= y && x < 2.0f * y) return x - y;
    if (x <= -y && x > -2.0f * y) return x + y;
    return std::fmod(x, y);
}

float wrap_azimuth(float a) {
    float r = remainder_of_turn(a + base::kPi);
    if (r < 0.0f) r += base::kTwoPi;
    return r - base::kPi;
}

int32_t cull_total_order(float f) {
    const auto i = std::bit_cast<int32_t>(f);
    return i < 0 ? static_cast<int32_t>(i ^ 0x7fffffff) : i;
}

// Distance from (px, pz) to the nearest point of the rectangle; 0 inside.
float rect_near_distance(float x0, float z0, float x1, float z1, float px, float pz) {
    const float dx = std::max({x0 - px, 0.0f, px - x1});
    const float dz = std::max({z0 - pz, 0.0f, pz - z1});
    return std::sqrt(dx * dx + dz * dz);
}

// Distance from (px, pz) to the farthest corner of the rectangle.
float rect_far_distance(float x0, float z0, float x1, float z1, float px, float pz) {
    const float dx = std::max(std::fabs(px - x0), std::fabs(px - x1));
    const float dz = std::max(std::fabs(pz - z0), std::fabs(pz - z1));
    return std::sqrt(dx * dx + dz * dz);
}

// The bin number of an azimuth: (a / 2π + 0.5) · bins, floored for the bin it falls in.
float bin_number(float azimuth) {
    return (azimuth / base::kTwoPi + 0.5f) * static_cast<float>(far_horizon_bins);
}

int64_t azimuth_bin(float azimuth, bool up) {
    const float b = bin_number(azimuth);
    return base::saturating_cast<int64_t>(up ? std::ceil(b) : std::floor(b));
}

// floor(x) and ceil(x) of a bin number far_span_bounds gives (finite, within a few turns of bins),
// the library's rounding and the saturating cast done cheaper.
int64_t bin_floor(float x) {
    const auto t = static_cast<int64_t>(x);
    return t - static_cast<int64_t>(static_cast<float>(t) > x);
}
int64_t bin_ceil(float x) {
    const auto t = static_cast<int64_t>(x);
    return t + static_cast<int64_t>(static_cast<float>(t) < x);
}

size_t bin_index(int64_t k) {
    const int64_t m = k % far_horizon_bins;
    return static_cast<size_t>(m < 0 ? m + far_horizon_bins : m);
}

struct PendingOccluder {
    int64_t first = 0;
    int64_t count = 0;
    float distance = 0.0f;
    float slope = 0.0f;
    // The lowest slope it covers down to over its whole bins: far_no_top for ground, which stands
    // from below the view.
    float low = far_no_top;
    // The shares of the bins either side of the whole ones the span surely covers: the end of bin
    // first − 1 (the head) and the start of bin first + count (the tail); 0 for none.
    float head = 0.0f;
    float tail = 0.0f;
};

// What an occluder covers of a bin it does not cover whole: a share of the bin from one of its
// edges, at a slope.
struct BinPart {
    float share = 0.0f;
    float slope = far_no_top;
};

// The parts of one bin kept from the occluders' heads (covering its end) and tails (its start).
// Two parts that meet cover the bin whole at the lower of their slopes. Two of each are kept: the
// highest and, of the others, the widest.
struct BinEnds {
    std::array<BinPart, 2> heads{};
    std::array<BinPart, 2> tails{};
};

void keep_part(std::array<BinPart, 2>& kept, const BinPart& part) {
    const std::array<BinPart, 3> all{kept[0], kept[1], part};
    const auto higher = [](const BinPart& a, const BinPart& b) {
        return a.slope != b.slope ? a.slope > b.slope : a.share > b.share;
    };
    const auto wider = [](const BinPart& a, const BinPart& b) {
        return a.share != b.share ? a.share > b.share : a.slope > b.slope;
    };
    size_t top = 0;
    for (size_t i = 1; i < 3; ++i)
        if (higher(all[i], all[top])) top = i;
    size_t widest = top == 0 ? 1 : 0;
    for (size_t i = 0; i < 3; ++i)
        if (i != top && wider(all[i], all[widest])) widest = i;
    kept = {all[top], all[widest]};
}

// The horizon of a walk: for each bin the lowest slope of the view the occluders passed so far
// surely hide below over the whole bin, and the parts of bins they cover.
struct Horizon {
    std::array<float, far_horizon_bins> bins;
    std::vector<BinEnds> ends = std::vector<BinEnds>(far_horizon_bins);
    FarBinBands bands{};
    // The lowest low of each bin's bands (infinity for none): the one test most raises need.
    std::array<float, far_horizon_bins> band_low;
    // Whether a solid box has raised the horizon (before, no bin holds a band).
    bool banded = false;
    float top = far_no_top;
    // The highest slope and the lowest any band has held.
    float band_top = far_no_top;
    float band_bottom = std::numeric_limits<float>::infinity();
    // How many occluders have raised it.
    uint64_t raised = 0;

    Horizon() {
        bins.fill(far_no_top);
        band_low.fill(std::numeric_limits<float>::infinity());
    }

    // The bands the bin's slope reaches join it (one joined may raise it to the next).
    [[gnu::noinline]] void join_band(size_t i) {
        while (band_low[i] <= bins[i]) {
            float low = std::numeric_limits<float>::infinity();
            for (FarBand& b : bands[i])
                if (b.low <= bins[i]) {
                    bins[i] = std::max(bins[i], b.high);
                    top = std::max(top, bins[i]);
                    b = {};
                } else {
                    low = std::min(low, b.low);
                }
            band_low[i] = low;
        }
    }

    // A band joins those it meets; of bands apart the lowest are kept, which the ground reaches
    // first.
    void add_band(size_t i, float low, float high) {
        FarBand joined{low, high};
        for (FarBand& b : bands[i])
            if (b.low <= joined.high && joined.low <= b.high) {
                joined = {std::min(b.low, joined.low), std::max(b.high, joined.high)};
                b = {};
            }
        // The highest kept (an empty band's low is infinite) gives way to a lower one.
        FarBand* highest = &bands[i][0];
        for (FarBand& b : bands[i])
            if (b.low > highest->low) highest = &b;
        if (joined.low < highest->low) *highest = joined;
        band_low[i] = std::numeric_limits<float>::infinity();
        for (const FarBand& b : bands[i])
            band_low[i] = std::min(band_low[i], b.low);
    }

    // Joins `part` of bin k, from its end (a head) or its start, to the parts from the other edge.
    void add_part(int64_t k, const BinPart& part, bool head) {
        const size_t i = bin_index(k);
        float& bin = bins[i];
        // A part lower than the bin can only meet others at a slope the bin holds already.
        if (!(part.share > 0.0f) || !(part.slope > bin)) return;
        BinEnds& e = ends[i];
        for (const BinPart& other : head ? e.tails : e.heads)
            if (part.share + other.share >= 1.0f) bin = std::max(bin, std::min(part.slope, other.slope));
        keep_part(head ? e.heads : e.tails, part);
        top = std::max(top, bin);
        if (band_low[i] <= bin) [[unlikely]]
            join_band(i);
    }

    void raise(const PendingOccluder& o) {
        ++raised;
        if (o.low <= far_no_top) {
            // Ground: it joins the bands it reaches. Its bins lie in at most two runs (the span may
            // pass the last bin), raised in plain loops; no bin holds a band before a solid box has
            // raised the horizon.
            const auto run = [&](size_t a, size_t b) {
                for (size_t i = a; i < b; ++i)
                    bins[i] = bins[i] < o.slope ? o.slope : bins[i];
                if (banded)
                    for (size_t i = a; i < b; ++i)
                        if (band_low[i] <= bins[i]) [[unlikely]]
                            join_band(i);
            };
            if (o.first >= 0 && o.first < far_horizon_bins && o.count >= 0 && o.count <= far_horizon_bins) {
                const auto first = size_t(o.first), end = size_t(o.first + o.count);
                run(first, std::min<size_t>(end, far_horizon_bins));
                if (end > far_horizon_bins) run(0, end - far_horizon_bins);
            } else {
                for (int64_t k = o.first; k < o.first + o.count; ++k)
                    run(bin_index(k), bin_index(k) + 1);
            }
            top = std::max(top, o.slope);
        } else {
            banded = true;
            for (int64_t k = o.first; k < o.first + o.count; ++k) {
                const size_t i = bin_index(k);
                float& bin = bins[i];
                if (o.low <= bin) {
                    bin = std::max(bin, o.slope);
                    top = std::max(top, bin);
                    join_band(i);
                } else {
                    add_band(i, o.low, o.slope);
                    band_top = std::max(band_top, o.slope);
                    band_bottom = std::min(band_bottom, o.low);
                }
            }
        }
        add_part(o.first - 1, {o.head, o.slope}, true);
        add_part(o.first + o.count, {o.tail, o.slope}, false);
    }
};

// The bins lying wholly inside the azimuth span of the square x0..x1 × z0..z1 seen from (px, pz),
// first..last, and the span's ends as bin numbers (the start's no lower and the end's no higher
// than they are); none when the eye is inside the square or the span holds no whole bin.
struct WholeBins {
    int64_t first = 0, last = 0;
    float start = 0.0f, end = 0.0f;
    float near = 0.0f;  // the square's nearest distance
};
std::optional<WholeBins> whole_bins(float x0, float z0, float x1, float z1, float px, float pz) {
    if (x0 <= px && px <= x1 && z0 <= pz && pz <= z1) return std::nullopt;
    // Seen from d away a rectangle's span is at most 2 asin(diagonal / 2d), about the diagonal
    // over d: below a bin's width (with a margin for that and the rounding) it holds no whole bin.
    const float d = rect_near_distance(x0, z0, x1, z1, px, pz);
    const float diagonal = std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0));
    if (diagonal < 0.99f * d * (base::kTwoPi / float(far_horizon_bins))) return std::nullopt;
    int64_t first_whole = 0, last_whole = 0;
    // The span's ends as bin numbers, the start's no lower and the end's no higher than they are.
    float start = 0.0f, end = 0.0f;
    // The quick bounds give the bins when no end lies near a bin's edge; else the arc tangents.
    const auto quick = far_span_bounds(x0, z0, x1, z1, px, pz);
    if (quick && bin_ceil(quick->first_low) == bin_ceil(quick->first_high) &&
        bin_floor(quick->last_low) == bin_floor(quick->last_high)) {
        first_whole = bin_ceil(quick->first_low);
        last_whole = bin_floor(quick->last_low);
        start = quick->first_high;
        end = quick->last_low;
    } else {
        const auto square = angular_span(x0, z0, x1, z1, px, pz);
        if (!square) return std::nullopt;
        first_whole = azimuth_bin(square->first, true);
        last_whole = azimuth_bin(square->second, false);
        start = bin_number(square->first);
        end = bin_number(square->second);
    }
    // A span within one bin covers no edge of it.
    if (first_whole > last_whole) return std::nullopt;
    return WholeBins{first_whole, last_whole, start, end, d};
}

// The occluder of the square x0..x1 × z0..z1 whose ground stands at `top`: it covers only the bins
// lying wholly inside the square's azimuth span and acts only on tiles at least as far as its
// farthest corner; none when the eye is inside the square or the span holds no whole bin.
std::optional<PendingOccluder> square_occluder(float x0, float z0, float x1, float z1, float top,
                                               const std::array<float, 3>& eye, float curvature) {
    const float px = eye[0], py = eye[1], pz = eye[2];
    const auto w = whole_bins(x0, z0, x1, z1, px, pz);
    if (!w) return std::nullopt;
    const float n = std::max(w->near, 1.0f);
    const float big_n = rect_far_distance(x0, z0, x1, z1, px, pz);
    const float height = top - curvature * big_n * big_n - py;
    const float slope = height > 0.0f ? height / big_n : height / n;
    const float head = std::clamp(static_cast<float>(w->first) - w->start, 0.0f, 1.0f);
    const float tail = std::clamp(w->end - static_cast<float>(w->last), 0.0f, 1.0f);
    return PendingOccluder{
        static_cast<int64_t>(bin_index(w->first)), w->last - w->first, big_n, slope, far_no_top, head, tail};
}

// The occluder of a solid box over the bins its azimuth span covers whole: a ray of such a bin
// enters the box's column through a side face somewhere between the column's nearest distance n
// and its farthest N, where that face (bent down by the curvature by between c·n² and c·N²) runs
// from its bottom to its top, so the box surely covers the slopes above its bottom's highest and
// below its top's lowest over n..N. None without such slopes or whole bins, or within a block of
// the eye.
std::optional<PendingOccluder> solid_occluder(const FarSolidBox& box, const std::array<float, 3>& eye,
                                              float curvature) {
    const float px = eye[0], py = eye[1], pz = eye[2];
    const float x0 = box.min[0], z0 = box.min[2], x1 = box.max[0], z1 = box.max[2];
    const auto w = whole_bins(x0, z0, x1, z1, px, pz);
    if (!w || !(w->near >= 1.0f)) return std::nullopt;
    const float n = w->near, big_n = rect_far_distance(x0, z0, x1, z1, px, pz);
    const float below = box.min[1] - py, above = box.max[1] - py;
    const float low = std::max(below / n, below / big_n) - curvature * n * n / big_n;
    const float high = std::min(above / n, above / big_n) - curvature * big_n * big_n / n;
    if (!(low < high) || !std::isfinite(big_n)) return std::nullopt;
    return PendingOccluder{
        static_cast<int64_t>(bin_index(w->first)), w->last - w->first, big_n, high, low, 0.0f, 0.0f};
}

// atan2 within 1.1e-5 rad (Abramowitz and Stegun's ninth-degree arc tangent on an octant, 1e-5,
// and the float rounding), a few times cheaper than the library's. Its ±π seam may fall on the
// other side.
float quick_atan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float big = std::max(ax, ay);
    if (!(big > 0.0f)) return 0.0f;
    const float t = std::min(ax, ay) / big, t2 = t * t;
    float a =
        t * (0.9998660f + t2 * (-0.3302995f + t2 * (0.1801410f + t2 * (-0.0851330f + t2 * 0.0208351f))));
    if (ay > ax) a = base::kHalfPi - a;
    if (x < 0.0f) a = base::kPi - a;
    return y < 0.0f ? -a : a;
}

// The slope from the eye to the box's highest point that the horizon must stand above.
float box_slope(const std::array<float, 3>& min, const std::array<float, 3>& max,
                const std::array<float, 3>& eye) {
    const float px = eye[0], py = eye[1], pz = eye[2];
    const float x0 = min[0], z0 = min[2], x1 = max[0], z1 = max[2];
    const float d = rect_near_distance(x0, z0, x1, z1, px, pz);
    const float h = max[1] - py;
    const float r = h > 0.0f ? std::max(d, 1.0f) : rect_far_distance(x0, z0, x1, z1, px, pz);
    return h / r;
}

// The slope from the eye to the box's lowest point as drawn, its bottom bent down by the
// curvature at its farthest corner; none (−infinity) within a block of the eye.
float box_low_slope(const std::array<float, 3>& min, const std::array<float, 3>& max,
                    const std::array<float, 3>& eye, float curvature) {
    const float px = eye[0], py = eye[1], pz = eye[2];
    const float x0 = min[0], z0 = min[2], x1 = max[0], z1 = max[2];
    const float d = rect_near_distance(x0, z0, x1, z1, px, pz);
    const float big_n = rect_far_distance(x0, z0, x1, z1, px, pz);
    const float h = min[1] - curvature * big_n * big_n - py;
    if (!(d >= 1.0f)) return -std::numeric_limits<float>::infinity();
    return h > 0.0f ? h / big_n : h / d;
}

// The tiles' test: whether every bin of the box's azimuth span, seen from `eye`, holds a slope
// above the box's highest point, or a band (when `bands` is given) holding the box from its lowest
// point to its highest. `top` is the highest slope any bin or band holds: a box at or above it is
// seen whatever its span.
template <bool banded>
bool box_under_bins(const std::array<float, far_horizon_bins>& bins, float top, const FarHorizonView* bands,
                    float curvature, const std::array<float, 3>& min, const std::array<float, 3>& max,
                    const std::array<float, 3>& eye) {
    const float px = eye[0], pz = eye[2];
    const float x0 = min[0], z0 = min[2], x1 = max[0], z1 = max[2];
    const float s = box_slope(min, max, eye);
    // The lowest slope, taken at the first bin that needs it.
    float low = std::numeric_limits<float>::quiet_NaN();
    // No bin of the span can stand above a slope the highest bin does not, nor a band hold a box
    // reaching below the lowest band's bottom.
    if (!(top > s)) {
        if constexpr (!banded) return false;
        if (!(bands->band_top > s)) return false;
        low = box_low_slope(min, max, eye, curvature);
        if (!(low > bands->band_bottom)) return false;
    }
    if (x0 <= px && px <= x1 && z0 <= pz && pz <= z1) return false;
    const auto covered = [&](size_t i) {
        if (bins[i] > s) return true;
        if constexpr (!banded) return false;
        for (const FarBand& b : (*bands->bands)[i]) {
            if (!(b.high > s)) continue;
            if (std::isnan(low)) low = box_low_slope(min, max, eye, curvature);
            if (b.low < low) return true;
        }
        return false;
    };
    // The span's bins from the quick bounds: those from the latest first to the earliest last
    // surely, the few beyond them up to the bounds perhaps. The arc tangents decide only when
    // one of those few alone stands below the slope.
    if (const auto quick = far_span_bounds(x0, z0, x1, z1, px, pz)) {
        const int64_t surely_first = bin_floor(quick->first_high);
        const int64_t surely_last = bin_floor(quick->last_low);
        const int64_t first = bin_floor(quick->first_low);
        const int64_t last = std::min(bin_floor(quick->last_high), first + far_horizon_bins - 1);
        bool perhaps_below = false;
        for (int64_t k = first; k <= last; ++k) {
            if (covered(bin_index(k))) continue;
            if (k >= surely_first && k <= surely_last) return false;
            perhaps_below = true;
        }
        if (!perhaps_below) return true;
    }
    const auto span = angular_span(x0, z0, x1, z1, px, pz);
    if (!span) return false;
    const int64_t first = azimuth_bin(span->first, false);
    const int64_t last = azimuth_bin(span->second, false);
    bool hidden = first <= last;
    for (int64_t k = first; hidden && k <= last; ++k)
        hidden = covered(bin_index(k));
    return hidden;
}

bool box_under_horizon(const FarHorizonView& view, const std::array<float, 3>& min,
                       const std::array<float, 3>& max) {
    return view.bands
               ? box_under_bins<true>(*view.bins, view.top, &view, view.curvature, min, max, view.eye)
               : box_under_bins<false>(*view.bins, view.top, nullptr, view.curvature, min, max, view.eye);
}

// The occluders of the ground squares seen from `eye`, nearest first (those whose distance is not
// a number first, as the walk meets them at its first tile), into `out`.
void make_ground_occluders(std::span<const FarGroundSquare> ground, const std::array<float, 3>& eye,
                           float curvature, std::vector<PendingOccluder>& out) {
    std::vector<PendingOccluder> made;
    made.reserve(ground.size());
    for (const FarGroundSquare& g : ground)
        if (g.top > far_no_top)
            if (const auto o = square_occluder(g.x0, g.z0, g.x1, g.z1, g.top, eye, curvature))
                made.push_back(*o);
    // Sorted by a key of the distance's total order (NaN first) and the place made, which keeps
    // equal distances in the squares' order: cheaper than sorting the occluders themselves.
    std::vector<uint64_t> keys(made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        const float d = made[i].distance;
        // Every number's order lies above 0, which NaN takes.
        const uint32_t order = std::isnan(d) ? 0u : uint32_t(cull_total_order(d)) ^ 0x80000000u;
        keys[i] = uint64_t{order} << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    out.clear();
    out.reserve(made.size());
    for (const uint64_t k : keys)
        out.push_back(made[size_t(uint32_t(k))]);
}

// make_ground_occluders through a kept set. A frame's walks share one near ground and one eye,
// and the squares cost five arc tangents each: the last set made is kept for the next walk over
// the same squares from the same eye.
const std::vector<PendingOccluder>& ground_occluders(std::span<const FarGroundSquare> ground,
                                                     const std::array<float, 3>& eye, float curvature) {
    struct Made {
        std::vector<FarGroundSquare> ground;
        std::array<float, 3> eye{};
        float curvature = 0.0f;
        bool valid = false;
        std::vector<PendingOccluder> occluders;
    };
    // A walk without ground leaves the kept set for the next walk over it.
    static const std::vector<PendingOccluder> none;
    if (ground.empty()) return none;
    thread_local Made last;
    const auto same_bits = [](const void* a, const void* b, size_t n) {
        return n == 0 || std::memcmp(a, b, n) == 0;
    };
    if (last.valid && last.ground.size() == ground.size() &&
        same_bits(last.ground.data(), ground.data(), ground.size_bytes()) &&
        same_bits(last.eye.data(), eye.data(), sizeof eye) &&
        same_bits(&last.curvature, &curvature, sizeof curvature))
        return last.occluders;
    last.valid = false;
    last.ground.assign(ground.begin(), ground.end());
    last.eye = eye;
    last.curvature = curvature;
    make_ground_occluders(ground, eye, curvature, last.occluders);
    last.valid = true;
    return last.occluders;
}

}  // namespace

bool FarHorizonView::hides(const std::array<float, 3>& min, const std::array<float, 3>& max) const {
    return bins && box_under_horizon(*this, min, max);
}

std::optional<std::pair<float, float>> angular_span(float x0, float z0, float x1, float z1, float px,
                                                    float pz) {
    if (x0 <= px && px <= x1 && z0 <= pz && pz <= z1) return std::nullopt;
    const float c = std::atan2((z0 + z1) / 2.0f - pz, (x0 + x1) / 2.0f - px);
    float lo = 0.0f;
    float hi = 0.0f;
    const std::array<std::array<float, 2>, 4> corners{{{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}}};
    for (const auto& [cx, cz] : corners) {
        const float d = wrap_azimuth(std::atan2(cz - pz, cx - px) - c);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    const float start = wrap_azimuth(c + lo);
    return std::pair{start, start + (hi - lo)};
}

std::optional<FarSpanBounds> far_span_bounds(float x0, float z0, float x1, float z1, float px, float pz) {
    for (const float v : {x0, z0, x1, z1, px, pz})
        if (!std::isfinite(v)) return std::nullopt;
    const int sx = px < x0 ? 0 : px > x1 ? 2 : 1, sz = pz < z0 ? 0 : pz > z1 ? 2 : 1;
    if (sx == 1 && sz == 1) return std::nullopt;
    // Seen from outside, the span runs counter-clockwise from one corner to another, chosen by
    // where the eye lies about the rectangle (rows by z, columns by x: below, beside, above).
    struct Ends {
        bool start_x1, start_z1, end_x1, end_z1;
    };
    static constexpr std::array<std::array<Ends, 3>, 3> ends{{
        {{{true, false, false, true}, {true, false, false, false}, {true, true, false, false}}},
        {{{false, false, false, true}, {}, {true, true, true, false}}},
        {{{false, false, true, true}, {false, true, true, true}, {false, true, true, false}}},
    }};
    const Ends& e = ends[size_t(sz)][size_t(sx)];
    const float start = quick_atan2((e.start_z1 ? z1 : z0) - pz, (e.start_x1 ? x1 : x0) - px);
    float width = quick_atan2((e.end_z1 ? z1 : z0) - pz, (e.end_x1 ? x1 : x0) - px) - start;
    if (width < 0.0f) width += base::kTwoPi;
    // Seen from outside the span is at most half a turn: more is a width below the arc tangents'
    // error that wrapped.
    if (!(width <= base::kPi + 0.01f)) return std::nullopt;
    const float first = bin_number(start), last = bin_number(start + width);
    if (!std::isfinite(first) || !std::isfinite(last)) return std::nullopt;
    return FarSpanBounds{first - far_span_slack, first + far_span_slack, last - far_span_slack,
                         last + far_span_slack};
}

std::vector<FarTileVisibility> cull_far_tiles_by_horizon(std::vector<FarTileCandidate> candidates,
                                                         const std::array<float, 3>& eye, float curvature,
                                                         float occluder_radius,
                                                         std::span<const FarGroundSquare> ground,
                                                         const FarTileVisitor& visit,
                                                         std::span<const FarGroundSquare> more_ground) {
    const float px = eye[0];
    const float pz = eye[2];
    // Nearest first, ties by key: the distance's total order and the key packed into two words,
    // which sort faster than the candidates themselves.
    struct Place {
        uint64_t distance_lod = 0, x_z = 0;
        uint32_t index = 0;
        float distance = 0.0f;
    };
    const auto biased = [](int32_t v) { return uint64_t(uint32_t(v) ^ 0x80000000u); };
    std::vector<Place> order(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        const FarTileCandidate& c = candidates[i];
        const float d =
            rect_near_distance(c.bounds_min[0], c.bounds_min[2], c.bounds_max[0], c.bounds_max[2], px, pz);
        order[i] = {biased(cull_total_order(d)) << 8 | c.key.lod, biased(c.key.x) << 32 | biased(c.key.z),
                    uint32_t(i), d};
    }
    std::sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        return std::tie(a.distance_lod, a.x_z, a.index) < std::tie(b.distance_lod, b.x_z, b.index);
    });

    Horizon horizon;
    auto raise = [&](const PendingOccluder& o) { horizon.raise(o); };
    // The ground's occluders, nearest first: each joins once the walk reaches its distance.
    const std::vector<PendingOccluder> from_ground = ground_occluders(ground, eye, curvature);
    size_t ground_next = 0;
    std::vector<PendingOccluder> from_more;
    make_ground_occluders(more_ground, eye, curvature, from_more);
    size_t more_next = 0;
    std::vector<PendingOccluder> pending;
    // The solid boxes the visits hand over, as a heap of the nearest farthest corner: there may be
    // thousands.
    std::vector<FarSolidBox> solids;
    std::vector<PendingOccluder> solid_heap;
    const auto farther = [](const PendingOccluder& a, const PendingOccluder& b) {
        return a.distance > b.distance;
    };
    std::vector<FarTileVisibility> out;
    out.reserve(order.size());
    for (const Place& place : order) {
        const float d = place.distance;
        const FarTileCandidate& tile = candidates[place.index];
        // The two lists in one order, as if the squares were one list with the ground's first.
        for (;;) {
            const bool g = ground_next < from_ground.size() && !(from_ground[ground_next].distance > d);
            const bool m = more_next < from_more.size() && !(from_more[more_next].distance > d);
            if (!g && !m) break;
            const float gd = g ? from_ground[ground_next].distance : 0.0f;
            const float md = m ? from_more[more_next].distance : 0.0f;
            if (g && (!m || std::isnan(gd) || (!std::isnan(md) && gd <= md)))
                raise(from_ground[ground_next++]);
            else
                raise(from_more[more_next++]);
        }
        std::erase_if(pending, [&](const PendingOccluder& o) {
            if (o.distance > d) return false;
            raise(o);
            return true;
        });
        for (; !solid_heap.empty() && !(solid_heap.front().distance > d); solid_heap.pop_back()) {
            std::pop_heap(solid_heap.begin(), solid_heap.end(), farther);
            raise(solid_heap.back());
        }
        // Without a solid box passed no bin holds a band.
        const FarHorizonView view{
            &horizon.bins, eye,       horizon.top,      horizon.banded ? &horizon.bands : nullptr,
            &solids,       curvature, horizon.band_top, horizon.band_bottom,
            horizon.raised};
        const bool hidden = box_under_horizon(view, tile.bounds_min, tile.bounds_max);
        out.push_back({tile, hidden});
        if (!hidden && visit) {
            visit(tile, view);
            for (const FarSolidBox& b : solids)
                if (const auto o = solid_occluder(b, eye, curvature)) {
                    solid_heap.push_back(*o);
                    std::push_heap(solid_heap.begin(), solid_heap.end(), farther);
                }
            solids.clear();
        }
        if (hidden || occluder_radius > d || tile.lowest_top <= far_no_top) continue;
        // The occluder is the tile's key square at its lowest top.
        const int64_t size = int64_t{64} << tile.key.lod;
        const auto sx0 = static_cast<float>(int64_t{tile.key.x} * size);
        const auto sz0 = static_cast<float>(int64_t{tile.key.z} * size);
        const auto sx1 = static_cast<float>(int64_t{tile.key.x} * size + size);
        const auto sz1 = static_cast<float>(int64_t{tile.key.z} * size + size);
        if (const auto o = square_occluder(sx0, sz0, sx1, sz1, tile.lowest_top, eye, curvature))
            pending.push_back(*o);
    }
    return out;
}

int32_t near_cover_radius(const std::function<bool(int32_t, int32_t)>& resident, int32_t focus_cx,
                          int32_t focus_cz, int32_t view_radius) {
    if (!resident(focus_cx, focus_cz)) return -1;
    // Ring by ring: radius r adds the chunks with (r − 1)r < dx² + dz² ≤ r(r + 1).
    for (int32_t r = 1; r <= view_radius; ++r) {
        const int64_t inner = int64_t{r - 1} * r;
        const int64_t outer = int64_t{r} * (r + 1);
        for (int32_t dz = -r; dz <= r; ++dz)
            for (int32_t dx = -r; dx <= r; ++dx) {
                const int64_t d2 = int64_t{dx} * dx + int64_t{dz} * dz;
                if (d2 <= inner || d2 > outer) continue;
                if (!resident(focus_cx + dx, focus_cz + dz)) return r - 1;
            }
    }
    return std::max(view_radius, 0);
}

float near_cover_distance(int32_t radius) {
    return radius < 1 ? 0.0f : (static_cast<float>(radius) - 0.17f) * 24.0f;
}

std::vector<uint8_t> hidden_behind_ground(std::vector<FarTileCandidate> candidates, size_t count,
                                          const std::array<float, 3>& eye, float curvature,
                                          std::span<const FarGroundSquare> ground) {
    std::vector<uint8_t> behind(count, 0);
    if (candidates.empty()) return behind;
    for (const FarTileVisibility& v : cull_far_tiles_by_horizon(
             std::move(candidates), eye, curvature, std::numeric_limits<float>::infinity(), ground))
        behind[size_t(v.tile.key.x)] = v.occluded ? 1 : 0;
    return behind;
}

float far_quick_atan2(float y, float x) {
    return quick_atan2(y, x);
}

}  // namespace mf::gpu
