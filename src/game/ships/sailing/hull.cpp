#include "game/ships/sailing/hull.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "base/documents.h"
#include "base/panic.h"
#include "embedded/ships.h"
#include "game/core/collection_steps.h"

namespace mf::game {
namespace {

constexpr std::array<ShipKind, 3> kKinds = {ShipKind::Sloop, ShipKind::Cog, ShipKind::Galleon};
constexpr std::array<std::string_view, 3> kHullIds = {"ship-sloop", "ship-cog", "ship-galleon"};
constexpr float kSeaDensity = 1025.0f;         // kg/m³
constexpr float kSeaWeight = 1025.0f * 9.81f;  // ρg

HullBox scaled_box(const HullBox& b, float s) {
    HullBox out;
    for (size_t i = 0; i < b.size(); ++i)
        out[i] = b[i] * s;
    return out;
}

}  // namespace

float hull_scale(ShipKind kind) {
    return kind == ShipKind::Galleon ? 2.6f : 3.0f;
}

HullSpec scale_hull(HullFile f, float s) {
    HullSpec h;
    h.id = std::move(f.id);
    h.scale = s;
    for (const HullBox& b : f.colliders)
        h.colliders.push_back(scaled_box(b, s));
    for (const HullBox& b : f.ladders)
        h.ladders.push_back(scaled_box(b, s));
    for (const HullSample& p : f.samples)
        h.samples.push_back({p.x * s, p.z * s, p.area * s * s, p.bottom * s, p.top * s});
    h.footprint = std::move(f.footprint);
    h.footprint.cell *= s;
    h.footprint.x0 *= s;
    h.footprint.z0 *= s;
    for (float& b : h.footprint.bottom)
        if (b >= 0.0f) b *= s;
    for (const glm::vec3& p : f.fires)
        h.fires.push_back(p * s);
    h.deck = f.deck * s;
    h.waterline = f.waterline * s;
    h.top = f.top * s;
    h.helm = f.helm * s;
    // The wheel keeps its place beside the helm at a fixed enlargement, not the hull's.
    h.wheel = h.helm + (f.wheel - f.helm) * glm::vec3(1.25f, 1.1f, 1.25f);
    h.tiller = f.tiller;

    constexpr float kBig = std::numeric_limits<float>::max();
    h.bounds_min = glm::vec3(kBig);
    h.bounds_max = glm::vec3(-kBig);
    for (const HullBox& b : h.colliders) {
        h.bounds_min =
            glm::min(h.bounds_min, glm::min(glm::vec3(b[0], b[1], b[2]), glm::vec3(b[3], b[4], b[5])));
        h.bounds_max =
            glm::max(h.bounds_max, glm::max(glm::vec3(b[0], b[1], b[2]), glm::vec3(b[3], b[4], b[5])));
    }
    h.length = h.bounds_max.z - h.bounds_min.z;
    h.beam = h.bounds_max.x - h.bounds_min.x;

    float volume = 0.0f;
    for (const HullSample& p : h.samples) {
        if (p.top - p.bottom < 0.0f) mf::panic("min > max");
        volume += p.area * std::clamp(h.waterline - p.bottom, 0.0f, p.top - p.bottom);
    }
    h.mass = std::max(volume, 0.05f) * kSeaDensity;

    float heave = 0.0f, pitch = 0.0f, roll = 0.0f;
    const auto wet = samples_below_level(std::span<const HullSample>(h.samples), h.waterline);
    const bool waterplane = !wet.empty();
    for (const HullSample& p : wet) {
        heave += p.area;
        pitch += p.area * p.z * p.z;
        roll += p.area * p.x * p.x;
    }
    h.pitch_inertia = h.mass * h.length * h.length / 6.0f;
    h.roll_inertia = h.mass * h.beam * h.beam / 4.0f;
    if (waterplane) {
        h.heave_freq = std::sqrt(kSeaWeight * heave / h.mass);
        h.pitch_freq = std::sqrt(kSeaWeight * pitch / h.pitch_inertia);
        h.roll_freq = std::sqrt(kSeaWeight * roll / h.roll_inertia);
    }
    return h;
}

std::vector<HullSpec> scale_hull_table(std::vector<HullFile> entries) {
    std::vector<HullSpec> table;
    const size_t n = std::min(entries.size(), kKinds.size());
    for (size_t i = 0; i < n; ++i)
        table.push_back(scale_hull(std::move(entries[i]), hull_scale(kKinds[i])));
    return table;
}

Result<std::vector<HullFile>> read_hull_files(std::string_view text) {
    return base::json::from_text<std::vector<HullFile>>(text);
}

std::vector<HullSpec> checked_hull_table(std::vector<HullFile> entries) {
    std::vector<HullSpec> hulls = scale_hull_table(std::move(entries));
    for (size_t i = 0; i < hulls.size(); ++i)
        if (hulls[i].id != kHullIds[i])
            mf::panic(fmt::format("ships.json order: \"{}\" != \"{}\"", hulls[i].id, kHullIds[i]));
    return hulls;
}

const std::vector<HullSpec>& load_ship_hulls() {
    static const std::vector<HullSpec> table = checked_hull_table(
        base::read_or_stop(read_hull_files(base::document_text(embedded::ships())), "ship hulls"));
    return table;
}

const HullSpec& hull_spec(ShipKind kind) {
    const std::vector<HullSpec>& table = load_ship_hulls();
    const auto i = static_cast<size_t>(kind);
    if (i >= table.size()) mf::panic(fmt::format("no hull for ship kind {}", i));
    return table[i];
}

namespace {

// The widest collider at station z below the deck whose height reaches into [y0, y1].
float widest_at(const HullSpec& hull, float z, float y0, float y1) {
    float h = 0.0f;
    for (const HullBox& b : hull.colliders) {
        if (z < b[2] || z > b[5]) continue;
        if (b[1] > y1 || b[4] < y0 || !(b[1] < hull.deck)) continue;
        h = std::max(h, std::max(std::fabs(b[0]), std::fabs(b[3])));
    }
    return h;
}

}  // namespace

HullMask hull_mask_of(const HullSpec& hull) {
    HullMask m;
    m.waterline = hull.waterline;
    m.deck_top = hull.deck + 0.6f;
    m.z_start = hull.bounds_min.z + 0.3f;
    m.z_end = hull.bounds_max.z - 0.3f;
    for (size_t i = 0; i < 8; ++i) {
        const float z = m.z_start + static_cast<float>(i) * (m.z_end - m.z_start) / 7.0f;
        const float w = hull.waterline;
        m.low[i] = std::max(widest_at(hull, z, w - 0.4f, w + 0.4f) - 0.12f, 0.0f);
        m.high[i] = std::max(widest_at(hull, z, w + 0.3f, w + 2.5f) - 0.12f, m.low[i]);
    }
    return m;
}

const std::vector<HullMask>& hull_masks() {
    static const std::vector<HullMask> table = [] {
        std::vector<HullMask> out;
        for (const HullSpec& h : load_ship_hulls())
            out.push_back(hull_mask_of(h));
        return out;
    }();
    return table;
}

}  // namespace mf::game
