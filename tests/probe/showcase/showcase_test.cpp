#include "probe/showcase/showcase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "probe/shared/context.h"
#include "probe/showcase/shot_list.h"
#include "probe/showcase/showcase_views.h"
#include "world/hell/hell.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(ShowcaseGround, FacingTimeAndHellWalkableHeight) {
    EXPECT_EQ(facing_time(0.0f, 0.0f), 387.0f);
    EXPECT_EQ(facing_time(1.0f, 0.0f), 1028.0f);
    EXPECT_EQ(facing_time(-1.0f, 0.0f), 387.0f);
    EXPECT_EQ(facing_time(0.0f, -1.0f), 1028.0f);

    struct Case {
        world::HellColumn column;
        float expect;
    };
    world::HellColumn solid;
    solid.solid = true, solid.floor = 40, solid.ceiling = 90;
    world::HellColumn closed;
    closed.floor = 60, closed.ceiling = 60, closed.lava_level = 80;
    world::HellColumn lava;
    lava.floor = 30, lava.ceiling = 100, lava.lava_level = 34;
    world::HellColumn dry;
    dry.floor = 30, dry.ceiling = 100, dry.lava_level = -12;
    for (const Case& c : {Case{solid, 90.0f}, Case{closed, 60.0f}, Case{lava, 34.0f}, Case{dry, 30.0f}})
        EXPECT_EQ(hell_walkable_height(c.column), c.expect) << c.column.floor << " " << c.column.ceiling;
}

TEST(ShowcaseSettings, WorldKindNumbersAndWorkers) {
    EXPECT_EQ(showcase_world_of("hell"), ShowcaseWorld::Hell);
    EXPECT_EQ(showcase_world_of("Hell"), ShowcaseWorld::Default);
    EXPECT_EQ(showcase_world_of("hells"), ShowcaseWorld::Default);
    EXPECT_EQ(showcase_world_of("flat"), ShowcaseWorld::Flat);
    EXPECT_EQ(showcase_world_of("islands"), ShowcaseWorld::Islands);
    EXPECT_EQ(showcase_world_of(std::nullopt), ShowcaseWorld::Default);

    struct Signed {
        std::optional<std::string_view> text;
        int32_t expect;
    };
    for (const Signed& c :
         {Signed{std::nullopt, 2400}, Signed{"", 2400}, Signed{"+12", 12}, Signed{"-7", -7}, Signed{"0", 0},
          Signed{"12m", 2400}, Signed{"-", 2400}, Signed{"2147483647", 2147483647},
          Signed{"-2147483648", INT32_MIN}, Signed{"2147483648", 2400}, Signed{" 5", 2400}})
        EXPECT_EQ(signed_setting(c.text, 2400), c.expect) << c.text.value_or("(unset)");
    struct Unsigned {
        std::optional<std::string_view> text;
        uint64_t expect;
    };
    for (const Unsigned& c :
         {Unsigned{"+3", 3}, Unsigned{"-3", 10}, Unsigned{"18446744073709551615", UINT64_MAX},
          Unsigned{"18446744073709551616", 10}, Unsigned{"3.0", 10}, Unsigned{"", 10}})
        EXPECT_EQ(unsigned_setting(c.text, 10), c.expect) << *c.text;

    EXPECT_EQ(showcase_worker_count(0, 16), 1u);
    EXPECT_EQ(showcase_worker_count(40, 16), 12u);
    EXPECT_EQ(showcase_worker_count(std::nullopt, 0), 2u);
    EXPECT_EQ(showcase_worker_count(std::nullopt, 4), 2u);
    EXPECT_EQ(showcase_worker_count(std::nullopt, 9), 5u);
    EXPECT_EQ(showcase_worker_count(std::nullopt, 64), 10u);
}

// A round island of radius `r` and height `top` at (cx, cz) in a sea 10 deep.
ColumnHeight island(float cx, float cz, float r, int32_t top) {
    return [=](int32_t x, int32_t z) {
        const float dx = float(x) - cx, dz = float(z) - cz;
        return std::sqrt(dx * dx + dz * dz) <= r ? top : -10;
    };
}

