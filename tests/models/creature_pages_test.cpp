#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gpu/surface_codes.h"
#include "gpu/texgen/texgen.h"
#include "gpu/texture.h"
#include "models/animated.h"
#include "models/builtin_species.h"

namespace mf::models {
namespace {

// A built-in creature's model carries its colours in its vertex shades, so its surface code must
// read one of the near-white animated figure pages, not a prop or cave page.
TEST(CreatureModels, EveryBuiltInKindReadsANeutralAnimatedPage) {
    std::array<uint64_t, texgen::kFigurePieceCount> counts{};
    for (int i = 0; i < texgen::kFigurePieceCount; ++i)
        counts[size_t(i)] = texgen::figure_piece_pages(static_cast<texgen::FigurePiece>(i));
    const auto plan = gpu::figure_layer_plan(counts);
    ASSERT_TRUE(plan) << plan.error().chain();
    for (const BuiltinSpeciesRow& row : builtin_species_rows) {
        SCOPED_TRACE(std::string(row.key));
        const Model* model = nullptr;
        for (const Model& m : animated_models())
            if (m.id == row.key) model = &m;
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->legion);
        const gpu::SurfaceLayer layer = gpu::model_surface_layer(model->material);
        ASSERT_EQ(layer.array, gpu::SurfaceArray::Figure);
        ASSERT_LT(layer.layer, plan->size());
        EXPECT_EQ((*plan)[layer.layer].piece, uint32_t(texgen::FigurePiece::Animated));
    }
}

}  // namespace
}  // namespace mf::models
