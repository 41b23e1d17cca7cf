#include "diag/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/files.h"
#include "base/json.h"
#include "base/num.h"

namespace {

namespace diag = mf::diag;

// The game's English language table, the one the shell hands the overlay.
std::string english(std::string_view key) {
    static const mf::base::json::Value table = [] {
        auto text = mf::base::read_file_text(
            std::filesystem::path(MF_TEST_DATA).parent_path().parent_path() / "assets/lang/en.json",
            mf::base::kMaxSmallFileBytes);
        if (!text || !*text) return mf::base::json::Value{};
        auto parsed = mf::base::json::parse(**text);
        return parsed ? std::move(*parsed) : mf::base::json::Value{};
    }();
    if (const auto* object = table.as_object()) {
        if (auto it = object->find(key); it != object->end()) {
            if (const std::string* text = it->second.as_string()) return *text;
        }
    }
    return std::string(key);
}

diag::DebugInputs fixed_inputs() {
    diag::DebugInputs in;
    diag::RenderStats render;
    render.visible_chunks = 100;
    render.culled_chunks = 50;
    render.triangles = 1234567;
    render.far_map.gpu_bytes = 3ull << 20;
    in.render = render;
    in.clock = {
        .t = 300.0, .next_weather_s = 90.0f, .wetness = 0.5f, .puddles = 0.25f, .weather = 3, .paused = true};
    in.seed = 42;
    in.world_kind = diag::world_kind_biomes;
    in.place.biome = "forest";
    in.place.ecozone = "autumn-forest";
    in.place.island = "open sea";
    in.place.generator = "Biomes";
    in.place.climate = std::array<float, 3>{0.5f, 0.25f, 0.75f};
    in.place.ground = 70;
    in.place.level = 63;
    in.creatures = 2;
    in.beasts = 1;
    in.arrows = 3;
    in.particles = 40;
    in.position = {10.5f, 64.0f, -3.5f};
    in.velocity = {3.0f, 4.0f, 0.0f};
    in.yaw = 0.4f;
    in.pitch = -0.1f;
    in.grounded = true;
    in.swimming = true;
    in.target_block = diag::DebugInputs::TargetBlock{"Brick", 1, 2, 3, 5};
    in.target_creature = diag::DebugInputs::TargetCreature{"Fox", 0.5f};
    in.place_name = "Surface";
    in.view_distance = 5;
    in.detail = 1;
    in.eye = {0, 0, 0};
    in.target = {1, 0, 0.1f};
    in.loaded = 121;
    in.pending = 4;
    in.workers = 3;
    in.memory_rows = {{"Memory rows", "from the memory snapshot"}};
    in.working_set = 512ull << 20;
    return in;
}

diag::FrameSamples fixed_samples() {
    diag::FrameSamples s;
    s.frame_s.assign(248, 0.01f);
    s.frame_s.insert(s.frame_s.begin() + 7, 0.05f);
    s.frame_s.insert(s.frame_s.begin() + 99, 0.05f);
    s.gpu_ms = {2.0f, 4.0f};
    return s;
}

diag::TimingStats fixed_timing() {
    diag::TimingStats t;
    // sim, stream, sound, weather, figures, ambient, props, trees: seven of at least 0.05 ms.
    t.cpu_ms = {1.0f, 0.5f, 0.04f, 2.0f, 0.3f, 0.3f, 0.2f, 0.1f};
    t.draws = 12;
    t.pipelines = 5;
    return t;
}

TEST(DebugOverlay, BuildsTheHeaderAndCardsOfAFixedState) {
    diag::DebugInputs in = fixed_inputs();
    diag::DebugOverlay o = diag::debug_overlay(in, fixed_samples(), fixed_timing(), english);
    std::string code =
        diag::encode_repro_code(diag::repro_payload(42, 9, 10.5f, 64.0f, -3.5f, 0.4f, -0.1f, in.clock));
    EXPECT_EQ(diag::debug_report_text(o),
              "Tovalin 0.1.14 · seed 42 · Biomes\n"
              "\n[Performance]\n"
              "Frames/s: 97\n"
              "Frame: 10.3 ms\n"
              "1% low: 20 fps\n"
              "GPU: 3.0 ms\n"
              "Memory rows: from the memory snapshot\n"
              "CPU (ms): weather 2.0 · sim 1.0 · stream 0.5 · figures 0.3 · ambience 0.3\n"
              "GPU passes (ms): n/a\n"
              "Draws · pipelines · triangles: 12 · 5 · 1234567\n"
              "Memory: 512 MB\n"
              "\n[Position]\n"
              "XYZ: 10.50  64.00  -3.50\n"
              "Block: 10 64 -4\n"
              "Chunk: 0 -1  (10 20)\n"
              "Facing: north-east (+X) · 23° / -6°\n"
              "Speed: 5.00 m/s · on ground, swimming\n"
              "World: Surface\n"
              "Altitude: 64 m · ground · O₂ 100%\n"
              "\n[Biome & relief]\n"
              "Biome: Forest\n"
              "Ecozone: Autumn forest\n"
              "Region: -\n"
              "Island: open sea\n"
              "Climate T/H/R: 0.50 / 0.25 / 0.75\n"
              "Water: -\n"
              "Relief: - · 70 · 63\n"
              "Planet: 16.4 km · 8182 m · R 48000 m\n"
              "\n[Sky & light]\n"
              "Time: 13:33 (paused)\n"
              "Weather: rain\n"
              "Rain: wet 50% · puddles 25% · next change in 1.5 min\n"
              "Sun height: 67°\n"
              "Sky light: 15/15 · open sky\n"
              "\n[Target & entities]\n"
              "Block: Brick · 1 2 3 · 5\n"
              "Creature: Fox · 50%\n"
              "Around: 2 creatures · 1 beasts · 3 arrows · 40 particles\n"
              "\n[Chunks & streaming]\n"
              "View · detail: Short (5) · Normal\n"
              "Chunks: 121 loaded · 4 pending · 3 workers\n"
              "Drawn / culled: 100 / 50 · 1.23 M ▲\n"
              "Far map (GPU): 3 MB\n"
              "\n[Repro code (F4 copies all)]\n"
              "Code: " +
                  code +
                  "\n"
                  "Return here: /repro " +
                  code);
    ASSERT_EQ(o.cards.size(), 7u);
    for (uint8_t k = 0; k < 7; ++k)
        EXPECT_EQ(o.cards[k].kind, k);
    // The code on the card brings the player back to the same block and sky.
    auto back = diag::decode_repro_code(code);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, 168);
    EXPECT_EQ(back->z, -56);
    EXPECT_TRUE(back->paused);
}

