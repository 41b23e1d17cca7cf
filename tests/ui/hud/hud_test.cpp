// The HUD's helpers, overlay rules, readouts, tool hints, status cards, waypoint and death screen.
#include "ui/hud/hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "base/num.h"
#include "gpu/screen/ui_painter.h"
#include "ui/hud/death_screen.h"
#include "ui/hud/hud_panels.h"
#include "ui/playing_ui.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

// A few English texts, so the numbers and times inside them can be read back.
void english() {
    static const std::map<std::string, std::string, std::less<>> texts = {
        {"hud.clock", "Day {day}  {time}"},
        {"hud.craft.class.fighter", "fighter"},
        {"hud.hint.hold_left_click_on_a_block_to_mine", "Klik om te hakken"},
    };
    auto tr = [](std::string_view key) {
        const auto it = texts.find(key);
        return it == texts.end() ? std::string(key) : it->second;
    };
    set_text_source({tr,
                     [tr](std::string_view key, std::span<const TextArg> args) {
                         std::string t = tr(key);
                         for (const auto& [name, value] : args) {
                             const std::string mark = "{" + std::string(name) + "}";
                             if (const size_t at = t.find(mark); at != std::string::npos)
                                 t.replace(at, mark.size(), value);
                         }
                         return t;
                     },
                     [tr](std::string_view key, uint64_t) { return tr(key); }});
}

TEST(HudPainters, ArcSegmentsScaleSplitAndCap) {
    struct Case {
        float start, end, radius;
        size_t want;
    };
    for (const Case c : {Case{1, 1, 10, 2}, Case{0, base::kTwoPi, 10, 21}, Case{0, base::kTwoPi, 200, 64},
                         Case{base::kTwoPi, 0, 10, 21}, Case{0, 0.1f, 10, 2}, Case{0, NAN, 10, 2}}) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(arc_segments(c.start, c.end, c.radius), c.want);
    }
    // Counter-clockwise when the end is below the start.
    const auto points = collect_arc_points(0, -base::kHalfPi, 2, {0, 0}, 10);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[2].y, -10.0f, 1e-4f);
}

TEST(HudPainters, ScaleClampsToItsRange) {
    EXPECT_FLOAT_EQ(hud_scale({0, 0, 1920, 1080}), 1.36f);
    EXPECT_NEAR(hud_scale({0, 0, 800, 600}), 0.7407f, 1e-4f);
    EXPECT_FLOAT_EQ(hud_scale({0, 0, 100, 100}), 0.44f);
}

TEST(HudPainters, ChamferedPlateCutsTwoCorners) {
    const auto pts = chamfered_points({0, 0, 100, 50}, 6);
    EXPECT_EQ(pts[0].x, 6.0f);
    EXPECT_EQ(pts[2].y, 44.0f);
    EXPECT_EQ(pts[5].y, 6.0f);
    const auto flat = chamfered_points({0, 0, 100, 50}, 0);
    EXPECT_EQ(flat[0].x, flat[5].x);
    EXPECT_EQ(flat[2].y, flat[3].y);
}

TEST(HudPainters, StatBarFillTrailAndMarks) {
    const Rect r{0, 0, 200, 20};
    struct Case {
        float value, trail;
        int segments;
        bool full, empty, trail_shown;
        size_t marks;
    };
    for (const Case c :
         {Case{1.2f, 1.2f, 10, true, false, false, 9}, Case{-0.1f, -0.1f, 10, false, true, false, 9},
          Case{0.5f, 0.2f, 5, false, false, false, 4}, Case{0.5f, 0.8f, 1, false, false, true, 0}}) {
        SCOPED_TRACE(c.value);
        StatBar bar;
        bar.value = c.value;
        bar.trail = c.trail;
        bar.segments = c.segments;
        const StatBarGeometry g = stat_bar_geometry(r, 1.0f, bar, 1.0f);
        EXPECT_EQ(g.unit, 2.0f);
        EXPECT_EQ(g.fill_right == g.well.x1, c.full);
        EXPECT_EQ(g.fill_right == g.well.x0, c.empty);
        EXPECT_EQ(g.trail_right > g.fill_right, c.trail_shown);
        EXPECT_EQ(g.marks.size(), c.marks);
    }
    // A cell smaller than one physical pixel still paints one pixel.
    EXPECT_EQ(pixel_icon_cell(0.5f, 6, 7, 1.0f), 1.0f);
    EXPECT_EQ(pixel_icon_cell(35.0f, 6, 7, 1.0f), 5.0f);
}

TEST(HudOverlay, HotbarDimsEmptySlotsInNormalModeOnly) {
    HudFrame hud;
    hud.bar_items = {3, 0, 7, 500, 500, 500, 500, 500, 500};
    hud.pack_bar[0] = {3, 12};
    hud.pack_bar[1] = {-1, 0};
    hud.pack_bar[2] = {-1, 0};
    EXPECT_EQ(hotbar_opacity(hud, 0), 1.0f);
    EXPECT_EQ(hotbar_opacity(hud, 1), 1.0f);  // item kind 0 stays opaque
    EXPECT_EQ(hotbar_opacity(hud, 2), 0.4f);
    EXPECT_EQ(hotbar_count_text(hud, 0), "12");
    EXPECT_EQ(hotbar_count_text(hud, 2), "");
    hud.pack_bar[0] = {3, 1};
    EXPECT_EQ(hotbar_count_text(hud, 0), "");
    hud.dreamer = true;
    EXPECT_EQ(hotbar_opacity(hud, 2), 1.0f);
    EXPECT_EQ(hotbar_count_text(hud, 2), "∞");
    EXPECT_EQ(hotbar_count_text(hud, 3), "");
    const HotbarLayout bar = hotbar_layout({0, 0, 1080, 650}, 1.0f);
    EXPECT_EQ(bar.width, 500.0f);
    EXPECT_EQ(bar.xl, 290.0f);
    EXPECT_EQ(bar.yt, 578.0f);
}

