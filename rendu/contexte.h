#pragma once
// The GPU context: instance, chosen adapter, logical device with its one graphics queue, the
// pipeline cache, and the device facts every other part of the library reads. Made once by
// `create_vulkan_context`, passed by reference everywhere, destroyed last: everything made with it
// (buffers, images, pipelines, the renderer) must be destroyed before it.
//
// Vulkan is called through the C API (the loader's exported entry points); extension functions are
// loaded through vkGet*ProcAddr.
#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "rendu/erreur.h"

namespace rendu {

// Identity of the adapter and driver, which names and checks the pipeline-cache file.
struct PipelineCacheKey {
    std::array<uint8_t, VK_UUID_SIZE> pipeline_cache_uuid{};
    uint32_t vendor_id = 0;
    uint32_t device_id = 0;
    uint32_t driver_version = 0;
};

// Pipeline-creation figures, shared between the context and whoever reads them.
struct PipelineStats {
    std::atomic<uint64_t> created{0};
    std::atomic<uint64_t> late{0};
    std::atomic<uint64_t> micros{0};
    // Set by the renderer once its start-up pipelines exist.
    std::atomic<bool> late_flag{false};
};

// What pipeline creation goes through: the device, the cache (may be null) and the figures.
struct PipelineStore {
    VkDevice device = VK_NULL_HANDLE;
    VkPipelineCache cache = VK_NULL_HANDLE;
    std::shared_ptr<PipelineStats> stats = std::make_shared<PipelineStats>();
};

// The ray-query functions, loaded only when ray queries are enabled.
struct AccelerationStructureFunctions {
    PFN_vkCreateAccelerationStructureKHR create = nullptr;
    PFN_vkDestroyAccelerationStructureKHR destroy = nullptr;
    PFN_vkGetAccelerationStructureBuildSizesKHR build_sizes = nullptr;
    PFN_vkCmdBuildAccelerationStructuresKHR cmd_build = nullptr;
    PFN_vkGetAccelerationStructureDeviceAddressKHR device_address = nullptr;
};

// Features that pictures do not depend on: switched on when the adapter has them, else left off.
struct OptionalFeatures {
    bool sampler_anisotropy = false;
    bool texture_compression_bc = false;
    bool sparse_binding = false;
    // Dynamic indexing of sampled-image arrays; our descriptor layout never needs it.
    bool sampled_image_array_dynamic_indexing = false;
    // Pipeline-statistics queries; only the frame bench counts with them.
    bool pipeline_statistics_query = false;
};

struct Contexte {
    Contexte() = default;
    Contexte(const Contexte&) = delete;
    Contexte& operator=(const Contexte&) = delete;
    // The teardown: waits for the device, saves the pipeline cache, returns all device memory of
    // this device, destroys the device, the messenger and the instance.
    ~Contexte();

    std::string appareil;   // adapter name (UTF-8, invalid sequences replaced)
    std::string pilote;     // driver version "major.minor.patch"
    bool logiciel = false;  // the adapter is a CPU device
    bool rayons = false;    // ray queries enabled
    bool mesh_shaders = false;
    // vkCmdDrawMultiIndexedEXT when the device offers it (several index ranges in one draw).
    PFN_vkCmdDrawMultiIndexedEXT draw_multi_indexed = nullptr;

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT debug_messenger = VK_NULL_HANDLE;
    PFN_vkDestroyDebugUtilsMessengerEXT destroy_debug_messenger = nullptr;
    PFN_vkSubmitDebugUtilsMessageEXT submit_debug_message = nullptr;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory_properties{};
    OptionalFeatures optional_features;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queue_family = 0;
    VkQueue queue = VK_NULL_HANDLE;

    PipelineStore pipeline_store;
    std::optional<std::string> cache_file;  // absent when the cache is switched off
    uint64_t cache_saved_count = 0;
    PipelineCacheKey cache_key;

    std::optional<AccelerationStructureFunctions> acceleration_structure;
    uint32_t scratch_alignment = 256;
    float timestamp_period = 0.0f;  // ns per tick; 0 when the queue family has no timestamps

    // True when the validation layer is active and its messages reach the diagnostic lines.
    bool validation() const { return debug_messenger != VK_NULL_HANDLE; }
};

// `software` prefers a CPU adapter; the extension lists are the caller's (the window path asks for
// the surface instance extensions and "VK_KHR_swapchain"; offscreen users pass none).
// `SELVANE_VALIDATION` exactly "oui" or "1" turns on the Khronos validation layer when present.
Result<std::unique_ptr<Contexte>> create_vulkan_context(bool software,
                                                        std::span<const char* const> instance_extensions,
                                                        std::span<const char* const> device_extensions);

// First memory type allowed by `type_bits` whose flags hold every `wanted` flag. Callers turn none
// into "aucun type de mémoire ne convient".
std::optional<uint32_t> find_memory_type(const Contexte& contexte, uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted);

// Records one primary command buffer through `record`, submits it and waits for the queue.
Result<void> run_one_time_commands(const Contexte& contexte,
                                   const std::function<void(VkCommandBuffer)>& record);

// One compact JSON object: "appareil", "fonctions_optionnelles" (object of bools), "logiciel",
// "mesh_shaders", "pilote", "rayons".
std::string context_summary_json(const Contexte& contexte);

// The debug messenger's callback: one "validation" diagnostic line per message.
VKAPI_ATTR VkBool32 VKAPI_CALL validation_message_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                           VkDebugUtilsMessageTypeFlagsEXT types,
                                                           const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                           void* user_data);

// Provided by the pipeline-cache module (cache_pipelines.cpp), called by creation and teardown:
// - the cache directory (none when switched off) and the file name for a key;
std::optional<std::string> pipeline_cache_dir();
std::string pipeline_cache_file_name(const PipelineCacheKey& key);
// - opening at creation: reads and checks `cache_file`, creates the VkPipelineCache on `device`
//   (null when even an empty one cannot be made) and writes the opening line; never fails;
VkPipelineCache open_pipeline_cache(VkDevice device, const PipelineCacheKey& key,
                                    const std::optional<std::string>& cache_file);
// - saving at teardown, after the device is idle; updates `saved_count` after a write.
void save_pipeline_cache(const PipelineStore& store, const std::optional<std::string>& cache_file,
                         const PipelineCacheKey& key, uint64_t& saved_count);

}  // namespace rendu
