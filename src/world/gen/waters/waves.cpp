#include "world/gen/waters/waves.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "absl/container/flat_hash_map.h"
#include "base/num.h"
#include "world/core/terrain_hash.h"
#include "world/core/vertex.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/seed_caches.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr std::size_t kOpennessCacheLimit = 400000;

struct OpennessKey {
    uint64_t seed;
    int32_t cx, cz;
    bool operator==(const OpennessKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H state, const OpennessKey& k) {
        return H::combine(std::move(state), k.seed, k.cx, k.cz);
    }
};

using OpennessCache = LockedSeedMap<absl::flat_hash_map<OpennessKey, float>>;

OpennessCache& openness_cache() {
    static OpennessCache cache("wave openness", kOpennessCacheLimit);
    return cache;
}

// Twelve rays from the lattice point; each scores the share of its four samples passed
// before the first column that blocks it.
float measure_openness(uint64_t seed, int32_t cx, int32_t cz) {
    static constexpr std::array<float, 4> kReach = {14.0f, 34.0f, 64.0f, 110.0f};
    const auto ox = static_cast<float>(kOpennessCell * cx);
    const auto oz = static_cast<float>(kOpennessCell * cz);
    float sum = 0.0f;
    for (int i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) * base::kTwoPi / 12.0f + 0.13f;
        const float dx = std::cos(angle);
        const float dz = std::sin(angle);
        int passed = 0;
        for (const float r : kReach) {
            const auto x = base::floor_to<int32_t>(ox + r * dx);
            const auto z = base::floor_to<int32_t>(oz + r * dz);
            if (sample_column_cached(seed, x, z).height >= 2) break;
            ++passed;
        }
        sum += static_cast<float>(passed) * 0.25f;
    }
    return sum / 12.0f;
}

float quantise_openness(float v) {
    return std::round(v * 512.0f) / 512.0f;
}

}  // namespace

float wave_openness(uint64_t seed, int32_t cx, int32_t cz) {
    return openness_cache().get(OpennessKey{seed, cx, cz}, [&] { return measure_openness(seed, cx, cz); });
}

std::size_t openness_cache_size() {
    return openness_cache().size();
}

float openness_at(uint64_t seed, int32_t x, int32_t z) {
    const int32_t cx = base::floor_div(x, kOpennessCell);
    const int32_t cz = base::floor_div(z, kOpennessCell);
    const float fx = static_cast<float>(x) / 8.0f - static_cast<float>(cx);
    const float fz = static_cast<float>(z) / 8.0f - static_cast<float>(cz);
    const float o00 = wave_openness(seed, cx, cz);
    const float o10 = wave_openness(seed, cx + 1, cz);
    const float o01 = wave_openness(seed, cx, cz + 1);
    const float o11 = wave_openness(seed, cx + 1, cz + 1);
    const float top = o00 + (o10 - o00) * fx;
    const float bottom = o01 + (o11 - o01) * fx;
    return quantise_openness(top + (bottom - top) * fz);
}

void wave_vertex_attributes(const ShoreMask& mask, std::span<MeshVertex> vertices) {
    for (MeshVertex& v : vertices) {
        const int32_t x = round_to_i32(v.x);
        const int32_t z = round_to_i32(v.z);
        const int32_t c = x - mask.origin_x;
        const int32_t r = z - mask.origin_z;
        // The vertex lies on a block corner: four cells on each side of it.
        float d = 4.0f;
        for (int32_t i = -4; i <= 3; ++i) {
            for (int32_t j = -4; j <= 3; ++j) {
                const int32_t row = r + i;
                const int32_t col = c + j;
                if (row < 0 || col < 0 || row >= mask.width || col >= mask.width) continue;
                if (mask.land.at(static_cast<std::size_t>(row * mask.width + col)) == 0) continue;
                const auto dj = static_cast<float>(j >= 0 ? j : j + 1);
                const auto di = static_cast<float>(i >= 0 ? i : i + 1);
                d = std::min(d, std::sqrt(dj * dj + di * di));
            }
        }
        v.u = openness_at(mask.seed, x, z);
        v.v = d;
    }
}

namespace {

float component_phase(uint32_t i) {
    uint32_t h = i * 0x9e3779b9u ^ 0xb71a5e5u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    const uint32_t r = (h >> 8) ^ (h >> 24);
    return base::kTwoPi * static_cast<float>(r) * 5.9604645e-8f;
}

double erfc_approx(double x) {
    const double ax = std::abs(x);
    const double t = 1.0 / (1.0 + 0.3275911 * ax);
    const double e =
        t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) *
        std::exp(-ax * ax);
    return x < 0.0 ? 2.0 - e : e;
}

