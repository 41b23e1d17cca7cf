#include <gtest/gtest.h>

#include <string>

#include "gpu/frame/surface_codes.h"
#include "gpu/frame/texture.h"
#include "gpu/texgen/texgen.h"
#include "models/animated.h"
#include "models/creatures/builtin_species.h"

namespace mf::models {
namespace {

// An animated model carries its colours in its vertex shades, so its surface code must read one
// of the near-white animated figure pages, not a prop or cave page: the built-in creature kinds,
// the tools and weapons in hand, the fish, the ground stones and the wild fillers alike.
TEST(CreatureModels, EveryAnimatedModelReadsANeutralAnimatedPage) {
    const auto plan = gpu::program_figure_plan();
    ASSERT_TRUE(plan) << plan.error().chain();
    for (const BuiltinSpeciesRow& row : builtin_species_rows) {
        bool found = false;
        for (const Model& m : animated_models())
            found = found || m.id == row.key;
        EXPECT_TRUE(found) << row.key;
    }
    for (const Model& m : animated_models()) {
        if (m.legion) continue;
        SCOPED_TRACE(m.id);
        const gpu::SurfaceLayer layer = gpu::model_surface_layer(m.material);
        ASSERT_EQ(layer.array, gpu::SurfaceArray::Figure);
        ASSERT_LT(layer.layer, plan->size());
        EXPECT_EQ((*plan)[layer.layer].piece, uint32_t(texgen::FigurePiece::Animated));
    }
}

}  // namespace
}  // namespace mf::models
