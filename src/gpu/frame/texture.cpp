#include "gpu/frame/texture.h"

#include <embedded/material_pages_0.h>
#include <embedded/material_pages_1.h>
#include <embedded/tree_pages.h>
#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "base/parallel.h"
#include "base/switches.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/terrain/geometry.h"
#include "gpu/texgen/texgen.h"
#include "rendu/bc7.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/core/srgb.h"

namespace mf::gpu {
namespace {

constexpr const char* kStripFormatError = "Unexpected Morrowfen texture array format";
constexpr uint64_t kPngMemoryLimit = 67'108'864;

std::span<const uint8_t> as_bytes(std::span<const std::byte> b) {
    return {reinterpret_cast<const uint8_t*>(b.data()), b.size()};
}

uint32_t srgb_encode_byte(float s) {
    const float e = s <= 0.0031308f ? 12.92f * s : 1.055f * std::pow(s, 0.41666666f) - 0.055f;
    return uint32_t(std::clamp(std::round(e * 255.0f), 0.0f, 255.0f));
}

// The next mip level: colour averaged in linear light, alpha by a truncating integer mean.
std::vector<uint32_t> next_level(std::span<const uint32_t> src, uint32_t t) {
    const auto& lin = world::srgb_to_linear();
    const uint32_t h = t / 2;
    std::vector<uint32_t> out(size_t(h) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < h; ++x) {
            const uint32_t q[4] = {src[size_t(2 * y) * t + 2 * x], src[size_t(2 * y) * t + 2 * x + 1],
                                   src[size_t(2 * y + 1) * t + 2 * x],
                                   src[size_t(2 * y + 1) * t + 2 * x + 1]};
            uint32_t px = 0;
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (uint32_t v : q)
                    sum += lin[(v >> (8 * c)) & 255u];
                px |= srgb_encode_byte(sum * 0.25f) << (8 * c);
            }
            uint32_t alpha = 0;
            for (uint32_t v : q)
                alpha += v >> 24;
            out[size_t(y) * h + x] = px | ((alpha >> 2) << 24);
        }
    }
    return out;
}

VkBufferImageCopy copy_region(uint64_t offset, uint32_t level, uint32_t layer, uint32_t t) {
    VkBufferImageCopy r{};
    r.bufferOffset = offset;
    r.bufferRowLength = 0;
    r.bufferImageHeight = 0;
    r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
    r.imageOffset = {0, 0, 0};
    r.imageExtent = {t, t, 1};
    return r;
}

uint64_t bc7_level_size(uint32_t t) {
    const uint64_t side = std::max<uint32_t>(t / 4, 1);
    return side * side * 16;
}

void append(std::vector<uint8_t>& out, std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
}

}  // namespace

rendu::Result<ArrayImage> make_sampled_image(const rendu::Contexte& ctx, uint32_t width, uint32_t height,
                                             uint32_t levels, uint32_t layers, VkFormat format,
                                             VkImageViewType view_type, VkImageUsageFlags extra_usage,
                                             const char* origin) {
    ArrayImage m;
    const auto undo = [&] {
        if (m.view) vkDestroyImageView(ctx.device, m.view, nullptr);
        if (m.image) vkDestroyImage(ctx.device, m.image, nullptr);
        if (m.memory) rendu::free_device_memory(ctx, m.memory);
    };
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | extra_usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (VkResult r = vkCreateImage(ctx.device, &info, nullptr, &m.image); r != VK_SUCCESS) {
        m.image = VK_NULL_HANDLE;
        return rendu::fail(r);
    }

    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(ctx.device, m.image, &req);
    const auto type = rendu::find_memory_type(ctx, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!type) {
        undo();
        return rendu::fail("aucun type de mémoire ne convient");
    }
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = *type;
    auto memory = rendu::allocate_device_memory(ctx, alloc, origin);
    if (!memory) {
        undo();
        return rendu::fail(memory.error());
    }
    m.memory = *memory;
    m.memory_size = req.size;
    if (VkResult r = vkBindImageMemory(ctx.device, m.image, m.memory, 0); r != VK_SUCCESS) {
        undo();
        return rendu::fail(r);
    }

    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = m.image;
    view.viewType = view_type;
    view.format = format;
    view.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, layers};
    if (VkResult r = vkCreateImageView(ctx.device, &view, nullptr, &m.view); r != VK_SUCCESS) {
        m.view = VK_NULL_HANDLE;
        undo();
        return rendu::fail(r);
    }
    return m;
}

