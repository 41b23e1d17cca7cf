// The horizon probe's level rows: the cell of each level holding a point, its state, and its
// nearest and farthest distance from the viewer.
#include "probe/horizon/horizon_levels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mf::probe {
namespace {

using base::json::Value;

TEST(HorizonLevels, RowsPerLevelWithDistancesAndState) {
    const FarCellStateFn none = [](const world::FarVoxelKey&) { return FarCellState{}; };
    // The viewer inside the level-0 cell: near 0, far at most round(64 √2) = 91.
    const Value::Array rows = level_rows(10.0f, 20.0f, none, 3.0f, 5.0f, 0, 6);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(*rows[0].find("near"), Value(0.0));
    EXPECT_EQ(*rows[0].find("far"), Value(std::round(std::sqrt(61.0f * 61.0f + 59.0f * 59.0f))));
    EXPECT_LE(std::get<double>(rows[0].find("far")->data), 91.0);
    for (uint8_t l = 0; l < 6; ++l) {
        EXPECT_EQ(*rows[l].find("key"), Value(Value::Array{Value(l), Value(0), Value(0)}));
        // Cells of 64, 128 … 2048 m: the farthest corner from (3, 5).
        const double side = 64 << l;
        EXPECT_EQ(*rows[l].find("far"), Value(static_cast<double>(std::round(std::sqrt(
                                            float((side - 3) * (side - 3) + (side - 5) * (side - 5)))))));
        EXPECT_TRUE(rows[l].find("fade")->is_null());
    }
    // A point west and north of the origin has negative cells; a viewer away from the cell.
    const FarCellStateFn some = [](const world::FarVoxelKey& k) {
        FarCellState s;
        s.wanted = k.lod == 1;
        s.drawn = k.lod == 1;
        s.resident = true;
        if (k.lod == 2) s.fade = std::pair<uint16_t, bool>{7, true};
        return s;
    };
    const Value::Array neg = level_rows(-1.0f, -200.0f, some, 100.0f, 0.0f, 1, 3);
    ASSERT_EQ(neg.size(), 2u);
    EXPECT_EQ(*neg[0].find("key"), Value(Value::Array{Value(1), Value(-1), Value(-2)}));
    EXPECT_EQ(*neg[0].find("draw"), Value(true));
    EXPECT_EQ(*neg[1].find("wanted"), Value(false));
    EXPECT_EQ(*neg[1].find("fade"), Value(Value::Array{Value(7), Value(1)}));
    // Level 1's cell is x −128..0, z −256..−128: nearest point (0, −128) from (100, 0).
    EXPECT_EQ(*neg[0].find("near"), Value(std::round(std::sqrt(100.0f * 100.0f + 128.0f * 128.0f))));
    EXPECT_TRUE(level_rows(0, 0, none, 0, 0, 3, 3).empty());
}

}  // namespace
}  // namespace mf::probe
