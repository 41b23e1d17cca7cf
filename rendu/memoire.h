#pragma once
// Device memory: every VkDeviceMemory of the program is obtained with `allocate_device_memory` and
// returned with `free_device_memory`. A process-wide registry counts live allocations per origin
// (a short text naming who asked), refuses new ones at the device's cap, and feeds the statistics.
// Small device-local buffers share 256 MiB blocks instead of taking one allocation each.
//
// Lock order: shared-block registry, then allocation registry; the heap list is never nested.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rendu/erreur.h"
#include "rendu/json.h"

namespace rendu {

struct Contexte;

// ---- Device limits and settings ------------------------------------------------------------

// Recorded by context creation before any allocation; a later context overwrites them.
struct DeviceMemoryLimits {
    uint64_t max_allocation_size = 0;   // 0: not reported
    uint64_t max_allocation_count = 0;  // 0: not reported
    bool sparse_usable = false;
};
DeviceMemoryLimits device_memory_limits();
void set_device_memory_limits(const DeviceMemoryLimits& limits);

// The settings are read from the environment at every call.
// Device limit, lowered by SELVANE_TAILLE_MAX_ALLOCATION; UINT64_MAX means unlimited.
uint64_t max_allocation_size();
// SELVANE_PLAFOND_ALLOCATIONS, the simulated cap on live allocations.
std::optional<uint64_t> allocation_cap();
// The cap `allocate_device_memory` enforces: the device count lowered by the simulated cap.
std::optional<uint64_t> effective_allocation_cap();
// False only when SELVANE_SOUS_ALLOCATION is exactly "0".
bool suballocation_enabled();
// False when the device cannot, or SELVANE_EPARS is exactly "0".
bool sparse_enabled();

// ---- Allocator ----------------------------------------------------------------------------

// Allocates `info` (its extension chain passed as it is). Refused, without a Vulkan call, once the
// live count has reached the effective cap.
Result<VkDeviceMemory> allocate_device_memory(const Contexte& contexte, const VkMemoryAllocateInfo& info,
                                              std::string_view origin);
// Frees one allocation; a null handle does nothing.
void free_device_memory(const Contexte& contexte, VkDeviceMemory memory);

struct MemoryCounters {
    uint64_t live = 0;        // allocations currently registered
    uint64_t peak = 0;        // highest live count reached
    uint64_t total = 0;       // successful allocations since start
    uint64_t live_bytes = 0;  // their bytes
};
MemoryCounters memory_counters();

struct OriginAllocations {
    std::string origin;
    uint64_t allocations = 0;
    uint64_t bytes = 0;
};
// One record per origin of the registered allocations, ordered by origin.
std::vector<OriginAllocations> live_allocations_by_origin();

// ---- Shared blocks -------------------------------------------------------------------------

inline constexpr uint64_t TAILLE_BLOC = 268'435'456;  // every shared block, 256 MiB
inline constexpr uint64_t SEUIL_SOUS = 67'108'864;    // the largest slice asked for, 64 MiB

struct SharedSliceRef {
    VkDeviceMemory memory = VK_NULL_HANDLE;  // the block's memory
    uint64_t offset = 0;                     // where the slice starts in it
    uint64_t block = 0;                      // block number, 1-based
};

// Places `size` bytes (at most SEUIL_SOUS) at a multiple of max(alignment, 256) in the first
// block of memory type `type` on this device that has room, opening a block when none has.
Result<SharedSliceRef> allocate_shared_slice(const Contexte& contexte, uint64_t size, uint64_t alignment,
                                             uint32_t type, std::string_view origin);
// Returns a slice; unknown block numbers change nothing. An emptied block is freed when another
// empty block of its type and device already exists, else kept as reserve.
void release_shared_slice(const Contexte& contexte, uint64_t block, uint64_t offset, uint64_t size);
// Frees this device's empty blocks, the reserve included, so that what stays registered is only
// what owners still hold.
void release_spare_shared_blocks(const Contexte& contexte);
// Context teardown: frees this device's blocks and whatever allocations of it are still recorded.
void release_all_device_memory(const Contexte& contexte);

// Inspection: the free ranges (offset, length) of block `block` in ascending offset order; none
// when the number names no live block.
std::optional<std::vector<std::pair<uint64_t, uint64_t>>> shared_block_free_ranges(uint64_t block);
// The bytes of block `block` where the block stays mapped (a CPU device), else null: a reader of a
// slice there must go through them, since the memory cannot be mapped a second time.
uint8_t* shared_block_host_bytes(uint64_t block);

// ---- Statistics ----------------------------------------------------------------------------

struct MemoryHeapInfo {
    uint64_t size = 0;
    bool device_local = false;
};
// Recorded by context creation.
void set_memory_heaps(std::vector<MemoryHeapInfo> heaps);

// The state of device memory as one object ("epars", "octets_vivants", "origines", "par_type",
// "pic", "plafond", "plafond_simule", "sous_allocation", "tas", "taille_max_allocation_mio",
// "total_depuis_demarrage", "vivantes"). `.dump()` gives its text.
Json memory_stats_json();
// The member "sous_allocation": the shared blocks' summary.
Json shared_blocks_json();

}  // namespace rendu
