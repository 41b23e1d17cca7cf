// The ships' part layouts: reading a layout against a model list (families, alternatives, sails,
// loose parts, hidden hull bones, broken documents), the embedded layouts and part models, the
// hull and parts drawn from them, the debris that comes off as part models, and the rowboat drawn
// from its own models with its oars shipped or out.
#include "game/ships/sailing/ship_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <set>
#include <string>

#include "game/ships/draw/ships_draw.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_debris.h"
#include "models/animated.h"
#include "models/props/named_props.h"

namespace mf::game {
namespace {

models::Model model(std::string id, float height, std::vector<std::string> bones = {"part"}) {
    models::Model m;
    m.id = std::move(id);
    m.height = height;
    for (uint16_t i = 0; i < bones.size(); ++i) {
        models::Bone b;
        b.name = bones[i];
        b.shape = i;
        m.bones.push_back(std::move(b));
    }
    return m;
}

// A small model list: two props, a tall one, one whose height is not a number, and a hull with
// the fittings of lanterns and barrels (no crates) and a sail bone.
std::vector<models::Model> fixture_models() {
    return {model("a", 1.0f), model("b", 0.5f), model("tall", 5.0f),
            model("nan", std::numeric_limits<float>::quiet_NaN()),
            model("hull", 4.0f, {"hull", "kit_lanterns", "kit_barrels", "sails_0", "sail", "kit_"})};
}

const PartSizes kSizes = {{"a", {1.0f, 1.0f, 1.0f}},
                          {"b", {0.5f, 0.5f, 0.5f}},
                          {"tall", {1.0f, 5.0f, 1.0f}},
                          {"nan", {1.0f, 1.0f, 1.0f}}};

std::string m16(float tx = 0.0f) {
    return "[1,0,0,0,0,1,0,0,0,0,1,0," + std::to_string(tx) + ",0,0,1]";
}

std::string entry(const std::string& family, const std::vector<std::string>& models,
                  const std::string& extra = "", float tx = 0.0f) {
    std::string alts;
    for (size_t k = 0; k < models.size(); ++k)
        alts += (k ? "," : "") + std::string(R"({"model":")") + models[k] + R"(","m":)" + m16(tx + float(k)) +
                "}";
    return R"({"family":")" + family + R"(","alts":[)" + alts + "]" + extra + "}";
}

std::string doc(const std::vector<std::string>& entries) {
    std::string parts;
    for (size_t k = 0; k < entries.size(); ++k)
        parts += (k ? "," : "") + entries[k];
    return R"({"ship":"test","note":"fixture","parts":[)" + parts + "]}";
}

std::vector<std::string> model_ids(const ShipLayout& l, const std::vector<models::Model>& models) {
    std::vector<std::string> out;
    for (const PartPlacement& p : l.parts)
        out.push_back(models.at(p.model).id);
    return out;
}

TEST(ShipLayoutRead, FamiliesLiveOnlyWithEveryModelAndTheHullsFitting) {
    const auto models = fixture_models();
    const std::string text = doc({
        entry("barrels", {"a"}),
        entry("barrels", {"gone"}),                         // drops the whole family
        entry("", {"gone", "b"}, "", 10.0f),                // the second alternative, with its matrix
        entry("crates", {"a"}),                             // no "kit_crates" on the hull
        entry("sails", {"a"}, R"(,"sail":0,"pivot":2.5)"),  // sails need no fitting bone
        entry("lanterns", {"b"}, R"(,"sail":-3,"attach":"hang")"),
        entry("", {"gone"}),
    });
    const ShipLayout on_hull = load_ship_layout(text, "hull", models, kSizes);
    EXPECT_EQ(model_ids(on_hull, models), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(on_hull.live_families, (std::vector<std::string>{"lanterns", "sails"}));
    EXPECT_EQ(on_hull.dropped_families, (std::vector<std::string>{"barrels", "crates"}));
    EXPECT_FLOAT_EQ(on_hull.parts[0].matrix[3].x, 11.0f) << "the chosen alternative's own matrix";
    EXPECT_EQ(on_hull.parts[1].sail, 0u);
    EXPECT_FLOAT_EQ(on_hull.parts[1].pivot, 2.5f);
    EXPECT_FALSE(on_hull.parts[2].sail) << "a negative sail is none";
    EXPECT_EQ(on_hull.parts[2].attach, "hang");
    EXPECT_FALSE(on_hull.parts[0].attach);
    // Hidden: the live families' fittings and the sail bones ("sail" is too short, "kit_" names none).
    EXPECT_EQ(on_hull.hidden_bones, (std::vector<bool>{false, true, false, true, false, false}));

    // Without a hull, or with one the list lacks, the crates stay and no bone is hidden.
    for (const std::optional<std::string_view> hull :
         {std::optional<std::string_view>(), std::optional<std::string_view>("ship-x")}) {
        const ShipLayout free = load_ship_layout(text, hull, models, kSizes);
        EXPECT_EQ(model_ids(free, models), (std::vector<std::string>{"b", "a", "a", "b"}));
        EXPECT_EQ(free.dropped_families, (std::vector<std::string>{"barrels"}));
        EXPECT_TRUE(free.hidden_bones.empty());
    }
    // With no models at all every entry is dropped.
    EXPECT_TRUE(load_ship_layout(text, "hull", {}, kSizes).parts.empty());
}

TEST(ShipLayoutRead, PartsComeLooseOnlyWhenSmallFreeAndSizedAndAtMost48) {
    const auto models = fixture_models();
    struct Case {
        const char* what;
        std::string entry;
        bool loose;
    };
    const Case cases[] = {
        {"a plain store", entry("", {"a"}), true},
        {"a barrel", entry("barrels", {"a"}), true},
        {"kept on board", entry("", {"a"}, R"(,"debris":false)"), false},
        {"a sail's", entry("", {"a"}, R"(,"sail":1)"), false},
        {"taller than 3", entry("", {"tall"}), false},
        {"a height that is no number", entry("", {"nan"}), false},
        {"rigging", entry("masts", {"a"}), false},
        {"a rudder", entry("rudders", {"a"}), false},
        {"a gunport lid", entry("gunports", {"a"}), false},
    };
    for (const Case& c : cases) {
        const ShipLayout l = load_ship_layout(doc({c.entry}), std::nullopt, models, kSizes);
        ASSERT_EQ(l.loose.size(), 1u) << c.what;
        EXPECT_EQ(l.loose[0], c.loose) << c.what;
    }
    // Without a size row a part is never loose.
    PartSizes no_a = kSizes;
    no_a.erase("a");
    EXPECT_FALSE(load_ship_layout(doc({entry("", {"a"})}), std::nullopt, models, no_a).loose.at(0));
    EXPECT_FALSE(load_ship_layout(doc({entry("", {"a"})}), std::nullopt, models, no_a).parts.at(0).size);
    // 60 qualifying parts behind a tall one: the first 48 in order come loose.
    std::vector<std::string> many = {entry("", {"tall"})};
    for (int k = 0; k < 60; ++k)
        many.push_back(entry("", {k % 2 ? "a" : "b"}));
    const ShipLayout l = load_ship_layout(doc(many), std::nullopt, models, kSizes);
    ASSERT_EQ(l.loose.size(), 61u);
    EXPECT_EQ(std::count(l.loose.begin(), l.loose.end(), true), 48);
    EXPECT_TRUE(l.loose[48]);
    EXPECT_FALSE(l.loose[49]);
}

TEST(ShipLayoutRead, ABrokenDocumentGivesTheEmptyLayout) {
    const auto models = fixture_models();
    const std::string good = entry("", {"a"});
    struct Case {
        const char* what;
        std::string text;
        size_t parts;
    };
    const Case cases[] = {
        {"readable", doc({good}), 1},
        {"spaces after it", doc({good}) + " \n\t", 1},
        {"no parts (read without a hull)", R"({"parts":[]})", 0},
        {"not JSON", "{\"parts\":[", 0},
        {"no \"parts\"", R"({"ship":"x"})", 0},
        {"no family", R"({"parts":[{"alts":[{"model":"a","m":)" + m16() + "}]}]}", 0},
        {"no alts", R"({"parts":[{"family":""}]})", 0},
        {"no model", R"({"parts":[{"family":"","alts":[{"m":)" + m16() + "}]}]}", 0},
        {"no m", R"({"parts":[{"family":"","alts":[{"model":"a"}]}]})", 0},
        {"15 numbers",
         R"({"parts":[{"family":"","alts":[{"model":"a","m":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]}]}]})", 0},
        {"17 numbers",
         R"({"parts":[{"family":"","alts":[{"model":"a","m":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,1]}]}]})", 0},
        {"a key twice", R"({"parts":[{"family":"","family":"","alts":[{"model":"a","m":)" + m16() + "}]}]}",
         0},
        {"text after it", doc({good}) + "x", 0},
    };
    for (const Case& c : cases) {
        // An empty list read against a hull still says which bones stay: none are hidden.
        const bool bare = std::string_view(c.what).starts_with("no parts");
        const ShipLayout l = load_ship_layout(
            c.text, bare ? std::nullopt : std::optional<std::string_view>("hull"), models, kSizes);
        EXPECT_EQ(l.parts.size(), c.parts) << c.what;
        if (c.parts == 0) {
            EXPECT_TRUE(l.hidden_bones.empty() && l.live_families.empty() && l.dropped_families.empty() &&
                        l.loose.empty())
                << c.what;
        }
    }
    EXPECT_TRUE(read_part_sizes("{\"a\":[1,2]}").empty());
    EXPECT_TRUE(read_part_sizes("[").empty());
}

// ---- The embedded layouts and part models ----

TEST(ShipLayouts, EveryShipPlacesAllItsPartsOnItsHull) {
    struct Case {
        saved::ShipKind kind;
        size_t parts, loose, sail_parts;
        std::set<float> pivots;
    };
    const Case cases[] = {
        {saved::ShipKind::Sloop, 33, 23, 2, {7.5f}},
        {saved::ShipKind::Cog, 69, 48, 1, {22.5f}},
        {saved::ShipKind::Galleon, 142, 48, 7, {40.7333f, 50.2667f, 39.4333f}},
    };
    for (const Case& c : cases) {
        const ShipLayout& l = ship_layout(c.kind);
        const HullSpec& h = hull_spec(c.kind);
        EXPECT_EQ(l.parts.size(), c.parts);
        EXPECT_TRUE(l.dropped_families.empty());
        EXPECT_EQ(size_t(std::count(l.loose.begin(), l.loose.end(), true)), c.loose);
        size_t sails = 0;
        std::set<float> pivots;
        for (const PartPlacement& p : l.parts) {
            ASSERT_TRUE(p.size) << "every model has its size row";
            if (p.sail) {
                ++sails;
                pivots.insert(p.pivot);
            }
            // A prop resting on board stands on a deck (the castle at most 8 m up) inside the beam, in
            // metres.
            if (p.attach == "rest") {
                const glm::vec3 at(p.matrix[3]);
                EXPECT_GE(at.y, h.deck - 0.01f);
                EXPECT_LE(at.y, h.deck + 8.0f);
                EXPECT_LE(std::fabs(at.x), 0.5f * h.beam);
                EXPECT_GE(at.z, h.bounds_min.z);
                EXPECT_LE(at.z, h.bounds_max.z);
            }
        }
        EXPECT_EQ(sails, c.sail_parts);
        EXPECT_EQ(pivots, c.pivots);
        // The hull's own fittings all give way to the parts.
        const models::Model* hull = models::find_archive_model(h.id);
        ASSERT_NE(hull, nullptr);
        ASSERT_EQ(l.hidden_bones.size(), hull->bones.size());
        for (size_t b = 0; b < hull->bones.size(); ++b)
            EXPECT_EQ(l.hidden_bones[b], hull->bones[b].name != "hull") << hull->bones[b].name;
    }
    // The sloop's telling rows: the mainsail and the anchor over the side.
    const ShipLayout& sloop = ship_layout(saved::ShipKind::Sloop);
    const auto& all = models::animated_models();
    const auto find = [&](const ShipLayout& l, std::string_view id) -> const PartPlacement& {
        for (const PartPlacement& p : l.parts)
            if (all[p.model].id == id) return p;
        ADD_FAILURE() << id;
        return l.parts.front();
    };
    const PartPlacement& main = find(sloop, "shippart-sail-main");
    EXPECT_FLOAT_EQ(main.matrix[2][2], 1.42807f);
    EXPECT_EQ(glm::vec3(main.matrix[3]), glm::vec3(0.0f, 9.1875f, 1.6875f));
    const PartPlacement& anchor = find(sloop, "shippart-anchor");
    EXPECT_EQ(anchor.attach, "-x");
    EXPECT_EQ(glm::vec3(anchor.matrix[3]), glm::vec3(3.2788f, 2.85f, -9.5f));

    const ShipLayout& boat = load_rowboat_layout();
    ASSERT_EQ(boat.parts.size(), 3u);
    EXPECT_EQ(std::count(boat.loose.begin(), boat.loose.end(), true), 3);
    EXPECT_EQ(all[boat.parts[0].model].id, "shippart-rope-coil");
    EXPECT_EQ(glm::vec3(boat.parts[1].matrix[3]), glm::vec3(0.25f, 0.46312f, -0.975f));
    EXPECT_EQ(glm::vec3(boat.parts[2].matrix[0]), glm::vec3(0.0f, 0.0f, -1.0f)) << "the fish box turned";
}

TEST(ShipLayouts, EachPartModelIsAsTallAsItsSizeRow) {
    const PartSizes& sizes = load_ship_part_sizes();
    EXPECT_EQ(sizes.size(), 53u);
    EXPECT_EQ(sizes.at("shippart-barrel"), (std::array<float, 3>{0.7506f, 0.9906f, 0.675f}));
    EXPECT_EQ(sizes.at("shippart-yard"), (std::array<float, 3>{12.0f, 0.5f, 0.4513f}));
    EXPECT_EQ(sizes.at("shippart-rope-coil"), (std::array<float, 3>{0.8f, 0.25f, 0.8f}));
    for (const auto& [id, size] : sizes) {
        const models::Model* m = models::find_archive_model(id);
        ASSERT_NE(m, nullptr) << id;
        // The archive keeps heights to three decimals.
        EXPECT_NEAR(m->height, size[1], 5e-4f) << id;
        EXPECT_TRUE(m->bones.at(0).shape) << id;
    }
    for (const char* id : {"rowboat", "rowboat-oar"})
        EXPECT_NE(models::find_archive_model(id), nullptr) << id;
}

// ---- Drawing ----

TEST(ShipHullBones, FittingsGiveWayToPartsDamageAndFire) {
    const models::Model hull = model(
        "hull", 4.0f, {"hull", "kit_tables", "kit_hammocks", "kit_barrels", "kit_masts", "sails_0", "kit_"});
    const std::vector<glm::mat4> world(hull.bones.size(), glm::mat4(1.0f));
    struct Case {
        const char* what;
        std::vector<bool> hidden;
        bool staved, burning;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"whole",
         {},
         false,
         false,
         {"hull", "kit_tables", "kit_hammocks", "kit_barrels", "kit_masts", "sails_0", "kit_"}},
        {"staved", {}, true, false, {"hull", "kit_tables", "kit_hammocks", "kit_"}},
        {"burning",
         {},
         false,
         true,
         {"hull", "kit_tables", "kit_hammocks", "kit_barrels", "kit_masts", "kit_"}},
        {"hidden, then staved", {false, true}, true, false, {"hull", "kit_hammocks", "kit_"}},
        {"hidden past its end",
         {false, false, true},
         false,
         false,
         {"hull", "kit_tables", "kit_barrels", "kit_masts", "sails_0", "kit_"}},
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> out;
        draw_hull_bones(hull, world, glm::vec4(1.0f), c.hidden, c.staved, c.burning, out);
        std::vector<std::string> drawn;
        for (const models::PosedPart& p : out)
            for (size_t b = 0; b < hull.bones.size(); ++b)
                if (models::bone_shape_id(hull, b) == p.shape) drawn.push_back(hull.bones[b].name);
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

// The instances whose shape is that of `id`'s model.
std::vector<models::PosedPart> of_model(const std::vector<models::PosedPart>& parts, std::string_view id) {
    const models::Model* m = models::find_archive_model(id);
    std::vector<models::PosedPart> out;
    for (const models::PosedPart& p : parts)
        if (m && p.shape == models::bone_shape_id(*m, 0)) out.push_back(p);
    return out;
}

TEST(ShipDraw, AShipDrawsItsHullAndPlacedPartsBySailDamageAndDistance) {
    const models::Model* hull = models::find_archive_model("ship-sloop");
    ASSERT_NE(hull, nullptr);
    const ShipLayout& layout = ship_layout(saved::ShipKind::Sloop);
    const auto draw = [&](float sail, bool staved, bool near, float burning) {
        Ship s = new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f);
        s.sail = sail;
        s.staved = staved;
        if (burning > 0.0f) s.state = burning;
        std::vector<models::PosedPart> parts;
        draw_ship(s, hull, nullptr, parts, &layout, near);
        return parts;
    };
    // Near, under full sail: the hull bone and every placed part, each one instance.
    const auto full = draw(1.0f, false, true, 0.0f);
    EXPECT_EQ(full.size(), 1u + layout.parts.size());
    ASSERT_EQ(of_model(full, "shippart-sail-main").size(), 1u);
    ASSERT_EQ(of_model(full, "shippart-barrel").size(), 4u);
    // Furled: the sails gather to a tenth of their height about the boom.
    const auto furled = draw(0.0f, false, true, 0.0f);
    const float tall = glm::length(glm::vec3(of_model(full, "shippart-sail-main")[0].model[1]));
    const models::PosedPart low = of_model(furled, "shippart-sail-main").at(0);
    EXPECT_NEAR(glm::length(glm::vec3(low.model[1])), 0.1f * tall, 1e-4f);
    const glm::vec3 base = glm::vec3(ship_model_matrix(new_ship(saved::ShipKind::Sloop, {0, 3, 0}, 0.0f))[3]);
    EXPECT_NEAR(low.model[3].y - base.y, 7.5f + 0.1f * (9.1875f - 7.5f), 1e-3f);
    // Far off, the parts under 1.2 tall are left out, the masts kept.
    const auto far = draw(1.0f, false, false, 0.0f);
    EXPECT_TRUE(of_model(far, "shippart-barrel").empty());
    EXPECT_EQ(of_model(far, "shippart-mast-section").size(), of_model(full, "shippart-mast-section").size());
    EXPECT_EQ(of_model(far, "shippart-sail-main").size(), 1u);
    // Burning: no sails. Staved: the sloop has lost every placed part; the hull remains.
    EXPECT_TRUE(of_model(draw(1.0f, false, true, 20.0f), "shippart-sail-main").empty());
    EXPECT_EQ(of_model(draw(1.0f, false, true, 20.0f), "shippart-barrel").size(), 4u);
    EXPECT_EQ(draw(1.0f, true, true, 0.0f).size(), 1u);
}

TEST(ShipDraw, ARowboatIsDrawnFromItsModelsWithItsDeckAndOarsShippedOrOut) {
    ShipsState ships;
    Boat b;
    b.position = {0.0f, 3.0f, 0.0f};
    ships.boats.push_back(b);
    const auto oar_blades = [&](std::optional<uint64_t> riding, float phase) {
        ships.riding_boat = riding;
        ships.boats[0].stroke_phase = phase;
        std::vector<models::PosedPart> parts;
        draw_boats(ships, parts);
        EXPECT_EQ(of_model(parts, "rowboat").size(), 1u);
        EXPECT_EQ(of_model(parts, "shippart-rope-coil").size(), 1u);
        EXPECT_EQ(of_model(parts, "shippart-lantern").size(), 1u);
        EXPECT_EQ(of_model(parts, "shippart-fish-crate").size(), 1u);
        std::vector<glm::vec3> tips;
        for (const models::PosedPart& p : of_model(parts, "rowboat-oar"))
            tips.push_back(glm::vec3(p.model * glm::vec4(0.0f, -1.9f, 0.0f, 1.0f)));
        return tips;
    };
    // Shipped: the blades lie along the gunwales above the keel, inside the beam.
    for (const glm::vec3& tip : oar_blades(std::nullopt, 0.0f)) {
        EXPECT_GT(tip.y, 3.2f);
        EXPECT_LT(std::fabs(tip.x), 0.9f);
    }
    // Rowing: both blades are out over the sides and down in the water.
    const auto out = oar_blades(0, 0.3f);
    ASSERT_EQ(out.size(), 2u);
    for (const glm::vec3& tip : out) {
        EXPECT_GT(std::fabs(tip.x), 1.2f);
        EXPECT_LT(tip.y, 3.0f);
    }
    EXPECT_LT(out[0].x * out[1].x, 0.0f) << "one oar each side";
}

// ---- Debris ----

TEST(ShipDebrisParts, ABreakUpThrowsTheLoosePartsAsTheirModels) {
    const auto& all = models::animated_models();
    Ship s = new_ship(saved::ShipKind::Sloop, {50.0f, 3.0f, 20.0f}, 0.0f);
    ShipDebris d;
    shatter_ship(d, s, {0.0f, 1.0f, hull_spec(s).bounds_min.z}, 4.5f);
    const ShipLayout& layout = ship_layout(saved::ShipKind::Sloop);
    size_t stores = 0, masts = 0, sails = 0, boxes = 0;
    for (const ShipDebrisPiece& p : d.pieces) {
        if (p.kind != 1) {
            boxes += p.tint_class == kPlankTint ? 0 : 1;
            continue;
        }
        const std::string& id = all.at(p.model).id;
        if (p.hinge) {
            masts += id == "shippart-mast-section" ? 1 : 0;
            sails += id == "shippart-sail-square" ? 1 : 0;
        } else {
            ++stores;
        }
        if (id == "shippart-barrel") {
            EXPECT_EQ(p.tint_class, kDarkTint);
            EXPECT_FLOAT_EQ(p.density, 0.5f);
        }
    }
    EXPECT_EQ(stores, 23u) << "the sloop's loose parts";
    EXPECT_EQ(masts, 1u);
    EXPECT_EQ(sails, 2u);
    EXPECT_EQ(boxes, 0u) << "no plain store boxes beside the parts";
    // The anchor starts where it hung on the hull, its centre half its height up the part.
    for (const ShipDebrisPiece& p : d.pieces)
        if (p.kind == 1 && all[p.model].id == "shippart-anchor") {
            const PartPlacement* anchor = nullptr;
            for (const PartPlacement& q : layout.parts)
                if (all[q.model].id == "shippart-anchor") anchor = &q;
            ASSERT_NE(anchor, nullptr);
            EXPECT_NEAR(glm::distance(p.position, ship_local_to_world(s, {3.2788f, 2.85f + 1.1f, -9.5f})),
                        0.0f, 1e-3f);
            EXPECT_EQ(p.tint_class, kTanTint);
            EXPECT_FLOAT_EQ(p.density, 4.0f) << "an anchor sinks at once";
        }
    // Drawn, a model piece puts its pivot point at its position.
    std::vector<models::PosedPart> parts;
    draw_ship_debris(d, s.position, parts);
    for (const ShipDebrisPiece& p : d.pieces) {
        if (p.kind != 1 || p.hinge) continue;
        const models::Model& m = all[p.model];
        bool found = false;
        for (const models::PosedPart& part : parts)
            if (part.shape == models::bone_shape_id(m, 0) &&
                glm::distance(glm::vec3(part.model * glm::vec4(p.model_pivot, 1.0f)), p.position) < 1e-3f)
                found = true;
        EXPECT_TRUE(found) << m.id;
    }
    // A galleon's cannons go down like its anchor.
    ShipDebris g;
    shatter_ship(g, new_ship(saved::ShipKind::Galleon, {0.0f, 3.0f, 0.0f}, 0.0f), {0.0f, 1.0f, 0.0f}, 5.0f);
    size_t cannons = 0;
    for (const ShipDebrisPiece& p : g.pieces)
        if (p.kind == 1 && all[p.model].id == "shippart-cannon") {
            ++cannons;
            EXPECT_FLOAT_EQ(p.density, 4.0f);
        }
    EXPECT_GT(cannons, 0u);
}

}  // namespace
}  // namespace mf::game
