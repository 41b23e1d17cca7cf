#include "world/trees/tree_models.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "models/shapes.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {

namespace {

const models::Model* archive_model(std::string_view id) {
    for (const models::Model& m : models::animated_models())
        if (m.id == id) return &m;
    return nullptr;
}

}  // namespace

std::string tree_model_name(std::string_view id) {
    if (archive_model(id) && find_tree_physics(id)) return std::string(id);
    if (id == "tree-fir-snow") return "tree-fir";
    if (id == "tree-krummholz") return "tree-spruce-young";
    if (id == "tree-spruce-snow") return "tree-spruce";
    if (id == "tree-spruce-snow-young") return "tree-spruce-young";
    return std::string(id);
}

TrunkProfile tree_trunk_profile(const models::Model& model, uint32_t root_has_shape, uint32_t root_bone) {
    TrunkProfile out;
    if (!root_has_shape) return out;
    const auto w = models::pose_world_matrices(model, models::rest_pose(model), glm::mat4(1.0f));
    const auto id = models::bone_shape_id(model, root_bone);
    const auto& shapes = models::shape_atlas().shapes;
    if (!id || *id == 0 || size_t(*id) > shapes.size()) panic("tree root shape beyond the atlas");
    const models::OrganicShape& s = shapes[*id - 1];
    float radius = 0.0f, lo = 3.4028235e38f, hi = -3.4028235e38f;
    std::vector<float> ys;
    for (size_t i = 0; i < s.vertex_count(); ++i) {
        const std::array<float, 3>& v = s.place(i);
        const glm::vec3 p = glm::vec3(w[root_bone] * glm::vec4(v[0], v[1], v[2], 1.0f));
        radius = std::max(radius, std::sqrt(p.x * p.x + p.z * p.z));
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        ys.push_back(p.y);
    }
    out.model_radius = radius;
    out.model_height = hi - std::min(std::max(lo, -0.05f), 0.0f);
    const float base = std::max(lo, 0.0f) + 0.02f;
    for (size_t i = 0; i < s.vertex_count(); ++i)
        if (ys[i] <= base) out.entries.push_back({root_bone, s.place(i)[0], s.place(i)[1], s.place(i)[2]});
    return out;
}

const std::vector<TreeModel>& tree_models() {
    static const std::vector<TreeModel> table = [] {
        std::vector<const models::Model*> archive = models::tree_models_of_archive(models::animated_models());
        const auto E = uint32_t(archive.size());
        std::vector<TreeModel> t;
        t.reserve(kTreeSpeciesCount);
        for (const TreeSpecies& species : tree_species()) {
            const std::string name = tree_model_name(species.id);
            TreeModel row;
            row.model = &models::animated_model(name);
            const Physics* physics = find_tree_physics(name);
            if (!physics) panic("tree physics");
            uint32_t k = E;
            for (uint32_t i = 0; i < E; ++i)
                if (archive[i]->id == name) {
                    k = i;
                    break;
                }
            if (k == E) panic("called `Option::unwrap()` on a `None` value");
            const models::Model& m = *row.model;
            row.root_bone = uint32_t(m.bones.size());
            for (uint32_t b = 0; b < m.bones.size(); ++b)
                if (m.bones[b].name == "root") {
                    row.root_bone = b;
                    row.root_has_shape = m.bones[b].shape ? 1 : 0;
                    break;
                }
            TrunkProfile profile = tree_trunk_profile(m, row.root_has_shape, row.root_bone);
            row.trunk_profile = std::move(profile.entries);
            row.model_radius = profile.model_radius;
            row.model_height = profile.model_height;
            row.wind_clip = models::find_clip(m, "wind");
            if (!row.wind_clip) panic(m.id + " has no clip wind");
            row.gust_clip = models::find_clip(m, "gust");
            if (!row.gust_clip) panic(m.id + " has no clip gust");
            for (uint8_t v = 0; v < 3; ++v)
                row.variants[v] = models::tree_variant(m, v);
            row.display_name = species.display_name;
            row.leaf_bottom = physics->leaf_bottom;
            row.leaf_top = physics->leaf_top;
            row.crown_radius = physics->crown_radius;
            row.leaf_radius = physics->leaf_radius;
            row.trunk_half = std::clamp(physics->trunk_half, 0.12f, 1.5f);
            row.trunk_height = std::clamp(physics->trunk_height, 1.2f, 6.0f);
            const TreeShapeBases bases = tree_shape_bases(k, E);
            row.shape_base = bases.shape_base;
            row.detail_base = bases.detail_base;
            row.extra_base = bases.extra_base;
            row.trunk_block = species.trunk_block;
            row.twig_block = species.twig_block;
            t.push_back(std::move(row));
        }
        return t;
    }();
    return table;
}