TEST(HudOverlay, BreakBarAndTargetPlate) {
    EXPECT_EQ(break_bar_value({}), std::nullopt);
    EXPECT_EQ(break_bar_value({0.25f, 3.7f}), 0.25f);
    // Only the second source, positive: an empty track.
    EXPECT_EQ(break_bar_value({std::nullopt, 0.3f}), 0.0f);
    EXPECT_NEAR(*break_bar_value({std::nullopt, -2.75f}), 0.75f, 1e-6f);
    const Rect screen{0, 0, 1080, 650};
    const Rect block = target_panel_rect(screen, 1.0f, {0, 0, "Stone"}, 40);
    EXPECT_EQ(block.width(), 64.0f);
    EXPECT_EQ(block.y0, 351.0f);
    EXPECT_EQ(target_panel_rect(screen, 1.0f, {1, 0.5f, "Fox"}, 20).width(), 152.0f);
    EXPECT_EQ(target_panel_rect(screen, 1.0f, {1, 0.5f, "A long name"}, 140).width(), 164.0f);
}

TEST(HudReadouts, ClockTextAndDial) {
    english();
    EXPECT_EQ(clock_text({3, 0.25f, 360}), "Day 3  06:00");
    EXPECT_EQ(clock_text({1, 0.0f, 1439}), "Day 1  23:59");
    const float r = 7;
    EXPECT_EQ(dial_shading(0.0f, r).size(), 14u);
    EXPECT_TRUE(dial_shading(0.5f, r).empty());
    // A quarter phase shades half of each row.
    for (const DialRow& row : dial_shading(0.25f, r))
        EXPECT_NEAR(row.xb, 0.0f, 1e-4f);
    set_text_source({});
}

TEST(HudReadouts, ScopeMarksByKind) {
    EXPECT_EQ(scope_reticle_shape(8, 100).size(), 6u);
    EXPECT_EQ(scope_reticle_shape(10, 100).size(), 11u);
    const auto cross = scope_reticle_shape(0, 100);
    ASSERT_EQ(cross.size(), 23u);
    EXPECT_EQ(cross.back().kind, 2u);
    EXPECT_EQ(cross.back().size, 1.5f);
    // The ladder's ticks shorten from 0.07 s to 0.03 s.
    const auto ladder = scope_reticle_shape(10, 100);
    EXPECT_NEAR(ladder[5].b.x, 7.0f, 1e-4f);
    EXPECT_NEAR(ladder[9].b.x, 3.0f, 1e-4f);
    EXPECT_EQ(reticle_color({1, 0.5f, 0}, 0.5f), (Rgba{127, 63, 0, 127}));
}

TEST(HudReadouts, GunReticlesByKind) {
    // Primitive counts per reticle code at a small spread: the shapes of the sight names.
    const size_t counts[16] = {4, 5, 2, 6, 5, 6, 25, 5, 3, 9, 9, 6, 10, 4, 5, 4};
    for (uint8_t k = 0; k < 16; ++k)
        EXPECT_EQ(reticle_shape(k, 0.0f, 0.0f).size(), counts[k]) << int(k);
    EXPECT_EQ(reticle_kind("ladder"), 10);
    EXPECT_EQ(reticle_kind("triangle"), 15);
    EXPECT_EQ(reticle_kind("Dot"), 0) << "names match exactly";
    // A spread of 0 draws as 3 pixels; the plain cross sits at the spread.
    const auto cross = reticle_shape(0, 0.0f, 0.0f);
    const auto at3 = reticle_shape(0, 3.0f, 0.0f);
    for (size_t i = 0; i < cross.size(); ++i) {
        EXPECT_EQ(cross[i].a.x, at3[i].a.x);
        EXPECT_EQ(cross[i].b.y, at3[i].b.y);
    }
    EXPECT_EQ(reticle_shape(0, 20.0f, 0.0f)[0].a.x, 20.0f);
    EXPECT_EQ(reticle_shape(0, 20.0f, 0.0f)[0].b.x, 26.0f);
    // "dot" sheds its ticks once aimed to 0.9.
    EXPECT_EQ(reticle_shape(1, 10.0f, 0.9f).size(), 1u);
    // "ring" never shrinks below 12 and leaves 0.5 rad gaps on the axes.
    const auto ring = reticle_shape(6, 4.0f, 0.0f);
    EXPECT_NEAR(std::hypot(ring[0].a.x, ring[0].a.y), 12.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(ring[0].a.y, ring[0].a.x), 0.25f, 1e-5f);
    EXPECT_NEAR(std::atan2(ring[5].b.y, ring[5].b.x), base::kHalfPi - 0.25f, 1e-5f);
    // "ladder": stem from 6 above to 38 below, rungs at 0, 12, 24, 36 of half-widths 10 … 5.5.
    const auto ladder = reticle_shape(10, 5.0f, 0.0f);
    EXPECT_EQ(ladder[0].a.y, -6.0f);
    EXPECT_EQ(ladder[0].b.y, 38.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ladder[1 + k].a.y, 12.0f * k);
        EXPECT_FLOAT_EQ(ladder[1 + k].b.x, 10.0f - 1.5f * k);
    }
    // "holo" widens its ring with the spread: R = 0.6 g + 13.
    EXPECT_FLOAT_EQ(reticle_shape(5, 20.0f, 0.0f)[1].size, 25.0f);
}

