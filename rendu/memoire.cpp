#include "rendu/memoire.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "rendu/contexte.h"

namespace rendu {

namespace {

// ---- Settings ------------------------------------------------------------------------------

std::optional<std::string_view> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string_view(v);
}

// A byte count or count: decimal after trimming white space, an optional "+"; 0 counts as unset.
std::optional<uint64_t> env_count(const char* name) {
    auto v = env(name);
    if (!v) return std::nullopt;
    std::string_view s = *v;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value == 0) return std::nullopt;
    return value;
}

std::string mio(uint64_t bytes) {
    return std::to_string(bytes >> 20);
}

// ---- Process-wide state ----------------------------------------------------------------------

// Written before any allocation by context creation, read without a lock.
std::atomic<uint64_t> limit_size{0};
std::atomic<uint64_t> limit_count{0};
std::atomic<bool> limit_sparse{false};

std::atomic<uint64_t> live_count{0};
std::atomic<uint64_t> peak_count{0};
std::atomic<uint64_t> total_count{0};
std::atomic<uint64_t> live_bytes{0};

struct LiveAllocation {
    std::string origin;
    uint64_t size = 0;
    uint32_t memory_type = 0;
    VkDevice device = VK_NULL_HANDLE;
};

struct AllocationRegistry {
    std::mutex mutex;
    std::unordered_map<VkDeviceMemory, LiveAllocation> live;
};

// The registries are never destroyed: a context held by a static object is torn down at exit,
// perhaps after statics made later than it, and still frees its memory through them.
AllocationRegistry& allocation_registry() {
    static auto* const registry = new AllocationRegistry;
    return *registry;
}

struct SharedBlock {
    VkDevice device = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint64_t size = TAILLE_BLOC;
    std::map<uint64_t, uint64_t> free_ranges;  // offset -> length
    uint64_t live_slices = 0;
    uint32_t memory_type = 0;
    // The block's bytes when they are plain process memory (a CPU device), else null.
    uint8_t* host = nullptr;
};

struct SharedSlice {
    uint64_t size = 0;
    std::string origin;
};

struct SharedBlockRegistry {
    std::mutex mutex;
    bool used = false;
    // Slot i holds block number i + 1; slots are never removed nor reused.
    std::vector<std::optional<SharedBlock>> blocks;
    std::map<std::pair<uint64_t, uint64_t>, SharedSlice> slices;  // (block, offset)
};

SharedBlockRegistry& block_registry() {
    static auto* const registry = new SharedBlockRegistry;
    return *registry;
}

struct HeapList {
    std::mutex mutex;
    std::vector<MemoryHeapInfo> heaps;
};

HeapList& heap_list() {
    static auto* const list = new HeapList;
    return *list;
}

// Origins ordered by allocation count, most first, ties by text.
std::vector<OriginAllocations> origins_by_count() {
    auto list = live_allocations_by_origin();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.allocations != b.allocations) return a.allocations > b.allocations;
        return a.origin < b.origin;
    });
    return list;
}

std::string refusal_message(uint64_t live, uint64_t cap, bool simulated, std::string_view origin) {
    std::string list;
    auto origins = origins_by_count();
    for (size_t i = 0; i < origins.size() && i < 5; ++i) {
        if (i) list += ", ";
        list += origins[i].origin + " \u00D7" + std::to_string(origins[i].allocations) + " (" +
                mio(origins[i].bytes) + " Mio)";
    }
    return "allocation mémoire refusée : " + std::to_string(live) + " allocations vivantes, plafond " +
           std::to_string(cap) + (simulated ? " (simulé par SELVANE_PLAFOND_ALLOCATIONS)" : "") +
           " (maxMemoryAllocationCount ; VK_ERROR_TOO_MANY_OBJECTS) \u2014 demandée par " +
           std::string(origin) + " ; principales origines : " + list;
}

