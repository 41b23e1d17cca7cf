#include "models/trees/tree_lod_texture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "gpu/texgen/texgen.h"
#include "models/trees/tree_bake.h"

namespace mf::models {
namespace {

// An array whose every block is one flat colour naming its layer, level and block: red the layer,
// green the level, blue and alpha the block's place (even bytes, which a flat block keeps exactly).
std::array<uint8_t, 4> block_mark(uint32_t layer, uint32_t level, uint32_t block) {
    return {uint8_t(2 * layer), uint8_t(2 * level), uint8_t(2 * (block % 128)), uint8_t(2 * (block / 128))};
}

std::vector<uint8_t> marked_array(uint32_t side, uint32_t layers) {
    std::vector<uint8_t> out;
    for (uint32_t layer = 0; layer < layers; ++layer) {
        for (uint32_t l = 0; (side >> l) != 0; ++l) {
            const uint32_t per_row = std::max(1u, (side >> l) / 4);
            for (uint32_t b = 0; b < per_row * per_row; ++b) {
                const auto block = texgen::encode_bc7_flat(block_mark(layer, l, b));
                out.insert(out.end(), block.begin(), block.end());
            }
        }
    }
    return out;
}

uint32_t texel_of(const std::array<uint8_t, 4>& c) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

TEST(MaterialLayers, TreeMaterialsNameTheirLayerAndOthersLayerZero) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0},   {167, 0},  {168, 0},   {176, 8},   {179, 11},  {187, 19}, {199, 31},
        {200, 0}, {255, 0},  {256, 22},  {267, 33},  {268, 34},  {319, 85}, {320, 0},
        {429, 0}, {430, 86}, {481, 137}, {482, 138}, {493, 149}, {494, 0},  {UINT32_MAX, 0},
    };
    for (const auto& [material, layer] : cases)
        EXPECT_EQ(material_layer(material), layer) << material;
}

