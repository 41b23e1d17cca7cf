#include "rendu/ressources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "lavapipe.h"
#include "rendu/memoire.h"

namespace {

using rendu_test::LavapipeTest;
using rendu_test::ScopedEnv;

constexpr VkMemoryPropertyFlags device_local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags host_coherent =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkBufferUsageFlags transfer = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;

using Buffers = LavapipeTest;
using RenderTargets = LavapipeTest;

TEST_F(Buffers, WrittenBytesReadBack) {
    const uint64_t live_before = rendu::memory_counters().live;
    auto made = rendu::create_buffer(ctx(), 60, transfer, host_coherent);
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    const rendu::Tampon& t = *made;
    EXPECT_GE(t.size, 60u);
    EXPECT_EQ(t.block, 0u);  // host-visible buffers are always dedicated
    EXPECT_EQ(t.offset, 0u);
    EXPECT_TRUE(t.chunks.empty());
    EXPECT_NE(t.address, 0u);
    EXPECT_EQ(rendu::memory_counters().live, live_before + 1);

    std::vector<uint8_t> bytes(60);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(3 * i + 1);
    ASSERT_TRUE(rendu::write_buffer_bytes(t, ctx(), bytes).has_value());
    auto back = rendu::read_buffer_bytes(t, ctx(), 60);
    ASSERT_TRUE(back.has_value()) << back.error().chain();
    EXPECT_EQ(*back, bytes);
    EXPECT_EQ(rendu::read_buffer_bytes(t, ctx(), 7).value(),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7));

    // The whole requirement size may be written; one byte more changes nothing.
    std::vector<uint8_t> full(t.size, 0xAB);
    ASSERT_TRUE(rendu::write_buffer_bytes(t, ctx(), full).has_value());
    std::vector<uint8_t> over(t.size + 1, 0x11);
    auto refused = rendu::write_buffer_bytes(t, ctx(), over);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().chain(), "écriture de " + std::to_string(t.size + 1) +
                                           " octets dans un tampon de " + std::to_string(t.size));
    EXPECT_EQ(rendu::read_buffer_bytes(t, ctx(), t.size).value(), full);
    // Reading past the end would leave the mapping: refused.
    EXPECT_FALSE(rendu::read_buffer_bytes(t, ctx(), t.size + 1).has_value());

    rendu::destroy_buffer(t, ctx());
    EXPECT_EQ(rendu::memory_counters().live, live_before);
}

TEST_F(Buffers, ReadsWhatTheGpuWrote) {
    auto gpu = rendu::create_buffer(ctx(), 256, transfer, device_local);
    auto host = rendu::create_buffer(ctx(), 256, transfer, host_coherent);
    ASSERT_TRUE(gpu && host);
    ASSERT_TRUE(rendu::write_buffer_bytes(*host, ctx(), std::vector<uint8_t>(256, 0)).has_value());
    auto done = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
        vkCmdFillBuffer(cmd, gpu->buffer, 0, 256, 0xC0FFEE11u);
        VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1,
                             &barrier, 0, nullptr, 0, nullptr);
        VkBufferCopy copy{0, 0, 64};
        vkCmdCopyBuffer(cmd, gpu->buffer, host->buffer, 1, &copy);
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier,
                             0, nullptr, 0, nullptr);
    });
    ASSERT_TRUE(done.has_value()) << done.error().chain();
    const auto back = rendu::read_buffer_bytes(*host, ctx(), 68).value();
    for (size_t i = 0; i < 64; i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, back.data() + i, 4);
        EXPECT_EQ(word, 0xC0FFEE11u) << "at " << i;
    }
    EXPECT_EQ(back[64], 0);  // beyond the copy: untouched
    rendu::destroy_buffer(*gpu, ctx());
    rendu::destroy_buffer(*host, ctx());
}

TEST_F(Buffers, ZeroSizeIsRefused) {
    const uint64_t live_before = rendu::memory_counters().live;
    auto r = rendu::create_buffer(ctx(), 0, transfer, host_coherent);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain(), "tampon de taille nulle");
    EXPECT_EQ(rendu::memory_counters().live, live_before);
}