const TreeModel& tree_model(uint8_t species) {
    const auto& t = tree_models();
    if (species >= t.size()) panic("index out of bounds: the tree model table has 22 rows");
    return t[species];
}

namespace {

const absl::flat_hash_map<uint16_t, TreeShapeEntry>& tree_shape_index() {
    static const absl::flat_hash_map<uint16_t, TreeShapeEntry> index = [] {
        absl::flat_hash_map<uint16_t, TreeShapeEntry> m;
        const auto& rows = tree_models();
        for (size_t s = 0; s < rows.size(); ++s)
            for (uint8_t v = 0; v < 3; ++v) {
                // Species that share a model share its ids: the later one's entry stands.
                m[uint16_t(rows[s].shape_base + 2 * v)] = {uint8_t(s), v, false};
                for (uint16_t i = 0; i < 4; ++i)
                    m[uint16_t(rows[s].detail_base + 4 * v + i)] = {uint8_t(s), v, true};
            }
        return m;
    }();
    return index;
}

}  // namespace

const TreeShapeEntry* tree_shape_entry(uint16_t id) {
    const auto& index = tree_shape_index();
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &it->second;
}

const std::array<float, 3>& tree_detail_errors(uint8_t species, uint8_t variant) {
    // A frozen copy of what the bake measured, taken once the atlas is built.
    static const std::vector<std::array<float, 3>> errors = [] {
        (void)models::shape_atlas();
        std::vector<std::array<float, 3>> e;
        for (const TreeModel& row : tree_models())
            for (uint8_t v = 0; v < 3; ++v)
                e.push_back(models::tree_lod_errors_of(row.model->id, v));
        return e;
    }();
    if (size_t(species) * 3 + variant >= errors.size()) panic("index out of bounds: a tree variant");
    return errors[size_t(species) * 3 + variant];
}

const models::RootSectors& tree_root_sectors(uint8_t species, uint8_t variant) {
    static const std::vector<models::RootSectors> sectors = [] {
        (void)models::shape_atlas();
        std::vector<models::RootSectors> out;
        for (const TreeModel& row : tree_models())
            for (uint8_t v = 0; v < 3; ++v)
                out.push_back(models::tree_root_sectors_of(row.model->id, v));
        return out;
    }();
    if (size_t(species) * 3 + variant >= sectors.size()) panic("index out of bounds: a tree variant");
    return sectors[size_t(species) * 3 + variant];
}

std::vector<models::QuadSample> variant_root_samples(const TreeModel& row, uint8_t variant) {
    const models::Model& m = *row.model;
    const auto root =
        std::find_if(m.bones.begin(), m.bones.end(), [](const auto& b) { return b.name == "root"; });
    if (root == m.bones.end() || !root->shape) return {};
    const auto bone = size_t(root - m.bones.begin());
    const auto id = models::bone_shape_id(m, bone);
    if (!id) return {};
    const std::optional<models::OrganicShape> shape = models::untessellated_root(*id);
    if (!shape) return {};
    if (variant >= row.variants.size()) panic("index out of bounds: a tree variant");
    const glm::mat4 b = models::pose_world_matrices(m, models::tree_variant_pose(m, row.variants[variant]),
                                                    glm::mat4(1.0f))[bone];
    std::vector<glm::vec3> posed;
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (const models::ShapeVertex& v : shape->vertices) {
        posed.emplace_back(b * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f));
        lo = std::min(lo, posed.back().y);
        hi = std::max(hi, posed.back().y);
    }
    const float c = posed.empty() ? 0.2f : std::max(hi - std::min(std::max(lo, -0.05f), 0.0f), 0.2f);
    const float r = row.trunk_half + 0.26923078f - 0.02f;
    return models::quad_samples(posed, shape->vertices, shape->indices, shape->indices.size() / 6, r, c);
}