TEST(ShowcaseCoast, SpotsAreHighCoastalPointsSpacedApart) {
    // Two islands: the higher one first, named in pick order.
    const ColumnHeight two = [](int32_t x, int32_t z) {
        if (std::hypot(float(x), float(z)) <= 60.0f) return 40;
        if (std::hypot(float(x) - 1000.0f, float(z)) <= 60.0f) return 30;
        return -10;
    };
    const auto spots = find_coast_spots(two, 0.0f, 0.0f, 1200, 10);
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(spots[0].name, "coast00");
    EXPECT_EQ(spots[0].ground, 40.0f);
    EXPECT_EQ(spots[0].rise, 37.0f);
    EXPECT_EQ(spots[1].name, "coast01");
    EXPECT_EQ(spots[1].ground, 30.0f);
    // A count of 0 still takes the first spot; one of 1 stops there.
    EXPECT_EQ(find_coast_spots(two, 0.0f, 0.0f, 1200, 0).size(), 1u);
    EXPECT_EQ(find_coast_spots(two, 0.0f, 0.0f, 1200, 1).size(), 1u);
    // A span of 0 tests only the spawn: on a small islet the whole ring is sea, which is no coast;
    // on a straight coast it is a spot. A negative span tests nothing.
    EXPECT_TRUE(find_coast_spots(two, 0.0f, 0.0f, 0, 10).empty());
    const ColumnHeight coast = [](int32_t x, int32_t) { return x < 0 ? 40 : -10; };
    EXPECT_EQ(find_coast_spots(coast, -10.0f, 0.0f, 0, 10).size(), 1u);
    EXPECT_TRUE(find_coast_spots(coast, -10.0f, 0.0f, -1, 10).empty());
    // Ground below 19 is never a spot, and land all round (no water on the ring) is not a coast.
    EXPECT_TRUE(find_coast_spots(island(0, 0, 60, 18), 0.0f, 0.0f, 100, 10).empty());
    EXPECT_TRUE(find_coast_spots([](int32_t, int32_t) { return 50; }, 0.0f, 0.0f, 100, 10).empty());

    // Kept spots 380 m apart exactly: only the higher is taken; equal rises keep scan order.
    const std::vector<CoastSpot> kept{
        {"", 0, 0, 10, 13}, {"", 380, 0, 20, 23}, {"", 0, 380.5f, 10, 13}, {"", 0, 900, 20, 23}};
    const auto picked = pick_coast_spots(kept, 10);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].x, 380.0f);
    EXPECT_EQ(picked[1].z, 900.0f);
    EXPECT_EQ(picked[2].z, 380.5f);
    EXPECT_EQ(picked[2].name, "coast02");
}

TEST(ShowcaseCoast, TopViewLooksAcrossTheMostOpenDirection) {
    // Open sea on every side: the sight line is never blocked, so every direction scores alike
    // and the first (+x) wins; the eye stands 14 m behind the spot, 26 above its ground.
    const CoastSpot spot{"coast00", 100.0f, 200.0f, 37.0f, 40.0f};
    const Shot top = coast_top_view([](int32_t, int32_t) { return -10; }, spot);
    EXPECT_EQ(top.name, "coast00-top");
    EXPECT_FLOAT_EQ(top.eye[0], 86.0f);
    EXPECT_FLOAT_EQ(top.eye[1], 66.0f);
    EXPECT_FLOAT_EQ(top.eye[2], 200.0f);
    EXPECT_NEAR(top.target[0], 86.0f + 98.162717f, 1e-3);
    EXPECT_NEAR(top.target[1], 66.0f - 19.0809f, 1e-3);
    EXPECT_EQ(top.fov, 66.0f);
    EXPECT_EQ(top.time, 1028.0f);
    // A wall to the east blocks that direction at 10 m; the view turns away from it.
    const Shot walled = coast_top_view([](int32_t x, int32_t) { return x > 100 ? 200 : -10; }, spot);
    EXPECT_LT(walled.target[0], walled.eye[0] + 1.0f);
}

