#pragma once
// The material textures that colour the block meshes of a tree's far levels. The tree models'
// materials name layers of the game's two material arrays (the animated figure pages the renderer
// uploads): a colour array of 138 layers at 1024 × 1024 (BC7, sRGB) and a data array of 138
// layers at 512 × 512 (BC7, linear), every layer with its full mip chain. The bake reads one layer
// at 256 × 256 from each (mip 2 and mip 1), decoded once per process and shared.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace mf::models {

inline constexpr uint32_t kMaterialLayers = 138;
inline constexpr uint32_t kMaterialColourSide = 1024;
inline constexpr uint32_t kMaterialDataSide = 512;
inline constexpr uint32_t kLodTextureSide = 256;

// The layer of the material arrays a model material reads: 168..199 → material − 168,
// 256..319 → material − 234, 430..493 → material − 344, anything else 0.
int32_t material_layer(uint32_t material);

// Texels (byte 0 red) to linear RGBA: r, g, b through the sRGB curve, alpha byte / 255.
std::vector<std::array<float, 4>> srgb_to_linear(std::span<const uint32_t> texels);

// The RGBA8 texels (byte 0 red) of level `mip` of layer `layer` in an array of layers of
// `side` × `side` texels, each layer its levels from the largest down, a level of side w holding
// max(1, w / 4)² BC7 blocks in rows. Absent when the level does not lie wholly inside `bytes`
// (the offset arithmetic overflowing included), when the layer has no such level, or when a block
// is not one the decoder reads.
std::optional<std::vector<uint32_t>> decode_material_layer(std::span<const uint8_t> bytes, uint32_t side,
                                                           uint32_t layer, uint32_t mip);

// One decoded material layer: linear colour and the data texture's surface value, row-major.
struct LodTexture {
    uint32_t side = kLodTextureSide;
    std::vector<std::array<float, 4>> colour;
    std::vector<float> value;
};
using LodTextureRef = std::shared_ptr<const LodTexture>;  // null: the layer has no texture

// The two arrays as bytes laid out as decode_material_layer reads them.
struct MaterialArrays {
    std::span<const uint8_t> colour;
    std::span<const uint8_t> data;
};
// Layer `layer` of the arrays: mip 2 of the colour layer and mip 1 of the data layer, or null when
// either is absent or the data level is not 256 × 256.
LodTextureRef decode_lod_texture(const MaterialArrays& arrays, int32_t layer);

// Decoded layers by layer, absent ones remembered as absent. The lock is held only to look a layer
// up and to store one, never while decoding: two threads may decode one layer at once, and the
// last to store it wins.
class LodTextureCache {
public:
    using Decoder = std::function<LodTextureRef(int32_t layer)>;
    explicit LodTextureCache(Decoder decode);
    ~LodTextureCache();
    LodTextureCache(const LodTextureCache&) = delete;
    LodTextureCache& operator=(const LodTextureCache&) = delete;

    LodTextureRef get(int32_t layer);

private:
    struct Store;
    Decoder decode_;
    std::unique_ptr<Store> store_;
};

// The process's cache over the game's own material arrays (painted a layer at a time on first use).
LodTextureRef lod_texture(int32_t layer);

// A texture's colour and surface value at (u, v): bilinear between the four texels around
// (side · u − 0.5, side · v − 0.5), clamped to the edge texels (never wrapped).
struct LodTexel {
    std::array<float, 4> colour{};
    float value = 0.0f;
};
LodTexel sample_lod_texture(const LodTexture& texture, float u, float v);

// Tree page `page` of the tree strip as linear colour (no surface values): the bark and leaf pages
// that the renderer draws page-coded tree vertices with, one page per two units of their tile
// coordinates, repeating. Null past the strip. The strip is painted once per process and each
// page converted on first use.
LodTextureRef tree_page_texture(int32_t page);
// The colour of a tree page at tile coordinates (x, y), wrapped into the page.
std::array<float, 4> sample_tree_page(const LodTexture& page, float x, float y);

}  // namespace mf::models
