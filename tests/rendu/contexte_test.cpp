#include "rendu/contexte.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lavapipe.h"
#include "rendu/json.h"
#include "rendu/memoire.h"

namespace {

using rendu_test::DiagnosticWatch;
using rendu_test::LavapipeTest;
using rendu_test::ScopedEnv;

TEST_F(LavapipeTest, CreatesSoftwareContextWithItsFacts) {
    EXPECT_NE(ctx().appareil.find("llvmpipe"), std::string::npos) << ctx().appareil;
    EXPECT_TRUE(ctx().logiciel);
    EXPECT_FALSE(ctx().rayons);
    EXPECT_FALSE(ctx().mesh_shaders);
    EXPECT_FALSE(ctx().acceleration_structure.has_value());
    EXPECT_EQ(ctx().scratch_alignment, 256u);
    EXPECT_NE(ctx().device, VK_NULL_HANDLE);
    EXPECT_NE(ctx().queue, VK_NULL_HANDLE);
    // Lavapipe's family has 64 valid timestamp bits.
    EXPECT_GT(ctx().timestamp_period, 0.0f);

    // The driver version in the Vulkan layout.
    const uint32_t v = ctx().properties.driverVersion;
    EXPECT_EQ(ctx().pilote, std::to_string(v >> 22) + "." + std::to_string((v >> 12) & 0x3FF) + "." +
                                std::to_string(v & 0xFFF));

    // Dynamic indexing is missing on lavapipe and is no refusal; the report says it is off.
    EXPECT_FALSE(ctx().optional_features.sampled_image_array_dynamic_indexing);
    const std::string summary = rendu::context_summary_json(ctx());
    EXPECT_NE(summary.find("\"logiciel\":true"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"indexation_dynamique\":false"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"rayons\":false"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("\"appareil\":"), 1u) << "members in key order: " << summary;
    EXPECT_LT(summary.find("\"mesh_shaders\""), summary.find("\"pilote\"")) << summary;

    // The device facts reach the allocator and the statistics.
    const auto limits = rendu::device_memory_limits();
    EXPECT_EQ(limits.max_allocation_count, ctx().properties.limits.maxMemoryAllocationCount);
    EXPECT_GT(limits.max_allocation_size, 0u);
    const auto stats = rendu::memory_stats_json();
    ASSERT_EQ(stats["tas"].as_array().size(), ctx().memory_properties.memoryHeapCount);
    EXPECT_EQ(stats["tas"].as_array()[0]["mio"].as_u64(), ctx().memory_properties.memoryHeaps[0].size >> 20);
}

TEST_F(LavapipeTest, FindsFirstMemoryTypeWithEveryWantedFlag) {
    const auto& mp = ctx().memory_properties;
    ASSERT_GT(mp.memoryTypeCount, 0u);
    const VkMemoryPropertyFlags flags0 = mp.memoryTypes[0].propertyFlags;
    EXPECT_EQ(rendu::find_memory_type(ctx(), 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(rendu::find_memory_type(ctx(), 0xFFFFFFFF, flags0), 0u);
    // Not allowed by the mask: never chosen, whatever its flags.
    EXPECT_EQ(rendu::find_memory_type(ctx(), 0, 0), std::nullopt);
    EXPECT_NE(rendu::find_memory_type(ctx(), ~1u, 0), std::optional<uint32_t>(0));
    // No fallback to fewer flags.
    EXPECT_EQ(rendu::find_memory_type(ctx(), 0xFFFFFFFF, flags0 | VK_MEMORY_PROPERTY_PROTECTED_BIT),
              std::nullopt);
}

TEST_F(LavapipeTest, OneTimeCommandsRunToCompletion) {
    // A host-visible buffer filled by the GPU and read back once the call returns.
    VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bi.size = 1024;
    bi.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateBuffer(ctx().device, &bi, nullptr, &buffer), VK_SUCCESS);
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(ctx().device, buffer, &req);
    auto type =
        rendu::find_memory_type(ctx(), req.memoryTypeBits,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_TRUE(type);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = *type;
    auto memory = rendu::allocate_device_memory(ctx(), ai, "essai");
    ASSERT_TRUE(memory) << memory.error().chain();
    ASSERT_EQ(vkBindBufferMemory(ctx().device, buffer, *memory, 0), VK_SUCCESS);

    auto done = rendu::run_one_time_commands(
        ctx(), [&](VkCommandBuffer cmd) { vkCmdFillBuffer(cmd, buffer, 0, VK_WHOLE_SIZE, 0xA5A5A5A5u); });
    ASSERT_TRUE(done) << done.error().chain();
    void* mapped = nullptr;
    ASSERT_EQ(vkMapMemory(ctx().device, *memory, 0, VK_WHOLE_SIZE, 0, &mapped), VK_SUCCESS);
    std::vector<uint8_t> bytes(1024);
    std::memcpy(bytes.data(), mapped, bytes.size());
    vkUnmapMemory(ctx().device, *memory);
    EXPECT_EQ(bytes, std::vector<uint8_t>(1024, 0xA5));

    vkDestroyBuffer(ctx().device, buffer, nullptr);
    rendu::free_device_memory(ctx(), *memory);
}

// Teardown returns every allocation of its device, shared blocks and leaked ones alike, without
// a validation complaint about memory left on a destroyed device.
TEST(Contexte, TeardownReturnsAllDeviceMemory) {
    DiagnosticWatch watch;
    const auto before = rendu::memory_counters();
    {
        auto made = rendu_test::make_lavapipe_context();
        ASSERT_TRUE(made) << made.error().chain();
        auto& ctx = **made;
        ASSERT_TRUE(ctx.validation());
        VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        ai.allocationSize = 4096;
        ai.memoryTypeIndex = 0;
        ASSERT_TRUE(rendu::allocate_device_memory(ctx, ai, "oubliée"));
        ASSERT_TRUE(rendu::allocate_shared_slice(ctx, 1000, 16, 0, "tranche"));
        const auto during = rendu::memory_counters();
        EXPECT_EQ(during.live, before.live + 2);
        EXPECT_EQ(during.live_bytes, before.live_bytes + 4096 + rendu::TAILLE_BLOC);
    }
    const auto after = rendu::memory_counters();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.live_bytes, before.live_bytes);
    EXPECT_EQ(after.total, before.total + 2);
    EXPECT_TRUE(rendu::live_allocations_by_origin().empty());
    EXPECT_EQ(rendu::memory_stats_json()["sous_allocation"]["tranches"].as_u64(), 0u);
    EXPECT_TRUE(watch.validation_errors().empty()) << watch.validation_errors()[0];
}

// Only exactly "1" or "oui" asks for the layer; anything else leaves it off without a line.
TEST(Contexte, ValidationRequestIsExact) {
    ::setenv("VK_DRIVER_FILES", rendu_test::lavapipe_icd, 0);
    ScopedEnv cache("SELVANE_CACHE_PIPELINES", "off");
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    const Case cases[] = {{std::nullopt, false}, {"yes", false},  {"true", false},
                          {"Oui", false},        {" oui", false}, {"oui ", false},
                          {"", false},           {"1", true},     {"oui", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        DiagnosticWatch watch;
        ScopedEnv validation("SELVANE_VALIDATION", c.value);
        auto made = rendu::create_vulkan_context(false, {}, {});
        ASSERT_TRUE(made) << made.error().chain();
        EXPECT_EQ((*made)->validation(), c.on);
        made->reset();
        const auto lines = watch.lines_with("\"sujet\":\"validation\"");
        if (c.on) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], R"({"message":"couche active","niveau":"info","sujet":"validation"})");
            EXPECT_TRUE(watch.validation_errors().empty());
        } else {
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
    }
}

// The window path's lists: surface instance extensions and the swapchain device extension.
// Extensions the driver lacks fail at the step that asked for them.
TEST(Contexte, ExtensionListsReachInstanceAndDevice) {
    ::setenv("VK_DRIVER_FILES", rendu_test::lavapipe_icd, 0);
    ScopedEnv cache("SELVANE_CACHE_PIPELINES", "off");
    ScopedEnv validation("SELVANE_VALIDATION", std::nullopt);
    const char* surface[] = {"VK_KHR_surface", "VK_KHR_xcb_surface"};
    const char* swapchain[] = {"VK_KHR_swapchain"};
    const char* missing[] = {"VK_NOT_an_extension"};
    {
        auto made = rendu::create_vulkan_context(false, surface, swapchain);
        ASSERT_TRUE(made) << made.error().chain();
        auto create = vkGetDeviceProcAddr((*made)->device, "vkCreateSwapchainKHR");
        EXPECT_NE(create, nullptr);
    }
    auto no_instance = rendu::create_vulkan_context(false, missing, {});
    ASSERT_FALSE(no_instance);
    EXPECT_EQ(no_instance.error().context(), "création de l'instance Vulkan");
    EXPECT_EQ(no_instance.error().result(), VK_ERROR_EXTENSION_NOT_PRESENT);

    const auto before = rendu::memory_counters();
    auto no_device = rendu::create_vulkan_context(false, {}, missing);
    ASSERT_FALSE(no_device);
    EXPECT_EQ(no_device.error().context(), "création de l'appareil logique");
    EXPECT_EQ(no_device.error().result(), VK_ERROR_EXTENSION_NOT_PRESENT);
    EXPECT_EQ(rendu::memory_counters().live, before.live);
}

// Validation asked for on a machine without the layer: a warning line, no messenger, no failure.
TEST(Contexte, MissingValidationLayerIsOnlyAWarning) {
    ::setenv("VK_DRIVER_FILES", rendu_test::lavapipe_icd, 0);
    ScopedEnv cache("SELVANE_CACHE_PIPELINES", "off");
    ScopedEnv validation("SELVANE_VALIDATION", "oui");
    // The loader then searches for explicit layers only there.
    ScopedEnv layers("VK_LAYER_PATH", "/nonexistent-rendu-layers");
    DiagnosticWatch watch;
    auto made = rendu::create_vulkan_context(false, {}, {});
    ASSERT_TRUE(made) << made.error().chain();
    EXPECT_FALSE((*made)->validation());
    EXPECT_EQ(
        watch.lines_with("\"sujet\":\"validation\""),
        std::vector<std::string>{
            R"({"message":"VK_LAYER_KHRONOS_validation demandée mais absente","niveau":"alerte","sujet":"validation"})"});
}

TEST(Contexte, ValidationCallbackWritesOneSortedLine) {
    struct Case {
        VkDebugUtilsMessageSeverityFlagBitsEXT severity;
        VkDebugUtilsMessageTypeFlagsEXT types;
        const char* message;
        std::string line;
    };
    const Case cases[] = {
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
         "m\"x", R"({"genre":"VALIDATION","message":"m\"x","niveau":"alerte","sujet":"validation"})"},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
         VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
             VK_DEBUG_UTILS_MESSAGE_TYPE_DEVICE_ADDRESS_BINDING_BIT_EXT,
         "bad \xff byte",
         "{\"genre\":\"GENERAL | PERFORMANCE | DEVICE_ADDRESS_BINDING\",\"message\":\"bad \xEF\xBF\xBD "
         "byte\","
         "\"niveau\":\"faute\",\"sujet\":\"validation\"}"},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, 0, nullptr,
         R"({"genre":"","message":"","niveau":"info","sujet":"validation"})"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        auto previous = rendu::set_diagnostic_sink([&](std::string_view l) { lines.emplace_back(l); });
        VkDebugUtilsMessengerCallbackDataEXT data{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT};
        data.pMessage = c.message;
        EXPECT_EQ(rendu::validation_message_callback(c.severity, c.types, &data, nullptr), VK_FALSE);
        rendu::set_diagnostic_sink(std::move(previous));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    }
}