// The value of the first row with this label, in any card.
std::string row(const diag::DebugOverlay& o, std::string_view label) {
    for (const auto& card : o.cards)
        for (const auto& r : card.rows)
            if (r.label == label) return r.value;
    return "<absent>";
}

TEST(DebugOverlay, FollowsItsInputs) {
    struct Case {
        const char* what;
        void (*change)(diag::DebugInputs&, diag::FrameSamples&, diag::TimingStats&);
        std::string_view label;
        std::string_view value;
    };
    using I = diag::DebugInputs;
    using S = diag::FrameSamples;
    using T = diag::TimingStats;
    const Case cases[] = {
        {"no samples fps", [](I&, S& s, T&) { s = {}; }, "Frames/s", "0"},
        {"no samples frame", [](I&, S& s, T&) { s = {}; }, "Frame", "0.0 ms"},
        {"no samples low", [](I&, S& s, T&) { s = {}; }, "1% low", "0 fps"},
        {"no samples gpu", [](I&, S& s, T&) { s.frame_s.clear(); }, "GPU", "n/a"},
        {"99 samples: slowest one",
         [](I&, S& s, T&) { s.frame_s.assign(98, 0.01f), s.frame_s.push_back(0.1f); }, "1% low", "10 fps"},
        {"cpu all small", [](I&, S&, T& t) { t.cpu_ms.fill(0.049f); }, "CPU (ms)", ""},
        {"gpu passes", [](I&, S&, T& t) { t.gpu_valid = true, t.gpu_ms[13] = 1.25f, t.gpu_ms[3] = 0.5f; },
         "GPU passes (ms)", "front glass 1.2 · terrain 0.5"},
        {"working set unknown", [](I& in, S&, T&) { in.working_set.reset(); }, "Memory", "n/a"},
        {"working set in GB", [](I& in, S&, T&) { in.working_set = 3ull << 30; }, "Memory", "3.00 GB"},
        {"block -1",
         [](I& in, S&, T&) {
             in.position = {-0.5f, 0, -24.0f};
         },
         "Chunk", "-1 -1  (23 0)"},
        {"yaw -0.1", [](I& in, S&, T&) { in.yaw = -0.1f; }, "Facing", "north (+X) · -6° / -6°"},
        {"looking up",
         [](I& in, S&, T&) {
             in.target = {0, 1, 0}, in.pitch = mf::base::kHalfPi;
         },
         "Facing", "north-east (↑) · 23° / 90°"},
        {"looking down",
         [](I& in, S&, T&) {
             in.target = {0.1f, -1, 0};
         },
         "Facing", "north-east (↓) · 23° / -6°"},
        {"standing still", [](I& in, S&, T&) { in.velocity = {}, in.grounded = in.swimming = false; },
         "Speed", "0.00 m/s"},
        {"high air on the moon",
         [](I& in, S&, T&) { in.position[1] = 2000, in.oxygen = 0.25f, in.on_moon = true; }, "Altitude",
         "2000 m · high air (no streaming) · O₂ 25% · on the moon"},
        {"hell has no altitude", [](I& in, S&, T&) { in.world_kind = 10; }, "Altitude", "<absent>"},
        {"islands climate fixed", [](I& in, S&, T&) { in.world_kind = 8, in.place.climate.reset(); },
         "Climate T/H/R", "classic islands (fixed)"},
        {"islands have no planet row", [](I& in, S&, T&) { in.world_kind = 8; }, "Planet", "<absent>"},
        {"planet wraps the tile",
         [](I& in, S&, T&) {
             in.position = {8191.5f, 2600, -8193};
         },
         "Planet", "16.4 km · 1 m · R 2608 m"},
        {"border inside",
         [](I& in, S&, T&) {
             in.map_limit = true, in.position = {100, 64, 7100};
         },
         "Border", "inside · 100 m behind · brink 436 m"},
        {"border rim",
         [](I& in, S&, T&) {
             in.map_limit = true, in.border_state = 1, in.border_falloff = 0.375f;
             in.position = {-7500, 64, 0};
         },
         "Border", "rim 38% · 500 m behind · brink 36 m"},
        {"border abyss", [](I& in, S&, T&) { in.world_kind = 8, in.map_limit = true, in.border_state = 2; },
         "Border", "abyss · 6990 m ahead · brink 7526 m"},
        {"covered sky", [](I& in, S&, T&) { in.solid_above = 3; }, "Sky light", "12/15 · covered"},
        {"under 15 blocks", [](I& in, S&, T&) { in.solid_above = 15; }, "Sky light", "0/15 · covered"},
        {"night time", [](I& in, S&, T&) { in.clock.t = 720.0, in.clock.paused = false; }, "Time", "20:33"},
        {"night sun", [](I& in, S&, T&) { in.clock.t = 720.0; }, "Sun height", "-38°"},
        {"sun seen on the curved planet",
         [](I& in, S&, T&) {
             in.planet_curvature = [](std::array<float, 3> d) {
                 return std::array<float, 3>{d[0], -d[1], d[2]};
             };
         },
         "Sun height", "-67°"},
        {"weather past the table", [](I& in, S&, T&) { in.clock.weather = 9; }, "Weather", "snowy"},
        // Sky light: 15 − covering blocks, scaled by the sun from 0.1 below the horizon to 0.3 above.
        {"sun at 0.1",
         [](I& in, S&, T&) {
             in.planet_curvature = [](std::array<float, 3>) {
                 return std::array<float, 3>{0.0f, 0.1f, 0.0f};
             };
         },
         "Sky light", "8/15 · open sky"},
        {"sun at 0.1 height",
         [](I& in, S&, T&) {
             in.planet_curvature = [](std::array<float, 3>) {
                 return std::array<float, 3>{0.0f, 0.1f, 0.0f};
             };
         },
         "Sun height", "6°"},
        {"sun at 0.3, four blocks over",
         [](I& in, S&, T&) {
             in.solid_above = 4;
             in.planet_curvature = [](std::array<float, 3>) {
                 return std::array<float, 3>{0.0f, 0.3f, 0.0f};
             };
         },
         "Sky light", "11/15 · covered"},
        {"sun at -0.1",
         [](I& in, S&, T&) {
             in.planet_curvature = [](std::array<float, 3>) {
                 return std::array<float, 3>{0.0f, -0.1f, 0.0f};
             };
         },
         "Sky light", "0/15 · open sky"},
        {"untranslated biome with a capital", [](I& in, S&, T&) { in.place.biome = "Tall-peaks"; }, "Biome",
         "Tall peaks"},
        {"untranslated biome with a digit", [](I& in, S&, T&) { in.place.biome = "9-lakes"; }, "Biome",
         "9 lakes"},
        {"no target", [](I& in, S&, T&) { in.target_block.reset(); }, "Block", "10 64 -4"},
        {"creature without health", [](I& in, S&, T&) { in.target_creature->health.reset(); }, "Creature",
         "Fox"},
        {"view 14", [](I& in, S&, T&) { in.view_distance = 14, in.detail = 9; }, "View · detail",
         "Ultra (14) · Max"},
        {"view 30", [](I& in, S&, T&) { in.view_distance = 30; }, "View · detail", "Max (30) · Normal"},
        {"no render stats", [](I& in, S&, T&) { in.render.reset(); }, "Drawn / culled", "<absent>"},
        {"no render stats draws", [](I& in, S&, T&) { in.render.reset(); }, "Draws · pipelines · triangles",
         "12 · 5 · 0"},
    };
    for (const Case& c : cases) {
        diag::DebugInputs in = fixed_inputs();
        diag::FrameSamples s = fixed_samples();
        diag::TimingStats t = fixed_timing();
        c.change(in, s, t);
        EXPECT_EQ(row(diag::debug_overlay(in, s, t, english), c.label), c.value) << c.what;
    }
}

