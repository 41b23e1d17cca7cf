#include "gpu/texture.h"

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

#include "base/switches.h"
#include "base/thread.h"
#include "gpu/passes.h"
#include "gpu/surface_codes.h"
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

uint64_t page_count(const std::vector<uint8_t>& bytes, uint32_t edge) {
    return bytes.size() / bc7_page_size(edge);
}

void append(std::vector<uint8_t>& out, std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
}

}  // namespace

rendu::Result<ArrayImage> make_array_image(const rendu::Contexte& ctx, uint32_t edge, uint32_t levels,
                                           uint32_t layers, VkFormat format, const char* origin,
                                           VkImageUsageFlags extra_usage) {
    ArrayImage m;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {edge, edge, 1};
    info.mipLevels = levels;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | extra_usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (VkResult r = vkCreateImage(ctx.device, &info, nullptr, &m.image); r != VK_SUCCESS)
        return rendu::fail(r);

    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(ctx.device, m.image, &req);
    const auto type = rendu::find_memory_type(ctx, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!type) return rendu::fail("aucun type de mémoire ne convient");
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = *type;
    auto memory = rendu::allocate_device_memory(ctx, alloc, origin);
    if (!memory) return rendu::fail(memory.error());
    m.memory = *memory;
    m.memory_size = req.size;
    if (VkResult r = vkBindImageMemory(ctx.device, m.image, m.memory, 0); r != VK_SUCCESS)
        return rendu::fail(r);

    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = m.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    view.format = format;
    view.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, layers};
    if (VkResult r = vkCreateImageView(ctx.device, &view, nullptr, &m.view); r != VK_SUCCESS)
        return rendu::fail(r);
    return m;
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

