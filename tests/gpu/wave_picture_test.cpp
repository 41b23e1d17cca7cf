// The sea the GPU draws stands where the world's wave model puts it: a hand-built chunk of open
// sea drawn in wave mode 1 (the height as a code colour) on lavapipe, every pixel of it turned
// back into a point on the surface and compared with the model's height there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "world/gen/waters/waves.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kWaveW = 192, kWaveH = 128;
// A Biomes seed whose columns around (8000, 8000) are open sea beyond its window (openness 1).
constexpr uint64_t kWaveSeed = 0x3A7E'5001;
constexpr int32_t kWaveChunk = 333;  // blocks 7992 .. 8015
constexpr glm::vec3 kWaveEye{7998.5f, 11.5f, 8004.0f};
constexpr glm::vec3 kWaveTarget{8004.0f, 3.0f, 8004.0f};
constexpr float kWaveFov = 1.1170107f;

// Sand at y −10 under water up to the top of y 2, so the surface stands at 3, over the whole chunk
// and its border; beyond x 8006 a shelf one or two blocks deep in a pattern, so the waves feel the
// bottom and both of the surface quads' diagonals are drawn.
world::Block wave_sea_block(int32_t x, int32_t y, int32_t z) {
    if (y > 2) return world::Block::Air;
    const int32_t floor = x < 8006 ? -10 : ((x + z) % 3 == 0 ? 0 : 1);
    if (y < floor) return world::Block::Stone;
    return y == floor ? world::Block::Sand : world::Block::Water;
}

// The sea with, in view, a stone pillar carrying a block of water up to y 5 and a block of water
// hanging in the air at y 7: water whose sides and underside never ride the waves beside tops that do.
world::Block sea_with_blocks(int32_t x, int32_t y, int32_t z) {
    if (x == 8003 && z == 8004)
        return y <= 4   ? (y > 2 ? world::Block::Stone : wave_sea_block(x, y, z))
               : y == 5 ? world::Block::Water
                        : world::Block::Air;
    if (x == 8005 && z == 8002 && y == 7) return world::Block::Water;
    return wave_sea_block(x, y, z);
}

world::Chunk wave_sea_chunk(world::Block (*block)(int32_t, int32_t, int32_t) = wave_sea_block) {
    world::Chunk chunk{world::ChunkKey{kWaveChunk, kWaveChunk}};
    const int32_t x0 = kWaveChunk * 24;
    for (int32_t z = x0 - 1; z <= x0 + 24; ++z)
        for (int32_t x = x0 - 1; x <= x0 + 24; ++x)
            for (int32_t y = -12; y <= 8; ++y)
                chunk.set_block({x, y, z}, block(x, y, z));
    return chunk;
}

float decode_wave_code(uint8_t red, uint8_t green) {
    const float r = float(red) / 255.0f, g = float(green) / 255.0f;
    return 4.0f * (std::round(32.0f * r - g) + g) / 32.0f - 2.0f;
}

class WavePicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kWaveW, kWaveH, RendererOptions{});
    }

    // The colour picture of the sea at wave mode `mode` in the world's wind and clock.
    std::vector<uint8_t> draw(float mode, float wind, float clock, float readout = 0.0f,
                              world::Block (*block)(int32_t, int32_t, int32_t) = wave_sea_block) {
        world::BuiltChunk built =
            world::build_chunk(kWaveSeed, kWaveChunk, kWaveChunk, wave_sea_chunk(block));
        built.decoration = {};
        pack_built_chunk(built);
        if (const auto pre = prepacked_chunk(built)) packed_ = pre->packed;
        StreamingUpdate first;
        first.meshes.push_back({{kWaveChunk, kWaveChunk}, std::move(built)});
        StreamingUpdate none;
        reset_render_scratch(*r_);
        r_->wave_mode = mode;
        r_->water_readout = readout;
        SceneInput scene;
        scene.eye = kWaveEye;
        scene.target = kWaveTarget;
        scene.fov_y = kWaveFov;
        scene.day_clock = 158.0f;
        scene.world.wave_strength = wind;
        scene.world.wave_clock = clock;
        for (int frame = 0; frame < 3; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, frame == 0 ? first : none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) return {};
        }
        auto read = rendu::read_buffer_bytes(readback_, ctx(), uint64_t(kWaveW) * kWaveH * 4);
        EXPECT_TRUE(read.has_value());
        return read ? std::vector<uint8_t>(read->begin(), read->end()) : std::vector<uint8_t>{};
    }

    PackedChunkMesh packed_{};  // the last drawn chunk's record
};

