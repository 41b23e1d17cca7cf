#include "models/shape_levels.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "base/parallel.h"
#include "models/creatures/builtin_species.h"
#include "models/creatures/wildlife.h"
#include "models/triangle_distance.h"

namespace mf::models {
namespace {

// Towards these shares of the full shape's triangles.
constexpr float kLevelShares[3] = {0.5f, 0.25f, 0.125f};

glm::vec3 at(const OrganicShape& s, uint32_t i) {
    const std::array<float, 3>& p = s.place(i);
    return {p[0], p[1], p[2]};
}

}  // namespace

float distance_to_shape(const std::array<float, 3>& point, const OrganicShape& s) {
    const glm::vec3 p{point[0], point[1], point[2]};
    float best = std::numeric_limits<float>::infinity();
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        best = std::min(best, point_triangle_distance2(p, at(s, s.indices[t]), at(s, s.indices[t + 1]),
                                                       at(s, s.indices[t + 2])));
        if (best == 0.0f) break;
    }
    return std::sqrt(best);
}

namespace {

// The shape drawn by `indices` of `full`: the vertices they name, in the order first named.
OrganicShape compact(const OrganicShape& full, std::span<const uint32_t> indices) {
    OrganicShape out;
    std::vector<uint32_t> remap(full.vertices.size(), UINT32_MAX);
    out.indices.reserve(indices.size());
    for (const uint32_t i : indices) {
        if (remap[i] == UINT32_MAX) {
            remap[i] = uint32_t(out.vertices.size());
            out.vertices.push_back(full.vertices[i]);
        }
        out.indices.push_back(remap[i]);
    }
    return out;
}

// The volume a shape's triangles enclose when every edge (between places to a hundredth of a
// millimetre, whatever the attributes) is met an even number of times; none for an open shape.
std::optional<double> enclosed_volume(const OrganicShape& s, std::span<const uint32_t> indices) {
    std::map<std::array<long, 3>, uint32_t> places;
    std::vector<uint32_t> place_of(s.vertex_count());
    for (size_t i = 0; i < place_of.size(); ++i) {
        const std::array<float, 3>& p = s.place(i);
        const std::array<long, 3> key{std::lround(p[0] * 1e5f), std::lround(p[1] * 1e5f),
                                      std::lround(p[2] * 1e5f)};
        place_of[i] = places.try_emplace(key, uint32_t(places.size())).first->second;
    }
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    double volume = 0.0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = place_of[indices[t + size_t(k)]],
                           b = place_of[indices[t + size_t((k + 1) % 3)]];
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
        const glm::dvec3 a(at(s, indices[t])), b(at(s, indices[t + 1])), c(at(s, indices[t + 2]));
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        if ((j - i) % 2 != 0) return std::nullopt;
        i = j;
    }
    return volume;
}

bool is_creature_model(std::string_view id) {
    if (id == "rirarod" || id == "thornhound" || id.starts_with("stone-")) return true;
    for (const BuiltinSpeciesRow& row : builtin_species_rows)
        if (row.key == id) return true;
    return std::find(sea_creature_names.begin(), sea_creature_names.end(), id) != sea_creature_names.end();
}

}  // namespace

float shape_deviation(const OrganicShape& a, const OrganicShape& b) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (a.indices.size() < 3 || b.indices.size() < 3) return inf;
    float worst = 0.0f;
    for (size_t i = 0; i < a.vertex_count(); ++i)
        worst = std::max(worst, distance_to_shape(a.place(i), b));
    for (size_t t = 0; t + 2 < b.indices.size(); t += 3) {
        const glm::vec3 centre =
            (at(b, b.indices[t]) + at(b, b.indices[t + 1]) + at(b, b.indices[t + 2])) / 3.0f;
        worst = std::max(worst, distance_to_shape({centre.x, centre.y, centre.z}, a));
    }
    return worst;
}

