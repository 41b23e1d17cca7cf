#include "probe/figures/figures.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

using base::json::Value;

models::OrganicShape shape_of(size_t indices) {
    models::OrganicShape s;
    s.indices.assign(indices, 0);
    return s;
}

models::PosedPart part(uint32_t surface, uint16_t shape) {
    models::PosedPart p;
    p.packed_material = surface;
    p.shape = shape;
    return p;
}

TEST(FigureCompleteness, CountsEachShapeOnceRoundingPerShape) {
    models::ShapeAtlas atlas;
    atlas.shapes = {shape_of(300), shape_of(100), shape_of(200)};
    struct Case {
        std::vector<models::PosedPart> parts;
        uint64_t triangles, shapes;
    };
    const std::vector<Case> cases = {
        {std::vector<models::PosedPart>(10, part(7, 1)), 100, 1},
        {{part(7, 2), part(7, 3)}, 99, 2},                          // 33 + 66
        {{part(7, 2), part(7, 0), part(8, 1), part(7, 2)}, 33, 1},  // shape 0 and other surfaces left out
        {{}, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto r = check_figure_complete(cases[i].parts, 7, 0, atlas);
        ASSERT_TRUE(r.has_value()) << i;
        EXPECT_EQ(*r, Value(Value::Object{{"surface", Value(7)},
                                          {"triangles", Value(cases[i].triangles)},
                                          {"shapes", Value(cases[i].shapes)}}))
            << i;
        EXPECT_EQ(base::json::to_compact(*r).substr(0, 10), "{\"shapes\":") << i;
    }
}

TEST(FigureCompleteness, FallsShortOfTheMinimum) {
    models::ShapeAtlas atlas;
    atlas.shapes = {shape_of(300), shape_of(100), shape_of(200)};
    EXPECT_TRUE(check_figure_complete(std::vector{part(7, 2), part(7, 3)}, 7, 99, atlas).has_value());
    const auto short_by_one = check_figure_complete(std::vector{part(7, 2), part(7, 3)}, 7, 100, atlas);
    ASSERT_FALSE(short_by_one.has_value());
    EXPECT_EQ(short_by_one.error().chain(), "Incomplete Tripo figure on surface 7: 99 triangles");
    const auto none = check_figure_complete({}, 7, 1, atlas);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().chain(), "Incomplete Tripo figure on surface 7: 0 triangles");
}

}  // namespace
}  // namespace mf::probe
