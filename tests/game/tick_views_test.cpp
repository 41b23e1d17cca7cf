#include <gtest/gtest.h>

#include "base/panic.h"
#include "game/core/stage.h"
#include "game/core/sight/view_ray.h"

namespace mf::game {
namespace {

// A view its owner fills for some stages only is read there as filled; read anywhere else, it is a
// broken invariant rather than a stale value.
TEST(StageViews, AViewLeftUnfilledForAStageRefusesToBeRead) {
    const Views unfilled;
    EXPECT_THROW((void)static_cast<const ViewRay&>(unfilled.look), Panic);

    Views filled;
    filled.look = {ViewRay{{1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 2.5f, 3.0f}}, true};
    const ViewRay& look = filled.look;
    EXPECT_EQ(look.origin, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(look.head, glm::vec3(1.0f, 2.5f, 3.0f));
}

}  // namespace
}  // namespace mf::game