// First fit at a multiple of `align`; the offset of the slice, or none when nothing fits.
// On a CPU device a block is ordinary process memory: the pages a buffer wrote stay resident after
// the buffer is gone, so the block grows to the most it ever held at once, spread over its whole
// range as slices come and go. Mapping it lets freed ranges hand their pages back.
uint8_t* host_bytes_of_block(const Contexte& contexte, VkDeviceMemory memory, uint32_t type) {
    if (!contexte.logiciel || type >= contexte.memory_properties.memoryTypeCount) return nullptr;
    if (!(contexte.memory_properties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT))
        return nullptr;
    void* mapped = nullptr;
    if (vkMapMemory(contexte.device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) return nullptr;
    return static_cast<uint8_t*>(mapped);
}

// Drops the whole pages inside the free range [offset, offset + length) of a mapped block: a later
// slice there starts on fresh zero pages, which a new buffer's undefined contents allow.
void drop_free_pages(const SharedBlock& block, uint64_t offset, uint64_t length) {
    if (!block.host) return;
    static const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t base = reinterpret_cast<uintptr_t>(block.host);
    const uint64_t from = (base + offset + page - 1) / page * page;
    const uint64_t to = (base + offset + length) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

std::optional<uint64_t> first_fit_in_block(SharedBlock& block, uint64_t align, uint64_t size) {
    for (auto it = block.free_ranges.begin(); it != block.free_ranges.end(); ++it) {
        const auto [o, len] = *it;
        const uint64_t s = (o + align - 1) / align * align;
        if (s + size > o + len) continue;
        block.free_ranges.erase(it);
        if (s > o) block.free_ranges.emplace(o, s - o);
        if (s + size < o + len) block.free_ranges.emplace(s + size, o + len - s - size);
        block.live_slices += 1;
        return s;
    }
    return std::nullopt;
}

}  // namespace

// ---- Limits and settings ---------------------------------------------------------------------

DeviceMemoryLimits device_memory_limits() {
    return {limit_size.load(), limit_count.load(), limit_sparse.load()};
}

void set_device_memory_limits(const DeviceMemoryLimits& limits) {
    limit_size.store(limits.max_allocation_size);
    limit_count.store(limits.max_allocation_count);
    limit_sparse.store(limits.sparse_usable);
}

uint64_t max_allocation_size() {
    const uint64_t device = limit_size.load();
    if (auto v = env_count("SELVANE_TAILLE_MAX_ALLOCATION")) return device != 0 ? std::min(device, *v) : *v;
    return device != 0 ? device : std::numeric_limits<uint64_t>::max();
}

std::optional<uint64_t> allocation_cap() {
    return env_count("SELVANE_PLAFOND_ALLOCATIONS");
}

std::optional<uint64_t> effective_allocation_cap() {
    const uint64_t device = limit_count.load();
    const auto simulated = allocation_cap();
    if (device != 0) return simulated ? std::min(device, *simulated) : device;
    return simulated;
}

bool suballocation_enabled() {
    return env("SELVANE_SOUS_ALLOCATION") != std::optional<std::string_view>("0");
}

bool sparse_enabled() {
    if (!limit_sparse.load()) return false;
    return env("SELVANE_EPARS") != std::optional<std::string_view>("0");
}

// ---- Allocator ---------------------------------------------------------------------------------

Result<VkDeviceMemory> allocate_device_memory(const Contexte& contexte, const VkMemoryAllocateInfo& info,
                                              std::string_view origin) {
    const uint64_t live = live_count.load();
    if (auto cap = effective_allocation_cap(); cap && live >= *cap) {
        return fail(Error::message(refusal_message(live, *cap, allocation_cap().has_value(), origin),
                                   VK_ERROR_TOO_MANY_OBJECTS));
    }

    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (VkResult r = vkAllocateMemory(contexte.device, &info, nullptr, &memory); r != VK_SUCCESS) {
        return fail(Error::message("vkAllocateMemory : " + result_name(r) + " (" +
                                       std::to_string(info.allocationSize) + " octets, type " +
                                       std::to_string(info.memoryTypeIndex) + ") \u2014 " +
                                       std::to_string(live) + " allocations vivantes, " +
                                       mio(live_bytes.load()) + " Mio ; demandée par " + std::string(origin),
                                   r));
    }

    const uint64_t n = live_count.fetch_add(1) + 1;
    uint64_t peak = peak_count.load();
    while (n > peak && !peak_count.compare_exchange_weak(peak, n)) {
    }
    total_count.fetch_add(1);
    const uint64_t b0 = live_bytes.fetch_add(info.allocationSize);
    const uint64_t b1 = b0 + info.allocationSize;
    if ((b0 >> 30) < (b1 >> 30)) {
        write_diagnostic(Json::object()
                             .set("allocations", n)
                             .set("derniere", std::string(origin))
                             .set("mio", b1 >> 20)
                             .set("sujet", "memoire_vulkan")
                             .set("taille_mio", info.allocationSize >> 20)
                             .set("type", info.memoryTypeIndex));
    }

    auto& registry = allocation_registry();
    std::lock_guard lock(registry.mutex);
    registry.live.insert_or_assign(memory, LiveAllocation{std::string(origin), info.allocationSize,
                                                          info.memoryTypeIndex, contexte.device});
    return memory;
}

void free_device_memory(const Contexte& contexte, VkDeviceMemory memory) {
    if (memory == VK_NULL_HANDLE) return;
    vkFreeMemory(contexte.device, memory, nullptr);
    auto& registry = allocation_registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.live.find(memory);
    if (it == registry.live.end()) return;
    live_count.fetch_sub(1);
    live_bytes.fetch_sub(it->second.size);
    registry.live.erase(it);
}

MemoryCounters memory_counters() {
    return {live_count.load(), peak_count.load(), total_count.load(), live_bytes.load()};
}

std::vector<OriginAllocations> live_allocations_by_origin() {
    std::map<std::string, OriginAllocations, std::less<>> by_origin;
    {
        auto& registry = allocation_registry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [memory, a] : registry.live) {
            auto& entry = by_origin[a.origin];
            entry.allocations += 1;
            entry.bytes += a.size;
        }
    }
    std::vector<OriginAllocations> out;
    out.reserve(by_origin.size());
    for (auto& [origin, entry] : by_origin) {
        entry.origin = origin;
        out.push_back(std::move(entry));
    }
    return out;
}