TEST_F(Buffers, WhereTheMemoryComesFrom) {
    struct Case {
        const char* what;
        uint64_t size;
        VkMemoryPropertyFlags wanted;
        std::optional<std::string> sous_allocation;
        bool shared;
    };
    const Case cases[] = {
        {"small device-local", 1024, device_local, std::nullopt, true},
        {"exactly 64 MiB", rendu::SEUIL_SOUS, device_local, std::nullopt, true},
        {"64 MiB and one byte", rendu::SEUIL_SOUS + 1, device_local, std::nullopt, false},
        {"host-visible 1 KiB", 1024, host_coherent, std::nullopt, false},
        {"sub-allocation off", 1024, device_local, "0", false},
        {"sub-allocation \" 0\" stays on", 1024, device_local, " 0", true},
    };
    for (const Case& c : cases) {
        ScopedEnv sous("SELVANE_SOUS_ALLOCATION", c.sous_allocation);
        const uint64_t live_before = rendu::memory_counters().live;
        auto made = rendu::create_buffer(ctx(), c.size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, c.wanted);
        ASSERT_TRUE(made.has_value()) << c.what << ": " << made.error().chain();
        EXPECT_GE(made->size, c.size) << c.what;
        EXPECT_NE(made->address, 0u) << c.what;
        if (c.shared) {
            EXPECT_GE(made->block, 1u) << c.what;
            EXPECT_EQ(made->offset % 256, 0u) << c.what;
        } else {
            EXPECT_EQ(made->block, 0u) << c.what;
            EXPECT_EQ(made->offset, 0u) << c.what;
            EXPECT_EQ(rendu::memory_counters().live, live_before + 1) << c.what;
        }
        rendu::destroy_buffer(*made, ctx());
        // A dedicated allocation goes at once; a slice goes back to its block, which may stay.
        if (!c.shared) {
            EXPECT_EQ(rendu::memory_counters().live, live_before) << c.what;
        }
    }
}

TEST_F(Buffers, SharedSlicesGoBackToTheirBlock) {
    auto a = rendu::create_buffer(ctx(), 1000, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, device_local);
    auto b = rendu::create_buffer(ctx(), 1000, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, device_local);
    ASSERT_TRUE(a && b);
    ASSERT_GE(a->block, 1u);
    EXPECT_EQ(a->block, b->block);
    EXPECT_EQ(a->memory, b->memory);
    EXPECT_NE(a->offset, b->offset);
    EXPECT_NE(a->address, b->address);
    const uint64_t block = a->block;
    rendu::destroy_buffer(*a, ctx());
    rendu::destroy_buffer(*b, ctx());
    // Both slices returned: the block is whole again.
    const auto ranges = rendu::shared_block_free_ranges(block);
    ASSERT_TRUE(ranges.has_value());
    ASSERT_EQ(ranges->size(), 1u);
    EXPECT_EQ((*ranges)[0], (std::pair<uint64_t, uint64_t>{0, rendu::TAILLE_BLOC}));
}

// On a CPU device a freed slice hands back only the whole pages of its free range: the neighbours
// sharing its first and last pages keep their bytes, and a slice made there later starts on zeros.
TEST_F(Buffers, FreedSlicesDropOnlyTheirOwnPages) {
    ASSERT_TRUE(ctx().logiciel);
    const uint64_t middle_size = (uint64_t{1} << 20) + 100;
    auto a = rendu::create_buffer(ctx(), 5000, transfer, device_local);
    auto b = rendu::create_buffer(ctx(), middle_size, transfer, device_local);
    auto c = rendu::create_buffer(ctx(), 5000, transfer, device_local);
    auto host = rendu::create_buffer(ctx(), middle_size, transfer, host_coherent);
    ASSERT_TRUE(a && b && c && host);
    ASSERT_EQ(a->block, b->block);
    ASSERT_EQ(b->block, c->block);
    ASSERT_EQ(b->offset, a->offset + 5120);  // neighbours on the slices' shared pages
    ASSERT_EQ(c->offset, (b->offset + middle_size + 255) / 256 * 256);
    auto fill = [&](const rendu::Tampon& t, uint64_t size, uint32_t word) {
        auto done = rendu::run_one_time_commands(
            ctx(), [&](VkCommandBuffer cmd) { vkCmdFillBuffer(cmd, t.buffer, 0, size / 4 * 4, word); });
        ASSERT_TRUE(done.has_value()) << done.error().chain();
    };
    auto read = [&](const rendu::Tampon& t, uint64_t size) {
        auto done = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            VkBufferCopy copy{0, 0, size};
            vkCmdCopyBuffer(cmd, t.buffer, host->buffer, 1, &copy);
            VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
            barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
            vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                                 &barrier, 0, nullptr, 0, nullptr);
        });
        EXPECT_TRUE(done.has_value()) << done.error().chain();
        return rendu::read_buffer_bytes(*host, ctx(), size).value();
    };
    fill(*a, 5000, 0x11111111u);
    fill(*b, middle_size, 0x22222222u);
    fill(*c, 5000, 0x33333333u);
    const uint64_t b_offset = b->offset;
    rendu::destroy_buffer(*b, ctx());

    EXPECT_EQ(read(*a, 5000), std::vector<uint8_t>(5000, 0x11));
    EXPECT_EQ(read(*c, 5000), std::vector<uint8_t>(5000, 0x33));
    auto d = rendu::create_buffer(ctx(), middle_size, transfer, device_local);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->offset, b_offset);
    const auto again = read(*d, middle_size);
    // The pages wholly inside the freed range come back as zeros, in one run; the partial ones at
    // its ends belong to the neighbours too and keep the old bytes.
    const auto first_zero = std::find(again.begin(), again.end(), uint8_t{0});
    const auto past_zeros = std::find_if(first_zero, again.end(), [](uint8_t v) { return v != 0; });
    EXPECT_GE(past_zeros - first_zero, std::ptrdiff_t(middle_size) - 2 * 4096);
    EXPECT_LT(first_zero - again.begin(), 4096);
    EXPECT_TRUE(std::all_of(again.begin(), first_zero, [](uint8_t v) { return v == 0x22; }));
    EXPECT_TRUE(std::all_of(past_zeros, again.end(), [](uint8_t v) { return v == 0x22; }));
    for (auto* t : {&*a, &*c, &*d, &*host})
        rendu::destroy_buffer(*t, ctx());
}

