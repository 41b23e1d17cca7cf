#include "rendu/ressources.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "rendu/contexte.h"
#include "rendu/memoire.h"

namespace rendu {
namespace {

struct FormatName {
    int32_t value;
    const char* name;
};

// Every VkFormat of the headers we build with, sorted by value.
constexpr FormatName format_names[] = {
    {0, "UNDEFINED"},
    {1, "R4G4_UNORM_PACK8"},
    {2, "R4G4B4A4_UNORM_PACK16"},
    {3, "B4G4R4A4_UNORM_PACK16"},
    {4, "R5G6B5_UNORM_PACK16"},
    {5, "B5G6R5_UNORM_PACK16"},
    {6, "R5G5B5A1_UNORM_PACK16"},
    {7, "B5G5R5A1_UNORM_PACK16"},
    {8, "A1R5G5B5_UNORM_PACK16"},
    {9, "R8_UNORM"},
    {10, "R8_SNORM"},
    {11, "R8_USCALED"},
    {12, "R8_SSCALED"},
    {13, "R8_UINT"},
    {14, "R8_SINT"},
    {15, "R8_SRGB"},
    {16, "R8G8_UNORM"},
    {17, "R8G8_SNORM"},
    {18, "R8G8_USCALED"},
    {19, "R8G8_SSCALED"},
    {20, "R8G8_UINT"},
    {21, "R8G8_SINT"},
    {22, "R8G8_SRGB"},
    {23, "R8G8B8_UNORM"},
    {24, "R8G8B8_SNORM"},
    {25, "R8G8B8_USCALED"},
    {26, "R8G8B8_SSCALED"},
    {27, "R8G8B8_UINT"},
    {28, "R8G8B8_SINT"},
    {29, "R8G8B8_SRGB"},
    {30, "B8G8R8_UNORM"},
    {31, "B8G8R8_SNORM"},
    {32, "B8G8R8_USCALED"},
    {33, "B8G8R8_SSCALED"},
    {34, "B8G8R8_UINT"},
    {35, "B8G8R8_SINT"},
    {36, "B8G8R8_SRGB"},
    {37, "R8G8B8A8_UNORM"},
    {38, "R8G8B8A8_SNORM"},
    {39, "R8G8B8A8_USCALED"},
    {40, "R8G8B8A8_SSCALED"},
    {41, "R8G8B8A8_UINT"},
    {42, "R8G8B8A8_SINT"},
    {43, "R8G8B8A8_SRGB"},
    {44, "B8G8R8A8_UNORM"},
    {45, "B8G8R8A8_SNORM"},
    {46, "B8G8R8A8_USCALED"},
    {47, "B8G8R8A8_SSCALED"},
    {48, "B8G8R8A8_UINT"},
    {49, "B8G8R8A8_SINT"},
    {50, "B8G8R8A8_SRGB"},
    {51, "A8B8G8R8_UNORM_PACK32"},
    {52, "A8B8G8R8_SNORM_PACK32"},
    {53, "A8B8G8R8_USCALED_PACK32"},
    {54, "A8B8G8R8_SSCALED_PACK32"},
    {55, "A8B8G8R8_UINT_PACK32"},
    {56, "A8B8G8R8_SINT_PACK32"},
    {57, "A8B8G8R8_SRGB_PACK32"},
    {58, "A2R10G10B10_UNORM_PACK32"},
    {59, "A2R10G10B10_SNORM_PACK32"},
    {60, "A2R10G10B10_USCALED_PACK32"},
    {61, "A2R10G10B10_SSCALED_PACK32"},
    {62, "A2R10G10B10_UINT_PACK32"},
    {63, "A2R10G10B10_SINT_PACK32"},
    {64, "A2B10G10R10_UNORM_PACK32"},
    {65, "A2B10G10R10_SNORM_PACK32"},
    {66, "A2B10G10R10_USCALED_PACK32"},
    {67, "A2B10G10R10_SSCALED_PACK32"},
    {68, "A2B10G10R10_UINT_PACK32"},
    {69, "A2B10G10R10_SINT_PACK32"},
    {70, "R16_UNORM"},
    {71, "R16_SNORM"},
    {72, "R16_USCALED"},
    {73, "R16_SSCALED"},
    {74, "R16_UINT"},
    {75, "R16_SINT"},
    {76, "R16_SFLOAT"},
    {77, "R16G16_UNORM"},
    {78, "R16G16_SNORM"},
    {79, "R16G16_USCALED"},
    {80, "R16G16_SSCALED"},
    {81, "R16G16_UINT"},
    {82, "R16G16_SINT"},
    {83, "R16G16_SFLOAT"},
    {84, "R16G16B16_UNORM"},
    {85, "R16G16B16_SNORM"},
    {86, "R16G16B16_USCALED"},
    {87, "R16G16B16_SSCALED"},
    {88, "R16G16B16_UINT"},
    {89, "R16G16B16_SINT"},
    {90, "R16G16B16_SFLOAT"},
    {91, "R16G16B16A16_UNORM"},
    {92, "R16G16B16A16_SNORM"},
    {93, "R16G16B16A16_USCALED"},
    {94, "R16G16B16A16_SSCALED"},
    {95, "R16G16B16A16_UINT"},
    {96, "R16G16B16A16_SINT"},
    {97, "R16G16B16A16_SFLOAT"},
    {98, "R32_UINT"},
    {99, "R32_SINT"},
    {100, "R32_SFLOAT"},
    {101, "R32G32_UINT"},
    {102, "R32G32_SINT"},
    {103, "R32G32_SFLOAT"},
    {104, "R32G32B32_UINT"},
    {105, "R32G32B32_SINT"},
    {106, "R32G32B32_SFLOAT"},
    {107, "R32G32B32A32_UINT"},
    {108, "R32G32B32A32_SINT"},
    {109, "R32G32B32A32_SFLOAT"},
    {110, "R64_UINT"},
    {111, "R64_SINT"},
    {112, "R64_SFLOAT"},
    {113, "R64G64_UINT"},
    {114, "R64G64_SINT"},
    {115, "R64G64_SFLOAT"},
    {116, "R64G64B64_UINT"},
    {117, "R64G64B64_SINT"},
    {118, "R64G64B64_SFLOAT"},
    {119, "R64G64B64A64_UINT"},
    {120, "R64G64B64A64_SINT"},
    {121, "R64G64B64A64_SFLOAT"},
    {122, "B10G11R11_UFLOAT_PACK32"},
    {123, "E5B9G9R9_UFLOAT_PACK32"},
    {124, "D16_UNORM"},
    {125, "X8_D24_UNORM_PACK32"},
    {126, "D32_SFLOAT"},
    {127, "S8_UINT"},
    {128, "D16_UNORM_S8_UINT"},
    {129, "D24_UNORM_S8_UINT"},
    {130, "D32_SFLOAT_S8_UINT"},
    {131, "BC1_RGB_UNORM_BLOCK"},
    {132, "BC1_RGB_SRGB_BLOCK"},
    {133, "BC1_RGBA_UNORM_BLOCK"},
    {134, "BC1_RGBA_SRGB_BLOCK"},
    {135, "BC2_UNORM_BLOCK"},
    {136, "BC2_SRGB_BLOCK"},
    {137, "BC3_UNORM_BLOCK"},
    {138, "BC3_SRGB_BLOCK"},
    {139, "BC4_UNORM_BLOCK"},
    {140, "BC4_SNORM_BLOCK"},
    {141, "BC5_UNORM_BLOCK"},
    {142, "BC5_SNORM_BLOCK"},
    {143, "BC6H_UFLOAT_BLOCK"},
    {144, "BC6H_SFLOAT_BLOCK"},
    {145, "BC7_UNORM_BLOCK"},
    {146, "BC7_SRGB_BLOCK"},
    {147, "ETC2_R8G8B8_UNORM_BLOCK"},
    {148, "ETC2_R8G8B8_SRGB_BLOCK"},
    {149, "ETC2_R8G8B8A1_UNORM_BLOCK"},
    {150, "ETC2_R8G8B8A1_SRGB_BLOCK"},
    {151, "ETC2_R8G8B8A8_UNORM_BLOCK"},
    {152, "ETC2_R8G8B8A8_SRGB_BLOCK"},
    {153, "EAC_R11_UNORM_BLOCK"},
    {154, "EAC_R11_SNORM_BLOCK"},
    {155, "EAC_R11G11_UNORM_BLOCK"},
    {156, "EAC_R11G11_SNORM_BLOCK"},
    {157, "ASTC_4x4_UNORM_BLOCK"},
    {158, "ASTC_4x4_SRGB_BLOCK"},
    {159, "ASTC_5x4_UNORM_BLOCK"},
    {160, "ASTC_5x4_SRGB_BLOCK"},
    {161, "ASTC_5x5_UNORM_BLOCK"},
    {162, "ASTC_5x5_SRGB_BLOCK"},
    {163, "ASTC_6x5_UNORM_BLOCK"},
    {164, "ASTC_6x5_SRGB_BLOCK"},
    {165, "ASTC_6x6_UNORM_BLOCK"},
    {166, "ASTC_6x6_SRGB_BLOCK"},
    {167, "ASTC_8x5_UNORM_BLOCK"},
    {168, "ASTC_8x5_SRGB_BLOCK"},
    {169, "ASTC_8x6_UNORM_BLOCK"},
    {170, "ASTC_8x6_SRGB_BLOCK"},
    {171, "ASTC_8x8_UNORM_BLOCK"},
    {172, "ASTC_8x8_SRGB_BLOCK"},
    {173, "ASTC_10x5_UNORM_BLOCK"},
    {174, "ASTC_10x5_SRGB_BLOCK"},
    {175, "ASTC_10x6_UNORM_BLOCK"},
    {176, "ASTC_10x6_SRGB_BLOCK"},
    {177, "ASTC_10x8_UNORM_BLOCK"},
    {178, "ASTC_10x8_SRGB_BLOCK"},
    {179, "ASTC_10x10_UNORM_BLOCK"},
    {180, "ASTC_10x10_SRGB_BLOCK"},
    {181, "ASTC_12x10_UNORM_BLOCK"},
    {182, "ASTC_12x10_SRGB_BLOCK"},
    {183, "ASTC_12x12_UNORM_BLOCK"},
    {184, "ASTC_12x12_SRGB_BLOCK"},
    {1000054000, "PVRTC1_2BPP_UNORM_BLOCK_IMG"},
    {1000054001, "PVRTC1_4BPP_UNORM_BLOCK_IMG"},
    {1000054002, "PVRTC2_2BPP_UNORM_BLOCK_IMG"},
    {1000054003, "PVRTC2_4BPP_UNORM_BLOCK_IMG"},
    {1000054004, "PVRTC1_2BPP_SRGB_BLOCK_IMG"},
    {1000054005, "PVRTC1_4BPP_SRGB_BLOCK_IMG"},
    {1000054006, "PVRTC2_2BPP_SRGB_BLOCK_IMG"},
    {1000054007, "PVRTC2_4BPP_SRGB_BLOCK_IMG"},
    {1000066000, "ASTC_4x4_SFLOAT_BLOCK"},
    {1000066001, "ASTC_5x4_SFLOAT_BLOCK"},
    {1000066002, "ASTC_5x5_SFLOAT_BLOCK"},
    {1000066003, "ASTC_6x5_SFLOAT_BLOCK"},
    {1000066004, "ASTC_6x6_SFLOAT_BLOCK"},
    {1000066005, "ASTC_8x5_SFLOAT_BLOCK"},
    {1000066006, "ASTC_8x6_SFLOAT_BLOCK"},
    {1000066007, "ASTC_8x8_SFLOAT_BLOCK"},
    {1000066008, "ASTC_10x5_SFLOAT_BLOCK"},
    {1000066009, "ASTC_10x6_SFLOAT_BLOCK"},
    {1000066010, "ASTC_10x8_SFLOAT_BLOCK"},
    {1000066011, "ASTC_10x10_SFLOAT_BLOCK"},
    {1000066012, "ASTC_12x10_SFLOAT_BLOCK"},
    {1000066013, "ASTC_12x12_SFLOAT_BLOCK"},
    {1000156000, "G8B8G8R8_422_UNORM"},
    {1000156001, "B8G8R8G8_422_UNORM"},
    {1000156002, "G8_B8_R8_3PLANE_420_UNORM"},
    {1000156003, "G8_B8R8_2PLANE_420_UNORM"},
    {1000156004, "G8_B8_R8_3PLANE_422_UNORM"},
    {1000156005, "G8_B8R8_2PLANE_422_UNORM"},
    {1000156006, "G8_B8_R8_3PLANE_444_UNORM"},
    {1000156007, "R10X6_UNORM_PACK16"},
    {1000156008, "R10X6G10X6_UNORM_2PACK16"},
    {1000156009, "R10X6G10X6B10X6A10X6_UNORM_4PACK16"},
    {1000156010, "G10X6B10X6G10X6R10X6_422_UNORM_4PACK16"},
    {1000156011, "B10X6G10X6R10X6G10X6_422_UNORM_4PACK16"},
    {1000156012, "G10X6_B10X6_R10X6_3PLANE_420_UNORM_3PACK16"},
    {1000156013, "G10X6_B10X6R10X6_2PLANE_420_UNORM_3PACK16"},
    {1000156014, "G10X6_B10X6_R10X6_3PLANE_422_UNORM_3PACK16"},
    {1000156015, "G10X6_B10X6R10X6_2PLANE_422_UNORM_3PACK16"},
    {1000156016, "G10X6_B10X6_R10X6_3PLANE_444_UNORM_3PACK16"},
    {1000156017, "R12X4_UNORM_PACK16"},
    {1000156018, "R12X4G12X4_UNORM_2PACK16"},
    {1000156019, "R12X4G12X4B12X4A12X4_UNORM_4PACK16"},
    {1000156020, "G12X4B12X4G12X4R12X4_422_UNORM_4PACK16"},
    {1000156021, "B12X4G12X4R12X4G12X4_422_UNORM_4PACK16"},
    {1000156022, "G12X4_B12X4_R12X4_3PLANE_420_UNORM_3PACK16"},
    {1000156023, "G12X4_B12X4R12X4_2PLANE_420_UNORM_3PACK16"},
    {1000156024, "G12X4_B12X4_R12X4_3PLANE_422_UNORM_3PACK16"},
    {1000156025, "G12X4_B12X4R12X4_2PLANE_422_UNORM_3PACK16"},
    {1000156026, "G12X4_B12X4_R12X4_3PLANE_444_UNORM_3PACK16"},
    {1000156027, "G16B16G16R16_422_UNORM"},
    {1000156028, "B16G16R16G16_422_UNORM"},
    {1000156029, "G16_B16_R16_3PLANE_420_UNORM"},
    {1000156030, "G16_B16R16_2PLANE_420_UNORM"},
    {1000156031, "G16_B16_R16_3PLANE_422_UNORM"},
    {1000156032, "G16_B16R16_2PLANE_422_UNORM"},
    {1000156033, "G16_B16_R16_3PLANE_444_UNORM"},
    {1000330000, "G8_B8R8_2PLANE_444_UNORM"},
    {1000330001, "G10X6_B10X6R10X6_2PLANE_444_UNORM_3PACK16"},
    {1000330002, "G12X4_B12X4R12X4_2PLANE_444_UNORM_3PACK16"},
    {1000330003, "G16_B16R16_2PLANE_444_UNORM"},
    {1000340000, "A4R4G4B4_UNORM_PACK16"},
    {1000340001, "A4B4G4R4_UNORM_PACK16"},
    {1000464000, "R16G16_S10_5_NV"},
};

// Bytes per pixel of the formats a target may have (they are copied to buffers for reading).
std::optional<uint32_t> readback_bytes_per_pixel(VkFormat format) {
    switch (format) {
        case VK_FORMAT_R8G8B8A8_UNORM:
            return 4;
        case VK_FORMAT_R16G16_SFLOAT:
            return 4;
        case VK_FORMAT_R16G16B16A16_SFLOAT:
            return 8;
        case VK_FORMAT_R32_UINT:
            return 4;
        case VK_FORMAT_R32_SFLOAT:
            return 4;
        case VK_FORMAT_R32G32_UINT:
            return 8;
        case VK_FORMAT_R32G32B32A32_SFLOAT:
            return 16;
        case VK_FORMAT_D32_SFLOAT:
            return 4;
        default:
            return std::nullopt;
    }
}

constexpr uint64_t one_gib = uint64_t(1) << 30;

// "{file}:{line}" with the file's directories dropped.
std::string buffer_origin(const std::source_location& where) {
    std::string_view file = where.file_name();
    if (const size_t cut = file.find_last_of("/\\"); cut != std::string_view::npos)
        file.remove_prefix(cut + 1);
    return std::string(file) + ":" + std::to_string(where.line());
}

Error no_memory_type() {
    return Error("aucun type de mémoire ne convient");
}

VkMemoryAllocateFlagsInfo device_address_flags() {
    VkMemoryAllocateFlagsInfo flags{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    flags.deviceMask = 0;
    return flags;
}

uint64_t buffer_address(const Contexte& ctx, VkBuffer buffer) {
    VkBufferDeviceAddressInfo info{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    info.buffer = buffer;
    return vkGetBufferDeviceAddress(ctx.device, &info);
}

// What a buffer under construction holds, released on every failure path.
struct PendingBuffer {
    const Contexte& ctx;
    VkBuffer buffer = VK_NULL_HANDLE;
    std::vector<VkDeviceMemory> memories;  // dedicated memory or sparse chunks
    uint64_t block = 0, offset = 0, slice_size = 0;
    bool done = false;

    ~PendingBuffer() {
        if (done) return;
        if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(ctx.device, buffer, nullptr);
        for (VkDeviceMemory m : memories)
            free_device_memory(ctx, m);
        if (block != 0) release_shared_slice(ctx, block, offset, slice_size);
    }
};

// Creates the buffer of `pending` (no memory bound yet) and finds a memory type with `wanted`
// among those it accepts.
Result<std::pair<VkMemoryRequirements, uint32_t>> create_unbound_buffer(PendingBuffer& pending, uint64_t size,
                                                                        VkBufferUsageFlags usage,
                                                                        VkBufferCreateFlags flags,
                                                                        VkMemoryPropertyFlags wanted) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.flags = flags;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (VkResult r = vkCreateBuffer(pending.ctx.device, &info, nullptr, &pending.buffer); r != VK_SUCCESS) {
        pending.buffer = VK_NULL_HANDLE;
        return fail(r);
    }
    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(pending.ctx.device, pending.buffer, &req);
    const auto type = find_memory_type(pending.ctx, req.memoryTypeBits, wanted);
    if (!type) return fail(no_memory_type());
    return std::pair{req, *type};
}

Result<Tampon> create_sparse_buffer(const Contexte& ctx, uint64_t size, VkBufferUsageFlags usage,
                                    const std::string& origin) {
    const uint64_t max = max_allocation_size();
    if (!sparse_enabled())
        return fail("tampon de " + std::to_string(size >> 20) + " Mio > maxMemoryAllocationSize (" +
                    std::to_string(max >> 20) +
                    " Mio) et pas de liaison éparse sur cet appareil \u2014 demandé par " + origin);

    PendingBuffer pending{ctx};
    auto made = create_unbound_buffer(pending, size, usage, VK_BUFFER_CREATE_SPARSE_BINDING_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!made) return fail(made.error());
    const auto [req, type] = *made;

    // Chunks as large as one allocation may be (at most 1 GiB), kept aligned.
    const uint64_t align = std::max<uint64_t>(req.alignment, 1);
    const uint64_t limit = std::min(max, one_gib);
    const uint64_t chunk = std::max(limit - limit % align, align);

    const VkMemoryAllocateFlagsInfo flags = device_address_flags();
    const std::string chunk_origin = origin + " (morceau épars)";
    std::vector<VkSparseMemoryBind> binds;
    for (uint64_t at = 0; at < req.size; at += chunk) {
        const uint64_t piece = std::min(chunk, req.size - at);
        VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        alloc.pNext = &flags;
        alloc.allocationSize = piece;
        alloc.memoryTypeIndex = type;
        auto memory = allocate_device_memory(ctx, alloc, chunk_origin);
        if (!memory)
            return fail(std::move(memory.error()).with_context("allocation d'un morceau de tampon épars"));
        pending.memories.push_back(*memory);
        binds.push_back(VkSparseMemoryBind{at, piece, *memory, 0, 0});
    }

    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence = VK_NULL_HANDLE;
    if (VkResult r = vkCreateFence(ctx.device, &fence_info, nullptr, &fence); r != VK_SUCCESS) return fail(r);
    VkSparseBufferMemoryBindInfo buffer_binds{pending.buffer, uint32_t(binds.size()), binds.data()};
    VkBindSparseInfo bind{VK_STRUCTURE_TYPE_BIND_SPARSE_INFO};
    bind.bufferBindCount = 1;
    bind.pBufferBinds = &buffer_binds;
    VkResult r = vkQueueBindSparse(ctx.queue, 1, &bind, fence);
    if (r == VK_SUCCESS) r = vkWaitForFences(ctx.device, 1, &fence, VK_TRUE, 600'000'000'000ull);
    vkDestroyFence(ctx.device, fence, nullptr);
    if (r != VK_SUCCESS) return fail(Error::vulkan("liaison éparse d'un tampon", r));

    Tampon t;
    t.chunks = pending.memories;
    t.buffer = pending.buffer;
    t.memory = pending.memories.front();
    t.size = req.size;
    t.address = buffer_address(ctx, pending.buffer);
    pending.done = true;
    return t;
}

// Maps the buffer's whole memory range, as every host-visible buffer has a dedicated allocation.
Result<uint8_t*> map_buffer(const Tampon& t, const Contexte& ctx) {
    void* mapped = nullptr;
    if (VkResult r = vkMapMemory(ctx.device, t.memory, t.offset, t.size, 0, &mapped); r != VK_SUCCESS)
        return fail(r);
    return static_cast<uint8_t*>(mapped);
}

}  // namespace

std::string format_name(VkFormat format) {
    const auto it = std::lower_bound(std::begin(format_names), std::end(format_names), int32_t(format),
                                     [](const FormatName& f, int32_t v) { return f.value < v; });
    if (it != std::end(format_names) && it->value == int32_t(format)) return it->name;
    return std::to_string(int32_t(format));
}

Result<Tampon> create_buffer(const Contexte& ctx, uint64_t size, VkBufferUsageFlags usage,
                             VkMemoryPropertyFlags wanted, std::source_location caller) {
    if (size == 0) return fail("tampon de taille nulle");
    usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    const std::string origin = buffer_origin(caller);
    const bool host_visible = (wanted & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
    if (size > max_allocation_size() && !host_visible) return create_sparse_buffer(ctx, size, usage, origin);

    PendingBuffer pending{ctx};
    auto made = create_unbound_buffer(pending, size, usage, 0, wanted);
    if (!made) return fail(made.error());
    const auto [req, type] = *made;

    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (host_visible || req.size > SEUIL_SOUS || !suballocation_enabled()) {
        const VkMemoryAllocateFlagsInfo flags = device_address_flags();
        VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        alloc.pNext = &flags;
        alloc.allocationSize = req.size;
        alloc.memoryTypeIndex = type;
        auto dedicated = allocate_device_memory(ctx, alloc, origin);
        if (!dedicated) return fail(std::move(dedicated.error()).with_context("allocation d'un tampon"));
        memory = *dedicated;
        pending.memories.push_back(memory);
    } else {
        auto slice = allocate_shared_slice(ctx, req.size, req.alignment, type, origin);
        if (!slice)
            return fail(std::move(slice.error()).with_context("allocation d'un tampon (bloc partagé)"));
        memory = slice->memory;
        pending.block = slice->block;
        pending.offset = slice->offset;
        pending.slice_size = req.size;
    }
    if (VkResult r = vkBindBufferMemory(ctx.device, pending.buffer, memory, pending.offset); r != VK_SUCCESS)
        return fail(r);

    Tampon t;
    t.buffer = pending.buffer;
    t.memory = memory;
    t.size = req.size;
    t.address = buffer_address(ctx, pending.buffer);
    t.offset = pending.offset;
    t.block = pending.block;
    pending.done = true;
    return t;
}

Result<void> write_buffer_bytes(const Tampon& t, const Contexte& ctx, std::span<const uint8_t> bytes) {
    if (bytes.size() > t.size)
        return fail("écriture de " + std::to_string(bytes.size()) + " octets dans un tampon de " +
                    std::to_string(t.size));
    auto mapped = map_buffer(t, ctx);
    if (!mapped) return fail(std::move(mapped.error()));
    if (!bytes.empty()) std::memcpy(*mapped, bytes.data(), bytes.size());
    vkUnmapMemory(ctx.device, t.memory);
    return {};
}

Result<std::vector<uint8_t>> read_buffer_bytes(const Tampon& t, const Contexte& ctx, uint64_t n) {
    // Reading past the mapping would touch memory that is not ours.
    if (n > t.size)
        return fail("lecture de " + std::to_string(n) + " octets dans un tampon de " +
                    std::to_string(t.size));
    std::vector<uint8_t> out(n, 0);
    auto mapped = map_buffer(t, ctx);
    if (!mapped) return fail(std::move(mapped.error()));
    if (n != 0) std::memcpy(out.data(), *mapped, n);
    vkUnmapMemory(ctx.device, t.memory);
    return out;
}

void destroy_buffer(const Tampon& t, const Contexte& ctx) {
    vkDestroyBuffer(ctx.device, t.buffer, nullptr);
    if (!t.chunks.empty()) {
        for (VkDeviceMemory m : t.chunks)
            free_device_memory(ctx, m);
    } else if (t.block != 0) {
        release_shared_slice(ctx, t.block, t.offset, t.size);
    } else {
        free_device_memory(ctx, t.memory);
    }
}

namespace {

// The image, its memory and its view for a target of `usage`; `aspect` is the target's aspect
// bits (1 colour, 2 depth), `bpp` one pixel's bytes once copied.
Result<CibleRendu> make_target(const Contexte& ctx, uint32_t width, uint32_t height, VkFormat format,
                               VkImageUsageFlags usage, uint32_t aspect, uint32_t bpp) {
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

    CibleRendu c;
    // Releases whatever exists so far when a step fails.
    auto undo = [&] {
        if (c.view != VK_NULL_HANDLE) vkDestroyImageView(ctx.device, c.view, nullptr);
        if (c.image != VK_NULL_HANDLE) vkDestroyImage(ctx.device, c.image, nullptr);
        free_device_memory(ctx, c.memory);
    };
    if (VkResult r = vkCreateImage(ctx.device, &info, nullptr, &c.image); r != VK_SUCCESS) {
        c.image = VK_NULL_HANDLE;
        return fail(r);
    }
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(ctx.device, c.image, &req);
    const auto type = find_memory_type(ctx, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!type) {
        undo();
        return fail(no_memory_type());
    }
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = *type;
    auto memory = allocate_device_memory(ctx, alloc, "cible de rendu");
    if (!memory) {
        undo();
        return fail(std::move(memory.error()).with_context("allocation d'une cible de rendu"));
    }
    c.memory = *memory;
    if (VkResult r = vkBindImageMemory(ctx.device, c.image, c.memory, 0); r != VK_SUCCESS) {
        undo();
        return fail(r);
    }
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = c.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {
        VkImageAspectFlags(aspect == 2 ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0, 1, 0, 1};
    if (VkResult r = vkCreateImageView(ctx.device, &view, nullptr, &c.view); r != VK_SUCCESS) {
        c.view = VK_NULL_HANDLE;
        undo();
        return fail(r);
    }
    c.format = format;
    c.width = width;
    c.height = height;
    c.aspect = aspect;
    c.bytes_per_pixel = bpp;
    return c;
}

}  // namespace

Result<CibleRendu> create_render_target(const Contexte& ctx, uint32_t width, uint32_t height, VkFormat format,
                                        bool depth) {
    // Checked before anything is created: an image in a format the device may not support for
    // these usages would be invalid to create at all.
    const auto bpp = readback_bytes_per_pixel(format);
    if (!bpp) return fail("format non géré pour la relecture : " + format_name(format));
    const VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
        (depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    return make_target(ctx, width, height, format, usage, depth ? 2u : 1u, *bpp);
}

Result<CibleRendu> create_display_target(const Contexte& ctx, uint32_t width, uint32_t height,
                                         VkFormat format) {
    switch (format) {
        case VK_FORMAT_B8G8R8A8_UNORM:
        case VK_FORMAT_B8G8R8A8_SRGB:
        case VK_FORMAT_R8G8B8A8_UNORM:
        case VK_FORMAT_R8G8B8A8_SRGB:
            break;
        default:
            return fail("format d'affichage non géré : " + format_name(format));
    }
    return make_target(ctx, width, height, format,
                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, 1, 4);
}

void destroy_render_target(const Contexte& ctx, CibleRendu& target) {
    if (target.view != VK_NULL_HANDLE) vkDestroyImageView(ctx.device, target.view, nullptr);
    if (target.image != VK_NULL_HANDLE) vkDestroyImage(ctx.device, target.image, nullptr);
    free_device_memory(ctx, target.memory);
    target = {};
}

}  // namespace rendu