TEST(ShowcaseCoast, SeaViewNeedsOpenWaterNearAndAnOpenEye) {
    const CoastSpot spot{"coast03", 0.0f, 0.0f, 20.0f, 23.0f};
    const auto never_solid = [](int32_t, int32_t, int32_t) { return false; };
    // An island of radius 52.5: the shore is 55 m out in every direction; +x comes first.
    const auto sea = coast_sea_view(island(0, 0, 52.5f, 23), never_solid, spot);
    ASSERT_TRUE(sea.has_value());
    EXPECT_EQ(sea->name, "coast03-sea");
    const float d = 55.0f + 110.0f;
    EXPECT_NEAR(sea->eye[0], d, 1e-3);
    EXPECT_NEAR(sea->eye[1], 13.0f + 0.35f * 20.0f, 1e-4);
    EXPECT_NEAR(sea->eye[2], 0.45f * d, 1e-3);
    EXPECT_EQ(sea->target, (std::array<float, 3>{0.0f, 3.0f + 0.45f * 20.0f, 0.0f}));
    EXPECT_EQ(sea->fov, 62.0f);
    // The nearest qualifying shore wins: a bay reaching to 20 m on the −z side.
    const ColumnHeight bay = [](int32_t x, int32_t z) {
        if (z < -15 && std::abs(x) < 10) return -10;
        return std::hypot(float(x), float(z)) <= 52.5f ? 23 : -10;
    };
    // The bay is narrower than the ten samples along it would need to be open water, so the
    // bay's direction does not qualify and the view still comes from 55 m.
    const auto bay_view = coast_sea_view(bay, never_solid, spot);
    ASSERT_TRUE(bay_view.has_value());
    // No water within 195 m, or an eye in rock: no sea view.
    EXPECT_FALSE(coast_sea_view(island(0, 0, 300, 23), never_solid, spot).has_value());
    EXPECT_FALSE(coast_sea_view(
        island(0, 0, 50, 23), [](int32_t, int32_t, int32_t) { return true; }, spot));
}

TEST(ShowcaseRelief, LandmarkViewsTakeTheirArrayIndexAndLookFromTheLowestSide) {
    const auto parsed = base::json::parse(R"({"landmarks": [
        {"x": 0, "z": 0, "radius_m": 100, "kind": "canyon"},
        {"x": 0, "z": 0, "radius_m": "100", "kind": "canyon"},
        "not a landmark",
        {"x": -500, "z": 20.5, "radius_m": 0},
        {"x": 0, "z": 0, "radius_m": 100, "kind": "canyon"}
    ]})");
    ASSERT_TRUE(parsed.has_value());
    // A bowl whose ground outside the rim falls toward −x.
    const ColumnHeight ground = [](int32_t x, int32_t z) {
        const float r = std::hypot(float(x), float(z));
        if (r < 40.0f) return 10;
        if (r < 80.0f) return 60;
        return int32_t(30.0f + float(x) / 10.0f);
    };
    const auto views = relief_landmark_views(ground, *parsed);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].first.name, "canyon0");
    EXPECT_EQ(views[1].first.name, "mark3");
    EXPECT_EQ(views[2].first.name, "canyon4");
    const Shot& c = views[0].first;
    // The lowest outside point lies at −x, 125 m out; the eye stands 22 above the rim (60).
    EXPECT_NEAR(c.eye[0], -125.0f, 1e-3);
    EXPECT_NEAR(c.eye[2], 0.0f, 1e-3);
    EXPECT_EQ(c.eye[1], 82.0f);
    EXPECT_EQ(c.target, (std::array<float, 3>{0.0f, 35.0f, 0.0f}));
    EXPECT_EQ(c.fov, 70.0f);
    EXPECT_EQ(c.time, facing_time(1.0f, 0.0f));
    EXPECT_EQ(base::json::to_compact(views[0].second),
              R"({"name":"canyon0","radius":100.0,"x":0.0,"z":0.0})");
    // Radius 0: the eye stands over the centre (ground −20 there), 22 above the higher of the
    // ground and 3.
    const Shot& m = views[1].first;
    EXPECT_EQ(m.eye[0], -500.0f);
    EXPECT_EQ(m.eye[1], 3.0f + 22.0f);
    // A survey without landmarks gives none.
    EXPECT_TRUE(relief_landmark_views(ground, Value(Value::Object{})).empty());
    EXPECT_TRUE(relief_landmark_views(ground, Value(nullptr)).empty());
}

TEST(ShowcaseHell, CavernViewpointsAreScoredAndSpaced) {
    // An open cavern everywhere, lava falls where x is a multiple of 7.
    const HellColumns cavern = [](int32_t x, int32_t) {
        world::HellColumn c;
        c.floor = 40;
        c.ceiling = 120;
        c.lava_column = x % 7 == 0 && x != 0;
        c.lava_level = -12;
        return c;
    };
    const std::vector<Shot> shots = hell_view_candidates(cavern);
    ASSERT_EQ(shots.size(), 12u);
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].fov, 70.0f);
        EXPECT_EQ(shots[i].time, 0.0f);
        EXPECT_EQ(shots[i].eye[1], 45.0f);
        EXPECT_EQ(shots[i].target[1], 37.0f);
        EXPECT_EQ(shots[i].name.rfind("hell", 0), 0u);
        for (size_t j = 0; j < i; ++j) {
            const float dx = shots[i].eye[0] - shots[j].eye[0], dz = shots[i].eye[2] - shots[j].eye[2];
            EXPECT_GT(std::sqrt(dx * dx + dz * dz), 160.0f) << shots[i].name << " " << shots[j].name;
        }
    }
    // Rock everywhere: no usable grid point.
    EXPECT_TRUE(hell_view_candidates([](int32_t, int32_t) {
                    world::HellColumn c;
                    c.solid = true;
                    return c;
                }).empty());
    // A low cave (ceiling 20 over the floor) is not a viewpoint either.
    EXPECT_TRUE(hell_view_candidates([](int32_t, int32_t) {
                    world::HellColumn c;
                    c.floor = 40;
                    c.ceiling = 60;
                    return c;
                }).empty());
}

