#include "gpu/frame/plant_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace mf::gpu {
namespace {

// With a pixel of 0.01 m a metre, levels 1 and 2 of errors 0.1 and 0.2 m are first allowed past 10
// and 20 m; a level drawn last frame goes coarser only below 0.90 px and finer only past 1.11 px.
TEST(PlantLevels, TheCoarsestLevelBelowAPixelWithABandAroundTheBoundary) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float distance;
        std::optional<uint8_t> last;
        uint8_t want;
        std::array<float, 2> errors{0.1f, 0.2f};
        float pixel = 0.01f;
    };
    const Case cases[] = {
        // First seen: the coarsest below a pixel, on both sides of each boundary.
        {9.99f, std::nullopt, 0},
        {10.01f, std::nullopt, 1},
        {19.99f, std::nullopt, 1},
        {20.01f, std::nullopt, 2},
        {0.0f, std::nullopt, 0},
        // Coarser only below 0.90 px: 0.1 m is 0.893 px at 11.2 m, 0.909 px at 11 m.
        {11.0f, 0, 0},
        {11.2f, 0, 1},
        {22.0f, 1, 1},
        {22.3f, 1, 2},
        {30.0f, 0, 2},
        // Finer only past 1.11 px: 0.1 m is 1.105 px at 9.05 m, 1.124 px at 8.9 m.
        {9.05f, 1, 1},
        {8.9f, 1, 0},
        {18.1f, 2, 2},
        {17.9f, 2, 1},
        {5.0f, 2, 0},
        // An error of exactly a pixel is not below it (0.125 and 0.25 m at 2 and 4 m, 1/16 a metre).
        {2.0f, std::nullopt, 0, {0.125f, 0.25f}, 0.0625f},
        {4.0f, std::nullopt, 1, {0.125f, 0.25f}, 0.0625f},
        // An error that is not a number never allows its level.
        {50.0f, std::nullopt, 1, {0.1f, kNan}},
        {50.0f, 2, 0, {kNan, kNan}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plant_level(c.errors, c.distance, c.pixel, c.last), c.want)
            << c.distance << " after " << (c.last ? int(*c.last) : -1);
}

// Ten blades in two cells, in three pieces along x; the eye on the x axis. Cell 0's levels stand
// 0.1 and 0.2 m off, cell 1's 0.05 and 0.1 m.
struct TwoCells {
    ChunkGpu chunk;
    TwoCells() {
        chunk.packed.ranges[3].index_count = 150;
        chunk.packed.plant_levels.index_count = 120;
        chunk.packed.plant_cells[0] = {{15.0f, 0.0f, 0.0f}, {16.0f, 1.0f, 1.0f}, 0, 75};
        chunk.packed.plant_cells[1] = {{17.0f, 0.0f, 0.0f}, {23.0f, 1.0f, 1.0f}, 75, 75};
        chunk.packed.plant_errors[0] = {0.1f, 0.2f};
        chunk.packed.plant_errors[1] = {0.05f, 0.1f};
        chunk.plant_pieces = {{{{15.0f, 0.0f, 0.0f}, {16.0f, 1.0f, 1.0f}}, {0, 75}},
                              {{{17.0f, 0.0f, 0.0f}, {18.0f, 1.0f, 1.0f}}, {75, 45}},
                              {{{22.0f, 0.0f, 0.0f}, {23.0f, 1.0f, 1.0f}}, {120, 30}}};
    }
};

std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> drawn(const std::vector<PlantLevelDraw>& draws) {
    std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> out;
    for (const PlantLevelDraw& d : draws)
        out.emplace_back(d.level, d.span.first, d.span.count);
    return out;
}

