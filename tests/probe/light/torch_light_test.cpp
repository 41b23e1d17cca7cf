#include "probe/light/torch_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mf::probe {
namespace {

// The tunnel is a 3 x 4 x 18 hollow in a one-block stone shell, in dz, dy, dx order; the lamp takes
// one floor cell of its middle line.
TEST(TorchTunnel, EditsHollowOutTheTunnelInItsShell) {
    const TunnelSite s{10, 50, -4};
    const auto plain = tunnel_edits(s);
    ASSERT_EQ(plain.size(), 600u);
    EXPECT_EQ(plain.front().pos, (world::BlockPos{8, 49, -22}));
    EXPECT_EQ(plain.back().pos, (world::BlockPos{12, 54, -3}));
    size_t air = 0;
    for (const auto& e : plain)
        air += e.block == world::Block::Air ? 1 : 0;
    EXPECT_EQ(air, 216u);
    const auto lit = tunnel_edits(s, world::Block::Torch, -12);
    size_t differ = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i].block != lit[i].block) {
            ++differ;
            EXPECT_EQ(lit[i].pos, (world::BlockPos{10, 50, -16}));
            EXPECT_EQ(lit[i].block, world::Block::Torch);
        }
    EXPECT_EQ(differ, 1u);
}

// The spawn column is the floor of the spawn point; the floor lies 14 under the ground.
TEST(TorchTunnel, SiteFloorsTheSpawnAndSinksFourteen) {
    const TunnelSite s = tunnel_site({-0.5f, 70.0f, 3.9f}, 16);
    EXPECT_EQ(s.x, -1);
    EXPECT_EQ(s.z, 3);
    EXPECT_EQ(s.floor, 2);
    EXPECT_EQ(tunnel_site({NAN, 0.0f, 1e20f}, 17).x, 0);
    EXPECT_EQ(tunnel_site({NAN, 0.0f, 1e20f}, 17).z, std::numeric_limits<int32_t>::max());
}

// Both lamps stand in the same four columns for 1, 3, 6 and 10 m; their flames stand apart by
// their heights.
TEST(TorchTunnel, LampColumnsByTargetDistance) {
    struct Case {
        float height, distance;
        int32_t k;
        float flame_to_wall;
    };
    const Case cases[] = {
        {0.7f, 1.0f, -16, 1.70f},   {0.7f, 3.0f, -15, 2.62f},   {0.7f, 6.0f, -12, 5.56f},
        {0.7f, 10.0f, -8, 9.53f},   {0.325f, 1.0f, -16, 1.91f}, {0.325f, 3.0f, -15, 2.76f},
        {0.325f, 6.0f, -12, 5.62f}, {0.325f, 10.0f, -8, 9.57f},
    };
    const TunnelSite s{5, 40, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " at " << c.distance);
        const LampColumn col = lamp_column(s, c.height, c.distance);
        EXPECT_EQ(col.k, c.k);
        EXPECT_FLOAT_EQ(std::round(col.flame_to_wall * 100.0f) / 100.0f, c.flame_to_wall);
    }
}

// The luma weights, the 10 x 8 centre window and the lit share over the lit list's length.
TEST(TorchTunnel, LumaCentreWindowAndLitShare) {
    const std::vector<uint8_t> rgba{255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 10, 10, 10, 9};
    const LumaMap m = luma_map(rgba);
    ASSERT_EQ(m.luma.size(), 4u);
    EXPECT_NEAR(m.luma[0], 54.213, 1e-9);
    EXPECT_NEAR(m.luma[1], 182.376, 1e-9);
    EXPECT_NEAR(m.luma[2], 18.411, 1e-9);
    EXPECT_NEAR(m.mean, (54.213 + 182.376 + 18.411 + 10.0) / 4.0, 1e-9);

    // 20 x 10: rows 1..8 and columns 5..14 are the window; one bright pixel just outside it.
    std::vector<double> luma(200, 0.0);
    for (int r = 1; r <= 8; ++r)
        for (int c = 5; c <= 14; ++c)
            luma[size_t(r * 20 + c)] = 8.0;
    luma[size_t(1 * 20 + 15)] = 1000.0;
    luma[size_t(0 * 20 + 5)] = 1000.0;
    EXPECT_DOUBLE_EQ(centre_luma(10, 20, luma), 8.0);

    const std::vector<double> dark{0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(lit_share(std::vector<double>{5.0, 5.1, 20.0, 6.0, 9.0, 9.0}, dark), 3.0 / 6.0);
}

TEST(TorchTunnel, GreenLightIsJudgedOnlyBelowSeaLevel) {
    struct Case {
        int32_t floor;
        double coolest;
        bool passes;
    };
    const Case cases[] = {{2, 1.35, false}, {2, 1.36, true},  {2, std::nan(""), false},
                          {3, 0.5, true},   {-40, 2.0, true}, {3, std::nan(""), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floor << " " << c.coolest);
        EXPECT_EQ(judge_tunnel_colour(c.floor, c.coolest).has_value(), c.passes);
    }
    const auto e = judge_tunnel_colour(0, 1.117);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(e.error().message(), "lamp light turned green in a dry tunnel below sea level: red/green 1.12");
}

}  // namespace
}  // namespace mf::probe
