#include "rendu/contexte.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "rendu/json.h"
#include "rendu/memoire.h"

namespace rendu {

namespace {

constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

// Count, then fill; a fill that answers VK_INCOMPLETE means the list grew meanwhile: ask again.
template <class T, class Enumerate>
Result<std::vector<T>> enumerate(Enumerate&& call) {
    for (;;) {
        uint32_t count = 0;
        VkResult r = call(&count, nullptr);
        if (r != VK_SUCCESS && r != VK_INCOMPLETE) return fail(r);
        std::vector<T> items(count);
        r = call(&count, items.data());
        if (r == VK_INCOMPLETE) continue;
        if (r != VK_SUCCESS) return fail(r);
        items.resize(count);
        return items;
    }
}

bool validation_requested() {
    const char* v = std::getenv("SELVANE_VALIDATION");
    if (!v) return false;
    const std::string_view value(v);
    return value == "oui" || value == "1";
}

void write_validation_line(const char* niveau, const char* message) {
    write_diagnostic(Json::object().set("message", message).set("niveau", niveau).set("sujet", "validation"));
}

int adapter_score(VkPhysicalDeviceType type, bool software) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return software ? 10 : 100;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return software ? 10 : 50;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return software ? 100 : 10;
        default:
            return 10;
    }
}

std::string version_text(uint32_t v) {
    return std::to_string(v >> 22) + "." + std::to_string((v >> 12) & 0x3FF) + "." +
           std::to_string(v & 0xFFF);
}

bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
    for (const auto& e : list) {
        if (std::strcmp(e.extensionName, name) == 0) return true;
    }
    return false;
}

// Steps 1 to 6: loader check, instance, validation layer and messenger.
Result<void> create_instance(Contexte& ctx, std::span<const char* const> instance_extensions) {
    if (vkGetInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance") == nullptr) {
        return fail(Error("le chargeur ne fournit pas vkCreateInstance")
                        .with_context("Vulkan introuvable : aucune vulkan-1.dll / libvulkan.so chargeable"));
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "selvane";
    app.applicationVersion = 0;
    app.pEngineName = "selvane";
    app.engineVersion = 0;
    app.apiVersion = VK_API_VERSION_1_3;

    std::vector<const char*> extensions(instance_extensions.begin(), instance_extensions.end());
    std::vector<const char*> layers;
    const bool requested = validation_requested();
    if (requested) {
        auto available = enumerate<VkLayerProperties>(
            [](uint32_t* n, VkLayerProperties* p) { return vkEnumerateInstanceLayerProperties(n, p); });
        if (!available) return fail(std::move(available.error()));
        bool found = false;
        for (const auto& l : *available) {
            if (std::strcmp(l.layerName, validation_layer) == 0) found = true;
        }
        if (found) {
            layers.push_back(validation_layer);
            extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
            write_validation_line("info", "couche active");
        } else {
            write_validation_line("alerte", "VK_LAYER_KHRONOS_validation demandée mais absente");
        }
    }

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledLayerCount = static_cast<uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (VkResult r = vkCreateInstance(&info, nullptr, &ctx.instance); r != VK_SUCCESS) {
        ctx.instance = VK_NULL_HANDLE;
        return fail(Error::vulkan("création de l'instance Vulkan", r));
    }

    if (requested && !layers.empty()) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(ctx.instance, "vkCreateDebugUtilsMessengerEXT"));
        ctx.destroy_debug_messenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(ctx.instance, "vkDestroyDebugUtilsMessengerEXT"));
        ctx.submit_debug_message = reinterpret_cast<PFN_vkSubmitDebugUtilsMessageEXT>(
            vkGetInstanceProcAddr(ctx.instance, "vkSubmitDebugUtilsMessageEXT"));
        if (!create || !ctx.destroy_debug_messenger) return fail(VK_ERROR_EXTENSION_NOT_PRESENT);
        VkDebugUtilsMessengerCreateInfoEXT m{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
        m.messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        m.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                        VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                        VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
        m.pfnUserCallback = validation_message_callback;
        if (VkResult r = create(ctx.instance, &m, nullptr, &ctx.debug_messenger); r != VK_SUCCESS) {
            ctx.debug_messenger = VK_NULL_HANDLE;
            return fail(r);
        }
    }
    return {};
}

