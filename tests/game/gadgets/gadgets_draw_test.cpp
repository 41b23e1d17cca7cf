// What the gadgets show in the world: the pieces each state gives, their colours and lamps.
#include "game/gadgets/gadgets_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <vector>

#include "game/core/glow.h"
#include "game/gadgets/gadgets_state.h"
#include "game/records/items/slot.h"

namespace mf::game {
namespace {

bool is_lamp(const models::PosedPart& p) {
    return p.packed_material == kGadgetGlowMaterial && p.tint.w >= 6.0f;
}

struct Drawn {
    std::vector<models::PosedPart> pieces;
    std::vector<models::PosedPart> models;
    size_t lamps() const { return static_cast<size_t>(std::count_if(pieces.begin(), pieces.end(), is_lamp)); }
};

Drawn draw(const GadgetsState& g, const GadgetDrawView& v) {
    Drawn d;
    gadget_draw_instances(g, v, d.pieces, d.models);
    return d;
}

// The pieces of each gadget state: per pad 8 beads and a mote when paired, one lamp for the
// nearest pad within 20; 26 per portal; 11 for the blink landing only with the teleporter in
// hand; the drone's model and lamp; the shield's dots (only those ahead in first person) and its
// crackle when struck; 16 sparks per flash and a lamp for the last.
TEST(GadgetDraw, EachStateGivesItsPieces) {
    struct Case {
        const char* what;
        std::function<void(GadgetsState&, GadgetDrawView&)> set;
        size_t pieces;
        size_t models;
        size_t lamps;
    };
    const Case cases[] = {
        {"nothing", [](GadgetsState&, GadgetDrawView&) {}, 0, 0, 0},
        {"a lone pad",
         [](GadgetsState& g, GadgetDrawView&) {
             g.pads = {{0, 1, 0}};
         },
         9, 1, 1},
        {"a pair of pads",
         [](GadgetsState& g, GadgetDrawView&) {
             g.pads = {{0, 1, 0}, {5, 1, 0}};
         },
         19, 2, 1},
        {"pads far away",
         [](GadgetsState& g, GadgetDrawView&) {
             g.pads = {{30, 1, 0}};
         },
         8, 1, 0},
        {"both portals",
         [](GadgetsState& g, GadgetDrawView&) {
             g.portals = {{{0, 3, -5}, {0, 0, 1}, 0}, {{4, 0, 0}, {0, 1, 0}, 1}};
         },
         52, 0, 2},
        {"the blink landing in hand",
         [](GadgetsState& g, GadgetDrawView& v) {
             v.held = item::Teleporter;
             g.teleport_target_ok = 1;
         },
         11, 0, 0},
        {"the blink landing, another item",
         [](GadgetsState& g, GadgetDrawView&) { g.teleport_target_ok = 1; }, 0, 0, 0},
        {"the drone out", [](GadgetsState& g, GadgetDrawView&) { g.drone.active = 1; }, 1, 1, 1},
        {"the shield seen from outside",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.shield_up = 1;
             v.view_mode = 1;
         },
         18, 0, 0},
        {"the shield struck, from outside",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.shield_hit_flash = 0.35f;
             v.view_mode = 1;
         },
         24, 0, 0},
        {"two flashes",
         [](GadgetsState& g, GadgetDrawView&) {
             g.teleport_rings = {{{0, 1, 0}, {1, 0, 0}, 0.1f}, {{3, 1, 0}, {0, 0, 1}, 0.5f}};
         },
         33, 0, 1},
        {"the boots and glider in first person",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.boots_on = 1;
             v.gliding = 1;
         },
         0, 0, 0},
        {"the boots and glider from outside",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.boots_on = 1;
             v.gliding = 1;
             v.view_mode = 1;
         },
         10, 0, 0},
        {"the jetpack thrusting from outside",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.jetpack_thrust = 1;
             v.view_mode = 1;
         },
         11, 1, 1},
        {"a hook in flight",
         [](GadgetsState& g, GadgetDrawView&) {
             g.grapple.state = -1;
             g.grapple.hook = {0.0f, 2.0f, -5.0f};
         },
         4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GadgetsState g;
        GadgetDrawView v;
        v.feet = {0.5f, 1.0f, 0.5f};
        v.eye = v.feet + glm::vec3(0.0f, 1.6f, 0.0f);
        c.set(g, v);
        const Drawn d = draw(g, v);
        EXPECT_EQ(d.pieces.size(), c.pieces);
        EXPECT_EQ(d.models.size() >= 1, c.models >= 1);
        EXPECT_EQ(d.lamps(), c.lamps);
    }
}

// The portals glow blue and orange, with lamps of their colours' kinds; a paired pad pulses
// brighter than a lone one; the blink landing dims while it cools.
TEST(GadgetDraw, ColoursFollowTheState) {
    GadgetsState g;
    GadgetDrawView v;
    g.portals = {{{0, 3, -5}, {0, 0, 1}, 1}, {{4, 0, 0}, {0, 1, 0}, 0}};
    Drawn d = draw(g, v);
    ASSERT_EQ(d.pieces.size(), 52u);
    // Slot 0 (the floor portal) comes first whatever the list's order.
    EXPECT_EQ(d.pieces[0].tint, glm::vec4(0.025f, 0.1125f, 0.25f, 1.0f));
    EXPECT_EQ(d.pieces[25].tint.w, static_cast<float>(lamp_kind_for_colour(0.1f, 0.45f, 1.0f)));
    EXPECT_EQ(d.pieces[25].tint.w, 8.0f);
    EXPECT_EQ(d.pieces[51].tint.w, 6.0f);
    EXPECT_NEAR(d.pieces[1].tint.x, 3.2f * 0.1f, 1e-6f);
    EXPECT_NEAR(d.pieces[27].tint.x, 3.2f * 1.0f, 1e-6f);
    // The floor portal's fill lies flat 0.51 above its cell's centre.
    EXPECT_NEAR(d.pieces[0].model[3].y, 0.5f + 0.51f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(d.pieces[0].model[2])), 0.01f, 1e-6f);

    g = {};
    g.pads = {{0, 1, 0}};
    const float lone = draw(g, v).pieces[0].tint.z;
    g.pads.push_back({5, 1, 0});
    const float paired = draw(g, v).pieces[0].tint.z;
    EXPECT_FLOAT_EQ(lone, 0.8f);
    EXPECT_NEAR(paired, 2.5f + 0.8f * std::sin(0.0f), 1e-6f);

    g = {};
    v.held = item::Teleporter;
    g.teleport_target_ok = 1;
    EXPECT_FLOAT_EQ(draw(g, v).pieces[0].tint.z, 2.5f);
    g.blink_cooldown = 1.0f;
    EXPECT_FLOAT_EQ(draw(g, v).pieces[0].tint.z, 0.6f);
}

