#include "models/held/arsenal_shapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "arsenal.h"
#include "base/json.h"
#include "gun_models.h"
#include "models/animated.h"

namespace mf::models {
namespace {

Model arsenal_fixture_model(std::string id, uint16_t first_shape, uint32_t material,
                            std::initializer_list<std::pair<const char*, std::optional<uint16_t>>> bones) {
    Model m;
    m.id = std::move(id);
    m.first_shape = first_shape;
    m.material = material;
    for (const auto& [name, shape] : bones) {
        Bone b;
        b.name = name;
        b.shape = shape;
        m.bones.push_back(b);
    }
    return m;
}

TEST(ArsenalShapes, NamedShapedBonesOfArsenalModelsOnly) {
    const std::vector<Model> models = {
        arsenal_fixture_model("arsenal-0", 12, 7, {{"a", 0}, {"b", std::nullopt}, {"c", 1}}),
        // Not an arsenal model: its bones stay out, though one shares a name.
        arsenal_fixture_model("arsenalx", 0, 1, {{"x", 0}}),
        arsenal_fixture_model("sword", 0, 1, {{"blade", 0}, {"d", 1}}),
        arsenal_fixture_model("gun-arsenal-1", 0, 1, {{"y", 0}}),
        // A later model with a name already taken keeps the first.
        arsenal_fixture_model("arsenal-1", 40, 9, {{"a", 0}, {"e", 1}}),
    };
    const ArsenalShapeMap map = arsenal_shape_map(models);
    ASSERT_EQ(map.size(), 3u);
    // 105 + first shape + local shape.
    EXPECT_EQ(map.at("a"), (ArsenalShape{117, 7}));
    EXPECT_EQ(map.at("c"), (ArsenalShape{118, 7}));
    EXPECT_EQ(map.at("e"), (ArsenalShape{146, 9}));
    EXPECT_FALSE(map.contains("b"));
    EXPECT_FALSE(map.contains("x"));
    EXPECT_FALSE(map.contains("d"));
    EXPECT_FALSE(map.contains("y"));
}

// The arsenal document's weapons: id, class, kind, length and grip fraction.
struct ArsenalRow {
    std::string id, cls, kind;
    float length = 0.0f, fist = 0.0f;
};
std::vector<ArsenalRow> arsenal_rows() {
    auto doc = base::json::parse(modelgen::embedded_arsenal());
    std::vector<ArsenalRow> rows;
    if (!doc) return rows;
    const auto number = [](const base::json::Value& v) {
        if (const auto* d = std::get_if<double>(&v.data)) return float(*d);
        if (const auto* u = std::get_if<uint64_t>(&v.data)) return float(*u);
        return 0.0f;
    };
    for (const base::json::Value& e : *doc->find("weapons")->as_array())
        rows.push_back({*e.find("id")->as_string(), *e.find("class")->as_string(),
                        *e.find("kind")->as_string(), number(*e.find("length")), number(*e.find("fist"))});
    return rows;
}

TEST(ArsenalShapes, TheArchiveHoldsTenArsenalModelsCoveringEveryWeapon) {
    const std::vector<ArsenalRow> rows = arsenal_rows();
    ASSERT_EQ(rows.size(), 124u);
    std::set<std::string> named;
    for (int k = 0; k < 10; ++k) {
        const Model& m = animated_model("arsenal-" + std::to_string(k));
        for (size_t b = 0; b < m.bones.size(); ++b) {
            ASSERT_TRUE(m.bones[b].shape) << m.id << " " << m.bones[b].name;
            EXPECT_EQ(*m.bones[b].shape, b) << "local shapes run in bone order";
            EXPECT_EQ(m.bones[b].parent, -1);
            EXPECT_TRUE(named.insert(m.bones[b].name).second) << m.bones[b].name;
        }
    }
    EXPECT_EQ(named.size(), 124u);
    ASSERT_EQ(arsenal_shapes().size(), 124u);
    std::set<uint16_t> shapes;
    for (const ArsenalRow& r : rows) {
        const auto found = arsenal_shape(r.id);
        ASSERT_TRUE(found) << r.id;
        EXPECT_TRUE(shapes.insert(found->shape).second) << r.id << ": a shape of its own";
    }
    EXPECT_FALSE(arsenal_shape("no-such-weapon"));
    for (const std::string absent : {"arsenal-10", "arsenal-"})
        for (const Model& m : animated_models())
            EXPECT_NE(m.id, absent);
}

// Each weapon is built along +y from its butt (−fist·length) to its tip ((1 − fist)·length), held
// at the origin; heads and edges face −x; it stays a few hundred triangles.
TEST(ArsenalShapes, EachWeaponSpansItsOwnLengthFromTheHand) {
    const std::vector<ArsenalRow> rows = arsenal_rows();
    const std::vector<modelgen::Rig> rigs = modelgen::arsenal_models(modelgen::embedded_arsenal());
    ASSERT_EQ(rigs.size(), 10u);
    size_t i = 0;
    for (const modelgen::Rig& r : rigs)
        for (size_t b = 0; b < r.model.bones.size(); ++b, ++i) {
            ASSERT_LT(i, rows.size());
            const ArsenalRow& w = rows[i];
            ASSERT_EQ(r.model.bones[b].name, w.id) << "document order";
            ASSERT_TRUE(r.meshes[b]);
            const modelgen::Mesh& mesh = *r.meshes[b];
            EXPECT_LE(mesh.i.size() / 3, 900u) << w.id;
            glm::vec3 low(1e9f), high(-1e9f);
            for (const modelgen::Vert& v : mesh.v) {
                low = glm::min(low, v.p);
                high = glm::max(high, v.p);
                ASSERT_NEAR(glm::length(v.n), 1.0f, 1e-3f) << w.id;
            }
            const float L = w.length, P = -w.fist * L, U = (1.0f - w.fist) * L;
            if (w.kind == "bow" || w.kind == "crossbow") {
                EXPECT_GT(std::max({high.x - low.x, high.y - low.y, high.z - low.z}), 0.9f * L) << w.id;
                continue;
            }
            if (w.kind == "shield") {
                // Face up, as tall along z as the shield, the boss standing out above the board.
                EXPECT_GT(high.z - low.z, 0.55f * L) << w.id;
                EXPECT_LE(high.z - low.z, L + 0.01f) << w.id;
                EXPECT_GT(high.y, 0.06f) << w.id;
                EXPECT_LT(high.y - low.y, 0.2f) << w.id;
                continue;
            }
            EXPECT_NEAR(high.y, U, 0.06f) << w.id << ": the tip";
            EXPECT_GE(low.y, P - 0.05f) << w.id << ": the butt";
            EXPECT_LT(low.y, 0.0f) << w.id << ": something below the hand";
            EXPECT_LT(high.x - low.x, 0.8f) << w.id;
            if (w.cls == "axe" || w.cls == "greataxe") EXPECT_LT(low.x, -0.1f) << w.id << ": the bit";
        }
    EXPECT_EQ(i, rows.size());
}

TEST(ArsenalShapes, TheGeneratorRefusesADocumentWithoutItsWeapons) {
    EXPECT_THROW(modelgen::arsenal_models("{}"), std::runtime_error);
    EXPECT_THROW(modelgen::arsenal_models(R"({"weapons": 3})"), std::runtime_error);
    EXPECT_THROW(modelgen::arsenal_models("not a document"), std::runtime_error);
}

TEST(ArsenalShapes, TheGeneratorGivesTheSameMeshesEachTime) {
    const auto a = modelgen::arsenal_models(modelgen::embedded_arsenal());
    const auto b = modelgen::arsenal_models(modelgen::embedded_arsenal());
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        for (size_t m = 0; m < a[k].meshes.size(); ++m) {
            const auto& x = *a[k].meshes[m];
            const auto& y = *b[k].meshes[m];
            ASSERT_EQ(x.v.size(), y.v.size());
            EXPECT_EQ(std::memcmp(x.v.data(), y.v.data(), x.v.size() * sizeof(modelgen::Vert)), 0);
            EXPECT_EQ(x.i, y.i);
        }
}

}  // namespace
}  // namespace mf::models