TEST(ToolHints, FirstRuleThatAppliesWins) {
    struct Case {
        const char* name;
        HudFrame hud;
        std::string want;
    };
    auto frame = [](std::string slot, uint16_t item) {
        HudFrame h;
        h.held_slot = std::move(slot);
        h.bar_items[0] = item;
        return h;
    };
    HudFrame swim_block = frame("Berries", 10);
    swim_block.swimming = true;
    swim_block.target = HudTarget{0, 0, "Sand"};
    HudFrame food_block = frame("Berries", 10);
    food_block.target = HudTarget{0, 0, "Sand"};
    HudFrame food_creature = frame("Berries", 10);
    food_creature.target = HudTarget{1, 1, "Fox"};
    HudFrame row_sword = frame("Sword", 47);
    row_sword.rowing = true;
    HudFrame row_empty = frame("Empty", 500);
    row_empty.rowing = true;
    HudFrame stone_wood = frame("Stone", 5);
    stone_wood.wood = 4;
    HudFrame axe_rig = frame("WarAxe", 260);
    axe_rig.held_rig = "sword";
    HudFrame crossbow = frame("Crossbow", 300);
    crossbow.held_rig = "bow";
    const Case cases[] = {
        {"swimming beats the block", swim_block,
         "Space to surface · Ctrl to dive · Hold Space and swim toward the bank to climb out"},
        {"a block beats the food", food_block,
         "Hold left click to mine · The right tool breaks blocks faster"},
        {"a creature lets the food speak", food_creature, "Right click to eat · E for inventory"},
        {"the weapon before rowing", row_sword, "Left click to strike · Right click to guard"},
        {"rowing empty-handed", row_empty, "W/S to row · A/D to turn · Shift to step out"},
        {"empty hand", frame("Empty", 500), "Hold left click on a block to mine"},
        {"a block without wood", frame("Stone", 5), "Hold left click to mine · Right click to place"},
        {"a block with wood", stone_wood, "C to craft planks · Hold left click to mine"},
        {"an arsenal weapon", axe_rig, "Left click to strike · Right click to guard"},
        {"an arsenal bow", crossbow, "Hold right click to draw · Release to loose an arrow"},
        {"a table item", frame("Torch", 30),
         "Right click a floor or a wall to place · Lights caves with its flame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tool_hint_english(c.hud), c.want);
    }
}

// At the controls of a vehicle or craft the hands hold the controls: neither the held weapon's
// hint nor a prompt nor the tool hint shows; on foot the same frames show theirs.
TEST(ToolHints, NoneShowsAtTheControls) {
    struct Case {
        const char* name;
        HudFrame hud;
        std::string on_foot;
    };
    HudFrame sword;
    sword.held_slot = "Sword";
    sword.bar_items[0] = 47;
    HudFrame gun = sword;
    gun.hint_override = "Left click to fire · R to reload";
    HudFrame hand;
    hand.held_slot = "Empty";
    const Case cases[] = {
        {"a sword", sword, "Left click to strike · Right click to guard"},
        {"a weapon hint", gun, "Left click to fire · R to reload"},
        {"the empty hand", hand, "Hold left click on a block to mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudFrame h = c.hud;
        EXPECT_EQ(shown_hint_english(h), c.on_foot);
        h.at_controls = true;
        EXPECT_EQ(shown_hint_english(h), std::nullopt);
    }
}

TEST(ToolHints, SlugKeysAndTranslation) {
    EXPECT_EQ(text_slug("Right click to eat · E for inventory"), "right_click_to_eat_e_for_inventory");
    EXPECT_EQ(text_slug("· Drone out!"), "drone_out");
    english();
    EXPECT_EQ(hint_text("Hold left click on a block to mine"), "Klik om te hakken");
    EXPECT_EQ(hint_text("Click to pick up"), "Click to pick up");
    set_text_source({});
}

TEST(HudCard, LayoutFollowsTheRows) {
    // Every character 7 × 10 points, whatever the font.
    const MeasureText measure = [](const Font&, std::string_view t) {
        return ImVec2{7.0f * float(t.size()), 10};
    };
    const Rect area{0, 0, 1000, 600};
    const CardLayout empty = layout_hud_card({}, area, 1.0f, CardAnchor::BottomLeft, 250, 380, measure);
    EXPECT_EQ(empty.rect, (Rect{18, 600 - 18 - 14, 18 + 250, 600 - 18}));

    HudCard c;
    c.rows.push_back(card::TripleBar{{0.7f, 0.5f, 0.1f}});
    c.rows.push_back(card::Gauge{"Heat", 1.7f, kHudAmber});
    c.rows.push_back(card::KeyValue{std::string(40, 'a'), std::string(40, 'b'), kHudText});
    const CardLayout l = layout_hud_card(c, area, 1.0f, CardAnchor::TopRight, 250, 280, measure);
    // 16 for the bars, 18 for the gauge, 36 for the key and value on two lines, 7 above and below.
    EXPECT_EQ(l.rect.height(), 7 + 16 + 18 + 36 + 7.0f);
    EXPECT_EQ(l.rect.x1, 1000 - 18.0f);
    EXPECT_EQ(l.rect.width(), 280.0f);
    ASSERT_EQ(l.bars.size(), 4u);
    // The gauge's bar starts 12 past its widest label.
    EXPECT_FLOAT_EQ(l.bars[3].rect.x0 - l.rect.x0, 10 + measure({Family::Monospace, 14}, "Heat").x + 12);
    EXPECT_EQ(l.bars[0].color, kHudGood);
    EXPECT_EQ(l.bars[1].color, kHudAmber);
    EXPECT_EQ(l.bars[2].color, kHudRed);
    EXPECT_EQ(card_background(0.5f).r, uint8_t(std::lround(72 * 180 / 255.0)));
    EXPECT_EQ(card_background(3.0f), card_background(1.0f));
}

TEST(HudCard, CraftAndFlightRows) {
    english();
    CraftReadout r;
    r.visible = r.seated = true;
    r.name = "Kestrel";
    r.class_name = "Fighter";
    r.length = 5.6f;
    r.speed = 120;
    r.vertical_speed = -3;
    const HudCard c = craft_card(r, 0.0);
    EXPECT_EQ(std::get<card::Header>(c.rows[0]).subtitle, "fighter · 6 m");
    EXPECT_EQ(std::get<card::KeyValue>(c.rows[3]).value, "120 m/s ▼ -3");
    EXPECT_EQ(distance_text(1500), "1.5 km");
    EXPECT_EQ(distance_text(-1200), "-1.2 km");
    SpaceReadout s;
    EXPECT_EQ(space_card(s).rows.size(), 4u);
    s.rocket = RocketReadout{};
    EXPECT_EQ(std::get<card::KeyValue>(space_card(s).rows.back()).value, "—");
    set_text_source({});
}

// The interface painted headless: `draw` paints one frame with the root painter; the frame's
// vertices come back.
std::vector<gpu::UiVertex> painted(const std::function<void(const Painter&)>& draw) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    begin_ui_frame(ui.ctx, 1280, 720, 10.0);
    draw(Painter::root(ui.ctx));
    gpu::UiDrawList list;
    end_ui_frame(ui.ctx, list);
    return list.vertices;
}

// Straight-alpha colours, as the vertices hold them.
uint32_t packed(Rgba c) {
    auto straight = [&](uint8_t v) { return uint32_t(std::min(255l, std::lround(v * 255.0 / c.a))); };
    return IM_COL32(straight(c.r), straight(c.g), straight(c.b), c.a);
}

bool has_colour(const std::vector<gpu::UiVertex>& v, Rgba c) {
    return std::any_of(v.begin(), v.end(), [&](const gpu::UiVertex& x) { return x.rgba == packed(c); });
}

// The x extent of the vertices of one colour between two heights.
std::pair<float, float> x_span(const std::vector<gpu::UiVertex>& v, Rgba c, float y0, float y1) {
    float lo = 1e9f, hi = -1e9f;
    for (const gpu::UiVertex& x : v)
        if (x.rgba == packed(c) && x.y >= y0 && x.y <= y1) lo = std::min(lo, x.x), hi = std::max(hi, x.x);
    return {lo, hi};
}

// The rounds turn red at a quarter of the magazine or less: 7 of 30 and 8 of 32 are red, 8 of 30
// white.
TEST(HudGunReadout, RoundsRedAtAQuarterOrLess) {
    struct Case {
        uint16_t rounds, capacity;
        bool red;
    };
    for (const Case c : {Case{7, 30, true}, Case{8, 30, false}, Case{8, 32, true}, Case{9, 32, false}}) {
        HudGun gun;
        gun.rounds = c.rounds;
        gun.capacity = c.capacity;
        gun.gun_name = "Rifle";
        const auto v = painted([&](const Painter& p) { hud_gun(p, {0, 0, 1280, 720}, 1.0f, gun); });
        EXPECT_EQ(has_colour(v, kHudRed), c.red) << c.rounds << " of " << c.capacity;
        EXPECT_EQ(has_colour(v, kHudWhite), !c.red) << c.rounds << " of " << c.capacity;
    }
}

// The progress bar under the crosshair: amber while reloading, muted while cooling, none else.
TEST(HudGunReadout, ProgressBarByState) {
    const Rect r{0, 0, 1280, 720};
    const auto bar = [&](HudGun gun) {
        gun.rounds = gun.capacity = 10;  // white rounds, no reload prompt
        gun.gun_name = "Rifle";
        return painted([&](const Painter& p) { hud_gun(p, r, 1.0f, gun); });
    };
    HudGun reloading;
    reloading.reloading = 1;
    reloading.reload = 0.5f;
    const auto a = bar(reloading);
    // Half of the 64-point track centred 40 below the crosshair, from its left edge.
    const auto [lo, hi] = x_span(a, kHudAmber, 360.0f + 38.0f, 360.0f + 42.0f);
    EXPECT_NEAR(lo, 640.0f - 32.0f, 0.51f);
    EXPECT_NEAR(hi, 640.0f, 0.51f);
    HudGun idle;
    EXPECT_FALSE(has_colour(bar(idle), {0, 0, 0, 190})) << "no track without a bar";
    HudGun two = reloading;
    two.reloading = 2;
    EXPECT_FALSE(has_colour(bar(two), {0, 0, 0, 190})) << "only reloading 1 fills";
    HudGun cooling;
    cooling.cooldown = 0.25f;
    const auto c = bar(cooling);
    EXPECT_TRUE(has_colour(c, {0, 0, 0, 190}));
    const auto [clo, chi] = x_span(c, kHudMuted, 360.0f + 38.0f, 360.0f + 42.0f);
    EXPECT_NEAR(clo, 640.0f - 32.0f, 0.51f);
    EXPECT_NEAR(chi, 640.0f - 32.0f + 0.75f * 64.0f, 0.51f);
}

// The hit marker: four diagonal strokes from 6 to 12 points off the centre.
TEST(HudGunReadout, HitMarkerFromSixToTwelve) {
    HudGun gun;
    gun.hit = 1.0f;
    gun.rounds = gun.capacity = 10;
    const auto v = painted([&](const Painter& p) { hud_gun(p, {0, 0, 1280, 720}, 1.0f, gun); });
    const Rgba m = at_alpha(255, 236, 220, 230);
    ASSERT_TRUE(has_colour(v, m));
    float far = 0.0f, near = 1e9f, far_y = 0.0f, near_y = 1e9f;
    for (const gpu::UiVertex& x : v) {
        if (x.rgba != packed(m)) continue;
        far = std::max(far, std::abs(x.x - 640.0f));
        near = std::min(near, std::abs(x.x - 640.0f));
        far_y = std::max(far_y, std::abs(x.y - 360.0f));
        near_y = std::min(near_y, std::abs(x.y - 360.0f));
    }
    // Whatever the stroke's caps add at both ends, its middle lies 9 off the centre on both axes.
    EXPECT_NEAR((far + near) / 2.0f, 9.0f, 0.01f);
    EXPECT_NEAR((far_y + near_y) / 2.0f, 9.0f, 0.01f);
}

// An exhausted player's key box is dim: body (24, 22, 20, 200), muted rim.
TEST(QuicksandPanel, ExhaustedKeyBoxIsDim) {
    QuicksandView q;
    q.state = 1;  // in quicksand, exhausted
    q.key = 0;
    const auto tired = painted([&](const Painter& p) { quicksand_panel(p, {640, 360}, 1.0f, 0.0, q); });
    EXPECT_TRUE(has_colour(tired, {24, 22, 20, 200}));
    EXPECT_FALSE(has_colour(tired, {34, 28, 21, 240}));
    q.state = 0;
    const auto fresh = painted([&](const Painter& p) { quicksand_panel(p, {640, 360}, 1.0f, 0.0, q); });
    EXPECT_TRUE(has_colour(fresh, {34, 28, 21, 240}));
    EXPECT_FALSE(has_colour(fresh, {24, 22, 20, 200}));
}

// The craft's card says "outside" below 2 % of air; the rocket's engine warns above 5 % power.
TEST(HudCard, OutsideAndEngineThresholds) {
    english();
    const auto outside_row = [](float air) {
        CraftReadout r;
        r.visible = r.seated = true;
        r.air = air;
        for (const auto& row : craft_card(r, 0.0).rows)
            if (const auto* kv = std::get_if<card::KeyValue>(&row); kv && kv->label == "hud.space.outside")
                return kv->value == "hud.craft.space";
        return false;
    };
    EXPECT_TRUE(outside_row(0.019f));
    EXPECT_FALSE(outside_row(0.02f));
    EXPECT_FALSE(outside_row(1.0f));
    const auto engine_colour = [](float power) {
        SpaceReadout s;
        s.rocket = RocketReadout{};
        s.rocket->power = power;
        for (const auto& row : space_card(s).rows)
            if (const auto* kv = std::get_if<card::KeyValue>(&row); kv && kv->label == "hud.rocket.engine")
                return kv->color;
        return Rgba{};
    };
    EXPECT_EQ(engine_colour(0.05f), kHudText);
    EXPECT_EQ(engine_colour(0.051f), kHudAmber);
    set_text_source({});
}

TEST(Waypoint, BadgeOnThePointOrPinnedToTheEdge) {
    const Rect screen{0, 0, 1080, 650};
    const WaypointPlacement inside = waypoint_placement(screen, 1.0f, {300, 200}, true);
    EXPECT_EQ(inside.centre.x, 300.0f);
    EXPECT_FALSE(inside.arrow);
    // Behind the camera at the centre: the bottom edge's middle, pointing down.
    const WaypointPlacement behind = waypoint_placement(screen, 1.0f, {540, 325}, false);
    EXPECT_EQ(behind.centre.x, 540.0f);
    EXPECT_EQ(behind.centre.y, 650.0f - 70.0f);
    ASSERT_TRUE(behind.arrow);
    EXPECT_EQ(behind.arrow->y, 1.0f);
    // Far right: pinned to the right inset edge, arrow to the right.
    const WaypointPlacement right = waypoint_placement(screen, 1.0f, {5000, 325}, true);
    EXPECT_EQ(right.centre.x, 1080.0f - 60.0f);
    EXPECT_EQ(right.arrow->x, 1.0f);
    const auto copy = nearest_copy({16000, 5}, {100, 0});
    EXPECT_EQ(copy[0], -384.0f);
    WaypointView w;
    w.distance = 999;
    EXPECT_EQ(waypoint_text(w), "999 m");
    w.distance = 1000;
    w.icon = "flag";
    w.label = "Camp";
    EXPECT_EQ(waypoint_text(w), "Camp · 1.0 km");
}

TEST(DeathScreen, TintThenPanelThenButtons) {
    EXPECT_NEAR(death_screen_timing(0.25f).tint_alpha, 20.4f, 0.01f);
    EXPECT_FALSE(death_screen_timing(1.59f).panel);
    EXPECT_NEAR(death_screen_timing(1.59f).tint_alpha, 40.8f, 0.01f);
    const DeathScreenTiming done = death_screen_timing(1.6f + 0.35f);
    EXPECT_TRUE(done.panel);
    EXPECT_FLOAT_EQ(done.ease, 1.0f);
    EXPECT_EQ(death_panel_rect({0, 0, 1080, 650}, 1.0f, 1.0f).center().y, 325.0f + 40.0f);
    EXPECT_FALSE(death_screen_timing(1.601f).buttons);
    EXPECT_TRUE(death_screen_timing(1.62f).buttons);
}

// The interface root driven headless while dead.
struct Dead : PlayingUi {
    std::vector<UiAction> frame(std::optional<float> since, bool enter, ImVec2 mouse = {-1, -1},
                                bool left = false) {
        ImGuiIO& in = io();
        in.KeysDown[kTestEnterKey] = enter;
        in.MousePos = mouse;
        in.MouseDown[0] = left;
        FrameSnapshot snap;
        snap.dead = true;
        snap.since_death = since;
        return draw(snap, 1080, 650, 0.01);
    }
};

TEST(DeathScreen, EnterRespawnsOnceTheButtonsShow) {
    {
        Dead d;
        d.frame(1.0f, false);
        EXPECT_TRUE(d.frame(1.0f, true).empty());
    }
    Dead d;
    d.ui.chat_open = true;
    d.frame(std::nullopt, false);
    EXPECT_FALSE(d.ui.chat_open);
    const auto actions = d.frame(std::nullopt, true);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<action::Respawn>(actions[0]));
}