TEST_F(Buffers, TooLargeWithoutSparseBinding) {
    ScopedEnv max("SELVANE_TAILLE_MAX_ALLOCATION", "268435456");
    ScopedEnv epars("SELVANE_EPARS", "0");
    const uint64_t live_before = rendu::memory_counters().live;
    const auto line = std::to_string(__LINE__ + 1);
    auto r = rendu::create_buffer(ctx(), 600ull << 20, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, device_local);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(
        r.error().chain(),
        "tampon de 600 Mio > maxMemoryAllocationSize (256 Mio) et pas de liaison éparse sur cet appareil "
        "\u2014 demandé par ressources_test.cpp:" +
            line);
    EXPECT_EQ(rendu::memory_counters().live, live_before);

    // A host-visible buffer above the limit still takes one dedicated allocation.
    ScopedEnv small_max("SELVANE_TAILLE_MAX_ALLOCATION", "4096");
    auto host = rendu::create_buffer(ctx(), 8192, transfer, host_coherent);
    ASSERT_TRUE(host.has_value()) << host.error().chain();
    EXPECT_TRUE(host->chunks.empty());
    EXPECT_EQ(rendu::memory_counters().live, live_before + 1);
    rendu::destroy_buffer(*host, ctx());
}

TEST_F(Buffers, SparseChunksWhenTheDeviceCan) {
    if (!rendu::sparse_enabled()) GTEST_SKIP() << "no sparse binding on this device";
    ScopedEnv max("SELVANE_TAILLE_MAX_ALLOCATION", "268435456");
    const uint64_t live_before = rendu::memory_counters().live;
    auto r = rendu::create_buffer(ctx(), 600ull << 20, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, device_local);
    ASSERT_TRUE(r.has_value()) << r.error().chain();
    EXPECT_EQ(r->chunks.size(), 3u);
    EXPECT_EQ(r->memory, r->chunks.front());
    EXPECT_EQ(rendu::memory_counters().live, live_before + 3);
    bool chunk_origin = false;
    for (const auto& o : rendu::live_allocations_by_origin())
        if (o.origin.ends_with(" (morceau épars)")) chunk_origin = o.allocations == 3;
    EXPECT_TRUE(chunk_origin);
    rendu::destroy_buffer(*r, ctx());
    EXPECT_EQ(rendu::memory_counters().live, live_before);
}