// First person: the camera looks along the yaw, so the compass word and the axes must agree at
// every angle, each changing at the same eighth-of-a-turn boundaries.
TEST(DebugOverlay, FacingWordAndAxesChangeTogether) {
    struct Case {
        float yaw_degrees;
        float pitch_degrees;
        std::string_view facing;
    };
    const Case cases[] = {
        {0, 0, "north (-Z)"},           {22, 0, "north (-Z)"},         {23, 0, "north-east (+X-Z)"},
        {67, 0, "north-east (+X-Z)"},   {68, 0, "east (+X)"},          {135, -30, "south-east (+X+Z)"},
        {158, 0, "south (+Z)"},         {165, 0, "south (+Z)"},  // an axis share of 0.2 read +X+Z here
        {195, 0, "south (+Z)"},                                  // and -X+Z here
        {202, 0, "south (+Z)"},         {203, 0, "south-west (-X+Z)"}, {270, 0, "west (-X)"},
        {315, 45, "north-west (-X-Z)"}, {359, 0, "north (-Z)"},        {-10, 0, "north (-Z)"},
        {-100, 0, "west (-X)"},         {810, 0, "east (+X)"},         {90, 85, "east (↑)"},
        {90, -85, "east (↓)"},
    };
    for (const Case& c : cases) {
        diag::DebugInputs in = fixed_inputs();
        const float yaw = c.yaw_degrees * mf::base::kPi / 180.0f;
        const float pitch = c.pitch_degrees * mf::base::kPi / 180.0f;
        in.yaw = yaw;
        in.pitch = pitch;
        in.eye = {100.0f, 70.0f, -50.0f};
        in.target = {in.eye[0] + std::sin(yaw) * std::cos(pitch), in.eye[1] + std::sin(pitch),
                     in.eye[2] - std::cos(yaw) * std::cos(pitch)};
        const std::string facing = row(diag::debug_overlay(in, {}, {}, english), "Facing");
        EXPECT_EQ(facing.substr(0, facing.find(" \u00B7")), c.facing)
            << c.yaw_degrees << "° " << c.pitch_degrees;
    }
}

