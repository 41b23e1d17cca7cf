#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "probe/gameplay/guns_probe.h"
#include "probe/light/blocks.h"
#include "probe/terrain/ronde.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(Ronde, CurvatureFiguresAndSeamSteps) {
    // The fixed radii of the report, computed in 32-bit floats.
    EXPECT_EQ(ronde_radius_at(0.0f), 48000.0f);
    EXPECT_EQ(ronde_radius_at(1000.0f), 48000.0f);
    EXPECT_FLOAT_EQ(ronde_radius_at(1500.0f), 9528.6376953125f);
    EXPECT_FLOAT_EQ(ronde_radius_at(2000.0f), 3720.9755859375f);
    EXPECT_FLOAT_EQ(ronde_radius_at(2600.0f), 2607.594482421875f);
    EXPECT_FLOAT_EQ(ronde_radius_at(9000.0f), 2607.594482421875f);

    // Steps are between neighbouring columns across the seams: a ridge on the last column of the
    // period, a trench on the first row, or a flat world.
    EXPECT_EQ(seam_worst_height_step([](int32_t x, int32_t) { return x == 8191 ? 40 : 0; }), 40u);
    EXPECT_EQ(seam_worst_height_step([](int32_t, int32_t z) { return z == -8192 ? -9 : 0; }), 9u);
    EXPECT_EQ(seam_worst_height_step([](int32_t, int32_t) { return 12; }), 0u);

    const uint8_t a[] = {1, 2, 3, 4, 5}, b[] = {1, 0, 3, 0};
    EXPECT_EQ(count_differing_bytes(a, b), 2u);
    EXPECT_EQ(count_differing_bytes(a, {}), 0u);
}

TEST(BlocksScene, WallRowsFollowTheMaterialTable) {
    using world::Block;
    const Block top[] = {Block::Snow,    Block::Snow,    Block::Basalt,    Block::Basalt,
                         Block::Granite, Block::Granite, Block::Sandstone, Block::Sandstone,
                         Block::Clay,    Block::Clay,    Block::CoalOre};
    const Block middle[] = {Block::Driftwood, Block::Driftwood, Block::CoralStone, Block::CoralStone,
                            Block::Marble,    Block::Marble,    Block::Wicker,     Block::Wicker,
                            Block::Snow,      Block::Snow,      Block::Basalt};
    const Block bottom[] = {Block::Clay,      Block::Clay,      Block::CoalOre,   Block::CoalOre,
                            Block::IronOre,   Block::IronOre,   Block::Salt,      Block::Salt,
                            Block::Driftwood, Block::Driftwood, Block::CoralStone};
    for (int32_t h = -5; h <= 5; ++h) {
        EXPECT_EQ(blocks_wall_block(h, 2), top[h + 5]) << h;
        EXPECT_EQ(blocks_wall_block(h, -1), top[h + 5]) << h;
        EXPECT_EQ(blocks_wall_block(h, 0), middle[h + 5]) << h;
        EXPECT_EQ(blocks_wall_block(h, -2), bottom[h + 5]) << h;
        EXPECT_EQ(blocks_wall_block(h, 1), bottom[h + 5]) << h;
    }
}

// A frame of w × h pixels of one colour and one depth.
std::vector<uint8_t> frame(uint32_t w, uint32_t h, uint8_t grey, uint32_t depth) {
    std::vector<uint8_t> f(uint64_t(w) * h * 8);
    for (uint64_t i = 0; i < uint64_t(w) * h; ++i) {
        f[4 * i] = f[4 * i + 1] = f[4 * i + 2] = grey;
        std::memcpy(f.data() + uint64_t(w) * h * 4 + 4 * i, &depth, 4);
    }
    return f;
}