TEST_F(Buffers, AllocationRefusalsCarryTheirContext) {
    // With the cap at the current live count the next dedicated allocation is refused; the
    // buffer made before it must be destroyed (validation reports leaked objects at teardown).
    // A cap of 0 means no cap, so hold one allocation first.
    auto held = rendu::create_buffer(ctx(), 64, transfer, host_coherent);
    ASSERT_TRUE(held.has_value());
    const uint64_t live = rendu::memory_counters().live;
    {
        ScopedEnv cap("SELVANE_PLAFOND_ALLOCATIONS", std::to_string(live));
        auto r = rendu::create_buffer(ctx(), 1024, transfer, host_coherent);
        EXPECT_FALSE(r.has_value());
        if (!r) {
            EXPECT_EQ(r.error().context(), "allocation d'un tampon");
            ASSERT_NE(r.error().source(), nullptr);
            EXPECT_TRUE(r.error().source()->context().starts_with("allocation mémoire refusée"))
                << r.error().chain();
        } else {
            rendu::destroy_buffer(*r, ctx());
        }
        auto t = rendu::create_render_target(ctx(), 8, 8, VK_FORMAT_R8G8B8A8_UNORM, false);
        EXPECT_FALSE(t.has_value());
        if (!t) {
            EXPECT_EQ(t.error().context(), "allocation d'une cible de rendu");
        }
        EXPECT_EQ(rendu::memory_counters().live, live);
    }
    rendu::destroy_buffer(*held, ctx());
}

TEST_F(RenderTargets, ReadbackFormats) {
    struct Case {
        VkFormat format;
        bool depth;
        uint32_t bytes_per_pixel;
    };
    const Case accepted[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, false, 4},       {VK_FORMAT_R16G16_SFLOAT, false, 4},
        {VK_FORMAT_R16G16B16A16_SFLOAT, false, 8},  {VK_FORMAT_R32_UINT, false, 4},
        {VK_FORMAT_R32_SFLOAT, false, 4},           {VK_FORMAT_R32G32_UINT, false, 8},
        {VK_FORMAT_R32G32B32A32_SFLOAT, false, 16}, {VK_FORMAT_D32_SFLOAT, true, 4},
    };
    for (const Case& c : accepted) {
        const uint64_t live_before = rendu::memory_counters().live;
        auto made = rendu::create_render_target(ctx(), 16, 9, c.format, c.depth);
        ASSERT_TRUE(made.has_value()) << rendu::format_name(c.format) << ": " << made.error().chain();
        EXPECT_EQ(made->format, c.format);
        EXPECT_EQ(made->width, 16u);
        EXPECT_EQ(made->height, 9u);
        EXPECT_EQ(made->aspect, c.depth ? 2u : 1u);
        EXPECT_EQ(made->bytes_per_pixel, c.bytes_per_pixel) << rendu::format_name(c.format);
        EXPECT_EQ(rendu::memory_counters().live, live_before + 1);
        bool named = false;
        for (const auto& o : rendu::live_allocations_by_origin())
            named |= o.origin == "cible de rendu";
        EXPECT_TRUE(named);
        vkDestroyImageView(ctx().device, made->view, nullptr);
        vkDestroyImage(ctx().device, made->image, nullptr);
        rendu::free_device_memory(ctx(), made->memory);
    }

    const std::pair<VkFormat, const char*> refused[] = {
        {VK_FORMAT_B8G8R8A8_SRGB, "B8G8R8A8_SRGB"},
        {VK_FORMAT_R8G8B8A8_SRGB, "R8G8B8A8_SRGB"},
        {VK_FORMAT_D24_UNORM_S8_UINT, "D24_UNORM_S8_UINT"},
    };
    for (const auto& [format, name] : refused) {
        const uint64_t live_before = rendu::memory_counters().live;
        auto r = rendu::create_render_target(ctx(), 16, 16, format, false);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().chain(), std::string("format non géré pour la relecture : ") + name);
        EXPECT_EQ(rendu::memory_counters().live, live_before);
    }
}