rendu::Result<ArrayImage> make_array_image(const rendu::Contexte& ctx, uint32_t edge, uint32_t levels,
                                           uint32_t layers, VkFormat format, const char* origin,
                                           VkImageUsageFlags extra_usage) {
    return make_sampled_image(ctx, edge, edge, levels, layers, format, VK_IMAGE_VIEW_TYPE_2D_ARRAY,
                              extra_usage, origin);
}

float array_anisotropy(bool has_feature, float device_max, bool cpu_device) {
    if (!has_feature || cpu_device) return 1.0f;
    return std::max(1.0f, std::min(device_max, 8.0f));
}

rendu::Result<VkSampler> make_array_sampler(const rendu::Contexte& ctx, VkSamplerAddressMode uv,
                                            uint32_t levels, float anisotropy) {
    VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    s.magFilter = VK_FILTER_LINEAR;
    s.minFilter = VK_FILTER_LINEAR;
    s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    s.addressModeU = uv;
    s.addressModeV = uv;
    s.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    s.mipLodBias = 0.0f;
    s.minLod = 0.0f;
    s.maxLod = float(levels - 1);
    s.compareEnable = VK_FALSE;
    s.anisotropyEnable = anisotropy > 1.0f ? VK_TRUE : VK_FALSE;
    s.maxAnisotropy = anisotropy;
    VkSampler sampler = VK_NULL_HANDLE;
    if (VkResult r = vkCreateSampler(ctx.device, &s, nullptr, &sampler); r != VK_SUCCESS)
        return rendu::fail(r);
    return sampler;
}

namespace {

// Every mip level and layer of a colour image.
constexpr VkImageSubresourceRange kWholeColorImage{VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0,
                                                   VK_REMAINING_ARRAY_LAYERS};

void open_upload(VkCommandBuffer cmd, VkImage image) {
    image_barrier(cmd, image, kWholeColorImage, VK_IMAGE_LAYOUT_UNDEFINED,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                  VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
}

void copy_into(VkCommandBuffer cmd, VkBuffer staging, VkImage image,
               std::span<const VkBufferImageCopy> regions) {
    if (!regions.empty()) {
        vkCmdCopyBufferToImage(cmd, staging, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               uint32_t(regions.size()), regions.data());
    }
}

void close_upload(VkCommandBuffer cmd, VkImage image, VkPipelineStageFlags2 readers) {
    image_barrier(cmd, image, kWholeColorImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                  VK_ACCESS_2_TRANSFER_WRITE_BIT, readers, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
}

// Undefined → copy → shader read, for everything the copy fills.
void record_upload(VkCommandBuffer cmd, VkBuffer staging, VkImage image,
                   std::span<const VkBufferImageCopy> regions, VkPipelineStageFlags2 readers) {
    open_upload(cmd, image);
    copy_into(cmd, staging, image, regions);
    close_upload(cmd, image, readers);
}

bool compressed_upload_possible(const rendu::Contexte& ctx, VkFormat format) {
    if (!ctx.optional_features.texture_compression_bc) return false;
    VkFormatProperties props{};
    vkGetPhysicalDeviceFormatProperties(ctx.physical_device, format, &props);
    const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                      VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT |
                                      VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    return (props.optimalTilingFeatures & need) == need;
}

}  // namespace

uint32_t mip_level_count(uint32_t edge) {
    uint32_t levels = 1;
    while (edge > 1) {
        edge /= 2;
        ++levels;
    }
    return levels;
}

uint64_t bc7_page_size(uint32_t edge) {
    return texgen::bc7_page_bytes(edge);  // one layout for the painter and the loader
}

// ---- PNG page strips ----------------------------------------------------------------------

rendu::Result<uint32_t> png_strip_height(std::span<const uint8_t> png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return rendu::fail(kStripFormatError);
    const uint32_t height = image.height;
    png_image_free(&image);
    return height;
}

rendu::Result<std::vector<uint32_t>> decode_page_strip(std::span<const uint8_t> png, uint32_t edge,
                                                       uint32_t count) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return rendu::fail(kStripFormatError);
    // Only plain 8-bit RGB and RGBA: no palette, grey, or 16-bit samples.
    const bool plain = image.format == PNG_FORMAT_RGB || image.format == PNG_FORMAT_RGBA;
    const uint64_t out_bytes = uint64_t(image.width) * image.height * 4;
    if (!plain || image.width != edge || uint64_t(image.height) != uint64_t(edge) * count ||
        out_bytes > kPngMemoryLimit) {
        png_image_free(&image);
        return rendu::fail(kStripFormatError);
    }
    image.format = PNG_FORMAT_RGBA;  // RGB pixels get alpha 255
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return rendu::fail(kStripFormatError);
    }
    // Bytes R, G, B, A in memory are the value R | G << 8 | B << 16 | A << 24 on this
    // little-endian target.
    return pixels;
}