TEST(BlocksScene, GlassKeepsDepthTintsAndStaysBelowStone) {
    const uint32_t w = 32, h = 16;  // the window: rows 6..9, columns 14..17: 16 pixels
    const auto open = frame(w, h, 100, 5);
    const auto stone = frame(w, h, 40, 9);
    // Good glass: depth kept, tinted by 10 against stone's 60.
    GlassComparison c = compare_glass_frames(open, frame(w, h, 110, 5), stone, w, h);
    EXPECT_EQ(c.pixels, 16u);
    EXPECT_EQ(c.retained, 16u);
    EXPECT_EQ(c.tinted, 16u);
    auto judged = judge_glass(c);
    ASSERT_TRUE(judged.has_value()) << judged.error().chain();
    EXPECT_EQ(base::json::to_compact(*judged->find("mean_opaque_difference")), "60.0");
    EXPECT_EQ(base::json::to_compact(*judged->find("new_materials")), "12");
    // Glass that writes depth.
    c = compare_glass_frames(open, frame(w, h, 110, 7), stone, w, h);
    EXPECT_EQ(c.retained, 0u);
    EXPECT_NE(judge_glass(c).error().chain().find("opaque depth"), std::string::npos);
    // A pane that covers nothing (stone at the open depth).
    EXPECT_FALSE(judge_glass(compare_glass_frames(open, open, frame(w, h, 40, 5), w, h)));

    struct Case {
        GlassComparison c;
        bool pass;
    };
    const Case cases[] = {
        {{10, 10, 6, 30.0, 100.0}, true},   {{10, 10, 5, 30.0, 100.0}, false},  // exactly half tinted
        {{11, 11, 5, 30.0, 100.0}, false},                                      // half rounded down
        {{10, 10, 10, 70.0, 100.0}, false},  // tint sum exactly 0.7 of the opaque sum
        {{10, 10, 10, 69.9, 100.0}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(judge_glass(k.c).has_value(), k.pass) << k.c.tinted << " " << k.c.tint_sum;
    // A tint of exactly 0.5 is not visible: one channel off by 1.5 rounds to none, so use 3 over
    // three channels.
    auto half = open;
    for (uint64_t i = 0; i < uint64_t(w) * h; ++i)
        half[4 * i] = 101;  // (1 + 0 + 0) / 3 < 0.5
    EXPECT_EQ(compare_glass_frames(open, half, stone, w, h).tinted, 0u);
}

std::vector<uint8_t> pixels(std::initializer_list<std::array<uint8_t, 3>> rgb) {
    std::vector<uint8_t> out;
    for (const auto& p : rgb)
        out.insert(out.end(), {p[0], p[1], p[2], 255});
    return out;
}

TEST(GunScene, HotPixelsAndChangedPixels) {
    const auto f = pixels({{230, 200, 0}, {255, 150, 0}, {231, 151, 0}, {0, 0, 0}});
    const FrameLight l = frame_light(f);
    EXPECT_DOUBLE_EQ(l.hot_share, 0.25);
    EXPECT_NEAR(l.luminance, (0.2126 * 716 + 0.7152 * 501) / 4.0, 1e-9);
    // A largest channel difference of 6 is not a change; 7 is. The shorter frame bounds the list.
    const auto a = pixels({{10, 10, 10}, {10, 10, 10}, {10, 10, 10}});
    const auto b = pixels({{16, 10, 4}, {10, 17, 10}});
    const std::vector<double> d = frame_pixel_diffs(a, b);
    EXPECT_EQ(d, (std::vector<double>{6, 7}));
    EXPECT_EQ(changed_pixel_diffs(d), (std::vector<double>{7}));
}

TEST(GunScene, SmokeMeasureAndChecks) {
    // Changes of 100 (peak, solid), 90 (solid), 50 (neither: exactly half is not soft), 20 (soft).
    const auto before = pixels({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    const auto smoke = pixels({{100, 0, 0}, {0, 90, 0}, {0, 0, 50}, {20, 20, 20}, {3, 3, 3}});
    const Value m = smoke_measure(before, smoke);
    EXPECT_EQ(base::json::to_compact(m),
              R"({"changed_share":0.8,"mean_rgb":[30.0,27.5,17.5],"peak_diff":100.0,"soft_share":0.25,)"
              R"("solid_share":0.5})");
    const Value none = smoke_measure(before, before);
    EXPECT_EQ(
        base::json::to_compact(none),
        R"({"changed_share":0.0,"mean_rgb":[0.0,0.0,0.0],"peak_diff":0.0,"soft_share":0.0,"solid_share":0.0})");

    const auto report = [](const char* text) { return base::json::parse(text).value(); };
    const char* views =
        R"("views": {"guns-flash": {"hot_share": 0.02}, "guns-flash-before": {"hot_share": 0.01}})";
    struct Case {
        std::string text;
        const char* says;  // empty: passes
    };
    const std::string good_smoke =
        R"("smoke": {"changed_share": 0.01, "soft_share": 0.5, "solid_share": 0.1})";
    const Case cases[] = {
        {"{\"silent_guns\": [], " + std::string(views) + ", " + good_smoke + "}", ""},
        {"{" + std::string(views) + ", " + good_smoke + "}", "Guns that did not fire: null"},
        {"{\"silent_guns\": [\"kalash\"], " + std::string(views) + "}",
         "Guns that did not fire: [\"kalash\"]"},
        {R"({"silent_guns": [], "views": {"guns-flash": {"hot_share": 0.01}, "guns-flash-before": {"hot_share": 0.01}}})",
         "No muzzle flash on screen"},
        {R"({"silent_guns": [], "views": {}})", "No muzzle flash on screen: {}"},
        {"{\"silent_guns\": [], " + std::string(views) + "}", "Smoke is not a soft puff: null"},
        {"{\"silent_guns\": [], " + std::string(views) +
             R"(, "smoke": {"changed_share": 0.003, "soft_share": 0.5, "solid_share": 0.1}})",
         "Smoke is not a soft puff"},
        {"{\"silent_guns\": [], " + std::string(views) +
             R"(, "smoke": {"changed_share": 0.01, "soft_share": 0.3, "solid_share": 0.1}})",
         "Smoke is not a soft puff"},
        {"{\"silent_guns\": [], " + std::string(views) +
             R"(, "smoke": {"changed_share": 0.01, "soft_share": 0.5, "solid_share": 0.2}})",
         "Smoke is not a soft puff"},
    };
    for (const Case& c : cases) {
        const auto r = check_gun_report(report(c.text.c_str()));
        if (!*c.says) {
            EXPECT_TRUE(r.has_value()) << c.text << " → " << r.error().chain();
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_EQ(r.error().chain().rfind(c.says, 0), 0u) << r.error().chain();
        }
    }
    EXPECT_EQ(smoke_number(report(R"({"smoke": {"soft_share": 2}})"), "soft_share"), 2.0);
    EXPECT_EQ(smoke_number(report(R"({"smoke": [1]})"), "soft_share"), 0.0);
    EXPECT_EQ(smoke_number(report(R"({"smoke": {"soft_share": "x"}})"), "soft_share"), 0.0);
}

}  // namespace
}  // namespace mf::probe