TEST(ShowcaseSurvey, NumberListsAndProfiles) {
    struct Case {
        const char* text;
        std::vector<float> expect;
    };
    const Case cases[] = {
        {"0,0,100,0,1", {0, 0, 100, 0, 1}},
        {" 0 , 0, 100, 0 ,5 ", {0, 0, 100, 0, 5}},
        {"0,0,x,100,0,5", {0, 0, 100, 0, 5}},
        {"1e2,-2.5,,0x10,3m", {100, -2.5f}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_number_list(c.text), c.expect) << c.text;

    const auto along_x = [](float x, float) { return x; };
    EXPECT_EQ(sample_profile_heights(along_x, 0, 0, 100, 0, 1), (std::vector<float>{0, 100}));
    EXPECT_EQ(sample_profile_heights(along_x, 0, 0, 100, 0, 5), (std::vector<float>{0, 25, 50, 75, 100}));
    EXPECT_EQ(sample_profile_heights(along_x, 0, 0, 100, 0, 3.9f), (std::vector<float>{0, 50, 100}));
    EXPECT_EQ(sample_profile_heights(along_x, 0, 0, 100, 0, NAN).size(), 2u);

    // The survey object: the profile only with exactly five numbers.
    SurveyInputs in;
    in.probe_seed = 77;
    in.world_seed = 77;
    in.spawn = {10.5f, 70.0f, -3.25f};
    in.ground = [](float x, float) { return x; };
    in.profile = "0, 0, 100, 0, 5";
    const Value with = showcase_survey(in);
    ASSERT_TRUE(with.find("profile"));
    EXPECT_EQ(base::json::to_compact(*with.find("profile")), "[0.0,25.0,50.0,75.0,100.0]");
    EXPECT_EQ(base::json::to_compact(*with.find("spawn_ground")), "10.5");
    EXPECT_EQ(base::json::to_compact(*with.find("seed")), "77");
    in.profile = "0,0,100,0";
    EXPECT_FALSE(showcase_survey(in).find("profile"));
    in.profile.reset();
    EXPECT_FALSE(showcase_survey(in).find("profile"));
}

TEST(ShowcaseShots, RelativeShotsStandOnTheGroundAndAvatarsFaceTheirLookout) {
    Shot shot;
    shot.eye = {0, 30, 0};
    shot.target = {10, 0, 0};
    const auto ground = [](float x, float) { return x < 5.0f ? 3.0f : 12.0f; };
    ShotPlace p = shot_place(shot, ground);
    EXPECT_EQ(p.eye[1], 30.0f);
    shot.relative = true;
    p = shot_place(shot, ground);
    EXPECT_EQ(p.eye[1], 33.0f);
    EXPECT_EQ(p.target[1], 12.0f);
    // Yaw 0 faces −z; +x is a quarter turn.
    EXPECT_NEAR(lookout_yaw({0, 0, 0}, {0, -5}), 0.0f, 1e-6);
    EXPECT_NEAR(lookout_yaw({0, 0, 0}, {5, 0}), 1.5707964f, 1e-6);
    EXPECT_NEAR(std::abs(lookout_yaw({1, 0, 1}, {1, 6})), 3.1415927f, 1e-6);

    EXPECT_EQ(shot_file_name("spawn-north"), "spawn-north");
    EXPECT_EQ(shot_file_name("../../etc/passwd"), "______etc_passwd");
    EXPECT_EQ(shot_file_name(""), "_");
}

TEST(ShowcaseShots, LineupsWriteBackAsTheyRead) {
    const auto read = read_shot_list(R"([
      {"name": "a", "eye": [1, 2, 3], "target": [4, 5, 6], "fov": 66, "time": 387, "relative": false,
       "note": "skipped"},
      {"name": "b", "eye": [1, 2, 3], "target": [4, 5, 6], "fov": 70, "time": 0, "relative": true,
       "avatar": {"feet": [1, 2, 3], "lookout": [4, 5]}},
      {"name": "c", "eye": [1, 2, 3], "target": [4, 5, 6], "fov": 70, "time": 0, "avatar": null}
    ])");
    ASSERT_TRUE(read.has_value()) << read.error().chain();
    ASSERT_EQ(read->size(), 3u);
    EXPECT_FALSE((*read)[2].avatar.has_value());
    const std::string text = write_shot_list(*read);
    EXPECT_EQ(text, R"([
  {
    "name": "a",
    "eye": [
      1.0,
      2.0,
      3.0
    ],
    "target": [
      4.0,
      5.0,
      6.0
    ],
    "fov": 66.0,
    "time": 387.0
  },
  {
    "name": "b",
    "eye": [
      1.0,
      2.0,
      3.0
    ],
    "target": [
      4.0,
      5.0,
      6.0
    ],
    "fov": 70.0,
    "time": 0.0,
    "relative": true,
    "avatar": {
      "feet": [
        1.0,
        2.0,
        3.0
      ],
      "lookout": [
        4.0,
        5.0
      ],
      "outfit": [],
      "flying": false,
      "on_ground": false
    }
  },
  {
    "name": "c",
    "eye": [
      1.0,
      2.0,
      3.0
    ],
    "target": [
      4.0,
      5.0,
      6.0
    ],
    "fov": 70.0,
    "time": 0.0
  }
])");
    const auto again = read_shot_list(text);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(write_shot_list(*again), text);
    EXPECT_EQ(write_shot_list({}), "[]");
    EXPECT_FALSE(
        read_shot_list(R"([{"name": "a", "eye": [0,0,0], "target": [0,0,0], "fov": 1, "time": 2}]])"));
}