TEST(DeathScreen, MainMenuLeavesForTheSoloPage) {
    Dead d;
    // The main-menu button sits 30 points under the respawn button's bottom: (540, 325 + 40 - 85 + 72 + 23 +
    // 30).
    const ImVec2 at{540, 405};
    d.frame(std::nullopt, false, at);
    d.frame(std::nullopt, false, at, true);
    const auto actions = d.frame(std::nullopt, false, at);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<action::LeaveWorld>(actions[0]));
    EXPECT_EQ(d.ui.mode, UiMode::Menus);
    EXPECT_EQ(d.ui.page, MenuPage::Solo);
}

// The heart beside the health bar swells by 14 % at the top of its beat while 0 < health < 0.3,
// and the break bar's track is 78 wide with corners of radius 1 under the crosshair.
TEST(HudOverlay, TheHeartBeatsAtLowHealthAndTheBreakBarsTrack) {
    // At 1280 × 720 and scale 1: the bar's icon room k = 17 + 12 = 29, the heart centred at
    // (390 + 0.4 k, 625 + 8.5), its shadow 2 lower.
    const double top_of_beat = base::kHalfPi / 5.2;  // sin(5.2 now) = 1
    const HudPictures pictures{.item_icon = nullptr, .heart = Texture{.id = 7, .width = 16, .height = 16}};
    struct Case {
        float health;
        float size;
    };
    for (const Case c : {Case{0.0f, 29.0f}, Case{0.05f, 29.0f * 1.14f}, Case{0.29f, 29.0f * 1.14f},
                         Case{0.3f, 29.0f}, Case{0.8f, 29.0f}}) {
        SCOPED_TRACE(c.health);
        HudFrame hud;
        hud.health = c.health;
        hud.stamina = 1.0f;
        const auto v = painted([&](const Painter& p) {
            draw_hud(p, {0, 0, 1280, 720}, 1.0f, hud, false, pictures, BarTrails{}, top_of_beat);
        });
        float lo = 1e9f, hi = -1e9f;
        for (const gpu::UiVertex& x : v)
            if (x.rgba == packed({0, 0, 0, 110}) && x.y > 600.0f && x.y < 660.0f && x.x < 450.0f)
                lo = std::min(lo, x.x), hi = std::max(hi, x.x);
        EXPECT_NEAR(lo, 401.6f - c.size / 2, 0.01f);
        EXPECT_NEAR(hi, 401.6f + c.size / 2, 0.01f);
    }
    HudFrame hud;
    hud.mining.fraction = 0.5f;
    const auto v = painted([&](const Painter& p) {
        draw_hud(p, {0, 0, 1280, 720}, 1.0f, hud, false, {}, BarTrails{}, 10.0);
    });
    // The bar is centred 44 below the crosshair, 78 × 5: from 601 to 679 across, its top at 401.5.
    // Painted smoothed, the fill lies half a pixel inside its outline.
    const auto [left, right] = x_span(v, {41, 55, 58, 255}, 400.0f, 408.0f);
    EXPECT_NEAR(left, 601.5f, 0.01f);
    EXPECT_NEAR(right, 678.5f, 0.01f);
    // Its top edge runs to within 1.5 of each end: corners of radius 1 (radius 2 would stop it
    // 2 or more in).
    const auto [lo, hi] = x_span(v, {41, 55, 58, 255}, 401.9f, 402.1f);
    EXPECT_GT(lo, 601.5f);
    EXPECT_LT(lo, 602.5f);
    EXPECT_GT(hi, 677.5f);
    EXPECT_LT(hi, 678.5f);
}

