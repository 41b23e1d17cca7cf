#include "models/trees/tree_lod_texture.h"

#include <absl/container/flat_hash_map.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/panic.h"
#include "gpu/texgen/texgen.h"
#include "rendu/bc7.h"
#include "world/core/srgb.h"

namespace mf::models {
namespace {

// Bytes of one layer of side `side` with its levels, or absent when the sum overflows.
std::optional<uint64_t> layer_stride(uint32_t side, uint32_t levels_before = UINT32_MAX) {
    uint64_t total = 0;
    for (uint32_t l = 0; l < 32 && (side >> l) != 0 && l < levels_before; ++l) {
        const uint64_t b = std::max<uint64_t>(1, (side >> l) / 4);
        uint64_t bytes = 0;
        if (__builtin_mul_overflow(b * b, uint64_t{16}, &bytes) ||
            __builtin_add_overflow(total, bytes, &total))
            return std::nullopt;
    }
    return total;
}

// One of the game's material arrays with the address range of all its layers reserved and a
// layer painted only when first asked for: pages never written take no memory, so the bake holds
// the few layers the tree materials read, not the whole 190 MB.
class PaintedMaterialArray {
public:
    PaintedMaterialArray(uint32_t side, texgen::FigureSheet sheet)
        : side_(side), sheet_(sheet), stride_(texgen::bc7_page_bytes(side)), painted_(kMaterialLayers) {
        size_ = stride_ * kMaterialLayers;
        void* p =
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) panic("no address room for the material array");
        bytes_ = static_cast<uint8_t*>(p);
    }
    ~PaintedMaterialArray() { munmap(bytes_, size_); }
    PaintedMaterialArray(const PaintedMaterialArray&) = delete;
    PaintedMaterialArray& operator=(const PaintedMaterialArray&) = delete;

    // The whole array, with layer `layer` painted (a layer past the end paints nothing).
    std::span<const uint8_t> with_layer(int32_t layer) {
        if (layer >= 0 && uint32_t(layer) < kMaterialLayers) {
            std::call_once(painted_[size_t(layer)], [&] {
                texgen::paint_figure_page(texgen::FigurePiece::Animated, uint32_t(layer), side_, sheet_,
                                          bytes_ + uint64_t(layer) * stride_);
            });
        }
        return {bytes_, size_};
    }

private:
    uint32_t side_;
    texgen::FigureSheet sheet_;
    uint64_t stride_;
    uint64_t size_ = 0;
    uint8_t* bytes_ = nullptr;
    std::vector<std::once_flag> painted_;
};

// The texel coordinate of a texture coordinate, kept within 0..side − 1 (NaN at 0).
float texel_coordinate(float t, uint32_t side) {
    const float x = float(side) * t - 0.5f;
    const float last = float(side - 1);
    if (!(x > 0.0f)) return 0.0f;
    return x < last ? x : last;
}

}  // namespace

int32_t material_layer(uint32_t material) {
    if (material >= 168 && material <= 199) return int32_t(material - 168);
    if (material >= 256 && material <= 319) return int32_t(material - 234);
    if (material >= 430 && material <= 493) return int32_t(material - 344);
    return 0;
}

std::vector<std::array<float, 4>> srgb_to_linear(std::span<const uint32_t> texels) {
    const std::array<float, 256>& linear = world::srgb_to_linear();
    std::vector<std::array<float, 4>> out(texels.size());
    for (size_t i = 0; i < texels.size(); ++i) {
        const uint32_t t = texels[i];
        out[i] = {linear[t & 0xFFu], linear[(t >> 8) & 0xFFu], linear[(t >> 16) & 0xFFu], float(t >> 24) / 255.0f};
    }
    return out;
}

