// What the HUD's gadget panels read of the gadgets' state: at rest every gadget reads as idle, and
// the few readings that are judged rather than copied (the portal pair, the drone's flag byte,
// the magnet's pull) turn at their edges.
#include "game/gadgets/gadget_panel.h"

#include <gtest/gtest.h>

#include "game/gadgets/gadgets_state.h"

namespace mf::game {
namespace {

TEST(GadgetPanel, AtRestEveryGadgetReadsIdle) {
    GadgetsState g;
    g.jetpack_fuel = 0.4f;
    g.shield_charge = 0.7f;
    g.glider_folded = 1;
    const GadgetPanelInput p = gadget_panel(g, false);
    EXPECT_EQ(p.hook_state, -2);
    EXPECT_FALSE(p.blink_marker_valid || p.jetpack_thrust || p.gliding || p.boots_on || p.shield_up ||
                 p.scan_result || p.both_portals || p.drone_out);
    EXPECT_EQ(p.pads, 0u);
    EXPECT_FLOAT_EQ(p.jetpack_fuel, 0.4f);
    EXPECT_FLOAT_EQ(p.shield_charge, 0.7f);
    EXPECT_TRUE(p.glider_folded);
    EXPECT_EQ(p.magnet_pull, 0.0f);
    EXPECT_TRUE(gadget_panel(g, true).gliding) << "the body's glide is handed in";
}

TEST(GadgetPanel, PortalsPairDronesFlyAndTheMagnetPullsAtTheirEdges) {
    struct Case {
        const char* what;
        size_t portals;
        uint32_t drone_flag;
        uint8_t magnet;
        bool both, drone_out;
        float pull;
    };
    const Case cases[] = {
        {"one portal, drone flag's low byte empty", 1, 0x100, 0, false, false, 0.0f},
        {"two portals, drone out", 2, 0x101, 1, true, true, 1.0f},
        {"three portals, drone flag 0xFF", 3, 0xFF, 2, true, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GadgetsState g;
        g.portals.resize(c.portals);
        g.drone.active = c.drone_flag;
        g.magnet_active = c.magnet;
        g.next_portal = 1;
        g.pads.resize(5);
        const GadgetPanelInput p = gadget_panel(g, false);
        EXPECT_EQ(p.both_portals, c.both);
        EXPECT_EQ(p.drone_out, c.drone_out);
        EXPECT_EQ(p.magnet_pull, c.pull);
        EXPECT_EQ(p.next_portal, 1);
        EXPECT_EQ(p.pads, 5u);
    }
}

}  // namespace
}  // namespace mf::game