// The z at which the upper tail of a standard normal equals the whitecap coverage.
float foam_threshold(float coverage) {
    if (!(coverage > 1e-9f)) return 6.0f;
    double lo = -6.0;
    double hi = 6.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (0.5 * erfc_approx(mid / std::sqrt(2.0)) > static_cast<double>(coverage)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return static_cast<float>(0.5 * (lo + hi));
}

void build_row(WaveSpectrum& w, int s) {
    auto& a = w.amplitudes[static_cast<std::size_t>(s)];
    WaveRowSummary& row = w.rows[static_cast<std::size_t>(s)];
    const float u = 2.5f * static_cast<float>(s);
    a.fill(0.0f);
    row = {};
    if (u < 0.05f) return;
    const float x = 245250.02f / (u * u);
    const float omega_p = std::max(22.0f * (9.81f / u) * std::pow(x, -1.0f / 3.0f), 8.60337f / u);
    const float hs = std::min(0.0016f * 50.481876f * u, 0.21f * u * u / 9.81f);
    const float alpha = std::max(0.076f * std::pow(x, -0.22f), 0.0081f) * 0.23828869f;
    const float kp = omega_p * omega_p / 9.81f;
    const float budget = std::min(u, 1.0f) * (0.00512f * u + 0.003f);
    if (hs > 0.0f) {
        float sum = 0.0f;
        for (int i = 0; i < kWaveComponents; ++i) {
            const float k = w.wavenumbers[static_cast<std::size_t>(i)];
            const float r = std::sqrt(k / kp);
            const float sigma = r <= 1.0f ? 0.07f : 0.09f;
            const float peak = std::pow(3.3f, std::exp(-(r - 1.0f) * (r - 1.0f) / (2.0f * sigma * sigma)));
            const float amp = std::sqrt(alpha * std::exp(-1.25f * (kp / k) * (kp / k)) * peak) / k;
            a[static_cast<std::size_t>(i)] = amp;
            sum += amp * amp;
        }
        const float h = 4.0f * std::sqrt(sum / 2.0f);
        const float scale = hs / std::max(h, 1e-9f);
        for (float& amp : a)
            amp *= scale;
        // Short waves may not carry more slope than the budget leaves after the long ones.
        float long_slope = 0.0f;
        float short_slope = 0.0f;
        for (int i = 0; i < kWaveComponents; ++i) {
            const float k = w.wavenumbers[static_cast<std::size_t>(i)];
            const float ak = a[static_cast<std::size_t>(i)] * k;
            (k <= 4.0f * kp ? long_slope : short_slope) += 0.5f * ak * ak;
        }
        if (short_slope > 0.0f && long_slope + short_slope > 0.85f * budget) {
            const float f = std::sqrt(std::max(0.85f * budget - long_slope, 0.0f) / short_slope);
            for (int i = 0; i < kWaveComponents; ++i) {
                if (w.wavenumbers[static_cast<std::size_t>(i)] > 4.0f * kp)
                    a[static_cast<std::size_t>(i)] *= f;
            }
        }
    }
    float slope = 0.0f;
    for (int i = 0; i < kWaveComponents; ++i) {
        const float ak = a[static_cast<std::size_t>(i)] * w.wavenumbers[static_cast<std::size_t>(i)];
        slope += 0.5f * ak * ak;
    }
    row.significant_height = hs;
    row.residual_slope_variance = std::max(0.0f, budget - slope);
    row.whitecap_coverage =
        std::min(4.0f * 3.84e-6f * std::pow(u, 3.41f), 0.35f) * smooth01((u - 3.0f) / 2.5f);
    row.foam_threshold = foam_threshold(row.whitecap_coverage);
}

WaveSpectrum build_spectrum() {
    WaveSpectrum w;
    for (int i = 0; i < kWaveComponents; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const float fi = static_cast<float>(i);
        const float lambda = 48.0f / std::pow(1.2690755f, fi);
        const float k = base::kTwoPi / lambda;
        const float spread = (24.0f + 46.0f * fi / 23.0f) * base::kRadiansPerDegree;
        const float g = (fi + 1.0f) * 0.618034f + 0.5f;
        const float beta = (2.0f * (g - std::floor(g)) - 1.0f) * spread;
        constexpr float q = 0.0061359233f;
        const float steps = std::round(std::sqrt(9.81f * k) / q);
        w.components[n] = {k * std::cos(beta), k * std::sin(beta), q * steps,
                           component_phase(static_cast<uint32_t>(i))};
        w.wavenumbers[n] = k;
        w.sheltered[n] = 0.75f * (1.0f - smooth01((lambda - 1.5f) / 5.5f));
    }
    for (int s = 0; s < kWaveRows; ++s)
        build_row(w, s);
    return w;
}

float water_count(BlockLookup block_at, int32_t x, int32_t y, int32_t z) {
    if (block_at(x, y, z) != Block::Water) return 0.0f;
    int32_t n = 1;
    while (n < 12 && block_at(x, y - n, z) == Block::Water)
        ++n;
    return static_cast<float>(n);
}

}  // namespace