const std::vector<std::array<std::vector<models::QuadSample>, 3>>& variant_summaries() {
    static const std::vector<std::array<std::vector<models::QuadSample>, 3>> summaries = [] {
        // The kept roots are complete once the atlas is built.
        (void)models::shape_atlas();
        std::vector<std::array<std::vector<models::QuadSample>, 3>> out;
        for (const TreeModel& row : tree_models())
            out.push_back(
                {variant_root_samples(row, 0), variant_root_samples(row, 1), variant_root_samples(row, 2)});
        return out;
    }();
    return summaries;
}

uint32_t tree_shape_cost(uint16_t id) {
    const auto& shapes = models::shape_atlas().shapes;
    if (id == 0 || size_t(id) > shapes.size())
        panic("tree shape id " + std::to_string(id) + " beyond the atlas");
    return uint32_t(shapes[id - 1].index_count());
}

std::optional<uint16_t> tree_lod_shape(uint16_t id, float detail, float scale) {
    const TreeShapeEntry* entry = tree_shape_entry(id);
    if (!entry) return std::nullopt;
    const TreeModel& row = tree_model(entry->species);
    const std::array<float, 3>& e = tree_detail_errors(entry->species, entry->variant);
    // A stand-in whose error stays below `detail` (a pixel or a shadow texel there) shows nothing more.
    const uint8_t w = tree_lod_step({e[0] * scale, e[1] * scale, e[2] * scale}, detail, 1.0f);
    const uint16_t c = uint16_t(row.detail_base + 4 * entry->variant);
    uint16_t d = entry->is_detail ? uint16_t(c + 3) : uint16_t(row.shape_base + 2 * entry->variant);
    for (uint8_t f = 1; f <= w; ++f) {
        const uint16_t g = uint16_t(c + f - 1);
        if (uint64_t(tree_shape_cost(g)) * 10 < uint64_t(tree_shape_cost(d)) * 9) d = g;
    }
    return d;
}

const TreeLevelRoot* tree_level_root(uint16_t id) {
    static const absl::flat_hash_map<uint16_t, TreeLevelRoot> roots = [] {
        const auto& shapes = models::shape_atlas().shapes;
        absl::flat_hash_map<uint16_t, TreeLevelRoot> out;
        for (const TreeModel& row : tree_models()) {
            for (uint16_t v = 0; v < 3; ++v) {
                for (uint16_t i = 0; i < 3; ++i) {
                    const auto level = uint16_t(row.detail_base + 4 * v + i);
                    if (level == 0 || size_t(level) > shapes.size()) panic("a tree level beyond the atlas");
                    // Block vertices are told apart by a first texture coordinate of −2 or less.
                    models::OrganicShape blocks;
                    for (const models::ShapeVertex& p : shapes[level - 1].vertices)
                        if (p.uv[0] <= -2.0f) blocks.vertices.push_back(p);
                    if (blocks.vertices.empty()) continue;
                    std::vector<models::ShapeBox> box;
                    models::bbox_of_shape_vertices(std::span(&blocks, 1), box);
                    out[level] = {uint16_t(row.extra_base + 11 * v), box[0]};
                }
            }
        }
        return out;
    }();
    const auto it = roots.find(id);
    return it == roots.end() ? nullptr : &it->second;
}

std::vector<uint16_t> tree_lod_shapes(uint8_t level, std::span<const uint16_t> full, const TreeModel& row,
                                      uint8_t variant) {
    if (level == 0) return {full.begin(), full.end()};
    uint64_t sum = 0;
    for (uint16_t id : full)
        sum += tree_shape_cost(id);
    uint16_t pick = uint16_t(row.shape_base + 2 * variant);
    for (uint8_t i = 1; i <= std::min<uint8_t>(level, 3); ++i) {
        const uint16_t candidate = uint16_t(row.detail_base + 4 * variant + i - 1);
        if (uint64_t(tree_shape_cost(candidate)) * 10 < uint64_t(tree_shape_cost(pick)) * 9) pick = candidate;
    }
    if (uint64_t(tree_shape_cost(pick)) * 10 < sum * 9) return {pick};
    return {full.begin(), full.end()};
}

}  // namespace mf::world
