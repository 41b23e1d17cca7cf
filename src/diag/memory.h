#pragma once
// Every memory figure the program knows in one snapshot: the process's own counters (from
// /proc), the machine's physical memory, the counting allocator's totals, the renderer's device
// memory and the published gauges. It feeds the overlay's memory rows, the periodic "[memory]"
// log line, run markers and the end-of-run report.
//
// The heap figures cover C++ allocations only: memory that C libraries (SDL, the Vulkan driver,
// curl, libc) take from malloc directly is not in them, though it is in the working set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::diag {

// The renderer's latest device-memory sample, published by the frame routine.
struct VramSample {
    uint64_t used = 0;
    uint64_t budget = 0;
    uint64_t heap_size = 0;
    uint64_t host_visible_used = 0;
    uint64_t host_visible_budget = 0;
    // True when the figures came from the driver's budget report, false when counted by us.
    bool from_driver = false;

    bool operator==(const VramSample&) const = default;
};

// Replaces the sample (under a process-wide lock).
void publish_vram_sample(const VramSample& sample);
// The last sample, none before the first.
std::optional<VramSample> vram_sample();

// What the rendering library says about its device memory. The renderer registers it once it is
// up; without it the figures are 0.
struct GpuMemorySource {
    uint64_t (*live_allocation_count)() = nullptr;
    // Its allocator statistics as a compact JSON object (live bytes under "octets_vivants").
    std::string (*memory_stats_json)() = nullptr;
};
void set_gpu_memory_source(GpuMemorySource source);
// The statistics text, "{}" without a source.
std::string gpu_memory_stats_json();

struct MemorySnapshot {
    std::vector<std::pair<std::string_view, uint64_t>> gauges;
    std::optional<VramSample> vram;
    uint64_t working_set = 0;
    uint64_t peak_working_set = 0;
    uint64_t commit = 0;
    uint64_t total_phys = 0;
    uint64_t avail_phys = 0;
    uint64_t heap_live = 0;
    uint64_t heap_peak = 0;
    uint64_t gpu_allocations = 0;
    uint64_t gpu_live = 0;
};

// Safe on any thread; takes the sample lock for the copy only.
MemorySnapshot memory_snapshot();

// The value of "octets_vivants" when the text is an object holding it as a non-negative integer,
// else 0.
uint64_t gpu_live_bytes_from_stats(std::string_view stats_json);

// Compact JSON object (keys sorted) stored in run markers and crash records: working_set_mib,
// peak_working_set_mib, commit_mib, system_free_mib, heap_mib and heap_peak_mib (null while heap
// counting is off), vram_usage_mib, vram_budget_mib, vram_from_driver (null without a sample),
// vk_allocations, vk_mib, gauges.
std::string memory_snapshot_json(const MemorySnapshot& snapshot);

// The one-line "[memory] working set … MiB (peak …), commit … | Vulkan … |" summary.
std::string memory_summary_text(const MemorySnapshot& snapshot);

// Looks up the interface text of a message key.
using Translate = std::string (*)(std::string_view key);
// The English texts of the memory rows' keys (the key itself for any other), for callers that
// have no language table.
std::string english_memory_text(std::string_view key);

// One line per gauge, in list order: the translation of "debug.gauge." + name, a space, the value.
// "chunks" and "chunks_pending" make none (the streaming card shows them).
std::vector<std::string> gauge_lines(const std::vector<std::pair<std::string_view, uint64_t>>& gauges,
                                     Translate translate = english_memory_text);

using MemoryRow = std::pair<std::string, std::string>;  // message key, value text

// The overlay's memory rows for a snapshot: "debug.memory", "debug.mem.vram", then
// "debug.mem.caches" when a cache gauge is set.
std::vector<MemoryRow> memory_rows(const MemorySnapshot& snapshot, Translate translate = english_memory_text);
// The same for a fresh snapshot.
std::vector<MemoryRow> memory_overlay(Translate translate = english_memory_text);

}  // namespace mf::diag