std::optional<std::vector<uint32_t>> decode_material_layer(std::span<const uint8_t> bytes, uint32_t side,
                                                           uint32_t layer, uint32_t mip) {
    if (mip >= 32 || (side >> mip) == 0) return std::nullopt;
    const auto stride = layer_stride(side);
    const auto before = layer_stride(side, mip);
    if (!stride || !before) return std::nullopt;
    const uint32_t level_side = side >> mip;
    const uint64_t per_row = std::max<uint64_t>(1, level_side / 4);
    const uint64_t length = per_row * per_row * 16;
    uint64_t start = 0, end = 0;
    if (__builtin_mul_overflow(uint64_t{layer}, *stride, &start) ||
        __builtin_add_overflow(start, *before, &start) || __builtin_add_overflow(start, length, &end) ||
        end > bytes.size())
        return std::nullopt;
    std::vector<rendu::Bc7Block> blocks(size_t(per_row * per_row));
    std::memcpy(blocks.data(), bytes.data() + start, size_t(length));
    auto image = rendu::decode_bc7_image(blocks, level_side);
    if (!image) return std::nullopt;
    std::vector<uint32_t> texels(image->size());
    for (size_t i = 0; i < texels.size(); ++i) {
        const rendu::Pixel& p = (*image)[i];
        texels[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return texels;
}

LodTextureRef decode_lod_texture(const MaterialArrays& arrays, int32_t layer) {
    if (layer < 0) return nullptr;
    const auto colour = decode_material_layer(arrays.colour, kMaterialColourSide, uint32_t(layer), 2);
    const auto data = decode_material_layer(arrays.data, kMaterialDataSide, uint32_t(layer), 1);
    constexpr size_t texels = size_t(kLodTextureSide) * kLodTextureSide;
    if (!colour || !data || data->size() != texels || colour->size() != texels) return nullptr;
    auto out = std::make_shared<LodTexture>();
    out->colour = srgb_to_linear(*colour);
    out->value.resize(texels);
    for (size_t i = 0; i < texels; ++i)
        out->value[i] = float(((*data)[i] >> 16) & 0xFFu) / 255.0f;
    return out;
}

struct LodTextureCache::Store {
    std::mutex mutex;
    absl::flat_hash_map<int32_t, LodTextureRef> layers;
};

LodTextureCache::LodTextureCache(Decoder decode)
    : decode_(std::move(decode)), store_(std::make_unique<Store>()) {}
LodTextureCache::~LodTextureCache() = default;

LodTextureRef LodTextureCache::get(int32_t layer) {
    {
        std::lock_guard lock(store_->mutex);
        if (const auto it = store_->layers.find(layer); it != store_->layers.end()) return it->second;
    }
    LodTextureRef decoded = decode_(layer);
    std::lock_guard lock(store_->mutex);
    store_->layers.insert_or_assign(layer, decoded);
    return decoded;
}

LodTextureRef lod_texture(int32_t layer) {
    static PaintedMaterialArray colour(kMaterialColourSide, texgen::FigureSheet::Colour);
    static PaintedMaterialArray data(kMaterialDataSide, texgen::FigureSheet::Detail);
    static LodTextureCache cache([](int32_t l) {
        return decode_lod_texture({colour.with_layer(l), data.with_layer(l)}, l);
    });
    return cache.get(layer);
}

LodTexel sample_lod_texture(const LodTexture& texture, float u, float v) {
    const uint32_t side = texture.side;
    const float x = texel_coordinate(u, side), y = texel_coordinate(v, side);
    const uint32_t x0 = uint32_t(x), y0 = uint32_t(y);
    const uint32_t x1 = std::min(x0 + 1, side - 1), y1 = std::min(y0 + 1, side - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const size_t at[4] = {size_t(y0) * side + x0, size_t(y0) * side + x1, size_t(y1) * side + x0,
                          size_t(y1) * side + x1};
    const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    LodTexel out;
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 4; ++c)
            out.colour[size_t(c)] += w[k] * texture.colour[at[k]][size_t(c)];
        if (!texture.value.empty()) out.value += w[k] * texture.value[at[k]];
    }
    return out;
}

LodTextureRef tree_page_texture(int32_t page) {
    static const texgen::Strip strip = texgen::paint_tree_strip();
    static LodTextureCache pages([](int32_t k) -> LodTextureRef {
        const size_t texels = size_t(strip.edge) * strip.edge;
        if (k < 0 || uint32_t(k) >= texgen::kTreePages || strip.rgba.size() < (size_t(k) + 1) * texels * 4)
            return nullptr;
        std::vector<uint32_t> words(texels);
        std::memcpy(words.data(), strip.rgba.data() + size_t(k) * texels * 4, texels * 4);
        auto out = std::make_shared<LodTexture>();
        out->side = strip.edge;
        out->colour = srgb_to_linear(words);
        return out;
    });
    return pages.get(page);
}

std::array<float, 4> sample_tree_page(const LodTexture& page, float x, float y) {
    // One page per two units; the page repeats.
    const float u = 0.5f * x, v = 0.5f * y;
    return sample_lod_texture(page, u - std::floor(u), v - std::floor(v)).colour;
}

}  // namespace mf::models