TEST(Erreur, DisplaysContextAndChainsCauses) {
    const auto bare = rendu::Error::vulkan(VK_ERROR_OUT_OF_DEVICE_MEMORY);
    EXPECT_EQ(bare.context(), "A device memory allocation has failed");
    EXPECT_EQ(bare.result(), VK_ERROR_OUT_OF_DEVICE_MEMORY);

    const auto step = rendu::Error::vulkan("création de l'appareil logique", VK_ERROR_FEATURE_NOT_PRESENT);
    EXPECT_EQ(step.context(), "création de l'appareil logique");
    EXPECT_EQ(step.chain(), "création de l'appareil logique: A requested feature is not supported");
    EXPECT_EQ(step.result(), VK_ERROR_FEATURE_NOT_PRESENT);
    EXPECT_NE(step.debug().find("context: \"création de l'appareil logique\""), std::string::npos);

    const auto wrapped =
        rendu::Error::message("plafond", VK_ERROR_TOO_MANY_OBJECTS).with_context("allocation d'un tampon");
    EXPECT_EQ(wrapped.chain(), "allocation d'un tampon: plafond");
    EXPECT_EQ(wrapped.result(), VK_ERROR_TOO_MANY_OBJECTS);
    EXPECT_EQ(rendu::Error("aucun appareil Vulkan").result(), std::nullopt);

    EXPECT_EQ(rendu::result_name(VK_ERROR_OUT_OF_DEVICE_MEMORY), "ERROR_OUT_OF_DEVICE_MEMORY");
    EXPECT_EQ(rendu::result_text(VK_ERROR_OUT_OF_POOL_MEMORY), "ERROR_OUT_OF_POOL_MEMORY");
    EXPECT_EQ(rendu::result_text(VK_ERROR_UNKNOWN).substr(0, 27), "An unknown error has occurr");
}

TEST(Json, WritesCompactWithKeysInByteOrder) {
    rendu::Json o = rendu::Json::object();
    o.set("b", 1).set("a", rendu::Json::array().push(true).push(nullptr)).set("10", -3).set("2", "é\n\x01");
    o.set("f", 12.0).set("g", 0.5).set("h", std::numeric_limits<double>::infinity());
    EXPECT_EQ(o.dump(),
              "{\"10\":-3,\"2\":\"é\\n\\u0001\",\"a\":[true,null],\"b\":1,\"f\":12.0,\"g\":0.5,\"h\":null}");
}

}  // namespace