// The shield seen from within shows only the dots ahead of the eye.
TEST(GadgetDraw, FirstPersonShieldShowsOnlyDotsAhead) {
    GadgetsState g;
    GadgetDrawView v;
    v.feet = {0.0f, 0.0f, 0.0f};
    v.eye = {0.0f, 1.6f, 0.0f};
    g.shield_up = 1;
    const Drawn d = draw(g, v);
    EXPECT_GT(d.pieces.size(), 0u);
    EXPECT_LT(d.pieces.size(), 8u);
    const glm::vec3 V{0.0f, 0.0f, -1.0f};
    for (const models::PosedPart& p : d.pieces)
        EXPECT_GT(glm::dot(glm::vec3(p.model[3]) - v.eye, V), 0.2f);
}

// A glow segment spans its ends at its thickness; a point keeps a length of 0.001 and a segment
// pointing down takes the fixed half turn.
TEST(GadgetDraw, GlowSegmentsSpanTheirEnds) {
    const models::PosedPart up = glow_segment({0, 0, 0}, {0, 2, 0}, 0.1f, {1, 0.5f, 0}, 2.0f);
    EXPECT_EQ(glm::vec3(up.model[3]), glm::vec3(0, 1, 0));
    EXPECT_NEAR(glm::length(glm::vec3(up.model[1])), 2.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(up.model[0])), 0.1f, 1e-6f);
    EXPECT_EQ(up.tint, glm::vec4(2.0f, 1.0f, 0.0f, 1.0f));
    const models::PosedPart point = glow_segment({1, 1, 1}, {1, 1, 1}, 0.1f, {1, 1, 1}, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(point.model[1])), 0.001f, 1e-7f);
    const models::PosedPart down = glow_segment({0, 3, 0}, {0, 1, 0}, 0.1f, {1, 1, 1}, 1.0f);
    EXPECT_NEAR(down.model[1].y, -2.0f, 1e-5f);
    const models::PosedPart side = glow_segment({0, 0, 0}, {3, 0, 4}, 0.1f, {1, 1, 1}, 1.0f);
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(side.model[1])), glm::vec3(0.6f, 0.0f, 0.8f)), 1.0f, 1e-5f);
}

// Drawn, a gadget's lamp marker becomes a light-giving instance of the glow material and its model
// goes among the parts; glowing pieces shine whole and the glider's panels stay plain.
TEST(GadgetDraw, TheDrawnPartsTakeTheLampsOutAndKeepThePanelsPlain) {
    struct Case {
        const char* what;
        std::function<void(GadgetsState&, GadgetDrawView&)> set;
        size_t shining, plain, models, lamps;
    };
    const Case cases[] = {
        {"the drone out", [](GadgetsState& g, GadgetDrawView&) { g.drone.active = 1; }, 0, 0, 1, 1},
        {"the shield from outside",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.shield_up = 1;
             v.view_mode = 1;
         },
         18, 0, 0, 0},
        {"the boots and glider from outside",
         [](GadgetsState& g, GadgetDrawView& v) {
             g.boots_on = 1;
             v.gliding = 1;
             v.view_mode = 1;
         },
         3, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GadgetsState g;
        GadgetDrawView v;
        v.feet = {0.5f, 1.0f, 0.5f};
        v.eye = v.feet + glm::vec3(0.0f, 1.6f, 0.0f);
        c.set(g, v);
        const Drawn d = draw(g, v);
        std::vector<models::PosedPart> parts;
        std::vector<world::ShapeInstance> instances;
        gadget_parts(g, v, parts, instances);
        ASSERT_EQ(parts.size(), c.shining + c.plain + d.models.size());
        EXPECT_EQ(d.models.size(), c.models);
        // The models come first, as they were built, then the pieces in order.
        for (size_t i = 0; i < d.models.size(); ++i)
            EXPECT_EQ(parts[i].packed_material, d.models[i].packed_material);
        const auto count = [&](uint32_t surface) {
            return size_t(
                std::count_if(parts.begin() + ptrdiff_t(d.models.size()), parts.end(),
                              [&](const models::PosedPart& p) { return p.packed_material == surface; }));
        };
        EXPECT_EQ(count(world::kShineSurface), c.shining);
        EXPECT_EQ(count(kPlainSurface), c.plain);
        ASSERT_EQ(instances.size(), c.lamps);
        for (const world::ShapeInstance& lamp : instances) {
            EXPECT_EQ(lamp.kind, kGadgetGlowMaterial);
            EXPECT_EQ(lamp.params.w, float(lamp_kind_for_colour(0.3f, 0.95f, 1.0f)));  // the drone's
        }
    }
}

}  // namespace
}  // namespace mf::game