// ---- Shared blocks -------------------------------------------------------------------------------

Result<SharedSliceRef> allocate_shared_slice(const Contexte& contexte, uint64_t size, uint64_t alignment,
                                             uint32_t type, std::string_view origin) {
    const uint64_t align = std::max<uint64_t>(alignment, 256);
    auto& registry = block_registry();
    std::lock_guard lock(registry.mutex);
    registry.used = true;

    std::optional<uint64_t> offset;
    uint64_t number = 0;
    for (size_t i = 0; i < registry.blocks.size() && !offset; ++i) {
        auto& slot = registry.blocks[i];
        if (!slot || slot->memory_type != type || slot->device != contexte.device) continue;
        offset = first_fit_in_block(*slot, align, size);
        number = i + 1;
    }

    if (!offset) {
        // The block lock stays held across the allocation: lock order is blocks, then allocations.
        VkMemoryAllocateFlagsInfo flags{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
        flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        flags.deviceMask = 0;
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        info.pNext = &flags;
        info.allocationSize = TAILLE_BLOC;
        info.memoryTypeIndex = type;
        auto memory =
            allocate_device_memory(contexte, info, "bloc partagé (type " + std::to_string(type) + ")");
        if (!memory) return fail(std::move(memory.error()));
        SharedBlock block;
        block.device = contexte.device;
        block.memory = *memory;
        block.memory_type = type;
        block.host = host_bytes_of_block(contexte, *memory, type);
        block.free_ranges.emplace(0, TAILLE_BLOC);
        offset = first_fit_in_block(block, align, size);
        if (!offset) {
            // Only a caller asking for more than a block can get here.
            free_device_memory(contexte, *memory);
            return fail("tranche ≤ SEUIL_SOUS dans un bloc vide");
        }
        registry.blocks.push_back(std::move(block));
        number = registry.blocks.size();
    }

    registry.slices.insert_or_assign({number, *offset}, SharedSlice{size, std::string(origin)});
    return SharedSliceRef{registry.blocks[number - 1]->memory, *offset, number};
}

void release_shared_slice(const Contexte& contexte, uint64_t block, uint64_t offset, uint64_t size) {
    auto& registry = block_registry();
    VkDeviceMemory to_free = VK_NULL_HANDLE;
    {
        std::lock_guard lock(registry.mutex);
        registry.used = true;
        registry.slices.erase({block, offset});
        if (block == 0 || block > registry.blocks.size() || !registry.blocks[block - 1]) return;
        auto& b = *registry.blocks[block - 1];

        uint64_t o = offset;
        uint64_t z = size;
        auto next = b.free_ranges.lower_bound(o);
        if (next != b.free_ranges.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second == o) {
                o = prev->first;
                z += prev->second;
                b.free_ranges.erase(prev);
            }
        }
        if (auto after = b.free_ranges.find(o + z); after != b.free_ranges.end()) {
            z += after->second;
            b.free_ranges.erase(after);
        }
        b.free_ranges.emplace(o, z);
        drop_free_pages(b, o, z);
        if (b.live_slices > 0) b.live_slices -= 1;
        if (b.live_slices != 0) return;

        // Keep at most one empty block per type and device as reserve.
        for (size_t i = 0; i < registry.blocks.size(); ++i) {
            const auto& other = registry.blocks[i];
            if (i + 1 == block || !other) continue;
            if (other->memory_type == b.memory_type && other->device == b.device && other->live_slices == 0) {
                to_free = b.memory;
                registry.blocks[block - 1].reset();
                break;
            }
        }
    }
    if (to_free != VK_NULL_HANDLE) free_device_memory(contexte, to_free);
}

