#pragma once
// Texture arrays: the material pages, the two figure page arrays (colour and detail, BC7) and the
// tree pages, each a 2-D array image with full mip chains, and the far-map image helpers other
// parts use for arrays of their own. Which surface code reads which layer is in surface_codes.h.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "gpu/texgen/texgen.h"
#include "rendu/erreur.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

inline constexpr uint32_t kMaterialPageEdge = 128;
inline constexpr uint32_t kMaterialPagesPerStrip = 127;
inline constexpr uint32_t kFigureColorEdge = 1024;
inline constexpr uint32_t kFigureDetailEdge = 512;
inline constexpr uint32_t kFigureLayers = 255;
inline constexpr uint32_t kTreePageEdge = 256;

// One sampled array: image, 2-D array view over all levels and layers, memory, sampler.
struct SampledArray {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
};

// An image array made for a caller (far map, planets, frame), without contents.
struct FarMapImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint64_t value = 0;  // the caller's, kept as handed in
    uint64_t memory_size = 0;
    uint32_t edge = 0;
    uint32_t layers = 0;
    bool eight_bit = false;  // R8G8B8A8_UNORM, else R16G16B16A16_UNORM
};

// Pixel or block bytes of whole pages with their mip chains, and where each level goes.
struct PageArray {
    std::vector<uint8_t> bytes;
    std::vector<VkBufferImageCopy> regions;
};

// floor(log2 edge) + 1: every chain runs down to 1 × 1.
uint32_t mip_level_count(uint32_t edge);
// Bytes of one BC7 page with all its levels (levels of edge 2 and 1 still take one block).
uint64_t bc7_page_size(uint32_t edge);

// ---- PNG page strips ----------------------------------------------------------------------

// The strip's pixels as RGBA values (R in the low byte), or "Unexpected Morrowfen texture array
// format" unless it is exactly edge × (edge · count), 8-bit RGB or RGBA.
rendu::Result<std::vector<uint32_t>> decode_page_strip(std::span<const uint8_t> png, uint32_t edge,
                                                       uint32_t count);
// One or two strips of `count` pages each, mip chains built in linear light.
rendu::Result<PageArray> load_png_page_array(std::span<const std::span<const uint8_t>> strips, uint32_t edge,
                                             uint32_t count);
// The image height from a PNG header, for strips whose page count follows from it.
rendu::Result<uint32_t> png_strip_height(std::span<const uint8_t> png);

// ---- Figure pages -------------------------------------------------------------------------

// The pieces the caller hands in, BC7 pages back to back.
struct FigurePieces {
    std::array<std::span<const uint8_t>, 3> base;  // 6, 4 and 8 pages
    std::span<const uint8_t> animated;
    std::span<const uint8_t> surface_props;
    std::span<const uint8_t> cave;
    std::span<const uint8_t> underwater_decor;
};
// The pieces that belong to the operation itself.
struct BuiltInFigurePieces {
    std::span<const uint8_t> ambiance;
    std::span<const uint8_t> flora;
    std::span<const uint8_t> sea_life;
    std::span<const uint8_t> energy;
};

// Assembles the figure layers into their fixed windows, failing when a piece overruns one.
rendu::Result<std::vector<uint8_t>> build_figure_pages(uint32_t edge, const FigurePieces& pieces,
                                                       const BuiltInFigurePieces& built_in);

// Where one figure layer's page comes from: a piece in the generator's order and a page of it.
struct FigureLayerSource {
    uint32_t piece = 0;
    uint32_t page = 0;
};
// The figure layers for pieces of these page counts (generator order), each piece in its fixed
// window and gaps repeating the first layer; fails when a piece overruns its window.
rendu::Result<std::vector<FigureLayerSource>> figure_layer_plan(std::span<const uint64_t> piece_pages);

// The embedded page strips (material colour, material normals, trees).
std::span<const uint8_t> embedded_material_strip(int strip);
std::span<const uint8_t> embedded_tree_strip();

// ---- GPU ----------------------------------------------------------------------------------

// Whether BC7 pages go up compressed: the device samples `compressed` and SELVANE_TEXTURES_GPU
// (read at each call) is not exactly "0".
bool model_material_compressed(const rendu::Contexte& contexte, VkFormat compressed);
// Whether load_model_material decodes the pages: when they cannot go up compressed, and on a
// CPU device unless `keep_on_software` (a software rasteriser decodes a whole BC7 block in C for
// every texel it samples, and the world shaders sample the figure arrays on every fragment).
bool model_material_decoded(const rendu::Contexte& contexte, VkFormat compressed,
                            bool keep_on_software = false);
// Writes BC7 page `layer` with all its levels (bc7_page_size bytes) at `out`. Called from several
// threads at once, each with its own layer.
using PageWriter = std::function<void(uint32_t layer, uint8_t* out)>;
// An array of `layers` pages at `edge` with full mip chains, every layer in shader-read layout
// and none written yet. On a CPU device image memory is host memory that takes no room until it
// is written, so layers never painted cost nothing.
rendu::Result<SampledArray> create_material_array(const rendu::Contexte& contexte, uint32_t layers,
                                                  uint32_t edge, VkFormat format);
