// The scene runner's dispatch, with stub scenes standing in for the real ones.
#include "probe/runner/scenes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "probe/shared/context.h"
#include "support/scoped_env.h"

namespace mf::probe {
namespace {

using base::json::Value;
using test::ScopedEnv;

// What the stubs saw: which scene ran, and whether the harvest was there when it did.
std::vector<std::string> g_ran;

Value object(std::initializer_list<std::pair<const std::string, Value>> members) {
    return Value(Value::Object(members));
}

Result<Value> alpha(ProbeContext&) {
    g_ran.push_back("alpha");
    return Value(uint64_t{1});
}
Result<Value> beta(ProbeContext& ctx) {
    g_ran.push_back("beta");
    ctx.take_harvest();
    return Value("b");
}
Result<Value> broken(ProbeContext&) {
    g_ran.push_back("broken");
    return fail("broken scene");
}
Result<Value> pair(ProbeContext&) {
    g_ran.push_back("pair");
    return object({{"one", Value(true)}, {"two", Value(nullptr)}});
}
Result<Value> holes(ProbeContext&) {
    g_ran.push_back("holes");
    return object({{"totals", object({{"swap", object({{"hole_frames", Value(uint64_t{3})}})}})}});
}
Result<Value> unbuilt(ProbeContext&) {
    g_ran.push_back("unbuilt");
    return skipped("the unbuilt scene is not built yet");
}
Result<void> default_run(ProbeContext&) {
    g_ran.push_back("default");
    return {};
}

constexpr SceneRow kRows[] = {
    {"alpha", "alpha_key", alpha},
    {"beta", "beta", beta},
    {"broken", "broken", broken},
    {"pair", "", pair},
    {"holes", "horizon", holes, "report.json", check_horizon_holes},
    {"flight", "flight", alpha, "flight.json"},
    {"unbuilt", "unbuilt", unbuilt},
};

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_ran.clear();
        dir_ = std::filesystem::temp_directory_path() /
               ("probe-scenes-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ctx_.out_dir = dir_;
        ctx_.harvest.evicted.push_back({1, 2});
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Result<void> run() { return run_probe_scenes(ctx_, kRows, default_run); }
    Value report(const char* file = "report.json") {
        auto v = base::json::parse(read_text(dir_ / file));
        EXPECT_TRUE(v.has_value()) << file;
        return v ? *v : Value();
    }

    std::filesystem::path dir_;
    ProbeContext ctx_;
};

TEST_F(ScenesTest, OnlyAnExactNameSelectsARowAndAnythingElseRunsTheDefault) {
    struct Case {
        std::optional<std::string> value;
        std::string ran;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "default"}, {"", "default"},
        {"Alpha", "default"},      {" alpha", "default"},
        {"alpha ", "default"},     {"alpha|beta", "default"},
        {"alph", "default"},       {"alpha", "alpha"},
        {"beta", "beta"},          {std::string("alpha\xff"), "default"},
    };
    for (const Case& c : cases) {
        ScopedEnv only("MORROWFEN_PROBE_ONLY", c.value);
        g_ran.clear();
        ASSERT_TRUE(run().has_value());
        ASSERT_EQ(g_ran.size(), 1u) << c.value.value_or("(unset)");
        EXPECT_EQ(g_ran[0], c.ran) << c.value.value_or("(unset)");
    }
}

TEST_F(ScenesTest, TheRowsValueIsWrittenUnderItsKeyAlone) {
    ScopedEnv only("MORROWFEN_PROBE_ONLY", "alpha");
    ASSERT_TRUE(run().has_value());
    const std::string text = read_text(dir_ / "report.json");
    EXPECT_EQ(text, "{\n  \"alpha_key\": 1\n}");
}

TEST_F(ScenesTest, ARowWithoutAKeyWritesTheMembersOfItsValue) {
    ScopedEnv only("MORROWFEN_PROBE_ONLY", "pair");
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(report(), object({{"one", Value(true)}, {"two", Value(nullptr)}}));
}

TEST_F(ScenesTest, AnUnbuiltSceneSucceedsWithTheSkippedForm) {
    ScopedEnv only("MORROWFEN_PROBE_ONLY", "unbuilt");
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(report(),
              object({{"unbuilt", object({{"skipped", Value("the unbuilt scene is not built yet")}})}}));
}

TEST_F(ScenesTest, AFailingSceneWritesNothingAndItsErrorIsTheRunsError) {
    ScopedEnv only("MORROWFEN_PROBE_ONLY", "broken");
    auto r = run();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain(), "broken scene");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "report.json"));
}