rendu::Result<PageArray> load_png_page_array(std::span<const std::span<const uint8_t>> strips, uint32_t edge,
                                             uint32_t count) {
    std::vector<uint32_t> pixels;
    for (auto strip : strips) {
        auto decoded = decode_page_strip(strip, edge, count);
        if (!decoded) return rendu::fail(decoded.error());
        pixels.insert(pixels.end(), decoded->begin(), decoded->end());
    }
    const uint64_t page_pixels = uint64_t(edge) * edge;
    const uint64_t pages = page_pixels ? pixels.size() / page_pixels : 0;
    PageArray out;
    out.bytes.reserve(size_t(pages * page_pixels * 4 * 4 / 3 + 64));
    for (uint64_t page = 0; page < pages; ++page) {
        std::vector<uint32_t> level(pixels.begin() + std::ptrdiff_t(page * page_pixels),
                                    pixels.begin() + std::ptrdiff_t((page + 1) * page_pixels));
        uint32_t l = 0;
        for (uint32_t t = edge;; t /= 2, ++l) {
            out.regions.push_back(copy_region(out.bytes.size(), l, uint32_t(page), t));
            const auto* raw = reinterpret_cast<const uint8_t*>(level.data());
            out.bytes.insert(out.bytes.end(), raw, raw + level.size() * 4);
            if (t <= 1) break;
            level = next_level(level, t);
        }
    }
    return out;
}

// ---- Figure pages -------------------------------------------------------------------------