// Steps 7 and 8: the adapter with the best score, the first one among equals.
Result<void> choose_adapter(Contexte& ctx, bool software) {
    auto adapters = enumerate<VkPhysicalDevice>(
        [&](uint32_t* n, VkPhysicalDevice* p) { return vkEnumeratePhysicalDevices(ctx.instance, n, p); });
    if (!adapters) return fail(std::move(adapters.error()));
    if (adapters->empty()) return fail("aucun appareil Vulkan");
    int best = -1;
    for (VkPhysicalDevice a : *adapters) {
        VkPhysicalDeviceProperties p;
        vkGetPhysicalDeviceProperties(a, &p);
        const int score = adapter_score(p.deviceType, software);
        if (score > best) {
            best = score;
            ctx.physical_device = a;
        }
    }
    vkGetPhysicalDeviceProperties(ctx.physical_device, &ctx.properties);
    ctx.appareil = utf8_lossy(std::string_view(
        ctx.properties.deviceName, strnlen(ctx.properties.deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE)));
    ctx.pilote = version_text(ctx.properties.driverVersion);
    ctx.logiciel = ctx.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    return {};
}

struct DeviceChoice {
    bool ray_queries = false;
    bool mesh = false;
    bool multi_draw = false;
    bool host_memory = false;
    VkQueueFamilyProperties family{};
};

