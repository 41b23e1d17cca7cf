// The renderer's per-record view filter for boxed drawables: in view or not, the horizontal
// distance it orders them by, and the curved world's drop that keeps far boxes from vanishing.
#include "gpu/frame/boxed_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gpu/frame/frame.h"

namespace mf::gpu {
namespace {

constexpr float kNan = NAN;

BoxedView looking(glm::vec3 eye, glm::vec3 target, float curvature = 0.0f, bool skip = false) {
    const glm::mat4 vp = camera_projection(1.0471976f, 640, 360) * camera_view(eye, target);
    return {skip, frustum_planes(vp), eye, curvature};
}

TEST(BoxedView, KeepsWhatIsInViewWithItsHorizontalDistance) {
    // 20 blocks up, looking level along −z.
    const glm::vec3 eye{0.0f, 20.0f, 0.0f};
    const BoxedView view = looking(eye, {0.0f, 20.0f, -10.0f});
    struct Case {
        const char* name;
        Box3 box;
        bool skip;
        std::optional<float> d2;
    };
    const Case cases[] = {
        {"around the viewer", {{-5.0f, 0.0f, -5.0f}, {5.0f, 40.0f, 5.0f}}, false, 0.0f},
        {"ahead and aside", {{3.0f, 19.0f, -40.0f}, {5.0f, 21.0f, -30.0f}}, false, 909.0f},
        {"only its height far off", {{-1.0f, 19.0f, -12.0f}, {1.0f, 300.0f, -10.0f}}, false, 100.0f},
        {"behind", {{-1.0f, 19.0f, 30.0f}, {1.0f, 21.0f, 40.0f}}, false, std::nullopt},
        {"ahead, the view skipping all", {{3.0f, 19.0f, -40.0f}, {5.0f, 21.0f, -30.0f}}, true, std::nullopt},
        {"a bound not a number", {{kNan, 19.0f, -40.0f}, {5.0f, 21.0f, -30.0f}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        BoxedView v = view;
        v.skip = c.skip;
        const std::optional<float> d2 = boxed_view_filter(v, c.box);
        ASSERT_EQ(d2.has_value(), c.d2.has_value()) << c.name;
        if (d2) EXPECT_FLOAT_EQ(*d2, *c.d2) << c.name;
    }
}

TEST(BoxedView, TheCurvedWorldsDropShowsFarBoxesBeyondTheLowerEdge) {
    // Looking steeply down (70°): the lower edge of the view leans back past the vertical, so a
    // box behind the viewer, low enough, is in view; the curvature lowers far boxes into it.
    const glm::vec3 eye{0.0f, 0.0f, 0.0f};
    const glm::vec3 down{0.0f, -9.396926f, -3.420201f};
    const Box3 far{{-1.0f, -1.0f, 50.0f}, {1.0f, 0.0f, 52.0f}};
    const Box3 near{{-1.0f, -1.0f, 5.0f}, {1.0f, 0.0f, 7.0f}};
    EXPECT_FALSE(boxed_view_filter(looking(eye, down, 0.0f), far));
    EXPECT_FALSE(boxed_view_filter(looking(eye, down, -0.2f), far));  // no drop below 0
    const auto d2 = boxed_view_filter(looking(eye, down, 0.2f), far);
    ASSERT_TRUE(d2);
    EXPECT_FLOAT_EQ(*d2, 2500.0f);  // measured from the stored box, not the lowered one
    // The same curvature drops a near box by too little.
    EXPECT_FALSE(boxed_view_filter(looking(eye, down, 0.2f), near));
}

}  // namespace
}  // namespace mf::gpu
