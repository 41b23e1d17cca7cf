// The spacecraft models: "craft-<id>" for the 94 types with colliders, their bones and meshes as the
// game draws them, and the collider document kept in the assets, which must be what the generator
// makes of the same shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "base/files.h"
#include "base/json.h"
#include "crafts.h"
#include "models/animated.h"
#include "models/shapes.h"

namespace mf::models {
namespace {
namespace craft_model_cases {

const modelgen::CraftModels& built_crafts() {
    static const modelgen::CraftModels c =
        modelgen::craft_models(modelgen::embedded_spacecraft_catalogue(), 1 << 20);
    return c;
}

// The catalogue's ids in order.
std::vector<std::string> catalogue_ids() {
    auto doc = base::json::parse(modelgen::embedded_spacecraft_catalogue());
    std::vector<std::string> out;
    if (!doc || !doc->as_array()) return out;
    for (const auto& r : *doc->as_array())
        out.push_back(*r.find("id")->as_string());
    return out;
}

TEST(CraftModels, TheAssetsColliderDocumentIsTheGeneratorsOwn) {
    const auto text = base::read_file_text(
        std::string(MF_TEST_DATA) + "/../../assets/catalogues/craft-colliders.json", 8 * 1024 * 1024);
    ASSERT_TRUE(text && *text);
    EXPECT_TRUE(**text == modelgen::craft_colliders_document(built_crafts().colliders))
        << "assets/catalogues/craft-colliders.json is stale: gen_models --craft-colliders rewrites it";
    // Built twice, the same bytes.
    const auto again = modelgen::craft_models(modelgen::embedded_spacecraft_catalogue(), 1 << 20);
    EXPECT_EQ(modelgen::craft_colliders_document(again.colliders),
              modelgen::craft_colliders_document(built_crafts().colliders));
}

TEST(CraftModels, EveryTypeButTheEighteenRecipeHullsHasAModelInCatalogueOrder) {
    const std::set<std::string> recipe = {
        "stinger", "harrier", "swift",       "raptor", "corsair", "pike",   "arrowhead", "scythe",  "firefly",
        "gnat",    "sutler",  "barge-queen", "stoat",  "marten",  "weasel", "tempest",   "monsoon", "squall"};
    std::vector<std::string> want;
    for (const std::string& id : catalogue_ids())
        if (!recipe.contains(id)) want.push_back("craft-" + id);
    ASSERT_EQ(want.size(), 94u);
    const auto& c = built_crafts();
    ASSERT_EQ(c.rigs.size(), 94u);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(c.rigs[i].model.id, want[i]);
        EXPECT_EQ(c.colliders[i].model, want[i]);
        EXPECT_EQ("craft-" + c.colliders[i].ship, want[i]);
    }
    // The embedded archive holds them by those names among its 552 models.
    std::vector<std::string> archived;
    for (const Model& m : animated_models())
        if (m.id.starts_with("craft-")) archived.push_back(m.id);
    EXPECT_EQ(archived, want);
    EXPECT_EQ(animated_models().size(), 552u);
}

// Hull and upper parts inside the collider bounds; legs below the ground line down to the gear
// height and only on crafts that can land; a glow disc at every engine; a few thousand triangles.
TEST(CraftModels, MeshesKeepToTheirBoundsLegsAndEngines) {
    const auto& c = built_crafts();
    std::map<std::string, std::string> classes;
    auto doc = base::json::parse(modelgen::embedded_spacecraft_catalogue());
    ASSERT_TRUE(doc && doc->as_array());
    for (const auto& r : *doc->as_array())
        classes[*r.find("id")->as_string()] = *r.find("class")->as_string();
    for (size_t i = 0; i < c.rigs.size(); ++i) {
        const modelgen::Rig& rig = c.rigs[i];
        const modelgen::CraftCollider& col = c.colliders[i];
        const float length = col.max.z - col.min.z;
        const float tol = 0.02f * length;
        size_t triangles = 0;
        bool gear = false, glow = false;
        for (size_t b = 0; b < rig.model.bones.size(); ++b) {
            const std::string& name = rig.model.bones[b].name;
            ASSERT_EQ(rig.model.bones[b].shape.has_value(), rig.meshes[b].has_value()) << rig.model.id;
            if (!rig.meshes[b]) continue;
            const modelgen::Mesh& m = *rig.meshes[b];
            triangles += m.i.size() / 3;
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (const modelgen::Vert& v : m.v) {
                lo = glm::min(lo, v.p);
                hi = glm::max(hi, v.p);
            }
            if (name == "gear") {
                gear = true;
                EXPECT_LT(lo.y, -0.01f) << rig.model.id << " legs stand below the hull";
                continue;
            }
            if (name == "engine_glow") glow = true;
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(lo[k], col.min[k] - tol) << rig.model.id << " " << name << " axis " << k;
                EXPECT_LE(hi[k], col.max[k] + tol) << rig.model.id << " " << name << " axis " << k;
            }
        }
        EXPECT_TRUE(glow) << rig.model.id;
        EXPECT_LE(triangles, 4000u) << rig.model.id;
        EXPECT_GE(triangles, 150u) << rig.model.id;
        EXPECT_EQ(rig.model.bones.front().name, "hull") << rig.model.id;
        EXPECT_EQ(rig.model.bones.front().parent, -1) << rig.model.id;
        // Carriers, battleships and motherships have no landing gear; every other class has.
        const std::string& cls = classes.at(col.ship);
        EXPECT_EQ(gear, cls != "carrier" && cls != "battleship" && cls != "mothership") << rig.model.id;
    }
}

// Every hull, upper and glow mesh is closed and faces outward: each edge is run as often one way
// as the other by its triangles, but for the nozzles' open mouths on the rear face.
TEST(CraftModels, SurfacesAreClosedButForTheNozzleMouths) {
    const auto& c = built_crafts();
    for (size_t i = 0; i < c.rigs.size(); ++i) {
        const modelgen::Rig& rig = c.rigs[i];
        const float rear = c.colliders[i].max.z;
        for (size_t b = 0; b < rig.model.bones.size(); ++b) {
            if (!rig.meshes[b] || rig.model.bones[b].name == "gear") continue;
            const modelgen::Mesh& m = *rig.meshes[b];
            std::map<std::array<float, 6>, int> edges;
            for (size_t t = 0; t + 2 < m.i.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    glm::vec3 p = m.v[m.i[t + size_t(e)]].p, q = m.v[m.i[t + size_t((e + 1) % 3)]].p;
                    if (p == q) continue;
                    int way = 1;
                    if (std::tie(q.x, q.y, q.z) < std::tie(p.x, p.y, p.z)) {
                        std::swap(p, q);
                        way = -1;
                    }
                    edges[{p.x, p.y, p.z, q.x, q.y, q.z}] += way;
                }
            size_t open = 0;
            for (const auto& [e, n] : edges)
                if (n != 0) {
                    ++open;
                    EXPECT_NEAR(e[2], rear, 1e-3f) << rig.model.id << " " << rig.model.bones[b].name;
                    EXPECT_NEAR(e[5], rear, 1e-3f) << rig.model.id << " " << rig.model.bones[b].name;
                }
            if (rig.model.bones[b].name != "hull")
                EXPECT_EQ(open, 0u) << rig.model.id << " " << rig.model.bones[b].name;
        }
    }
}

}  // namespace craft_model_cases
}  // namespace
}  // namespace mf::models