// Each level of each layer is found after the whole layers before it and the larger levels of its
// own layer; its blocks fill the level row by row; levels of side 2 and 1 still hold one block.
TEST(MaterialLayers, ALevelIsReadFromItsPlaceInTheArray) {
    constexpr uint32_t side = 16;  // levels 16, 8, 4, 2, 1: 16 + 4 + 1 + 1 + 1 blocks a layer
    const std::vector<uint8_t> array = marked_array(side, 3);
    ASSERT_EQ(array.size(), 3u * 23u * 16u);
    for (uint32_t layer = 0; layer < 3; ++layer) {
        for (uint32_t mip = 0; mip <= 4; ++mip) {
            const auto texels = decode_material_layer(array, side, layer, mip);
            ASSERT_TRUE(texels) << layer << " " << mip;
            const uint32_t w = side >> mip;
            ASSERT_EQ(texels->size(), size_t(w) * w);
            const uint32_t per_row = std::max(1u, w / 4);
            for (uint32_t y = 0; y < w; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    ASSERT_EQ((*texels)[y * w + x],
                              texel_of(block_mark(layer, mip, (y / 4) * per_row + x / 4)))
                        << "layer " << layer << " mip " << mip << " texel " << x << "," << y;
        }
    }
}

TEST(MaterialLayers, ALevelNotWhollyInsideTheArrayIsAbsent) {
    constexpr uint32_t side = 16;
    std::vector<uint8_t> array = marked_array(side, 2);
    EXPECT_TRUE(decode_material_layer(array, side, 1, 4));  // the last block of the array
    EXPECT_FALSE(decode_material_layer(array, side, 2, 0));
    EXPECT_FALSE(decode_material_layer(array, side, 5, 1));
    EXPECT_FALSE(decode_material_layer(array, side, UINT32_MAX, 0));
    EXPECT_FALSE(decode_material_layer(array, side, 0, 5));  // no level of side 0
    EXPECT_FALSE(decode_material_layer(array, side, 0, 40));
    EXPECT_FALSE(decode_material_layer({}, side, 0, 0));
    EXPECT_FALSE(decode_material_layer(array, 0, 0, 0));
    array.pop_back();
    EXPECT_FALSE(decode_material_layer(array, side, 1, 4));
    EXPECT_TRUE(decode_material_layer(array, side, 1, 3));
    // A block the decoder does not read (not mode 6) makes the level absent, not a level with a gap.
    array = marked_array(side, 2);
    std::fill_n(array.begin() + 23 * 16 + 5 * 16, 16, uint8_t{0});
    EXPECT_FALSE(decode_material_layer(array, side, 1, 0));
    EXPECT_TRUE(decode_material_layer(array, side, 1, 1));
}

// Layer 24575 of an array of side 2^25 starts past 2^64 bytes: an offset taken modulo 2^64 would
// land on bytes 305,808 to 567,952 of this array, which hold good blocks.
TEST(MaterialLayers, AnOffsetPastTheLargestNumberIsAbsent) {
    std::vector<uint8_t> array;
    const auto block = texgen::encode_bc7_flat({10, 20, 30, 40});
    for (size_t i = 0; i < 567952 / 16; ++i)
        array.insert(array.end(), block.begin(), block.end());
    EXPECT_FALSE(decode_material_layer(array, 1u << 25, 24575, 16));
}

TEST(LodTextures, SrgbTexelsBecomeLinear) {
    const auto srgb = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    const std::vector<uint32_t> texels = {0x00000000u, 0xFF0A0B00u, 0x80FFFFFFu, 0x01783C14u};
    const auto linear = srgb_to_linear(texels);
    ASSERT_EQ(linear.size(), 4u);
    const std::array<float, 4> expected[] = {
        {0, 0, 0, 0},
        {0, srgb(11.0f / 255.0f), 10.0f / 255.0f / 12.92f, 1},  // 10/255 lies below the knee, 11/255 above
        {1, 1, 1, 128.0f / 255.0f},
        {srgb(20.0f / 255.0f), srgb(60.0f / 255.0f), srgb(120.0f / 255.0f), 1.0f / 255.0f},
    };
    EXPECT_LT(10.0f / 255.0f, 0.04045f);
    EXPECT_GT(11.0f / 255.0f, 0.04045f);
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(linear[i][c], expected[i][c], 1e-6f) << i << " " << c;
}

// Colour from mip 2 of the colour layer (1024 → 256), the surface value from the blue byte of mip 1
// of the data layer (512 → 256); a layer that is not in both arrays has no texture.
TEST(LodTextures, ALayerTakesColourFromMip2AndItsValueFromMip1) {
    const std::vector<uint8_t> colour = marked_array(kMaterialColourSide, 2);
    const std::vector<uint8_t> data = marked_array(kMaterialDataSide, 1);
    const LodTextureRef t = decode_lod_texture({colour, data}, 0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->colour.size(), 65536u);
    ASSERT_EQ(t->value.size(), 65536u);
    for (const uint32_t at : {0u, 255u, 256u * 100 + 37, 65535u}) {
        const uint32_t x = at % 256, y = at / 256, block = (y / 4) * 64 + x / 4;
        const auto c = srgb_to_linear(std::vector<uint32_t>{texel_of(block_mark(0, 2, block))})[0];
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(t->colour[at][k], c[k]) << at;
        EXPECT_FLOAT_EQ(t->value[at], float(block_mark(0, 1, block)[2]) / 255.0f) << at;
    }
    EXPECT_FALSE(decode_lod_texture({colour, data}, 1));
    EXPECT_FALSE(decode_lod_texture({colour, data}, -1));
    EXPECT_FALSE(decode_lod_texture({colour, {}}, 0));
}

// Two lookups of a layer decode it once and share it; a layer without a texture is remembered as
// absent as well.
TEST(LodTextures, ALayerIsDecodedOnceAndShared) {
    std::atomic<int> decodes = 0;
    LodTextureCache cache([&](int32_t layer) -> LodTextureRef {
        ++decodes;
        if (layer >= 5) return nullptr;
        auto t = std::make_shared<LodTexture>();
        t->side = 1;
        t->colour = {{float(layer), 0, 0, 1}};
        t->value = {0.5f};
        return t;
    });
    const LodTextureRef a = cache.get(3), b = cache.get(3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->colour[0][0], 3.0f);
    EXPECT_EQ(decodes, 1);
    EXPECT_FALSE(cache.get(7));
    EXPECT_FALSE(cache.get(7));
    EXPECT_EQ(decodes, 2);
    EXPECT_NE(cache.get(4).get(), a.get());
    EXPECT_EQ(decodes, 3);
}

// A texture whose red grows with x and green with y.
LodTexture ramp_texture() {
    LodTexture t;
    t.colour.resize(65536);
    t.value.resize(65536);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            t.colour[y * 256 + x] = {float(x), float(y), 0.0f, 1.0f};
            t.value[y * 256 + x] = float(x + y);
        }
    return t;
}

TEST(LodTextures, SamplesBlendFourTexelsAndClampAtTheEdges) {
    const LodTexture t = ramp_texture();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float u, v;
        float x, y;  // the texel position the sample lands on
    } cases[] = {
        {0.5f / 256, 0.5f / 256, 0, 0},
        {10.5f / 256, 20.5f / 256, 10, 20},
        {11.0f / 256, 20.5f / 256, 10.5f, 20},
        {11.25f / 256, 21.0f / 256, 10.75f, 20.5f},
        {0.25f / 256, 0.5f / 256, 0, 0},
        {-0.3f, 0.5f, 0, 127.5f},
        {1.7f, 0.5f, 255, 127.5f},
        {0.5f, -2.5f, 127.5f, 0},
        {0.5f, 1.0f, 127.5f, 255},
        {255.75f / 256, 0.5f, 255, 127.5f},
        {nan, 0.5f, 0, 127.5f},
    };
    for (const Case& c : cases) {
        const LodTexel s = sample_lod_texture(t, c.u, c.v);
        EXPECT_NEAR(s.colour[0], c.x, 1e-3f) << c.u << " " << c.v;
        EXPECT_NEAR(s.colour[1], c.y, 1e-3f) << c.u << " " << c.v;
        EXPECT_NEAR(s.colour[3], 1.0f, 1e-6f);
        EXPECT_NEAR(s.value, c.x + c.y, 2e-3f) << c.u << " " << c.v;
    }
}