// The window's formats, which the read-back targets refuse, make display targets of four bytes a
// pixel; a format no window takes is refused before anything is made, and destroying a target
// gives its memory back and leaves it empty.
TEST_F(RenderTargets, DisplayFormats) {
    for (VkFormat format : {VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB,
                            VK_FORMAT_R8G8B8A8_UNORM}) {
        const uint64_t live_before = rendu::memory_counters().live;
        auto made = rendu::create_display_target(ctx(), 16, 9, format);
        ASSERT_TRUE(made.has_value()) << rendu::format_name(format) << ": " << made.error().chain();
        EXPECT_EQ(made->format, format);
        EXPECT_EQ(made->width, 16u);
        EXPECT_EQ(made->height, 9u);
        EXPECT_EQ(made->aspect, 1u);
        EXPECT_EQ(made->bytes_per_pixel, 4u);
        EXPECT_NE(made->view, VkImageView(VK_NULL_HANDLE));
        EXPECT_EQ(rendu::memory_counters().live, live_before + 1);
        rendu::destroy_render_target(ctx(), *made);
        EXPECT_EQ(made->image, VkImage(VK_NULL_HANDLE));
        EXPECT_EQ(made->memory, VkDeviceMemory(VK_NULL_HANDLE));
        EXPECT_EQ(rendu::memory_counters().live, live_before);
        rendu::destroy_render_target(ctx(), *made);  // an empty target: nothing to give back
        EXPECT_EQ(rendu::memory_counters().live, live_before);
    }
    for (VkFormat format :
         {VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_D32_SFLOAT, VK_FORMAT_A2B10G10R10_UNORM_PACK32}) {
        const uint64_t live_before = rendu::memory_counters().live;
        auto r = rendu::create_display_target(ctx(), 16, 16, format);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().chain(), "format d'affichage non géré : " + rendu::format_name(format));
        EXPECT_EQ(rendu::memory_counters().live, live_before);
    }
}

TEST_F(RenderTargets, ClearedTargetReadsBack) {
    auto target = rendu::create_render_target(ctx(), 4, 2, VK_FORMAT_R8G8B8A8_UNORM, false);
    ASSERT_TRUE(target.has_value()) << target.error().chain();
    const uint64_t bytes = uint64_t(target->width) * target->height * target->bytes_per_pixel;
    auto host = rendu::create_buffer(ctx(), bytes, transfer, host_coherent);
    ASSERT_TRUE(host.has_value());

    auto done = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageMemoryBarrier to_dst{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        to_dst.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_dst.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        to_dst.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        to_dst.srcQueueFamilyIndex = to_dst.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_dst.image = target->image;
        to_dst.subresourceRange = range;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &to_dst);
        const VkClearColorValue colour{{1.0f, 0.0f, 0.5f, 1.0f}};
        vkCmdClearColorImage(cmd, target->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1, &range);
        VkImageMemoryBarrier to_src = to_dst;
        to_src.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_src.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        to_src.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        to_src.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &to_src);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {target->width, target->height, 1};
        vkCmdCopyImageToBuffer(cmd, target->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, host->buffer, 1,
                               &copy);
        VkMemoryBarrier to_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &to_host,
                             0, nullptr, 0, nullptr);
    });
    ASSERT_TRUE(done.has_value()) << done.error().chain();
    const auto pixels = rendu::read_buffer_bytes(*host, ctx(), bytes).value();
    for (uint64_t i = 0; i < bytes; i += 4) {
        EXPECT_EQ(pixels[i], 255);
        EXPECT_EQ(pixels[i + 1], 0);
        EXPECT_NEAR(pixels[i + 2], 128, 1);
        EXPECT_EQ(pixels[i + 3], 255);
    }
    rendu::destroy_buffer(*host, ctx());
    vkDestroyImageView(ctx().device, target->view, nullptr);
    vkDestroyImage(ctx().device, target->image, nullptr);
    rendu::free_device_memory(ctx(), target->memory);
}

TEST(FormatNames, VulkanNamesLessThePrefix) {
    EXPECT_EQ(rendu::format_name(VK_FORMAT_B8G8R8A8_SRGB), "B8G8R8A8_SRGB");
    EXPECT_EQ(rendu::format_name(VK_FORMAT_UNDEFINED), "UNDEFINED");
    EXPECT_EQ(rendu::format_name(VK_FORMAT_BC7_UNORM_BLOCK), "BC7_UNORM_BLOCK");
    EXPECT_EQ(rendu::format_name(VK_FORMAT_G8_B8R8_2PLANE_420_UNORM), "G8_B8R8_2PLANE_420_UNORM");
    EXPECT_EQ(rendu::format_name(VkFormat(123456)), "123456");
}