// A waypoint off the screen is pinned to its edge with an arrow whose tip lies 1.05 G (G = 30 s)
// from the badge's centre, pointing the way to turn.
TEST(HudWaypoint, TheArrowTipLiesJustBeyondTheBadge) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    const Rect screen{0, 0, 1280, 720};
    for (const ImVec2 projected :
         {ImVec2{5000, 360}, ImVec2{-5000, 360}, ImVec2{5000, -4000}, ImVec2{-3000, 6000}}) {
        SCOPED_TRACE(testing::Message() << projected.x << ", " << projected.y);
        begin_ui_frame(ui.ctx, 1280, 720, 10.0);
        WaypointView w;
        w.projected = projected;
        w.in_front = true;
        w.distance = 120;
        draw_navigation_waypoint(ui.ui, ui.ctx, w);
        gpu::UiDrawList list;
        end_ui_frame(ui.ctx, list);
        const float s = hud_scale(screen);
        const WaypointPlacement at = waypoint_placement(screen, s, projected, true);
        ASSERT_TRUE(at.arrow);
        // Each smoothed corner is a pair of vertices, opaque and clear, either side of the corner.
        const uint32_t opaque = packed(kHudAmber), clear = opaque & ~IM_COL32_A_MASK;
        float far = 0.0f;
        for (size_t i = 0; i + 1 < list.vertices.size(); ++i)
            if (list.vertices[i].rgba == opaque && list.vertices[i + 1].rgba == clear) {
                const float x = (list.vertices[i].x + list.vertices[i + 1].x) / 2;
                const float y = (list.vertices[i].y + list.vertices[i + 1].y) / 2;
                far = std::max(far, std::hypot(x - at.centre.x, y - at.centre.y));
            }
        EXPECT_NEAR(far, 1.05f * 30 * s, 0.05f);
    }
}