// Steps 9 to 15: extensions, queue family, features, memory facts for the allocator, the device.
Result<void> create_device(Contexte& ctx, std::span<const char* const> device_extensions,
                           DeviceChoice& choice) {
    auto available = enumerate<VkExtensionProperties>([&](uint32_t* n, VkExtensionProperties* p) {
        return vkEnumerateDeviceExtensionProperties(ctx.physical_device, nullptr, n, p);
    });
    if (!available) return fail(std::move(available.error()));
    choice.ray_queries = has_extension(*available, VK_KHR_RAY_QUERY_EXTENSION_NAME) &&
                         has_extension(*available, VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
    choice.mesh = has_extension(*available, VK_EXT_MESH_SHADER_EXTENSION_NAME);
    choice.multi_draw = has_extension(*available, VK_EXT_MULTI_DRAW_EXTENSION_NAME);
    choice.host_memory = has_extension(*available, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);

    uint32_t family_count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(ctx.physical_device, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vkGetPhysicalDeviceQueueFamilyProperties(ctx.physical_device, &family_count, families.data());
    bool found = false;
    for (uint32_t i = 0; i < family_count; ++i) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
            ctx.queue_family = i;
            choice.family = families[i];
            found = true;
            break;
        }
    }
    if (!found) return fail("aucune file graphique");
    DeviceMemoryLimits limits;
    limits.max_allocation_count = ctx.properties.limits.maxMemoryAllocationCount;

    std::vector<const char*> extensions(device_extensions.begin(), device_extensions.end());
    if (choice.ray_queries) {
        extensions.push_back(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
        extensions.push_back(VK_KHR_RAY_QUERY_EXTENSION_NAME);
        extensions.push_back(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME);
    }
    if (choice.mesh) extensions.push_back(VK_EXT_MESH_SHADER_EXTENSION_NAME);
    if (choice.multi_draw) extensions.push_back(VK_EXT_MULTI_DRAW_EXTENSION_NAME);
    if (choice.host_memory) extensions.push_back(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);

    VkPhysicalDeviceFeatures have;
    vkGetPhysicalDeviceFeatures(ctx.physical_device, &have);
    if (!have.independentBlend) return fail("le rendu des vitrages requiert independentBlend");
    if (!have.fragmentStoresAndAtomics) return fail("le post-process requiert fragmentStoresAndAtomics");
    // Every texture page set is an array image bound once, so no shader indexes a descriptor array
    // dynamically: the feature is taken when present and its absence (lavapipe) is no refusal.
    auto& options = ctx.optional_features;
    options.sampled_image_array_dynamic_indexing = have.shaderSampledImageArrayDynamicIndexing;
    options.sampler_anisotropy = have.samplerAnisotropy;
    options.texture_compression_bc = have.textureCompressionBC;
    options.sparse_binding = have.sparseBinding && (choice.family.queueFlags & VK_QUEUE_SPARSE_BINDING_BIT);
    options.pipeline_statistics_query = have.pipelineStatisticsQuery;
    limits.sparse_usable = options.sparse_binding;

    VkPhysicalDeviceMaintenance3Properties maintenance3{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
    VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    props2.pNext = &maintenance3;
    vkGetPhysicalDeviceProperties2(ctx.physical_device, &props2);
    limits.max_allocation_size = maintenance3.maxMemoryAllocationSize;
    set_device_memory_limits(limits);

    vkGetPhysicalDeviceMemoryProperties(ctx.physical_device, &ctx.memory_properties);
    if (ctx.memory_properties.memoryHeapCount > VK_MAX_MEMORY_HEAPS) std::abort();
    std::vector<MemoryHeapInfo> heaps;
    for (uint32_t i = 0; i < ctx.memory_properties.memoryHeapCount; ++i) {
        const auto& h = ctx.memory_properties.memoryHeaps[i];
        heaps.push_back({h.size, (h.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0});
    }
    set_memory_heaps(std::move(heaps));

    VkPhysicalDeviceFeatures enabled{};
    enabled.independentBlend = VK_TRUE;
    enabled.fragmentStoresAndAtomics = VK_TRUE;
    enabled.shaderSampledImageArrayDynamicIndexing = options.sampled_image_array_dynamic_indexing;
    enabled.samplerAnisotropy = options.sampler_anisotropy;
    enabled.textureCompressionBC = options.texture_compression_bc;
    enabled.sparseBinding = options.sparse_binding;
    enabled.pipelineStatisticsQuery = options.pipeline_statistics_query;

    VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    v13.synchronization2 = VK_TRUE;
    v13.dynamicRendering = VK_TRUE;
    // glslc's 1.3 target writes compute work-group sizes in a form that needs maintenance4; the
    // feature is core in 1.3 but still has to be switched on, so it is taken whenever present.
    VkPhysicalDeviceVulkan13Features have13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 have2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    have2.pNext = &have13;
    vkGetPhysicalDeviceFeatures2(ctx.physical_device, &have2);
    v13.maintenance4 = choice.mesh || have13.maintenance4;
    VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    v12.scalarBlockLayout = VK_TRUE;
    v12.bufferDeviceAddress = VK_TRUE;
    v12.pNext = &v13;
    void* head = &v12;
    VkPhysicalDeviceAccelerationStructureFeaturesKHR as{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR};
    VkPhysicalDeviceRayQueryFeaturesKHR rq{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR};
    if (choice.ray_queries) {
        as.accelerationStructure = VK_TRUE;
        as.pNext = head;
        rq.rayQuery = VK_TRUE;
        rq.pNext = &as;
        head = &rq;
    }
    VkPhysicalDeviceMeshShaderFeaturesEXT ms{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MESH_SHADER_FEATURES_EXT};
    if (choice.mesh) {
        ms.taskShader = VK_TRUE;
        ms.meshShader = VK_TRUE;
        ms.pNext = head;
        head = &ms;
    }
    VkPhysicalDeviceMultiDrawFeaturesEXT md{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTI_DRAW_FEATURES_EXT};
    if (choice.multi_draw) {
        md.multiDraw = VK_TRUE;
        md.pNext = head;
        head = &md;
    }

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = ctx.queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;

    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = head;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.pEnabledFeatures = &enabled;
    if (VkResult r = vkCreateDevice(ctx.physical_device, &info, nullptr, &ctx.device); r != VK_SUCCESS) {
        ctx.device = VK_NULL_HANDLE;
        return fail(Error::vulkan("création de l'appareil logique", r));
    }
    vkGetDeviceQueue(ctx.device, ctx.queue_family, 0, &ctx.queue);
    ctx.pipeline_store.device = ctx.device;
    return {};
}

void open_cache(Contexte& ctx) {
    auto& key = ctx.cache_key;
    std::memcpy(key.pipeline_cache_uuid.data(), ctx.properties.pipelineCacheUUID, VK_UUID_SIZE);
    key.vendor_id = ctx.properties.vendorID;
    key.device_id = ctx.properties.deviceID;
    key.driver_version = ctx.properties.driverVersion;
    if (auto dir = pipeline_cache_dir()) {
        std::string path = *dir;
        if (!path.empty() && path.back() != '/') path += '/';
        ctx.cache_file = path + pipeline_cache_file_name(key);
    }
    ctx.pipeline_store.cache = open_pipeline_cache(ctx.device, key, ctx.cache_file);
}

void load_ray_functions(Contexte& ctx) {
    AccelerationStructureFunctions f;
    auto load = [&](const char* name) { return vkGetDeviceProcAddr(ctx.device, name); };
    f.create =
        reinterpret_cast<PFN_vkCreateAccelerationStructureKHR>(load("vkCreateAccelerationStructureKHR"));
    f.destroy =
        reinterpret_cast<PFN_vkDestroyAccelerationStructureKHR>(load("vkDestroyAccelerationStructureKHR"));
    f.build_sizes = reinterpret_cast<PFN_vkGetAccelerationStructureBuildSizesKHR>(
        load("vkGetAccelerationStructureBuildSizesKHR"));
    f.cmd_build = reinterpret_cast<PFN_vkCmdBuildAccelerationStructuresKHR>(
        load("vkCmdBuildAccelerationStructuresKHR"));
    f.device_address = reinterpret_cast<PFN_vkGetAccelerationStructureDeviceAddressKHR>(
        load("vkGetAccelerationStructureDeviceAddressKHR"));
    ctx.acceleration_structure = f;

    VkPhysicalDeviceAccelerationStructurePropertiesKHR as{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_PROPERTIES_KHR};
    VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    props2.pNext = &as;
    vkGetPhysicalDeviceProperties2(ctx.physical_device, &props2);
    ctx.scratch_alignment = std::max<uint32_t>(256, as.minAccelerationStructureScratchOffsetAlignment);
}

}  // namespace

Result<std::unique_ptr<Contexte>> create_vulkan_context(bool software,
                                                        std::span<const char* const> instance_extensions,
                                                        std::span<const char* const> device_extensions) {
    // Built in place: on a failing step the destructor takes down what exists so far.
    auto ctx = std::make_unique<Contexte>();
    if (auto r = create_instance(*ctx, instance_extensions); !r) return fail(std::move(r.error()));
    if (auto r = choose_adapter(*ctx, software); !r) return fail(std::move(r.error()));
    DeviceChoice choice;
    if (auto r = create_device(*ctx, device_extensions, choice); !r) return fail(std::move(r.error()));
    open_cache(*ctx);
    if (choice.ray_queries) load_ray_functions(*ctx);
    ctx->timestamp_period =
        choice.family.timestampValidBits != 0 ? ctx->properties.limits.timestampPeriod : 0.0f;
    ctx->rayons = choice.ray_queries;
    ctx->mesh_shaders = choice.mesh;
    if (choice.multi_draw)
        ctx->draw_multi_indexed = reinterpret_cast<PFN_vkCmdDrawMultiIndexedEXT>(
            vkGetDeviceProcAddr(ctx->device, "vkCmdDrawMultiIndexedEXT"));
    return ctx;
}

Contexte::~Contexte() {
    if (device != VK_NULL_HANDLE) {
        vkDeviceWaitIdle(device);
        save_pipeline_cache(pipeline_store, cache_file, cache_key, cache_saved_count);
        if (pipeline_store.cache != VK_NULL_HANDLE)
            vkDestroyPipelineCache(device, pipeline_store.cache, nullptr);
        pipeline_store.cache = VK_NULL_HANDLE;
        release_all_device_memory(*this);
        vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
    }
    if (debug_messenger != VK_NULL_HANDLE) destroy_debug_messenger(instance, debug_messenger, nullptr);
    debug_messenger = VK_NULL_HANDLE;
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
    instance = VK_NULL_HANDLE;
}

std::optional<uint32_t> find_memory_type(const Contexte& contexte, uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted) {
    const auto& mp = contexte.memory_properties;
    for (uint32_t i = 0; i < mp.memoryTypeCount; ++i) {
        if ((type_bits & (1u << i)) && (mp.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
    }
    return std::nullopt;
}

Result<void> run_one_time_commands(const Contexte& contexte,
                                   const std::function<void(VkCommandBuffer)>& record) {
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool_info.queueFamilyIndex = contexte.queue_family;
    VkCommandPool pool = VK_NULL_HANDLE;
    if (VkResult r = vkCreateCommandPool(contexte.device, &pool_info, nullptr, &pool); r != VK_SUCCESS) {
        return fail(r);
    }
    auto run = [&]() -> VkResult {
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.commandPool = pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        VkCommandBuffer cmd = VK_NULL_HANDLE;
        if (VkResult r = vkAllocateCommandBuffers(contexte.device, &alloc, &cmd); r != VK_SUCCESS) return r;
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        if (VkResult r = vkBeginCommandBuffer(cmd, &begin); r != VK_SUCCESS) return r;
        record(cmd);
        if (VkResult r = vkEndCommandBuffer(cmd); r != VK_SUCCESS) return r;
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cmd;
        if (VkResult r = vkQueueSubmit(contexte.queue, 1, &submit, VK_NULL_HANDLE); r != VK_SUCCESS) return r;
        return vkQueueWaitIdle(contexte.queue);
    };
    const VkResult r = run();
    vkDestroyCommandPool(contexte.device, pool, nullptr);
    if (r != VK_SUCCESS) return fail(r);
    return {};
}

std::string context_summary_json(const Contexte& contexte) {
    const auto& o = contexte.optional_features;
    Json options = Json::object()
                       .set("anisotropie", o.sampler_anisotropy)
                       .set("compression_bc", o.texture_compression_bc)
                       .set("epars", o.sparse_binding)
                       .set("indexation_dynamique", o.sampled_image_array_dynamic_indexing);
    return Json::object()
        .set("appareil", contexte.appareil)
        .set("fonctions_optionnelles", std::move(options))
        .set("logiciel", contexte.logiciel)
        .set("mesh_shaders", contexte.mesh_shaders)
        .set("pilote", contexte.pilote)
        .set("rayons", contexte.rayons)
        .dump();
}

VKAPI_ATTR VkBool32 VKAPI_CALL validation_message_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                           VkDebugUtilsMessageTypeFlagsEXT types,
                                                           const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                           void* /*user_data*/) {
    const std::string message = data && data->pMessage ? utf8_lossy(data->pMessage) : std::string();
    const char* niveau = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)     ? "faute"
                         : (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) ? "alerte"
                                                                                        : "info";
    static constexpr std::pair<VkDebugUtilsMessageTypeFlagsEXT, const char*> names[] = {
        {VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT, "GENERAL"},
        {VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, "VALIDATION"},
        {VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT, "PERFORMANCE"},
        {VK_DEBUG_UTILS_MESSAGE_TYPE_DEVICE_ADDRESS_BINDING_BIT_EXT, "DEVICE_ADDRESS_BINDING"},
    };
    std::string genre;
    for (const auto& [bit, name] : names) {
        if (!(types & bit)) continue;
        if (!genre.empty()) genre += " | ";
        genre += name;
    }
    write_diagnostic(Json::object()
                         .set("genre", genre)
                         .set("message", message)
                         .set("niveau", niveau)
                         .set("sujet", "validation"));
    return VK_FALSE;
}

}  // namespace rendu