// A quad of four own vertices, all with one texture coordinate and one colour field.
OrganicShape flat_quad(glm::vec3 p0, glm::vec3 u, glm::vec3 v, std::array<float, 2> uv,
                       std::array<float, 3> colour) {
    OrganicShape s;
    const glm::vec3 n = glm::normalize(glm::cross(u, v));
    for (glm::vec3 p : {p0, p0 + u, p0 + u + v, p0 + v}) {
        ShapeVertex x;
        x.position = {p.x, p.y, p.z};
        x.normal = {n.x, n.y, n.z};
        x.uv = uv;
        x.shade = colour;
        s.vertices.push_back(x);
    }
    s.indices = {0, 1, 2, 0, 2, 3};
    return s;
}

// A closed 1 m box, every vertex with the same texture coordinate and colour field.
OrganicShape coloured_box(std::array<float, 2> uv, std::array<float, 3> colour) {
    OrganicShape s;
    auto add = [&](glm::vec3 p0, glm::vec3 u, glm::vec3 v) {
        const OrganicShape q = flat_quad(p0, u, v, uv, colour);
        const uint32_t b = uint32_t(s.vertices.size());
        s.vertices.insert(s.vertices.end(), q.vertices.begin(), q.vertices.end());
        for (uint32_t i : q.indices)
            s.indices.push_back(i + b);
    };
    add({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    add({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    add({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    add({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    add({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    add({0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    return s;
}

// Every face of a box whose samples all read one texel takes that texel's colour times the tint.
// A page-coded vertex takes the colour of the tree page its code names (as the renderer draws it)
// and the surface value of the material texture; a glowing white takes the material texture
// alone, a coloured vertex tints it. A material whose layer lies past the arrays' end takes the
// fixed colour and surface value 0.85.
TEST(LodTextures, LevelFacesTakeTheirVerticesTexturesTimesTheTint) {
    constexpr uint32_t oak = 176;     // layer 8
    constexpr uint32_t beyond = 490;  // layer 146: past the 138 layers
    ASSERT_FALSE(lod_texture(material_layer(beyond)));
    const LodTextureRef material = lod_texture(material_layer(oak));
    ASSERT_TRUE(material);
    const std::array<float, 2> uv = {76.5f / 256, 153.5f / 256};  // a texel's centre
    const LodTexel texel = sample_lod_texture(*material, uv[0], uv[1]);
    const LodTexel fixed{{0.3f, 0.3f, 0.2f, 1.0f}, 0.85f};
    const LodTextureRef bark = tree_page_texture(2), leaves = tree_page_texture(20);
    ASSERT_TRUE(bark && leaves);
    // Tile coordinates 1.15, 1.5, or those moved by whole pages, read the page at 0.575, 0.75.
    const std::array<float, 4> bark_colour = sample_lod_texture(*bark, 0.575f, 0.75f).colour;
    const std::array<float, 4> leaf_colour = sample_lod_texture(*leaves, 0.575f, 0.75f).colour;
    struct Case {
        uint32_t material;
        std::array<float, 3> colour;
        std::array<float, 4> want;
        float value;
    } cases[] = {
        {oak, {-3.0f, 5.15f, -2.5f}, bark_colour, texel.value},  // page 2, unshaded
        {oak, {-3.2f, 1.15f, 1.5f}, bark_colour, texel.value},   // page 2 with a shade
        {oak, {-21.0f, 1.15f, 5.5f}, leaf_colour, texel.value},  // page 20
        {beyond, {-21.0f, 1.15f, 5.5f}, leaf_colour, fixed.value},
        {oak, {1.3f, 1.0f, 1.0f}, texel.colour, texel.value},  // a glowing white
        {oak,
         {0.5f, 0.25f, 0.75f},
         {0.5f * texel.colour[0], 0.25f * texel.colour[1], 0.75f * texel.colour[2]},
         texel.value},
        {beyond, {0.5f, 0.25f, 0.75f}, {0.5f * 0.3f, 0.25f * 0.3f, 0.75f * 0.2f}, fixed.value},
    };
    for (const Case& c : cases) {
        const TreeLod lod = build_tree_lod(coloured_box(uv, c.colour), c.material, 16.0f);
        ASSERT_FALSE(lod.levels[0].vertices.empty());
        for (const ShapeVertex& v : lod.levels[0].vertices) {
            for (size_t k = 0; k < 3; ++k)
                ASSERT_NEAR(v.shade[k], std::min(1.0f, c.want[k]), 1e-4f)
                    << c.material << " " << c.colour[0] << " channel " << k;
            // The second coordinate carries the surface value as a whole byte.
            ASSERT_EQ(std::floor(v.uv[1]), std::round(std::max(0.15f, c.value) * 255.0f)) << c.material;
        }
    }
    // The two pages and the two places differ, so each case shows which page and place it read.
    EXPECT_GT(std::abs(bark_colour[0] - leaf_colour[0]) + std::abs(bark_colour[1] - leaf_colour[1]), 0.05f);
}

}  // namespace
}  // namespace mf::models