// The charge ring of an energy weapon starts at the top and runs clockwise: a quarter charge is
// the arc from the top to the right, radius N + 8 s (N = 10 s with no spread).
TEST(HudEnergyReticle, AQuarterChargeIsTheArcFromTheTopToTheRight) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    const Rect screen{0, 0, 1280, 720};
    begin_ui_frame(ui.ctx, 1280, 720, 10.0);
    EnergyReadout r;
    r.visible = true;
    r.style = 0;  // a ring at N + 2 s and a dot, well inside the charge ring
    r.colour = {10, 200, 30};
    r.charge = 0.25f;
    draw_energy_reticle(ui.ui, ui.ctx, r);
    gpu::UiDrawList list;
    end_ui_frame(ui.ctx, list);
    const float s = hud_scale(screen);
    const ImVec2 c = screen.center();
    int on_ring = 0;
    float right = -1e9f, top = 1e9f;
    for (const gpu::UiVertex& v : list.vertices) {
        if (v.rgba != packed(opaque(10, 200, 30))) continue;
        const float d = std::hypot(v.x - c.x, v.y - c.y);
        if (d < 15 * s || d > 21 * s) continue;
        ++on_ring;
        EXPECT_GT(v.x, c.x - 2 * s) << v.x << " " << v.y;
        EXPECT_LT(v.y, c.y + 2 * s) << v.x << " " << v.y;
        right = std::max(right, v.x), top = std::min(top, v.y);
    }
    EXPECT_GT(on_ring, 4);
    EXPECT_NEAR(right, c.x + 18 * s, 2 * s);
    EXPECT_NEAR(top, c.y - 18 * s, 2 * s);
}