// A readout pixel's surface height: red (h − 1) / 4.
float readout_height(uint8_t red) {
    return float(red) / 255.0f * 4.0f + 3.0f - 2.0f;
}

struct WaveAgreement {
    size_t pixels = 0;
    float p99 = 9.0f;
    float spread = 0.0f;  // the drawn heights' standard deviation
};

// Every coded pixel: its ray meets the plane 3 + h at the drawn point, where the model must give h.
// `readout`: the pixels carry the water readout's absolute height instead of mode 1's wave.
WaveAgreement wave_agreement_of(const std::vector<uint8_t>& colour, const world::WaveState& state,
                                bool readout = false) {
    // In double: the near plane's two points lie 4.3 cm apart, and at x 8000 a float's step is
    // half a millimetre.
    const glm::dmat4 inverse =
        glm::inverse(glm::dmat4(camera_matrices(camera_projection(kWaveFov, kWaveW, kWaveH),
                                                camera_view(kWaveEye, kWaveTarget), glm::mat4(1.0f))
                                    .view_projection));
    const auto unproject = [&](float x, float y, float d) {
        const glm::dvec4 p = inverse * glm::dvec4(x, y, d, 1.0);
        return glm::dvec3(p) / p.w;
    };
    std::vector<float> errors, heights;
    for (uint32_t j = 0; j < kWaveH; ++j)
        for (uint32_t k = 0; k < kWaveW; ++k) {
            const size_t i = 4 * (size_t(j) * kWaveW + k);
            if (colour[i + 2] != 255 || colour[i + 3] != 0) continue;
            const float h =
                readout ? readout_height(colour[i]) - 3.0f : decode_wave_code(colour[i], colour[i + 1]);
            const float nx = 2.0f * (float(k) + 0.5f) / float(kWaveW) - 1.0f;
            const float ny = 2.0f * (float(j) + 0.5f) / float(kWaveH) - 1.0f;
            const glm::vec3 d(glm::normalize(unproject(nx, ny, 0.5f) - unproject(nx, ny, 1.0f)));
            const glm::vec3 q = kWaveEye + (kWaveEye.y - (3.0f + h)) / -d.y * d;
            // The chunk's own cells only: its border columns are drawn by the neighbours.
            if (q.x < 7992.5f || q.x > 8015.5f || q.z < 7992.5f || q.z > 8015.5f) continue;
            errors.push_back(std::fabs(h - world::wave_surface_at(state, wave_sea_block, 3.0f, q.x, q.z)));
            heights.push_back(h);
        }
    WaveAgreement a;
    a.pixels = errors.size();
    if (errors.empty()) return a;
    std::sort(errors.begin(), errors.end(), [](float x, float y) { return std::strong_order(x, y) < 0; });
    a.p99 = errors[99 * errors.size() / 100];
    float mean = 0.0f;
    for (float h : heights)
        mean += h / float(heights.size());
    for (float h : heights)
        a.spread += (h - mean) * (h - mean) / float(heights.size());
    a.spread = std::sqrt(a.spread);
    return a;
}

// A fair and a storm sea, and the storm a while later: the drawn heights vary (the waves are
// there) and agree with the model to well under 3 cm in nearly every pixel.
TEST_F(WavePicture, TheDrawnSeaStandsWhereTheWaveModelPutsIt) {
    if (!ready_) GTEST_SKIP();
    struct Case {
        float wind, clock, least_spread;
    };
    for (const Case c : {Case{4.5f, 37.25f, 0.005f}, Case{18.5f, 611.5f, 0.1f}, Case{18.5f, 1635.5f, 0.1f}}) {
        const std::vector<uint8_t> colour = draw(1.0f, c.wind, c.clock);
        ASSERT_EQ(colour.size(), size_t(kWaveW) * kWaveH * 4);
        const WaveAgreement a = wave_agreement_of(colour, {kWaveSeed, c.wind, c.clock});
        EXPECT_GT(a.pixels, 4000u) << c.wind;
        EXPECT_LT(a.p99, 0.03f) << "wind " << c.wind << " clock " << c.clock;
        EXPECT_GT(a.spread, c.least_spread) << "wind " << c.wind;
    }
}