// Every format of the Vulkan headers, named by its own enumerator less the prefix.
TEST(FormatNames, EveryFormatByItsEnumerator) {
#define F(name) std::pair<VkFormat, std::string_view>(VK_FORMAT_##name, #name)
    const std::pair<VkFormat, std::string_view> formats[] = {
        F(UNDEFINED),
        F(R4G4_UNORM_PACK8),
        F(R4G4B4A4_UNORM_PACK16),
        F(B4G4R4A4_UNORM_PACK16),
        F(R5G6B5_UNORM_PACK16),
        F(B5G6R5_UNORM_PACK16),
        F(R5G5B5A1_UNORM_PACK16),
        F(B5G5R5A1_UNORM_PACK16),
        F(A1R5G5B5_UNORM_PACK16),
        F(R8_UNORM),
        F(R8_SNORM),
        F(R8_USCALED),
        F(R8_SSCALED),
        F(R8_UINT),
        F(R8_SINT),
        F(R8_SRGB),
        F(R8G8_UNORM),
        F(R8G8_SNORM),
        F(R8G8_USCALED),
        F(R8G8_SSCALED),
        F(R8G8_UINT),
        F(R8G8_SINT),
        F(R8G8_SRGB),
        F(R8G8B8_UNORM),
        F(R8G8B8_SNORM),
        F(R8G8B8_USCALED),
        F(R8G8B8_SSCALED),
        F(R8G8B8_UINT),
        F(R8G8B8_SINT),
        F(R8G8B8_SRGB),
        F(B8G8R8_UNORM),
        F(B8G8R8_SNORM),
        F(B8G8R8_USCALED),
        F(B8G8R8_SSCALED),
        F(B8G8R8_UINT),
        F(B8G8R8_SINT),
        F(B8G8R8_SRGB),
        F(R8G8B8A8_UNORM),
        F(R8G8B8A8_SNORM),
        F(R8G8B8A8_USCALED),
        F(R8G8B8A8_SSCALED),
        F(R8G8B8A8_UINT),
        F(R8G8B8A8_SINT),
        F(R8G8B8A8_SRGB),
        F(B8G8R8A8_UNORM),
        F(B8G8R8A8_SNORM),
        F(B8G8R8A8_USCALED),
        F(B8G8R8A8_SSCALED),
        F(B8G8R8A8_UINT),
        F(B8G8R8A8_SINT),
        F(B8G8R8A8_SRGB),
        F(A8B8G8R8_UNORM_PACK32),
        F(A8B8G8R8_SNORM_PACK32),
        F(A8B8G8R8_USCALED_PACK32),
        F(A8B8G8R8_SSCALED_PACK32),
        F(A8B8G8R8_UINT_PACK32),
        F(A8B8G8R8_SINT_PACK32),
        F(A8B8G8R8_SRGB_PACK32),
        F(A2R10G10B10_UNORM_PACK32),
        F(A2R10G10B10_SNORM_PACK32),
        F(A2R10G10B10_USCALED_PACK32),
        F(A2R10G10B10_SSCALED_PACK32),
        F(A2R10G10B10_UINT_PACK32),
        F(A2R10G10B10_SINT_PACK32),
        F(A2B10G10R10_UNORM_PACK32),
        F(A2B10G10R10_SNORM_PACK32),
        F(A2B10G10R10_USCALED_PACK32),
        F(A2B10G10R10_SSCALED_PACK32),
        F(A2B10G10R10_UINT_PACK32),
        F(A2B10G10R10_SINT_PACK32),
        F(R16_UNORM),
        F(R16_SNORM),
        F(R16_USCALED),
        F(R16_SSCALED),
        F(R16_UINT),
        F(R16_SINT),
        F(R16_SFLOAT),
        F(R16G16_UNORM),
        F(R16G16_SNORM),
        F(R16G16_USCALED),
        F(R16G16_SSCALED),
        F(R16G16_UINT),
        F(R16G16_SINT),
        F(R16G16_SFLOAT),
        F(R16G16B16_UNORM),
        F(R16G16B16_SNORM),
        F(R16G16B16_USCALED),
        F(R16G16B16_SSCALED),
        F(R16G16B16_UINT),
        F(R16G16B16_SINT),
        F(R16G16B16_SFLOAT),
        F(R16G16B16A16_UNORM),
        F(R16G16B16A16_SNORM),
        F(R16G16B16A16_USCALED),
        F(R16G16B16A16_SSCALED),
        F(R16G16B16A16_UINT),
        F(R16G16B16A16_SINT),
        F(R16G16B16A16_SFLOAT),
        F(R32_UINT),
        F(R32_SINT),
        F(R32_SFLOAT),
        F(R32G32_UINT),
        F(R32G32_SINT),
        F(R32G32_SFLOAT),
        F(R32G32B32_UINT),
        F(R32G32B32_SINT),
        F(R32G32B32_SFLOAT),
        F(R32G32B32A32_UINT),
        F(R32G32B32A32_SINT),
        F(R32G32B32A32_SFLOAT),
        F(R64_UINT),
        F(R64_SINT),
        F(R64_SFLOAT),
        F(R64G64_UINT),
        F(R64G64_SINT),
        F(R64G64_SFLOAT),
        F(R64G64B64_UINT),
        F(R64G64B64_SINT),
        F(R64G64B64_SFLOAT),
        F(R64G64B64A64_UINT),
        F(R64G64B64A64_SINT),
        F(R64G64B64A64_SFLOAT),
        F(B10G11R11_UFLOAT_PACK32),
        F(E5B9G9R9_UFLOAT_PACK32),
        F(D16_UNORM),
        F(X8_D24_UNORM_PACK32),
        F(D32_SFLOAT),
        F(S8_UINT),
        F(D16_UNORM_S8_UINT),
        F(D24_UNORM_S8_UINT),
        F(D32_SFLOAT_S8_UINT),
        F(BC1_RGB_UNORM_BLOCK),
        F(BC1_RGB_SRGB_BLOCK),
        F(BC1_RGBA_UNORM_BLOCK),
        F(BC1_RGBA_SRGB_BLOCK),
        F(BC2_UNORM_BLOCK),
        F(BC2_SRGB_BLOCK),
        F(BC3_UNORM_BLOCK),
        F(BC3_SRGB_BLOCK),
        F(BC4_UNORM_BLOCK),
        F(BC4_SNORM_BLOCK),
        F(BC5_UNORM_BLOCK),
        F(BC5_SNORM_BLOCK),
        F(BC6H_UFLOAT_BLOCK),
        F(BC6H_SFLOAT_BLOCK),
        F(BC7_UNORM_BLOCK),
        F(BC7_SRGB_BLOCK),
        F(ETC2_R8G8B8_UNORM_BLOCK),
        F(ETC2_R8G8B8_SRGB_BLOCK),
        F(ETC2_R8G8B8A1_UNORM_BLOCK),
        F(ETC2_R8G8B8A1_SRGB_BLOCK),
        F(ETC2_R8G8B8A8_UNORM_BLOCK),
        F(ETC2_R8G8B8A8_SRGB_BLOCK),
        F(EAC_R11_UNORM_BLOCK),
        F(EAC_R11_SNORM_BLOCK),
        F(EAC_R11G11_UNORM_BLOCK),
        F(EAC_R11G11_SNORM_BLOCK),
        F(ASTC_4x4_UNORM_BLOCK),
        F(ASTC_4x4_SRGB_BLOCK),
        F(ASTC_5x4_UNORM_BLOCK),
        F(ASTC_5x4_SRGB_BLOCK),
        F(ASTC_5x5_UNORM_BLOCK),
        F(ASTC_5x5_SRGB_BLOCK),
        F(ASTC_6x5_UNORM_BLOCK),
        F(ASTC_6x5_SRGB_BLOCK),
        F(ASTC_6x6_UNORM_BLOCK),
        F(ASTC_6x6_SRGB_BLOCK),
        F(ASTC_8x5_UNORM_BLOCK),
        F(ASTC_8x5_SRGB_BLOCK),
        F(ASTC_8x6_UNORM_BLOCK),
        F(ASTC_8x6_SRGB_BLOCK),
        F(ASTC_8x8_UNORM_BLOCK),
        F(ASTC_8x8_SRGB_BLOCK),
        F(ASTC_10x5_UNORM_BLOCK),
        F(ASTC_10x5_SRGB_BLOCK),
        F(ASTC_10x6_UNORM_BLOCK),
        F(ASTC_10x6_SRGB_BLOCK),
        F(ASTC_10x8_UNORM_BLOCK),
        F(ASTC_10x8_SRGB_BLOCK),
        F(ASTC_10x10_UNORM_BLOCK),
        F(ASTC_10x10_SRGB_BLOCK),
        F(ASTC_12x10_UNORM_BLOCK),
        F(ASTC_12x10_SRGB_BLOCK),
        F(ASTC_12x12_UNORM_BLOCK),
        F(ASTC_12x12_SRGB_BLOCK),
        F(PVRTC1_2BPP_UNORM_BLOCK_IMG),
        F(PVRTC1_4BPP_UNORM_BLOCK_IMG),
        F(PVRTC2_2BPP_UNORM_BLOCK_IMG),
        F(PVRTC2_4BPP_UNORM_BLOCK_IMG),
        F(PVRTC1_2BPP_SRGB_BLOCK_IMG),
        F(PVRTC1_4BPP_SRGB_BLOCK_IMG),
        F(PVRTC2_2BPP_SRGB_BLOCK_IMG),
        F(PVRTC2_4BPP_SRGB_BLOCK_IMG),
        F(ASTC_4x4_SFLOAT_BLOCK),
        F(ASTC_5x4_SFLOAT_BLOCK),
        F(ASTC_5x5_SFLOAT_BLOCK),
        F(ASTC_6x5_SFLOAT_BLOCK),
        F(ASTC_6x6_SFLOAT_BLOCK),
        F(ASTC_8x5_SFLOAT_BLOCK),
        F(ASTC_8x6_SFLOAT_BLOCK),
        F(ASTC_8x8_SFLOAT_BLOCK),
        F(ASTC_10x5_SFLOAT_BLOCK),
        F(ASTC_10x6_SFLOAT_BLOCK),
        F(ASTC_10x8_SFLOAT_BLOCK),
        F(ASTC_10x10_SFLOAT_BLOCK),
        F(ASTC_12x10_SFLOAT_BLOCK),
        F(ASTC_12x12_SFLOAT_BLOCK),
        F(G8B8G8R8_422_UNORM),
        F(B8G8R8G8_422_UNORM),
        F(G8_B8_R8_3PLANE_420_UNORM),
        F(G8_B8R8_2PLANE_420_UNORM),
        F(G8_B8_R8_3PLANE_422_UNORM),
        F(G8_B8R8_2PLANE_422_UNORM),
        F(G8_B8_R8_3PLANE_444_UNORM),
        F(R10X6_UNORM_PACK16),
        F(R10X6G10X6_UNORM_2PACK16),
        F(R10X6G10X6B10X6A10X6_UNORM_4PACK16),
        F(G10X6B10X6G10X6R10X6_422_UNORM_4PACK16),
        F(B10X6G10X6R10X6G10X6_422_UNORM_4PACK16),
        F(G10X6_B10X6_R10X6_3PLANE_420_UNORM_3PACK16),
        F(G10X6_B10X6R10X6_2PLANE_420_UNORM_3PACK16),
        F(G10X6_B10X6_R10X6_3PLANE_422_UNORM_3PACK16),
        F(G10X6_B10X6R10X6_2PLANE_422_UNORM_3PACK16),
        F(G10X6_B10X6_R10X6_3PLANE_444_UNORM_3PACK16),
        F(R12X4_UNORM_PACK16),
        F(R12X4G12X4_UNORM_2PACK16),
        F(R12X4G12X4B12X4A12X4_UNORM_4PACK16),
        F(G12X4B12X4G12X4R12X4_422_UNORM_4PACK16),
        F(B12X4G12X4R12X4G12X4_422_UNORM_4PACK16),
        F(G12X4_B12X4_R12X4_3PLANE_420_UNORM_3PACK16),
        F(G12X4_B12X4R12X4_2PLANE_420_UNORM_3PACK16),
        F(G12X4_B12X4_R12X4_3PLANE_422_UNORM_3PACK16),
        F(G12X4_B12X4R12X4_2PLANE_422_UNORM_3PACK16),
        F(G12X4_B12X4_R12X4_3PLANE_444_UNORM_3PACK16),
        F(G16B16G16R16_422_UNORM),
        F(B16G16R16G16_422_UNORM),
        F(G16_B16_R16_3PLANE_420_UNORM),
        F(G16_B16R16_2PLANE_420_UNORM),
        F(G16_B16_R16_3PLANE_422_UNORM),
        F(G16_B16R16_2PLANE_422_UNORM),
        F(G16_B16_R16_3PLANE_444_UNORM),
        F(G8_B8R8_2PLANE_444_UNORM),
        F(G10X6_B10X6R10X6_2PLANE_444_UNORM_3PACK16),
        F(G12X4_B12X4R12X4_2PLANE_444_UNORM_3PACK16),
        F(G16_B16R16_2PLANE_444_UNORM),
        F(A4R4G4B4_UNORM_PACK16),
        F(A4B4G4R4_UNORM_PACK16),
        F(R16G16_S10_5_NV),
    };
#undef F
    for (const auto& [format, name] : formats)
        EXPECT_EQ(rendu::format_name(format), name) << int32_t(format);
}

}  // namespace