// Each piece takes the level its cell's errors allow at the distance of its own box, its indices
// those of the same blades at that level; pieces of one level next to each other stay one draw,
// and the next frame keeps a piece that only reached the band at its level.
TEST(PlantLevels, DrawsTakeEachPiecesLevelAndKeepItWithinTheBand) {
    TwoCells t;
    const ChunkGpu* c = &t.chunk;
    const std::vector<PlantDraw> draws{{c, {0, 75}}, {c, {75, 75}}};
    using Drawn = std::vector<std::tuple<uint8_t, uint32_t, uint32_t>>;
    PlantLevels state;
    // At x 10: pieces 5, 7 and 12 m off, allowing 0.05, 0.07 and 0.12 m.
    EXPECT_EQ(drawn(plant_level_draws(draws, {10.0f, 0.5f, 0.5f}, 0.01f, true, state)),
              (Drawn{{0, 0, 75}, {1, 45, 27}, {2, 90 + 24, 6}}));
    // At x 4.5: 10.5, 12.5 and 17.5 m. Piece 0 stays whole (0.1 m is 0.95 px), piece 1 goes to level
    // 2 (0.1 m is 0.8 px) and joins piece 2.
    EXPECT_EQ(drawn(plant_level_draws(draws, {4.5f, 0.5f, 0.5f}, 0.01f, true, state)),
              (Drawn{{0, 0, 75}, {2, 90 + 15, 15}}));
    // Seen afresh from there, piece 0 takes level 1.
    PlantLevels fresh;
    EXPECT_EQ(drawn(plant_level_draws(draws, {4.5f, 0.5f, 0.5f}, 0.01f, true, fresh)),
              (Drawn{{1, 0, 45}, {2, 90 + 15, 15}}));
    // Pieces not drawn last frame are seen afresh: from x 10 only piece 0 draws; from x 6.5 piece 1,
    // 10.5 m off, takes level 2 at once (0.1 m is 0.95 px), where level 1 would have kept it.
    PlantLevels only_first;
    plant_level_draws(std::vector<PlantDraw>{{c, {0, 75}}}, {10.0f, 0.5f, 0.5f}, 0.01f, true, only_first);
    EXPECT_EQ(drawn(plant_level_draws(draws, {6.5f, 0.5f, 0.5f}, 0.01f, true, only_first)),
              (Drawn{{0, 0, 75}, {2, 90 + 15, 15}}));
    // A piece whose box holds the eye draws whole however small its errors.
    TwoCells close;
    close.chunk.packed.plant_errors[0] = {1e-4f, 2e-4f};
    PlantLevels none;
    EXPECT_EQ(drawn(plant_level_draws(std::vector<PlantDraw>{{&close.chunk, {0, 75}}}, {15.5f, 0.5f, 0.5f},
                                      0.01f, true, none)),
              (Drawn{{0, 0, 75}}));
    // A draw of the last piece alone.
    EXPECT_EQ(drawn(plant_level_draws(std::vector<PlantDraw>{{c, {120, 30}}}, {10.0f, 0.5f, 0.5f}, 0.01f,
                                      true, fresh)),
              (Drawn{{2, 114, 6}}));
    // Without the coarser shapes everything draws whole and nothing is kept.
    EXPECT_EQ(drawn(plant_level_draws(draws, {4.5f, 0.5f, 0.5f}, 0.01f, false, state)), (Drawn{{0, 0, 150}}));
    EXPECT_TRUE(state.pieces.empty());
    // A chunk without levels, or without pieces, draws whole.
    TwoCells bare;
    bare.chunk.packed.plant_levels.index_count = 0;
    TwoCells unpieced;
    unpieced.chunk.plant_pieces.clear();
    for (const ChunkGpu* whole : {&bare.chunk, &unpieced.chunk})
        EXPECT_EQ(drawn(plant_level_draws(std::vector<PlantDraw>{{whole, {0, 150}}}, {4.5f, 0.5f, 0.5f},
                                          0.01f, true, state)),
                  (Drawn{{0, 0, 150}}));
}

// A draw of some of a piece's blades (its others left out of view) draws them at the piece's level,
// which the next frame keeps as it keeps a piece drawn whole.
TEST(PlantLevels, BladesOfAPieceDrawAtThePiecesLevel) {
    TwoCells t;
    const ChunkGpu* c = &t.chunk;
    using Drawn = std::vector<std::tuple<uint8_t, uint32_t, uint32_t>>;
    PlantLevels state;
    // From x 10: blades 1 and 2 of piece 0 (5 m off, whole), then blade 6 and blades 7 to 9 across
    // pieces 1 and 2 (7 and 12 m off: levels 1 and 2).
    const std::vector<PlantDraw> some{{c, {15, 30}}, {c, {90, 15}}, {c, {105, 45}}};
    EXPECT_EQ(drawn(plant_level_draws(some, {10.0f, 0.5f, 0.5f}, 0.01f, true, state)),
              (Drawn{{0, 15, 30}, {1, 54, 18}, {2, 90 + 24, 6}}));
    // From x 4.5 piece 0 stays whole (0.1 m is 0.95 px), as drawn whole it would have.
    const std::vector<PlantDraw> all{{c, {0, 75}}, {c, {75, 75}}};
    EXPECT_EQ(drawn(plant_level_draws(all, {4.5f, 0.5f, 0.5f}, 0.01f, true, state)),
              (Drawn{{0, 0, 75}, {2, 90 + 15, 15}}));
}

}  // namespace
}  // namespace mf::gpu