rendu::Result<std::vector<FigureLayerSource>> figure_layer_plan(std::span<const uint64_t> piece_pages) {
    if (piece_pages.size() != size_t(texgen::kFigurePieceCount))
        return rendu::fail(
            fmt::format("{} figure pieces, not {}", piece_pages.size(), texgen::kFigurePieceCount));
    using texgen::FigurePiece;
    // Each piece starts at the layer its first surface code reads.
    auto layer_of = [](uint32_t code) { return uint64_t(model_surface_layer(code).layer); };
    const uint64_t animated_at = layer_of(168), props_at = layer_of(240), cave_at = layer_of(200),
                   underwater_at = layer_of(230), ambiance_at = layer_of(251), flora_at = layer_of(320),
                   sea_life_at = layer_of(400), energy_at = layer_of(410), later_animated_at = layer_of(256);
    std::vector<FigureLayerSource> out;
    auto append = [&](FigurePiece piece, uint64_t first, uint64_t count) {
        for (uint64_t k = first; k < first + count; ++k)
            out.push_back({uint32_t(piece), uint32_t(k)});
    };
    auto pages = [&](FigurePiece piece) { return piece_pages[size_t(piece)]; };
    // Gaps repeat the first layer.
    auto pad = [&](uint64_t target) {
        if (out.empty()) return;
        while (out.size() < target)
            out.push_back(out.front());
    };
    for (FigurePiece base : {FigurePiece::Base0, FigurePiece::Base1, FigurePiece::Base2})
        append(base, 0, pages(base));

    // The animated pages fill the layers up to the surface props; the rest spill past the energy.
    const uint64_t animated_pages = pages(FigurePiece::Animated);
    const uint64_t count = out.size();
    const uint64_t first = count >= props_at ? 0 : std::min<uint64_t>(props_at - count, animated_pages);
    if (animated_pages > first && count != animated_at)
        return rendu::fail(fmt::format("the animated pages must start at layer {} to spill into layer {}",
                                       animated_at, later_animated_at));
    append(FigurePiece::Animated, 0, first);
    const uint64_t rest = animated_pages - first;

    auto over = [&](uint64_t limit) { return out.size() > limit; };
    if (over(props_at))
        return rendu::fail(
            fmt::format("{} model layers overrun the surface prop pages at layer {}", out.size(), props_at));
    pad(props_at);
    append(FigurePiece::SurfaceProps, 0, pages(FigurePiece::SurfaceProps));
    if (over(cave_at))
        return rendu::fail(fmt::format(
            "{} figure layers overlap the cave props at layer {}: move CAVE_FIRST_LAYER and opaque.frag",
            out.size(), cave_at));
    pad(cave_at);
    append(FigurePiece::Cave, 0, pages(FigurePiece::Cave));
    if (over(underwater_at))
        return rendu::fail(
            fmt::format("{} figure layers: the cave pages overrun materials 200-229 (layer {})", out.size(),
                        underwater_at));
    pad(underwater_at);
    append(FigurePiece::UnderwaterDecor, 0, pages(FigurePiece::UnderwaterDecor));
    if (over(ambiance_at))
        return rendu::fail(fmt::format("{} figure layers: the underwater decor overruns layer {}", out.size(),
                                       ambiance_at - 1));
    pad(ambiance_at);
    append(FigurePiece::Ambiance, 0, pages(FigurePiece::Ambiance));
    if (over(flora_at))
        return rendu::fail(
            fmt::format("the ambiance pages overrun materials 251-254 (layer {})", out.size()));
    pad(flora_at);
    append(FigurePiece::Flora, 0, pages(FigurePiece::Flora));
    if (over(sea_life_at))
        return rendu::fail(
            fmt::format("the flora pages overrun materials 320-{} (layer {})", 371, out.size()));
    pad(sea_life_at);
    append(FigurePiece::SeaLife, 0, pages(FigurePiece::SeaLife));
    if (over(energy_at))
        return rendu::fail(
            fmt::format("the sea life pages overrun materials 400-407 (layer {})", out.size()));
    pad(energy_at);
    append(FigurePiece::Energy, 0, pages(FigurePiece::Energy));
    if (over(later_animated_at))
        return rendu::fail(fmt::format("the energy pages overrun materials 410-425 (layer {})", out.size()));
    if (rest != 0) {
        pad(later_animated_at);
        append(FigurePiece::Animated, first, rest);
        if (rest >= 129)
            return rendu::fail("the later animated ranges hold 128 pages (materials 256-319, then 430-493)");
    }
    return out;
}

rendu::Result<std::vector<uint8_t>> build_figure_pages(uint32_t edge, const FigurePieces& pieces,
                                                       const BuiltInFigurePieces& built_in) {
    // In the generator's piece order.
    const std::array<std::span<const uint8_t>, texgen::kFigurePieceCount> spans{
        pieces.base[0],       pieces.base[1],    pieces.base[2],          pieces.animated,
        pieces.surface_props, pieces.cave,       pieces.underwater_decor, built_in.ambiance,
        built_in.flora,       built_in.sea_life, built_in.energy};
    const uint64_t p = bc7_page_size(edge);
    std::array<uint64_t, texgen::kFigurePieceCount> counts{};
    for (size_t i = 0; i < spans.size(); ++i)
        counts[i] = spans[i].size() / p;
    auto plan = figure_layer_plan(counts);
    if (!plan) return rendu::fail(plan.error());
    std::vector<uint8_t> out;
    out.reserve(size_t(plan->size() * p));
    for (const FigureLayerSource& layer : *plan)
        append(out, spans[layer.piece].subspan(layer.page * p, p));
    return out;
}

std::span<const uint8_t> embedded_material_strip(int strip) {
    return as_bytes(strip == 0 ? embedded::material_pages_0() : embedded::material_pages_1());
}

std::span<const uint8_t> embedded_tree_strip() {
    return as_bytes(embedded::tree_pages());
}

// ---- GPU ----------------------------------------------------------------------------------

bool model_material_compressed(const rendu::Contexte& contexte, VkFormat compressed) {
    if (!compressed_upload_possible(contexte, compressed)) return false;
    return !base::switch_is(base::Switch::TexturesGpu, "0");
}

bool model_material_decoded(const rendu::Contexte& contexte, VkFormat compressed, bool keep_on_software) {
    if (contexte.logiciel && !keep_on_software) return true;
    return !model_material_compressed(contexte, compressed);
}