// Paints `layers` of `array` (made by create_material_array at `edge`) from `write_page`, decoded
// to plain pixels when `decoded`, and waits for the queue. Pages are written a slice at a time
// into one small staging buffer, so no second copy of the array is ever held.
rendu::Result<void> paint_material_layers(const rendu::Contexte& contexte, const SampledArray& array,
                                          uint32_t edge, bool decoded, std::span<const uint32_t> layers,
                                          const PageWriter& write_page);
// Uploads `layers` BC7 pages as they are unless model_material_decoded, else decodes them to
// `plain` pixels: create_material_array, then paint_material_layers over every layer.
rendu::Result<SampledArray> load_model_material(const rendu::Contexte& contexte, uint32_t layers,
                                                uint32_t edge, const PageWriter& write_page,
                                                VkFormat compressed, VkFormat plain,
                                                bool keep_on_software = false);
// The same over pages back to back in `bytes`.
rendu::Result<SampledArray> load_model_material(const rendu::Contexte& contexte,
                                                std::span<const uint8_t> bytes, uint32_t edge,
                                                VkFormat compressed, VkFormat plain,
                                                bool keep_on_software = false);
// The program's figure layers, and a page writer that paints layer k of them, one sheet at `edge`.
rendu::Result<std::vector<FigureLayerSource>> program_figure_plan();
PageWriter program_figure_writer(std::vector<FigureLayerSource> plan, uint32_t edge,
                                 texgen::FigureSheet sheet);
// The program's own figure array of one sheet at `edge`, painted as it goes up.
rendu::Result<SampledArray> load_program_figure_material(const rendu::Contexte& contexte, uint32_t edge,
                                                         texgen::FigureSheet sheet, VkFormat compressed,
                                                         VkFormat plain, bool keep_on_software = false);
// A sampled image as the material arrays, far maps, creature tiles and interface pictures share
// it: optimal tiling, sampled and filled by copies (plus `extra_usage`), device-local memory bound
// at 0, and a view of `view_type` over every level and layer.
struct ArrayImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint64_t memory_size = 0;
};
// What a step made before it failed is released.
rendu::Result<ArrayImage> make_sampled_image(const rendu::Contexte& contexte, uint32_t width, uint32_t height,
                                             uint32_t levels, uint32_t layers, VkFormat format,
                                             VkImageViewType view_type, VkImageUsageFlags extra_usage,
                                             const char* origin);
// A square 2-D array of `edge`.
rendu::Result<ArrayImage> make_array_image(const rendu::Contexte& contexte, uint32_t edge, uint32_t levels,
                                           uint32_t layers, VkFormat format, const char* origin,
                                           VkImageUsageFlags extra_usage = 0);
// The anisotropy of the sampled arrays: the device's maximum, at most 8, when it has the feature;
// 1 (off) without it and on a CPU device. A software rasteriser filters anisotropically by looping
// over the pixel's whole footprint, and a footprint with an unbounded derivative (an edge-on
// face, a quad's helper pixels) kept one rasteriser thread on a single tile for seconds, so
// frames stalled.
float array_anisotropy(bool has_feature, float device_max, bool cpu_device);

// A sampler without mipmaps, clamped at the edges, filtering by `filter` both ways; with
// `compare`, a depth-compare sampler (less or equal) for shadow maps.
rendu::Result<VkSampler> create_clamp_sampler(const rendu::Contexte& ctx, VkFilter filter, bool compare);

// A linear, mipmapped sampler over `levels` levels: `uv` in u and v, repeating across layers,
// anisotropic when `anisotropy` is above 1.
rendu::Result<VkSampler> make_array_sampler(const rendu::Contexte& contexte, VkSamplerAddressMode uv,
                                            uint32_t levels, float anisotropy);

// Creates, fills and samples one array; uploads and waits for the queue (construction only).
rendu::Result<SampledArray> create_sampled_array(const rendu::Contexte& contexte, uint32_t edge,
                                                 uint32_t layers, VkFormat format,
                                                 std::span<const uint8_t> bytes,
                                                 std::span<const VkBufferImageCopy> regions);
void destroy_sampled_array(const rendu::Contexte& contexte, SampledArray& array);

rendu::Result<FarMapImage> create_far_map_image(const rendu::Contexte& contexte, uint32_t edge,
                                                uint32_t mip_levels, uint32_t layers, uint64_t value,
                                                bool eight_bit);
// Records the transitions and the copy of every level of every layer from `staging`; the caller
// submits and keeps the staging buffer alive until then.
void upload_texture_mips(const rendu::Contexte& contexte, VkCommandBuffer cmd, VkBuffer staging,
                         const FarMapImage& image, uint32_t edge, uint32_t layers);

}  // namespace mf::gpu