// Undefined → copy → shader read, for everything the copy fills.
void record_upload(VkCommandBuffer cmd, VkBuffer staging, VkImage image,
                   std::span<const VkBufferImageCopy> regions, VkPipelineStageFlags2 readers) {
    image_barrier(cmd, image, kWholeColorImage, VK_IMAGE_LAYOUT_UNDEFINED,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                  VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
    if (!regions.empty()) {
        vkCmdCopyBufferToImage(cmd, staging, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               uint32_t(regions.size()), regions.data());
    }
    image_barrier(cmd, image, kWholeColorImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                  VK_ACCESS_2_TRANSFER_WRITE_BIT, readers, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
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

void pad_layers(std::vector<uint8_t>& bytes, uint32_t edge, uint32_t target) {
    const uint64_t p = bc7_page_size(edge);
    if (bytes.size() < p) return;  // no first page to copy
    while (bytes.size() / p < target) {
        // Grow first, then copy: inserting a range of the vector into itself is not allowed.
        const size_t at = bytes.size();
        bytes.resize(at + p);
        std::copy_n(bytes.begin(), p, bytes.begin() + std::ptrdiff_t(at));
    }
}

rendu::Result<std::vector<uint8_t>> build_figure_pages(uint32_t edge, const FigurePieces& pieces,
                                                       const BuiltInFigurePieces& built_in) {
    // Each piece starts at the layer its first surface code reads.
    auto layer_of = [](uint32_t code) { return uint64_t(model_surface_layer(code).layer); };
    const uint64_t animated_at = layer_of(168), props_at = layer_of(240), cave_at = layer_of(200),
                   underwater_at = layer_of(230), ambiance_at = layer_of(251), flora_at = layer_of(320),
                   sea_life_at = layer_of(400), energy_at = layer_of(410), later_animated_at = layer_of(256);
    const uint64_t p = bc7_page_size(edge);
    std::vector<uint8_t> out;
    // The arrays run to hundreds of megabytes: reserve once (the pads add at most 22 pages).
    uint64_t total = 0;
    for (auto s :
         {pieces.base[0], pieces.base[1], pieces.base[2], pieces.animated, pieces.surface_props, pieces.cave,
          pieces.underwater_decor, built_in.ambiance, built_in.flora, built_in.sea_life, built_in.energy})
        total += s.size();
    out.reserve(size_t(total + 22 * p));
    for (auto base : pieces.base)
        append(out, base);

    // The animated pages fill the layers up to the surface props; the rest spill past the energy.
    const uint64_t animated_pages = pieces.animated.size() / p;
    const uint64_t count = page_count(out, edge);
    const uint64_t first = count >= props_at ? 0 : std::min<uint64_t>(props_at - count, animated_pages);
    if (animated_pages > first && count != animated_at)
        return rendu::fail(fmt::format("the animated pages must start at layer {} to spill into layer {}",
                                       animated_at, later_animated_at));
    append(out, pieces.animated.first(first * p));
    const auto rest = pieces.animated.subspan(first * p);

    auto over = [&](uint64_t limit) { return page_count(out, edge) > limit; };
    if (over(props_at))
        return rendu::fail(fmt::format("{} model layers overrun the surface prop pages at layer {}",
                                       page_count(out, edge), props_at));
    pad_layers(out, edge, props_at);
    append(out, pieces.surface_props);
    if (over(cave_at))
        return rendu::fail(fmt::format(
            "{} figure layers overlap the cave props at layer {}: move CAVE_FIRST_LAYER and opaque.frag",
            page_count(out, edge), cave_at));
    pad_layers(out, edge, cave_at);
    append(out, pieces.cave);
    if (over(underwater_at))
        return rendu::fail(
            fmt::format("{} figure layers: the cave pages overrun materials 200-229 (layer {})",
                        page_count(out, edge), underwater_at));
    pad_layers(out, edge, underwater_at);
    append(out, pieces.underwater_decor);
    if (over(ambiance_at))
        return rendu::fail(fmt::format("{} figure layers: the underwater decor overruns layer {}",
                                       page_count(out, edge), ambiance_at - 1));
    pad_layers(out, edge, ambiance_at);
    append(out, built_in.ambiance);
    if (over(flora_at))
        return rendu::fail(
            fmt::format("the ambiance pages overrun materials 251-254 (layer {})", page_count(out, edge)));
    pad_layers(out, edge, flora_at);
    append(out, built_in.flora);
    if (over(sea_life_at))
        return rendu::fail(
            fmt::format("the flora pages overrun materials 320-{} (layer {})", 371, page_count(out, edge)));
    pad_layers(out, edge, sea_life_at);
    append(out, built_in.sea_life);
    if (over(energy_at))
        return rendu::fail(
            fmt::format("the sea life pages overrun materials 400-407 (layer {})", page_count(out, edge)));
    pad_layers(out, edge, energy_at);
    append(out, built_in.energy);
    if (over(later_animated_at))
        return rendu::fail(
            fmt::format("the energy pages overrun materials 410-425 (layer {})", page_count(out, edge)));
    if (!rest.empty()) {
        pad_layers(out, edge, later_animated_at);
        append(out, rest);
        if (rest.size() / p >= 129)
            return rendu::fail("the later animated ranges hold 128 pages (materials 256-319, then 430-493)");
    }
    return out;
}

FigurePieces ProgramFigurePieces::given() const {
    using texgen::FigurePiece;
    auto at = [&](FigurePiece p) { return std::span<const uint8_t>(pieces[size_t(p)]); };
    return {{at(FigurePiece::Base0), at(FigurePiece::Base1), at(FigurePiece::Base2)},
            at(FigurePiece::Animated),
            at(FigurePiece::SurfaceProps),
            at(FigurePiece::Cave),
            at(FigurePiece::UnderwaterDecor)};
}

BuiltInFigurePieces ProgramFigurePieces::built_in() const {
    using texgen::FigurePiece;
    auto at = [&](FigurePiece p) { return std::span<const uint8_t>(pieces[size_t(p)]); };
    return {at(FigurePiece::Ambiance), at(FigurePiece::Flora), at(FigurePiece::SeaLife),
            at(FigurePiece::Energy)};
}

ProgramFigurePieces program_figure_pieces(uint32_t edge) {
    ProgramFigurePieces out;
    for (int p = 0; p < texgen::kFigurePieceCount; ++p)
        out.pieces.push_back(texgen::paint_figure_piece(static_cast<texgen::FigurePiece>(p), edge));
    return out;
}

rendu::Result<std::vector<uint8_t>> build_program_figure_pages(uint32_t edge) {
    const ProgramFigurePieces pieces = program_figure_pieces(edge);
    return build_figure_pages(edge, pieces.given(), pieces.built_in());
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

rendu::Result<SampledArray> load_model_material(const rendu::Contexte& contexte,
                                                std::span<const uint8_t> bytes, uint32_t edge,
                                                VkFormat compressed, VkFormat plain, bool keep_on_software) {
    const bool use_compressed = !model_material_decoded(contexte, compressed, keep_on_software);
    const uint64_t p = bc7_page_size(edge);
    const uint64_t pages = bytes.size() / p;
    // One level of one page: where its blocks are and where its pixels go when decoded.
    struct Level {
        uint64_t from;
        uint64_t size;
        uint64_t to;
        uint32_t edge;
    };
    std::vector<VkBufferImageCopy> regions;
    std::vector<Level> levels;
    uint64_t at = 0;
    uint64_t decoded_size = 0;
    for (uint64_t page = 0; page < pages; ++page) {
        uint32_t l = 0;
        for (uint32_t t = edge;; t /= 2, ++l) {
            const uint64_t size = bc7_level_size(t);
            if (at + size > bytes.size()) return rendu::fail("Incomplete model material");
            regions.push_back(copy_region(use_compressed ? at : decoded_size, l, uint32_t(page), t));
            levels.push_back({at, size, decoded_size, t});
            decoded_size += uint64_t(t) * t * 4;
            at += size;
            if (t <= 1) break;
        }
    }
    if (at != bytes.size()) return rendu::fail("Unexpected model material length");
    if (use_compressed)
        return create_sampled_array(contexte, edge, uint32_t(pages), compressed, bytes, regions);

    // Decoding a full set of pages takes seconds on one core: the levels are independent.
    // Every byte is written by a decoder: no zeroing of the whole set first.
    const auto pixels = std::make_unique_for_overwrite<uint8_t[]>(decoded_size);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto decode_levels = [&] {
        for (size_t i = next++; i < levels.size() && !failed; i = next++) {
            const Level& level = levels[i];
            std::span<const rendu::Bc7Block> blocks(
                reinterpret_cast<const rendu::Bc7Block*>(bytes.data() + level.from), level.size / 16);
            auto decoded = rendu::decode_bc7_image(blocks, level.edge);
            if (!decoded || decoded->size() * 4 != uint64_t(level.edge) * level.edge * 4) {
                failed = true;
                return;
            }
            std::memcpy(pixels.get() + level.to, decoded->data(), decoded->size() * 4);
        }
    };
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
    std::vector<JoinHandle<void>> threads;
    for (unsigned i = 0; i < helpers; ++i)
        if (auto t = spawn_named(fmt::format("texture-decode-{}", i), decode_levels))
            threads.push_back(std::move(*t));
    decode_levels();
    for (auto& t : threads) {
        if (!t.join()) failed = true;
    }
    if (failed) return rendu::fail("Invalid model material block");
    return create_sampled_array(contexte, edge, uint32_t(pages), plain,
                                std::span<const uint8_t>(pixels.get(), decoded_size), regions);
}

rendu::Result<SampledArray> create_sampled_array(const rendu::Contexte& contexte, uint32_t edge,
                                                 uint32_t layers, VkFormat format,
                                                 std::span<const uint8_t> bytes,
                                                 std::span<const VkBufferImageCopy> regions) {
    const uint32_t levels = mip_level_count(edge);
    auto made = make_array_image(contexte, edge, levels, layers, format, "Morrowfen sampled material");
    if (!made) return rendu::fail(made.error());
    SampledArray out{made->image, made->view, made->memory, VK_NULL_HANDLE};

    auto staging =
        rendu::create_buffer(contexte, bytes.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!staging) return rendu::fail(staging.error());
    if (auto w = rendu::write_buffer_bytes(*staging, contexte, bytes); !w) {
        rendu::destroy_buffer(*staging, contexte);
        return rendu::fail(w.error());
    }
    auto ran = rendu::run_one_time_commands(contexte, [&](VkCommandBuffer cmd) {
        record_upload(cmd, staging->buffer, out.image, regions, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);
    });
    rendu::destroy_buffer(*staging, contexte);
    if (!ran) return rendu::fail(ran.error());

    float anisotropy = 1.0f;
    if (contexte.optional_features.sampler_anisotropy) {
        anisotropy =
            std::min(contexte.properties.limits.maxSamplerAnisotropy, contexte.logiciel ? 2.0f : 8.0f);
    }
    auto sampler = make_array_sampler(contexte, VK_SAMPLER_ADDRESS_MODE_REPEAT, levels, anisotropy);
    if (!sampler) return rendu::fail(sampler.error());
    out.sampler = *sampler;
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

}  // namespace mf::gpu