void release_spare_shared_blocks(const Contexte& contexte) {
    std::vector<VkDeviceMemory> spare;
    {
        auto& registry = block_registry();
        std::lock_guard lock(registry.mutex);
        registry.used = true;
        for (auto& slot : registry.blocks) {
            if (!slot || slot->device != contexte.device || slot->live_slices != 0) continue;
            spare.push_back(slot->memory);
            slot.reset();
        }
    }
    for (VkDeviceMemory m : spare)
        free_device_memory(contexte, m);
}

void release_all_device_memory(const Contexte& contexte) {
    std::vector<VkDeviceMemory> blocks;
    {
        auto& registry = block_registry();
        std::lock_guard lock(registry.mutex);
        registry.used = true;
        std::vector<uint64_t> numbers;
        for (size_t i = 0; i < registry.blocks.size(); ++i) {
            auto& slot = registry.blocks[i];
            if (!slot || slot->device != contexte.device) continue;
            blocks.push_back(slot->memory);
            numbers.push_back(i + 1);
            slot.reset();
        }
        std::erase_if(registry.slices, [&](const auto& entry) {
            return std::find(numbers.begin(), numbers.end(), entry.first.first) != numbers.end();
        });
    }
    for (VkDeviceMemory m : blocks)
        free_device_memory(contexte, m);

    // Whatever an owner leaked is freed too: destroying a device with live memory is invalid use.
    std::vector<VkDeviceMemory> leaked;
    {
        auto& registry = allocation_registry();
        std::lock_guard lock(registry.mutex);
        for (auto it = registry.live.begin(); it != registry.live.end();) {
            if (it->second.device != contexte.device) {
                ++it;
                continue;
            }
            live_count.fetch_sub(1);
            live_bytes.fetch_sub(it->second.size);
            leaked.push_back(it->first);
            it = registry.live.erase(it);
        }
    }
    for (VkDeviceMemory m : leaked)
        vkFreeMemory(contexte.device, m, nullptr);
}

std::optional<std::vector<std::pair<uint64_t, uint64_t>>> shared_block_free_ranges(uint64_t block) {
    auto& registry = block_registry();
    std::lock_guard lock(registry.mutex);
    if (block == 0 || block > registry.blocks.size() || !registry.blocks[block - 1]) return std::nullopt;
    const auto& ranges = registry.blocks[block - 1]->free_ranges;
    return std::vector<std::pair<uint64_t, uint64_t>>(ranges.begin(), ranges.end());
}