const WaveSpectrum& wave_spectrum() {
    static const WaveSpectrum spectrum = build_spectrum();
    return spectrum;
}

WaveSample wave_height_at_vertex(const WaveState& state, BlockLookup block_at, int32_t x, int32_t y,
                                 int32_t z) {
    WaveSample out;
    out.depth = (water_count(block_at, x, y, z) + water_count(block_at, x - 1, y, z) +
                 water_count(block_at, x, y, z - 1) + water_count(block_at, x - 1, y, z - 1)) *
                0.25f;
    if (!(state.wind > 0.0f)) return out;  // calm air (or no number): flat water
    const float open = openness_at(state.seed, x, z);
    const WaveSpectrum& w = wave_spectrum();
    const float v = std::min(state.wind / 2.5f, 7.9999f);
    const auto row = static_cast<std::size_t>(std::floor(v));
    const float f = v - static_cast<float>(row);
    const auto& a0 = w.amplitudes.at(row);
    const auto& a1 = w.amplitudes.at(row + 1);
    const float t = state.clock - 1024.0f * std::floor(state.clock / 1024.0f);

    const auto xf = static_cast<float>(x);
    const auto zf = static_cast<float>(z);
    const float u = -0.70271301f * xf + 0.71147341f * zf;
    const float ww = -0.71147341f * xf - 0.70271301f * zf;
    const float s1 = std::sin(0.035f * u + 0.06f * ww);
    const float s2 = std::sin(0.15f * u - 0.085f * ww + 1.7f);
    const float px = u - 2.4f * 0.864f * s1 + 0.493f * s2;
    const float pz = ww + 2.4f * 0.504f * s1 + 0.87f * s2;

    constexpr int kUsed = kWaveUsed;
    std::array<float, kUsed> amp{};
    float energy = 0.0f;
    for (int i = 0; i < kUsed; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const float base = a0[n] + (a1[n] - a0[n]) * f;
        const float c = w.sheltered[n];
        const float shelter = c + (1.0f - c) * open;
        const float shoal = 1.0f + 0.4f * (1.0f - smooth01((w.wavenumbers[n] * out.depth - 0.3f) / 1.3f));
        amp[n] = base * shelter * shoal;
        energy += amp[n] * amp[n];
    }
    const float hs = 4.0f * std::sqrt(0.5f * energy);
    const float limit = std::min(1.0f, 0.55f * out.depth / std::max(hs, 0.001f));
    float sum = 0.0f;
    float half_a2k = 0.0f;
    float gx = 0.0f, gz = 0.0f, dx = 0.0f, dz = 0.0f;
    for (int i = 0; i < kUsed; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const WaveComponent& c = w.components[n];
        const float k = w.wavenumbers[n];
        const float a = amp[n] * limit;
        const float theta = c.kx * px + c.kz * pz - c.omega * t + c.phase;
        const float sn = std::sin(theta);
        sum += a * std::cos(theta);
        half_a2k += 0.5f * a * a * k;
        gx += a * sn * c.kx;
        gz += a * sn * c.kz;
        dx += a * sn * c.kx / k;
        dz += a * sn * c.kz / k;
    }
    out.height = sum - 0.6f * (gx * dx + gz * dz - half_a2k);
    return out;
}

float wave_surface_at(const WaveState& state, BlockLookup block_at, float level, float x, float z) {
    if (!(state.wind > 0.0f)) return 0.0f;
    if (level - std::trunc(level) != 0.0f) return 0.0f;  // a fraction, or no number
    const int32_t y0 = base::saturating_cast<int32_t>(level) - 1;
    const auto ix = base::floor_to<int32_t>(x);
    const auto iz = base::floor_to<int32_t>(z);
    const float fx = x - static_cast<float>(ix);
    const float fz = z - static_cast<float>(iz);
    const WaveSample c0 = wave_height_at_vertex(state, block_at, ix, y0, iz);
    const WaveSample c1 = wave_height_at_vertex(state, block_at, ix + 1, y0, iz);
    const WaveSample c2 = wave_height_at_vertex(state, block_at, ix + 1, y0, iz + 1);
    const WaveSample c3 = wave_height_at_vertex(state, block_at, ix, y0, iz + 1);
    const float h0 = c0.height, h1 = c1.height, h2 = c2.height, h3 = c3.height;
    // The surface quad's split (still_water.cpp): along c1–c3 when c0 and c2 hold more water.
    if (c0.depth + c2.depth > c1.depth + c3.depth) {
        if (fx + fz <= 1.0f) return h0 + fx * (h1 - h0) + fz * (h3 - h0);
        return h2 + (1.0f - fx) * (h3 - h2) + (1.0f - fz) * (h1 - h2);
    }
    if (fx >= fz) return h0 + fx * (h1 - h0) + fz * (h2 - h1);
    return h0 + fx * (h2 - h3) + fz * (h3 - h0);
}

}  // namespace mf::world