std::vector<SimplifiedLevel> simplify_shape_levels(const OrganicShape& shape) {
    std::vector<SimplifiedLevel> levels;
    const size_t n = shape.indices.size();
    if (n < 3 || n % 3 != 0 || shape.vertices.empty()) return levels;
    const float* positions = shape.vertices[0].position.data();
    const size_t count = shape.vertices.size();
    const float extent = meshopt_simplifyScale(positions, count, sizeof(ShapeVertex));
    size_t last = n;
    std::vector<uint32_t> out(n);
    std::optional<double> full_volume = enclosed_volume(shape, shape.indices);
    if (full_volume && !(std::abs(*full_volume) > 0.0)) full_volume.reset();
    for (const float share : kLevelShares) {
        const size_t target = std::max<size_t>(3, size_t(float(n / 3) * share) * 3);
        float relative = 0.0f;
        // Each level from the full shape: its error is then its own, not a sum of steps.
        const size_t kept =
            meshopt_simplify(out.data(), shape.indices.data(), n, positions, count, sizeof(ShapeVertex),
                             target, std::numeric_limits<float>::max(), 0, &relative);
        if (kept == 0 || kept * 10 > last * 9) continue;
        // A closed part that would lose half its volume flattens: a thin leg seen edge on would
        // vanish, though no point of it moves further than its radius.
        if (full_volume) {
            const std::optional<double> v = enclosed_volume(shape, std::span(out).first(kept));
            if (!v || std::abs(*v) < 0.5 * std::abs(*full_volume)) continue;
        }
        SimplifiedLevel level{compact(shape, std::span(out).first(kept)), 0.0f};
        // Two opposite sides may each move by the deviation: the width of a part changes by twice it.
        level.error = 2.0f * std::max(shape_deviation(shape, level.shape), relative * extent);
        if (!std::isfinite(level.error)) continue;
        last = kept;
        levels.push_back(std::move(level));
    }
    return levels;
}

ShapeLevelTable append_shape_levels(std::vector<OrganicShape>& shapes, std::span<const uint16_t> ids) {
    std::vector<std::vector<SimplifiedLevel>> built(ids.size());
    base::parallel_for("shape-levels", ids.size(), [&](size_t k) {
        const uint16_t id = ids[k];
        if (id != 0 && id <= shapes.size()) built[k] = simplify_shape_levels(shapes[id - 1u]);
    });
    ShapeLevelTable table;
    table.slots.assign(shapes.size() + 1, 0);
    for (size_t k = 0; k < ids.size(); ++k) {
        if (built[k].empty() || table.slots[ids[k]] != 0) continue;
        if (shapes.size() + built[k].size() > max_atlas_shapes) break;
        ShapeLevelSet set;
        for (SimplifiedLevel& level : built[k]) {
            shapes.push_back(std::move(level.shape));
            set.shapes[set.count] = uint16_t(shapes.size());
            set.errors[set.count] = level.error;
            ++set.count;
        }
        table.sets.push_back(set);
        table.slots[ids[k]] = uint32_t(table.sets.size());
    }
    return table;
}

std::vector<uint16_t> leveled_shape_ids(const std::vector<Model>& animated, const FirstShapeIds& first) {
    std::vector<uint16_t> ids;
    for (const Model& m : animated) {
        if (m.legion || !is_creature_model(m.id)) continue;
        for (size_t b = 0; b < m.bones.size(); ++b)
            if (const auto id = bone_shape_id(m, b)) ids.push_back(*id);
    }
    for (uint32_t id = first.first_ground_prop_shape; id != 0 && id < first.first_tree_shape; ++id)
        ids.push_back(uint16_t(id));
    return ids;
}

uint8_t shape_level_step(const ShapeLevelSet& set, float allowed, float scale) {
    for (uint8_t level = set.count; level > 0; --level)
        if (allowed > set.errors[level - 1] * scale) return level;
    return 0;
}

const ShapeLevelTable& shape_levels() {
    return shape_atlas().levels;
}

}  // namespace mf::models