// Style 0 is a full ring of radius N + 2 s (N = 10 s with no spread) all the way round; style 2
// three arcs of radius N + 3 s.
TEST(HudEnergyReticle, TheRingsLieAtTheirRadii) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    const Rect screen{0, 0, 1280, 720};
    const float s = hud_scale(screen);
    const ImVec2 c = screen.center();
    struct Case {
        uint8_t style;
        float radius;
        bool all_round;
    };
    for (const Case k : {Case{0, 12.0f, true}, Case{2, 13.0f, false}}) {
        SCOPED_TRACE(int(k.style));
        begin_ui_frame(ui.ctx, 1280, 720, 10.0);
        EnergyReadout r;
        r.visible = true;
        r.style = k.style;
        r.colour = {10, 200, 30};
        draw_energy_reticle(ui.ui, ui.ctx, r);
        gpu::UiDrawList list;
        end_ui_frame(ui.ctx, list);
        // The stroke's vertices lie symmetrically either side of its middle line.
        double sum = 0;
        int n = 0;
        std::array<int, 24> sectors{};
        for (const gpu::UiVertex& v : list.vertices) {
            if ((v.rgba & ~IM_COL32_A_MASK) != (packed(opaque(10, 200, 30)) & ~IM_COL32_A_MASK)) continue;
            const float d = std::hypot(v.x - c.x, v.y - c.y);
            if (d < 6 * s) continue;  // the dot
            sum += d, ++n;
            const float a = std::atan2(v.y - c.y, v.x - c.x) + base::kPi;
            ++sectors[std::min<size_t>(size_t(a / base::kTwoPi * 24), 23)];
        }
        ASSERT_GT(n, 0);
        EXPECT_NEAR(sum / n, k.radius * s, 0.3f * s);
        // All round: every fifteen degrees hold their share of the stroke, ends and all.
        if (k.all_round)
            for (size_t i = 0; i < sectors.size(); ++i)
                EXPECT_GE(sectors[i], n / 48) << "sector " << i;
    }
}

// The boarding prompt is centred on the point 132 s above the bottom of the screen, over its
// plate: the glyphs stay inside the text's own box there, touching its left and right ends.
TEST(HudVehiclePanel, ThePromptIsCentredOnItsPlate) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    const Rect screen{0, 0, 1280, 720};
    const float s = hud_scale(screen);
    const std::string prompt = "Enter: get in, gently";
    begin_ui_frame(ui.ctx, 1280, 720, 10.0);
    VehicleReadout r;
    r.prompt = prompt;
    draw_vehicle_panel(ui.ui, ui.ctx, r);
    const ImVec2 size = text_size(ui.ctx, Font{Family::Proportional, 17 * s}, prompt);
    gpu::UiDrawList list;
    end_ui_frame(ui.ctx, list);
    const ImVec2 c{640, 720 - 132 * s};
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == packed(kHudText))
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    ASSERT_LT(x0, x1);
    EXPECT_NEAR(x0, c.x - size.x / 2, 2.0f);
    EXPECT_NEAR(x1, c.x + size.x / 2, 2.0f);
    EXPECT_GE(y0, c.y - size.y / 2 - 1.0f);
    EXPECT_LE(y1, c.y + size.y / 2 + 1.0f);
    EXPECT_NEAR((y0 + y1) / 2, c.y, 2.0f);
    // The plate: the text's size grown by 24 s and 12 s, on the same centre.
    const auto [p0, p1] = x_span(list.vertices, {8, 9, 13, 170}, 0, 720);
    EXPECT_NEAR((p0 + p1) / 2, c.x, 0.5f);
    EXPECT_NEAR(p1 - p0, size.x + 24 * s, 1.5f);
}

// A burning vessel's three flames flicker with k = |sin(13 t)| × 0.4 + 0.6 in their colour
// (255, g − 1, 40) with g = 100 k + 120, and in their height 7 k × fire + 8 (× s).
TEST(HudShipPanel, FlamesFlickerInColourAndHeight) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    const Rect screen{0, 0, 1280, 720};
    const float s = hud_scale(screen);
    struct Case {
        double time;
        uint8_t green;  // g − 1
        float k;
    };
    const double calm = 41 * base::kPi / 13;  // sin(13 t) = 0
    for (const Case c : {Case{10.0, 216, 0.97176f}, Case{0.05, 203, 0.84207f}, Case{calm, 179, 0.6f}}) {
        SCOPED_TRACE(testing::Message() << "t " << c.time);
        begin_ui_frame(ui.ctx, 1280, 720, c.time);
        ShipReadout r;
        r.visible = true;
        r.panel.title = "Cog";
        r.panel.hull = 0.9f;
        r.panel.sections = {0.9f, 0.9f, 0.9f};
        r.panel.vessel = 2;
        r.panel.fire = 1.0f;
        draw_ship_panel(ui.ui, ui.ctx, r);
        gpu::UiDrawList list;
        end_ui_frame(ui.ctx, list);
        const Rgba flame = opaque(255, c.green, 40);
        ASSERT_TRUE(has_colour(list.vertices, flame));
        for (const uint8_t other : {uint8_t(c.green - 1), uint8_t(c.green + 1)})
            EXPECT_FALSE(has_colour(list.vertices, opaque(255, other, 40))) << int(other);
        // The smoothed edge puts an opaque and a clear vertex either side of each corner: the
        // corners lie halfway between the extremes of the two.
        const uint32_t clear = packed(flame) & ~IM_COL32_A_MASK;
        float top[2] = {1e9f, 1e9f}, bottom[2] = {-1e9f, -1e9f};
        for (const gpu::UiVertex& v : list.vertices)
            if (v.rgba == packed(flame) || v.rgba == clear) {
                const int i = v.rgba == clear;
                top[i] = std::min(top[i], v.y), bottom[i] = std::max(bottom[i], v.y);
            }
        EXPECT_NEAR((bottom[0] + bottom[1] - top[0] - top[1]) / 2, (7 * c.k + 8) * s, 0.1f);
    }
}

