#include "app/window/debug_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "app/window/i18n.h"
#include "game/game.h"

namespace mf::app {
namespace {

std::string english(std::string_view key) {
    return translate(key);
}

TEST(DebugView, TargetRowsFollowTheAim) {
    // The world's answer for the aimed cell.
    const AimedBlockLookup block = [](std::array<int32_t, 3> cell) {
        return std::pair{std::string(cell == std::array<int32_t, 3>{4, -2, 9} ? "Brick" : "Air"), uint8_t{5}};
    };
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t state;
        std::optional<std::string> block;
        std::optional<std::string> creature;
        std::optional<float> health;
    };
    const Case cases[] = {
        {"nothing aimed", -1, 2, std::nullopt, std::nullopt, std::nullopt},
        {"a prop or tree label", -1, 0, std::nullopt, std::nullopt, std::nullopt},
        {"a block", 2, 0, "Brick", std::nullopt, std::nullopt},
        {"a creature", 0, 1, std::nullopt, "Fox", 0.5f},
        {"a catch", 1, 0, std::nullopt, "Fox", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::AimRecord aim;
        aim.target_kind = c.kind;
        aim.state = c.state;
        aim.cell = {4, -2, 9};
        aim.bar = 0.5f;
        aim.text = "Fox";
        diag::DebugInputs in;
        fill_debug_target(in, aim, block);
        ASSERT_EQ(in.target_block.has_value(), c.block.has_value());
        if (c.block) {
            EXPECT_EQ(in.target_block->name, *c.block);
            EXPECT_EQ(
                std::tie(in.target_block->x, in.target_block->y, in.target_block->z, in.target_block->aux),
                std::make_tuple(4, -2, 9, uint8_t{5}));
        }
        ASSERT_EQ(in.target_creature.has_value(), c.creature.has_value());
        if (c.creature) {
            EXPECT_EQ(in.target_creature->name, *c.creature);
            EXPECT_EQ(in.target_creature->health, c.health);
        }
    }
}

TEST(DebugView, F3StepsThroughThreeStatesAndForcesARebuild) {
    DebugView v;
    EXPECT_FALSE(debug_rebuild_due(v, 10.0));
    const uint8_t expected[] = {1, 2, 0, 1};
    for (uint8_t mode : expected) {
        v.built_at = 9.9;
        v.model = diag::DebugOverlay{};
        step_debug_view(v);
        EXPECT_EQ(v.mode, mode);
        EXPECT_EQ(debug_view_shown(v), mode != 0);
        EXPECT_EQ(debug_rebuild_due(v, 10.0), mode != 0);
        EXPECT_EQ(v.model.has_value(), mode != 0);
    }
    v.built_at = 10.0;
    EXPECT_FALSE(debug_rebuild_due(v, 10.2));
    EXPECT_TRUE(debug_rebuild_due(v, 10.25));
}

TEST(DebugView, FrameSamplesKeepTheRecentFrames) {
    DebugView v;
    for (int i = 0; i < 1000; ++i)
        note_debug_frame(v, i);
    ASSERT_EQ(v.samples.frame_s.size(), 240u);
    EXPECT_EQ(v.samples.frame_s.front(), 760.0f);
    EXPECT_EQ(v.samples.frame_s.back(), 999.0f);
}

// The renderer's GPU time and the CPU times of the renderer and of the frame routine reach the
// Performance card.
TEST(DebugView, RenderStatisticsFeedThePerformanceCard) {
    DebugView v;
    note_debug_frame(v, 0.02, 12.5f);
    note_debug_frame(v, 0.02, std::nullopt);
    note_debug_frame(v, 0.02, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(v.samples.gpu_ms, std::vector<float>{12.5f});

    diag::RenderStats render;
    render.cpu_ms = {0.5f, 1.0f, 2.5f, 4.0f};
    render.draw_calls = 93;
    std::array<float, 13> shell{};
    shell[size_t(diag::CpuSystem::Sim)] = 4.0f;
    shell[size_t(diag::CpuSystem::Prepare)] = 0.5f;
    shell[size_t(diag::CpuSystem::Wait)] = 7.0f;
    const diag::TimingStats t = frame_timing(render, shell);
    EXPECT_EQ(t.cpu_ms[size_t(diag::CpuSystem::Sim)], 4.0f);
    EXPECT_EQ(t.cpu_ms[size_t(diag::CpuSystem::Prepare)], 2.0f);  // uploads, front end, scene input
    EXPECT_EQ(t.cpu_ms[size_t(diag::CpuSystem::Record)], 2.5f);
    EXPECT_EQ(t.cpu_ms[size_t(diag::CpuSystem::Wait)], 7.0f);
    EXPECT_EQ(t.draws, 93u);
    EXPECT_EQ(frame_timing(std::nullopt, shell).cpu_ms[size_t(diag::CpuSystem::Record)], 0.0f);

    diag::DebugInputs in;
    in.render = render;
    const diag::DebugOverlay model = diag::debug_overlay(in, v.samples, t, &english);
    const auto& rows = model.cards[0].rows;
    const auto row = [&](std::string_view label) {
        for (const diag::DebugRow& r : rows)
            if (r.label == label) return r.value;
        return std::string("(missing)");
    };
    EXPECT_EQ(row("GPU"), "12.5 ms");
    EXPECT_EQ(row("CPU (ms)"), "GPU wait 7.0 \u00B7 sim 4.0 \u00B7 record 2.5 \u00B7 prepare 2.0");
}

// What F4 puts on the clipboard for a fixed state, and the chat line for either outcome.
TEST(DebugView, F4CopiesTheReportText) {
    diag::DebugInputs in;
    in.seed = 42;
    in.world_kind = 9;
    in.place.generator = "Biomes";
    in.place.biome = "meadow";
    in.place.relief = "-";
    in.place.ground = 70;
    in.place.level = 3;
    in.position = {1.5f, 70.0f, -2.5f};
    const diag::DebugOverlay model = diag::debug_overlay(in, {}, {}, &english);

    DebugView v;
    std::string copied;
    const std::string ok = copy_debug_report(
        v, model,
        [&](std::string_view text) -> std::expected<void, std::string> {
            copied = text;
            return {};
        },
        &english);
    EXPECT_EQ(ok, "Copied debug info and repro code");
    ASSERT_TRUE(v.model);
    EXPECT_EQ(v.model->header, model.header);

    EXPECT_TRUE(
        copied.starts_with("Tovalin 0.1.14 \u00B7 seed 42 \u00B7 Biomes\n\n[Performance]\nFrames/s: 0\n"))
        << copied;
    EXPECT_NE(copied.find("\n\n[Biome & relief]\nBiome: Meadow\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\nRelief: - \u00B7 70 \u00B7 3\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\n\n[Repro code (F4 copies all)]\nCode: MF1-"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\nReturn here: /repro MF1-"), std::string::npos) << copied;
    EXPECT_EQ(copied, diag::debug_report_text(model));

    const std::string failed = copy_debug_report(
        v, model,
        [](std::string_view) -> std::expected<void, std::string> { return std::unexpected("no clipboard"); },
        &english);
    EXPECT_EQ(failed, "Copy failed: no clipboard");
}

}  // namespace
}  // namespace mf::app