TEST_F(ScenesTest, TheFlightRowWritesItsOwnFileAndLeavesReportJsonAlone) {
    std::ofstream(dir_ / "report.json") << "earlier";
    ScopedEnv only("MORROWFEN_PROBE_ONLY", "flight");
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(read_text(dir_ / "report.json"), "earlier");
    EXPECT_EQ(report("flight.json"), object({{"flight", Value(uint64_t{1})}}));
}

TEST_F(ScenesTest, HorizonHolesFailAfterTheReportIsWritten) {
    ScopedEnv only("MORROWFEN_PROBE_ONLY", "holes");
    auto r = run();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain(), "horizon: 3 frames with holes in the far voxels (report.json)");
    EXPECT_TRUE(report().find("horizon"));

    // Zero holes, a missing member or a value of another type pass.
    for (const Value& frames : {Value(uint64_t{0}), Value("3"), Value(-3), Value(3.0)}) {
        const Value doc = object(
            {{"horizon", object({{"totals", object({{"swap", object({{"hole_frames", frames}})}})}})}});
        EXPECT_TRUE(check_horizon_holes(doc).has_value()) << base::json::to_compact(doc);
    }
    EXPECT_TRUE(check_horizon_holes(object({{"horizon", object({})}})).has_value());
}

TEST_F(ScenesTest, TheHarvestIsThereForTheSceneAndReleasedAfterwards) {
    for (const char* name : {"alpha", "beta", "broken"}) {
        ScopedEnv only("MORROWFEN_PROBE_ONLY", name);
        ctx_.harvest.evicted.assign(1, {1, 2});
        (void)run();
        EXPECT_TRUE(ctx_.harvest.evicted.empty()) << name;
    }
}

Result<Value> far_fails(ProbeContext&) {
    g_ran.push_back("far");
    return fail("no far lights");
}
Result<Value> torch_fails(ProbeContext&) {
    g_ran.push_back("torch");
    return fail("torch went out");
}
Result<Value> cave(ProbeContext&) {
    g_ran.push_back("cave");
    return Value("cave");
}
Result<Value> depths(ProbeContext&) {
    g_ran.push_back("depths");
    return Value("depths");
}

TEST_F(ScenesTest, TorchRecordsTheFarLightsFailureButNotItsOwn) {
    auto ok = run_torch_pair(ctx_, alpha, far_fails);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, object({{"torch_light", Value(uint64_t{1})},
                           {"far_lights", object({{"error", Value("no far lights")}})}}));
    g_ran.clear();
    auto bad = run_torch_pair(ctx_, torch_fails, far_fails);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(g_ran, std::vector<std::string>{"torch"});
}

TEST_F(ScenesTest, AbimesPicksItsScenesByTheExactWord) {
    struct Case {
        std::optional<std::string> value;
        std::vector<std::string> ran;
        Value cave_value, depths_value;
    };
    const std::vector<Case> cases = {
        {"depths", {"depths"}, Value(nullptr), Value("depths")},
        {"cave", {"cave"}, Value("cave"), Value(nullptr)},
        {"Depths", {"cave", "depths"}, Value("cave"), Value("depths")},
        {std::nullopt, {"cave", "depths"}, Value("cave"), Value("depths")},
    };
    for (const Case& c : cases) {
        ScopedEnv abimes("MORROWFEN_ABIMES", c.value);
        g_ran.clear();
        auto v = run_abimes_pair(ctx_, cave, depths);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(g_ran, c.ran) << c.value.value_or("(unset)");
        EXPECT_EQ(*v, object({{"cave", c.cave_value}, {"depths", c.depths_value}}));
    }
}

TEST(SceneTable, NamesAreUniqueAndTheKeysFollowTheirRows) {
    std::set<std::string_view> names;
    for (const SceneRow& row : scene_table())
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(scene_table().size(), 37u);
    const std::map<std::string_view, std::string_view> renamed = {
        {"water", "water_kinds"}, {"sky", "space"}, {"edge", "far_edge"}, {"fire", "fire_lava"},
        {"falls", "waterfalls"},  {"torch", ""},    {"abimes", ""},
    };
    for (const SceneRow& row : scene_table()) {
        const auto it = renamed.find(row.name);
        EXPECT_EQ(row.key, it == renamed.end() ? row.name : it->second) << row.name;
        EXPECT_EQ(row.file, row.name == "flight" ? "flight.json" : "report.json") << row.name;
    }
}

}  // namespace
}  // namespace mf::probe