namespace {

// Staging bytes per slice of an upload: the pages of a slice are painted or decoded into one
// host buffer, copied, and the buffer is reused, so no full second copy of an array is ever held.
constexpr uint64_t kSliceBytes = 64ull << 20;

// Where each level of one page sits in a BC7 page and, once decoded, in its pixels.
struct PageLevel {
    uint64_t from;
    uint64_t size;
    uint64_t to;
    uint32_t edge;
};
std::vector<PageLevel> page_levels(uint32_t edge) {
    std::vector<PageLevel> out;
    uint64_t from = 0, to = 0;
    for (uint32_t t = edge;; t /= 2) {
        out.push_back({from, bc7_level_size(t), to, t});
        from += bc7_level_size(t);
        to += uint64_t(t) * t * 4;
        if (t <= 1) break;
    }
    return out;
}

rendu::Result<void> add_array_sampler(const rendu::Contexte& contexte, SampledArray& out, uint32_t levels) {
    const float anisotropy =
        array_anisotropy(contexte.optional_features.sampler_anisotropy,
                         contexte.properties.limits.maxSamplerAnisotropy, contexte.logiciel);
    auto sampler = make_array_sampler(contexte, VK_SAMPLER_ADDRESS_MODE_REPEAT, levels, anisotropy);
    if (!sampler) return rendu::fail(sampler.error());
    out.sampler = *sampler;
    return {};
}

}  // namespace