// The extras' stubs note which scenes ran, in order, and on which context.
std::string g_extras_ran;
const ProbeContext* g_extras_ctx = nullptr;

Result<Value> space_stub(ProbeContext& ctx) {
    g_extras_ran += "space ";
    g_extras_ctx = &ctx;
    return Value(Value::Object{{"views", Value(uint64_t{15})}});
}
Result<Value> moon_failing(ProbeContext&) {
    g_extras_ran += "moon ";
    return fail(
        Error("Moon chunks timed out").context("generating the Moon").context("The Moon world scene"));
}
Result<Value> hell_stub(ProbeContext& ctx) {
    g_extras_ran += "hell ";
    if (g_extras_ctx != &ctx) return fail("the Hell scene got another context");
    return Value(Value::Object{{"fall", Value(true)}});
}

TEST(ShowcaseExtras, EachSceneReportsUnderItsKeyAndAFailureStopsNone) {
    EXPECT_EQ(base::json::to_compact(result_or_error_value(Value(uint64_t{3}))), "3");
    EXPECT_EQ(base::json::to_compact(
                  result_or_error_value(fail(Error("cause two").context("cause one").context("message")))),
              R"({"error":"message: cause one: cause two"})");

    ProbeContext ctx;
    ctx.options.space = space_stub;
    ctx.options.moon = moon_failing;
    g_extras_ran.clear();
    EXPECT_TRUE(showcase_extras(false, ctx, hell_stub).empty());
    EXPECT_EQ(g_extras_ran, "");

    const Value all(showcase_extras(true, ctx, hell_stub));
    EXPECT_EQ(g_extras_ran, "space moon hell ");
    EXPECT_EQ(base::json::to_compact(all),
              R"({"hell":{"fall":true},"moon":{"error":"The Moon world scene: generating the Moon: )"
              R"(Moon chunks timed out"},"space":{"views":15}})");

    // Hooks the shell has not set: the scene is reported as not available, the others still run.
    ProbeContext bare;
    g_extras_ran.clear();
    g_extras_ctx = &bare;
    const Value::Object unset = showcase_extras(true, bare, hell_stub);
    EXPECT_EQ(g_extras_ran, "hell ");
    ASSERT_EQ(unset.size(), 3u);
    for (const char* key : {"space", "moon"}) {
        const Value& v = unset.at(key);
        ASSERT_TRUE(v.as_object() && v.as_object()->size() == 1) << key;
        const std::string text = base::json::to_compact(v);
        EXPECT_NE(text.find("\"error\":\""), std::string::npos) << text;
        EXPECT_NE(text.find("is not available"), std::string::npos) << text;
    }
    EXPECT_EQ(base::json::to_compact(unset.at("hell")), R"({"fall":true})");
}

}  // namespace
}  // namespace mf::probe
