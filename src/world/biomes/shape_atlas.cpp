// Stand-in for the organic shape atlas (see the header): sizes are plausible per kind of prop,
// taken from the catalogues' layers and a hash of the record's position.
#include "world/biomes/shape_atlas.h"

#include <fmt/format.h>

#include "base/hash.h"
#include "base/panic.h"
#include "world/biomes/decor_catalogues.h"
#include "world/biomes/ground_props.h"

namespace mf::world {
namespace {

float jitter(uint64_t key) {
    return 0.8f + 0.4f * static_cast<float>(base::splitmix64(key) >> 40) * 5.9604645e-8f;
}

struct Size {
    float half, height;
};

Size flora_size(std::string_view layer) {
    if (layer == "shrub") return {0.7f, 1.4f};
    if (layer == "flower") return {0.3f, 0.5f};
    if (layer == "rock") return {0.6f, 0.9f};
    if (layer == "grass") return {0.4f, 0.8f};
    if (layer == "herb") return {0.35f, 0.6f};
    if (layer == "fungus") return {0.25f, 0.35f};
    if (layer == "sapling") return {0.5f, 1.6f};
    if (layer == "ground") return {0.6f, 0.1f};
    if (layer == "log") return {1.2f, 0.6f};
    if (layer == "fern") return {0.5f, 0.8f};
    if (layer == "stump") return {0.45f, 0.7f};
    if (layer == "float") return {0.5f, 0.05f};
    return {0.3f, 2.0f};  // vines, epiphytes and lianas hang along a trunk
}

Size ground_size(uint16_t kind) {
    if (kind >= 41) {
        const SurfacePropSpec& s = surface_prop_spec(kind).value();
        switch (s.cover) {
            case 0:
                return {0.6f, 1.1f};
            case 1:
                return {0.4f, 0.3f};
            case 2:
                return {1.0f, 0.5f};
            default:
                return {0.5f, 0.5f};
        }
    }
    if (kind == 5 || kind == 6 || kind == 19 || kind == 20 || kind == 26) return {1.3f, 0.6f};
    if (kind == 3 || kind == 13 || kind == 21) return {0.9f, 1.4f};
    if (kind >= 29) return {0.45f, 0.35f};
    return {0.4f, 0.4f};
}

ShapeAtlas build() {
    ShapeAtlas a;
    const auto add = [&](Size s, uint64_t key) {
        const float j = jitter(key);
        a.shapes.push_back(box_shape(s.half * j, s.height * j, s.half * j * 0.9f));
    };
    a.first_flora_shape = 1;
    const auto& flora = flora_prop_specs();
    for (std::size_t p = 0; p < flora.size(); ++p) {
        for (int lod = 0; lod < 3; ++lod)
            add(flora_size(flora[p].layer), p);
    }
    a.first_cave_prop_shape = static_cast<uint16_t>(a.shapes.size() + 1);
    for (std::size_t i = 0; i < cave_prop_specs().size(); ++i)
        add({0.5f, 1.0f}, 0x1000 + i);
    a.first_sea_prop_shape = static_cast<uint16_t>(a.shapes.size() + 1);
    for (std::size_t i = 0; i < sea_prop_specs().size(); ++i)
        add({0.6f, 0.8f}, 0x2000 + i);
    a.first_sea_life_shape = static_cast<uint16_t>(a.shapes.size() + 1);
    for (std::size_t i = 0; i < sea_life_specs().size(); ++i)
        add({0.4f, 0.6f}, 0x3000 + i);
    if (a.shapes.size() > 3345) mf::panic("the stand-in atlas overruns the ground-prop shapes");
    while (a.shapes.size() < 3345)
        a.shapes.push_back(box_shape(0.5f, 1.0f, 0.5f));
    for (uint16_t kind = 0; kind <= 28; ++kind)
        add(ground_size(kind), 0x4000 + kind);
    for (uint16_t kind = 41; kind <= 94; ++kind)
        add(ground_size(kind), 0x4000 + kind);
    for (uint16_t kind = 29; kind <= 40; ++kind) {
        a.model_first_shape.emplace_back(std::string(stone_model_name(kind)),
                                         static_cast<uint16_t>(a.shapes.size() + 1));
        add(ground_size(kind), 0x4000 + kind);
    }
    return a;
}

}  // namespace

ShapeMesh box_shape(float hx, float height, float hz) {
    ShapeMesh m;
    for (int i = 0; i < 8; ++i) {
        ShapeVertex v;
        v.position = {(i & 1) ? hx : -hx, (i & 2) ? height : 0.0f, (i & 4) ? hz : -hz};
        v.normal = {0.0f, 1.0f, 0.0f};
        v.uv = {(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f};
        m.vertices.push_back(v);
    }
    static constexpr uint32_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                              {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    for (const auto& f : kFaces)
        m.indices.insert(m.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return m;
}

const ShapeAtlas& shape_atlas() {
    static const ShapeAtlas atlas = build();
    return atlas;
}

const ShapeMesh& atlas_shape(uint16_t id) {
    const auto& shapes = shape_atlas().shapes;
    if (id == 0 || id > shapes.size()) mf::panic(fmt::format("shape id {} is not in the atlas", id));
    return shapes[id - 1u];
}

uint16_t stone_shape(uint16_t kind) {
    if (kind <= 28) return static_cast<uint16_t>(3346 + kind);
    if (kind >= 41) return static_cast<uint16_t>(3334 + kind);
    const std::string_view name = stone_model_name(kind);
    for (const auto& [model, first] : shape_atlas().model_first_shape)
        if (model == name) return first;
    mf::panic(fmt::format("the model archive holds no stone model `{}`", name));
}

}  // namespace mf::world