// Style 4's six spokes start at 0.6 N on the angles ⌊7 t⌋ × 0.4 + j π/3: they stand still within
// a seventh of a second and jump by 0.4 rad at each step.
TEST(HudEnergyReticle, TheSpokesJumpSevenTimesASecond) {
    static PlayingUi ui;
    ImGui::SetCurrentContext(ui.ctx.imgui);
    const Rect screen{0, 0, 1280, 720};
    const float s = hud_scale(screen);
    const ImVec2 c = screen.center();
    const float N = 10 * s;
    struct Case {
        double time;
        float phi;
    };
    for (const Case k : {Case{0.13, 0.0f}, Case{0.2, 0.4f}, Case{0.3, 0.8f}, Case{10.0, 28.0f}}) {
        SCOPED_TRACE(testing::Message() << "t " << k.time);
        begin_ui_frame(ui.ctx, 1280, 720, k.time);
        EnergyReadout r;
        r.visible = true;
        r.style = 4;
        r.colour = {10, 200, 30};
        draw_energy_reticle(ui.ui, ui.ctx, r);
        gpu::UiDrawList list;
        end_ui_frame(ui.ctx, list);
        // The stroke's vertices near the inner ends, gathered by the spoke they are nearest to;
        // they lie either side of the end, so their mean is the end itself, moved to the pixel's
        // centre as segments are.
        std::array<ImVec2, 6> sum{};
        std::array<int, 6> count{};
        for (const gpu::UiVertex& v : list.vertices) {
            if (v.rgba != packed(opaque(10, 200, 30))) continue;
            if (std::hypot(v.x - c.x, v.y - c.y) > 0.85f * N) continue;
            size_t best = 0;
            float nearest = 1e9f;
            for (size_t j = 0; j < 6; ++j) {
                const float th = k.phi + float(j) * base::kPi / 3;
                const float d =
                    std::hypot(v.x - (c.x + 0.6f * N * std::cos(th)), v.y - (c.y + 0.6f * N * std::sin(th)));
                if (d < nearest) nearest = d, best = j;
            }
            sum[best].x += v.x, sum[best].y += v.y, ++count[best];
        }
        for (size_t j = 0; j < 6; ++j) {
            SCOPED_TRACE(j);
            ASSERT_GE(count[j], 2);
            const float th = k.phi + float(j) * base::kPi / 3;
            EXPECT_NEAR(sum[j].x / count[j], c.x + 0.5f + 0.6f * N * std::cos(th), 0.3f * s);
            EXPECT_NEAR(sum[j].y / count[j], c.y + 0.5f + 0.6f * N * std::sin(th), 0.3f * s);
        }
    }
}

// The mil-dot cross at s = 100: four heavy arms, the two thin lines, then for d = 9, 18, 27 and 36
// four dots of radius 2 at (d, 0), (−d, 0), (0, d), (0, −d), and the centre dot last.
TEST(HudReadouts, TheMilDotCrossMarksAtRadiusAHundred) {
    const auto m = scope_reticle_shape(0, 100);
    ASSERT_EQ(m.size(), 23u);
    struct Line {
        float width;
        ImVec2 a, b;
    };
    const Line lines[] = {{4, {-100, 0}, {-45, 0}}, {4, {45, 0}, {100, 0}}, {4, {0, 45}, {0, 100}},
                          {4, {0, -100}, {0, -45}}, {1, {-45, 0}, {45, 0}}, {1, {0, -45}, {0, 45}}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m[i].kind, 0u);
        EXPECT_EQ(m[i].size, lines[i].width);
        EXPECT_NEAR(m[i].a.x, lines[i].a.x, 1e-4f);
        EXPECT_NEAR(m[i].a.y, lines[i].a.y, 1e-4f);
        EXPECT_NEAR(m[i].b.x, lines[i].b.x, 1e-4f);
        EXPECT_NEAR(m[i].b.y, lines[i].b.y, 1e-4f);
    }
    for (int i = 1; i <= 4; ++i) {
        const float d = 9.0f * float(i);
        const ImVec2 want[] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}};
        for (size_t k = 0; k < 4; ++k) {
            const ReticlePrim& dot = m[6 + 4 * size_t(i - 1) + k];
            SCOPED_TRACE(testing::Message() << d << " " << k);
            EXPECT_EQ(dot.kind, 2u);
            EXPECT_EQ(dot.size, 2.0f);
            EXPECT_NEAR(dot.a.x, want[k].x, 1e-4f);
            EXPECT_NEAR(dot.a.y, want[k].y, 1e-4f);
        }
    }
    EXPECT_EQ(m[22].a.x, 0.0f);
    EXPECT_EQ(m[22].a.y, 0.0f);
}

}  // namespace
}  // namespace mf::ui