// A line is the translated "<prefix>.<key>", a space and the value, one per item in item order; a
// key without a translation shows as it is.
TEST(DebugOverlay, LinesJoinTheTranslatedKeyAndTheValue) {
    using Items = std::vector<diag::DebugLineItem>;
    const struct {
        std::string_view prefix;
        Items items;
        std::vector<std::string> lines;
    } cases[] = {
        {"debug.sys", Items{{"weather", "2.0"}, {"ambient", "0.3"}}, {"weather 2.0", "ambience 0.3"}},
        {"debug", Items{{"next_weather", "1.5 min"}}, {"next change in 1.5 min"}},
        {"debug.none", Items{{"x", "7"}}, {"debug.none.x 7"}},
        {"debug.sys", Items{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(diag::debug_lines(c.prefix, c.items, english), c.lines);
    }
}

std::string french(std::string_view key) {
    if (key == "debug.header") return "Tovalin {release} – graine {seed} – {generator} ({seed})";
    if (key == "world.biome.autumn_forest") return "Forêt d'automne";
    return std::string(key);
}

TEST(DebugOverlay, TakesItsTextsFromTheTranslation) {
    diag::DebugOverlay o = diag::debug_overlay(fixed_inputs(), fixed_samples(), fixed_timing(), french);
    EXPECT_EQ(o.header, "Tovalin 0.1.14 – graine 42 – Biomes (42)");
    EXPECT_EQ(o.cards[2].title, "debug.card.place");
    EXPECT_EQ(row(o, "debug.ecozone"), "Forêt d'automne");
    EXPECT_EQ(row(o, "debug.biome"), "Forest");
}

}  // namespace