uint8_t* shared_block_host_bytes(uint64_t block) {
    auto& registry = block_registry();
    std::lock_guard lock(registry.mutex);
    if (block == 0 || block > registry.blocks.size() || !registry.blocks[block - 1]) return nullptr;
    return registry.blocks[block - 1]->host;
}

// ---- Statistics ----------------------------------------------------------------------------------

void set_memory_heaps(std::vector<MemoryHeapInfo> heaps) {
    auto& list = heap_list();
    std::lock_guard lock(list.mutex);
    list.heaps = std::move(heaps);
}

Json shared_blocks_json() {
    auto& registry = block_registry();
    std::lock_guard lock(registry.mutex);
    if (!registry.used) return Json::object().set("blocs", 0).set("tranches", 0);

    uint64_t blocks = 0, block_bytes = 0, free_bytes = 0;
    for (const auto& slot : registry.blocks) {
        if (!slot) continue;
        blocks += 1;
        block_bytes += slot->size;
        for (const auto& [o, len] : slot->free_ranges)
            free_bytes += len;
    }
    struct Totals {
        uint64_t slices = 0;
        uint64_t bytes = 0;
    };
    std::map<std::string, Totals, std::less<>> by_origin;
    for (const auto& [key, slice] : registry.slices) {
        auto& t = by_origin[slice.origin];
        t.slices += 1;
        t.bytes += slice.size;
    }
    std::vector<std::pair<std::string, Totals>> order(by_origin.begin(), by_origin.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second.slices > b.second.slices; });
    Json origins = Json::array();
    for (size_t i = 0; i < order.size() && i < 15; ++i) {
        origins.push(Json::object()
                         .set("mio", order[i].second.bytes >> 20)
                         .set("origine", order[i].first)
                         .set("tranches", order[i].second.slices));
    }
    return Json::object()
        .set("blocs", blocks)
        .set("mio_blocs", block_bytes >> 20)
        .set("mio_libres", free_bytes >> 20)
        .set("origines", std::move(origins))
        .set("tranches", static_cast<uint64_t>(registry.slices.size()));
}

Json memory_stats_json() {
    struct Totals {
        uint64_t allocations = 0;
        uint64_t bytes = 0;
    };
    std::map<uint32_t, Totals> by_type;
    {
        auto& registry = allocation_registry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [memory, a] : registry.live) {
            auto& t = by_type[a.memory_type];
            t.allocations += 1;
            t.bytes += a.size;
        }
    }
    Json par_type = Json::object();
    for (const auto& [type, t] : by_type) {
        par_type.set(std::to_string(type),
                     Json::object().set("allocations", t.allocations).set("mio", t.bytes >> 20));
    }

    Json origins = Json::array();
    auto list = origins_by_count();
    for (size_t i = 0; i < list.size() && i < 25; ++i) {
        origins.push(Json::object()
                         .set("allocations", list[i].allocations)
                         .set("mio", list[i].bytes >> 20)
                         .set("origine", list[i].origin));
    }

    Json stats = Json::object();
    stats.set("origines", std::move(origins));
    stats.set("par_type", std::move(par_type));
    stats.set("epars", sparse_enabled());
    stats.set("octets_vivants", live_bytes.load());
    stats.set("pic", peak_count.load());
    auto cap = effective_allocation_cap();
    stats.set("plafond", cap ? Json(*cap) : Json());
    auto simulated = allocation_cap();
    stats.set("plafond_simule", simulated ? Json(*simulated) : Json());
    const uint64_t max_size = max_allocation_size();
    stats.set("taille_max_allocation_mio",
              max_size == std::numeric_limits<uint64_t>::max() ? Json() : Json(max_size >> 20));
    stats.set("total_depuis_demarrage", total_count.load());
    stats.set("vivantes", live_count.load());

    Json tas = Json::array();
    {
        auto& list = heap_list();
        std::lock_guard lock(list.mutex);
        for (const auto& h : list.heaps)
            tas.push(Json::object().set("appareil", h.device_local).set("mio", h.size >> 20));
    }
    stats.set("tas", std::move(tas));
    stats.set("sous_allocation", shared_blocks_json());
    return stats;
}

}  // namespace rendu