// Calm air draws the sea flat (every coded pixel reads 0), and wave mode 2 holds it flat in a
// storm: the same picture as the calm sea's.
TEST_F(WavePicture, CalmAirAndFlatModeKeepTheSeaStill) {
    if (!ready_) GTEST_SKIP();
    const std::vector<uint8_t> calm = draw(1.0f, 0.0f, 611.5f);
    ASSERT_EQ(calm.size(), size_t(kWaveW) * kWaveH * 4);
    size_t coded = 0, off = 0;
    for (size_t i = 0; i < calm.size(); i += 4) {
        if (calm[i + 2] != 255 || calm[i + 3] != 0) continue;
        ++coded;
        off += std::fabs(decode_wave_code(calm[i], calm[i + 1])) > 0.001f;
    }
    EXPECT_GT(coded, 4000u);
    EXPECT_EQ(off, 0u);
    // Mode 2 in a storm draws the same picture as mode 0 in calm air.
    EXPECT_EQ(testing::samples_off(draw(2.0f, 18.5f, 611.5f), draw(0.0f, 0.0f, 611.5f)), 0u);
}

// The water readout draws every sea-surface pixel as its height, to an 8-bit step (1.6 cm) of
// where the waves stand; off, no pixel of the picture looks like one.
TEST_F(WavePicture, TheReadoutMarksEachSeaPixelWithItsHeight) {
    if (!ready_) GTEST_SKIP();
    const std::vector<uint8_t> read = draw(0.0f, 18.5f, 611.5f, 1.0f);
    ASSERT_EQ(read.size(), size_t(kWaveW) * kWaveH * 4);
    const WaveAgreement a = wave_agreement_of(read, {kWaveSeed, 18.5f, 611.5f}, true);
    EXPECT_GT(a.pixels, 4000u);
    EXPECT_LT(a.p99, 0.02f);
    EXPECT_GT(a.spread, 0.1f);
    const std::vector<uint8_t> shown = draw(0.0f, 18.5f, 611.5f, 0.0f);
    ASSERT_EQ(shown.size(), read.size());
    size_t coded = 0;
    for (size_t i = 0; i < shown.size(); i += 4)
        coded += shown[i + 2] == 255 && shown[i + 3] == 0;
    EXPECT_EQ(coded, 0u);
}

// The water that cannot ride the waves draws through the pipeline without the wave model: in a
// storm and in calm air the picture is the very one the wave pipeline draws of all the water.
TEST_F(WavePicture, WaterWithoutWavesDrawsAsTheWavePipelineDrawsIt) {
    if (!ready_) GTEST_SKIP();
    for (const float wind : {18.5f, 0.0f}) {
        SCOPED_TRACE(wind);
        // The renderer's first picture of a scene is not yet its settled one.
        draw(0.0f, wind, 611.5f, 0.0f, sea_with_blocks);
        const std::vector<uint8_t> split = draw(0.0f, wind, 611.5f, 0.0f, sea_with_blocks);
        ASSERT_EQ(split.size(), size_t(kWaveW) * kWaveH * 4);
        uint32_t still = 0, cells = 0;
        for (size_t c = 0; c < packed_.water_cells.size(); ++c) {
            still += packed_.water_still_counts[c];
            cells += packed_.water_cells[c].count;
        }
        EXPECT_GT(still, 0u);
        EXPECT_GT(cells, still);
        const VkPipeline without = r_->pipelines.water_still;
        r_->pipelines.water_still = r_->pipelines.water;
        const std::vector<uint8_t> whole = draw(0.0f, wind, 611.5f, 0.0f, sea_with_blocks);
        r_->pipelines.water_still = without;
        EXPECT_EQ(testing::samples_off(split, whole), 0u);
        // Not the sea alone: the blocks are in the picture.
        EXPECT_GT(testing::samples_off(split, draw(0.0f, wind, 611.5f)), 100u);
    }
}

}  // namespace
}  // namespace mf::gpu