rendu::Result<SampledArray> create_material_array(const rendu::Contexte& contexte, uint32_t layers,
                                                  uint32_t edge, VkFormat format) {
    if (layers == 0) return rendu::fail("Empty model material");
    const uint32_t level_count = mip_level_count(edge);
    auto made = make_array_image(contexte, edge, level_count, layers, format, "Morrowfen sampled material");
    if (!made) return rendu::fail(made.error());
    SampledArray out{made->image, made->view, made->memory, VK_NULL_HANDLE};
    // Every layer readable from the start; a layer is written when paint_material_layers fills it.
    auto ran = rendu::run_one_time_commands(contexte, [&](VkCommandBuffer cmd) {
        image_barrier(cmd, out.image, kWholeColorImage, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                      VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                      VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
    });
    if (!ran) {
        destroy_sampled_array(contexte, out);
        return rendu::fail(ran.error());
    }
    if (auto sampler = add_array_sampler(contexte, out, level_count); !sampler) {
        destroy_sampled_array(contexte, out);
        return rendu::fail(sampler.error());
    }
    return out;
}

rendu::Result<void> paint_material_layers(const rendu::Contexte& contexte, const SampledArray& array,
                                          uint32_t edge, bool decoded, std::span<const uint32_t> layers,
                                          const PageWriter& write_page) {
    if (layers.empty()) return {};
    const uint64_t bc7_bytes = bc7_page_size(edge);
    const std::vector<PageLevel> levels = page_levels(edge);
    const uint64_t page_bytes = decoded ? levels.back().to + 4 : bc7_bytes;

    // Pages are painted (and decoded) on every core; a slice holds a whole number of rounds.
    const uint32_t threads = base::parallel_width();
    uint64_t per_slice = std::max<uint64_t>(kSliceBytes / page_bytes, 1);
    if (per_slice > threads) per_slice -= per_slice % threads;
    per_slice = std::min<uint64_t>(per_slice, layers.size());
    auto staging =
        rendu::create_buffer(contexte, per_slice * page_bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!staging) return rendu::fail(staging.error());
    void* mapped = nullptr;
    if (VkResult r = vkMapMemory(contexte.device, staging->memory, 0, VK_WHOLE_SIZE, 0, &mapped);
        r != VK_SUCCESS) {
        rendu::destroy_buffer(*staging, contexte);
        return rendu::fail(rendu::Error::vulkan(r));
    }
    auto* ring = static_cast<uint8_t*>(mapped);

    // One page into its place in the slice: the BC7 bytes as they are, or decoded level by level.
    auto fill_page = [&](uint32_t layer, uint8_t* at, std::vector<uint8_t>& scratch) {
        if (!decoded) {
            write_page(layer, at);
            return true;
        }
        scratch.resize(bc7_bytes);
        write_page(layer, scratch.data());
        for (const PageLevel& level : levels) {
            std::span<const rendu::Bc7Block> blocks(
                reinterpret_cast<const rendu::Bc7Block*>(scratch.data() + level.from), level.size / 16);
            std::span<rendu::Pixel> pixels(reinterpret_cast<rendu::Pixel*>(at + level.to),
                                           size_t(level.edge) * level.edge);
            if (!rendu::decode_bc7_image_into(blocks, level.edge, pixels)) return false;
        }
        return true;
    };

    std::optional<rendu::Error> failure;
    for (uint64_t first = 0; first < layers.size() && !failure; first += per_slice) {
        const std::span<const uint32_t> slice =
            layers.subspan(first, std::min<uint64_t>(per_slice, layers.size() - first));
        std::atomic<bool> failed{false};
        base::parallel_for("texture-pages", slice.size(), [&](size_t i) {
            // Each painting thread keeps its BC7 scratch page from one page to the next.
            thread_local std::vector<uint8_t> scratch;
            if (!failed && !fill_page(slice[i], ring + i * page_bytes, scratch)) failed = true;
        });
        if (failed) {
            failure = rendu::Error("Invalid model material block");
            break;
        }

        std::vector<VkBufferImageCopy> regions;
        for (uint64_t i = 0; i < slice.size(); ++i) {
            for (uint32_t l = 0; l < levels.size(); ++l) {
                const PageLevel& level = levels[l];
                const uint64_t offset = i * page_bytes + (decoded ? level.to : level.from);
                regions.push_back(copy_region(offset, l, slice[i], level.edge));
            }
        }
        auto ran = rendu::run_one_time_commands(contexte, [&](VkCommandBuffer cmd) {
            // A layer being painted holds nothing anyone reads, so its old contents may go.
            for (const uint32_t layer : slice)
                image_barrier(
                    cmd, array.image, {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, layer, 1},
                    VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE,
                    0, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
            copy_into(cmd, staging->buffer, array.image, regions);
            for (const uint32_t layer : slice)
                image_barrier(cmd, array.image,
                              {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, layer, 1},
                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                              VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                              VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                              VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        });
        if (!ran) failure = ran.error();
    }
    vkUnmapMemory(contexte.device, staging->memory);
    rendu::destroy_buffer(*staging, contexte);
    if (failure) return rendu::fail(std::move(*failure));
    return {};
}

rendu::Result<SampledArray> load_model_material(const rendu::Contexte& contexte, uint32_t layers,
                                                uint32_t edge, const PageWriter& write_page,
                                                VkFormat compressed, VkFormat plain, bool keep_on_software) {
    const bool decoded = model_material_decoded(contexte, compressed, keep_on_software);
    auto out = create_material_array(contexte, layers, edge, decoded ? plain : compressed);
    if (!out) return out;
    std::vector<uint32_t> all(layers);
    for (uint32_t i = 0; i < layers; ++i)
        all[i] = i;
    if (auto painted = paint_material_layers(contexte, *out, edge, decoded, all, write_page); !painted) {
        destroy_sampled_array(contexte, *out);
        return rendu::fail(painted.error());
    }
    return out;
}

rendu::Result<SampledArray> load_model_material(const rendu::Contexte& contexte,
                                                std::span<const uint8_t> bytes, uint32_t edge,
                                                VkFormat compressed, VkFormat plain, bool keep_on_software) {
    const uint64_t p = bc7_page_size(edge);
    // Whole pages level by level; what is left over is not a page.
    uint64_t at = 0;
    for (uint64_t page = 0; page < bytes.size() / p; ++page) {
        for (uint32_t t = edge;; t /= 2) {
            at += bc7_level_size(t);
            if (at > bytes.size()) return rendu::fail("Incomplete model material");
            if (t <= 1) break;
        }
    }
    if (at != bytes.size()) return rendu::fail("Unexpected model material length");
    return load_model_material(
        contexte, uint32_t(bytes.size() / p), edge,
        [&](uint32_t layer, uint8_t* out) { std::memcpy(out, bytes.data() + layer * p, p); }, compressed,
        plain, keep_on_software);
}

rendu::Result<std::vector<FigureLayerSource>> program_figure_plan() {
    std::array<uint64_t, texgen::kFigurePieceCount> counts{};
    for (int i = 0; i < texgen::kFigurePieceCount; ++i)
        counts[size_t(i)] = texgen::figure_piece_pages(static_cast<texgen::FigurePiece>(i));
    return figure_layer_plan(counts);
}

PageWriter program_figure_writer(std::vector<FigureLayerSource> plan, uint32_t edge,
                                 texgen::FigureSheet sheet) {
    return [plan = std::move(plan), edge, sheet](uint32_t layer, uint8_t* out) {
        const FigureLayerSource& source = plan[layer];
        texgen::paint_figure_page(static_cast<texgen::FigurePiece>(source.piece), source.page, edge, sheet,
                                  out);
    };
}

rendu::Result<SampledArray> load_program_figure_material(const rendu::Contexte& contexte, uint32_t edge,
                                                         texgen::FigureSheet sheet, VkFormat compressed,
                                                         VkFormat plain, bool keep_on_software) {
    auto plan = program_figure_plan();
    if (!plan) return rendu::fail(plan.error());
    const auto layers = uint32_t(plan->size());
    return load_model_material(contexte, layers, edge, program_figure_writer(std::move(*plan), edge, sheet),
                               compressed, plain, keep_on_software);
}

rendu::Result<SampledArray> create_sampled_array(const rendu::Contexte& contexte, uint32_t edge,
                                                 uint32_t layers, VkFormat format,
                                                 std::span<const uint8_t> bytes,
                                                 std::span<const VkBufferImageCopy> regions) {
    const uint32_t levels = mip_level_count(edge);
    auto made = make_array_image(contexte, edge, levels, layers, format, "Morrowfen sampled material");
    if (!made) return rendu::fail(made.error());
    SampledArray out{made->image, made->view, made->memory, VK_NULL_HANDLE};

    auto staging = staging_buffer_with_bytes(contexte, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (!staging) return rendu::fail(staging.error());
    auto ran = rendu::run_one_time_commands(contexte, [&](VkCommandBuffer cmd) {
        record_upload(cmd, staging->buffer, out.image, regions, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);
    });
    rendu::destroy_buffer(*staging, contexte);
    if (!ran) return rendu::fail(ran.error());
    if (auto s = add_array_sampler(contexte, out, levels); !s) return rendu::fail(s.error());
    return out;
}

void destroy_sampled_array(const rendu::Contexte& contexte, SampledArray& array) {
    if (array.sampler) vkDestroySampler(contexte.device, array.sampler, nullptr);
    if (array.view) vkDestroyImageView(contexte.device, array.view, nullptr);
    if (array.image) vkDestroyImage(contexte.device, array.image, nullptr);
    rendu::free_device_memory(contexte, array.memory);
    array = {};
}

rendu::Result<FarMapImage> create_far_map_image(const rendu::Contexte& contexte, uint32_t edge,
                                                uint32_t mip_levels, uint32_t layers, uint64_t value,
                                                bool eight_bit) {
    const VkFormat format = eight_bit ? VK_FORMAT_R8G8B8A8_UNORM : VK_FORMAT_R16G16B16A16_UNORM;
    auto made = make_array_image(contexte, edge, mip_levels, layers, format, "Morrowfen far map");
    if (!made) return rendu::fail(made.error());
    return FarMapImage{made->image,       made->view, made->memory, value,
                       made->memory_size, edge,       layers,       eight_bit};
}

void upload_texture_mips(const rendu::Contexte& contexte, VkCommandBuffer cmd, VkBuffer staging,
                         const FarMapImage& image, uint32_t edge, uint32_t layers) {
    (void)contexte;
    const uint64_t bytes_per_pixel = image.eight_bit ? 4 : 8;
    std::vector<VkBufferImageCopy> regions;
    uint64_t offset = 0;
    for (uint32_t layer = 0; layer < layers; ++layer) {
        uint32_t l = 0;
        for (uint32_t t = edge;; t /= 2, ++l) {
            regions.push_back(copy_region(offset, l, layer, t));
            offset += uint64_t(t) * t * bytes_per_pixel;
            if (t <= 1) break;
        }
    }
    record_upload(cmd, staging, image.image, regions,
                  VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);
}

rendu::Result<VkSampler> create_clamp_sampler(const rendu::Contexte& ctx, VkFilter filter, bool compare) {
    VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    s.magFilter = filter;
    s.minFilter = filter;
    s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    s.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    s.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    s.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    s.compareEnable = compare ? VK_TRUE : VK_FALSE;
    s.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    s.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    VkSampler sampler = VK_NULL_HANDLE;
    if (VkResult r = vkCreateSampler(ctx.device, &s, nullptr, &sampler); r != VK_SUCCESS)
        return rendu::fail(r);
    return sampler;
}

}  // namespace mf::gpu
