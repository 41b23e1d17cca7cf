#include "game/probes/mining_audit.h"

#include <gtest/gtest.h>

namespace mf::game {
namespace {

// The whole scripted run: every tool's break time, then the reset, Dreamer and save checks.
TEST(MiningAudit, ReturnsTheBreakTimesAndEveryResetHolds) {
    const auto report = run_mining_audit();
    ASSERT_TRUE(report) << report.error().message();
    const auto& root = std::get<base::json::Value::Object>(report->data);
    const auto& timings = std::get<base::json::Value::Object>(root.at("timings").data);
    const struct {
        const char* material;
        const char* tool;
        uint64_t ticks;
    } expected[] = {{"fieldstone", "hand", 225}, {"fieldstone", "pickaxe", 39}, {"fieldstone", "hammer", 67},
                    {"log", "hand", 147},        {"log", "hatchet", 33},        {"soil", "hand", 40},
                    {"soil", "shovel", 11},      {"glass", "hand", 20}};
    for (const auto& e : expected) {
        const auto& row = std::get<base::json::Value::Object>(timings.at(e.material).data);
        const auto& cell = std::get<base::json::Value::Object>(row.at(e.tool).data);
        EXPECT_EQ(std::get<uint64_t>(cell.at("ticks").data), e.ticks) << e.material << " " << e.tool;
        EXPECT_DOUBLE_EQ(std::get<double>(cell.at("seconds").data), e.ticks / 60.0);
    }
    EXPECT_EQ(std::get<uint64_t>(root.at("dreamer_ticks").data), 1u);
    for (const char* key :
         {"release_resets", "tool_change_resets", "lost_target_resets", "overflow_survives_save_and_pickup"})
        EXPECT_TRUE(std::get<bool>(root.at(key).data)) << key;
}

}  // namespace
}  // namespace mf::game
