#pragma once
// The counting allocator: every C++ heap allocation of the process (the global operator new and
// delete family, replaced in alloc.cpp) and the explicit counting_* calls keep two process-wide
// totals, the bytes live now and the most ever live. Allocations made inside C libraries (SDL,
// Vulkan drivers, curl, libc) go straight to malloc and are not counted.
//
// Also here: the one-time out-of-memory report and the table of named gauges other parts fill.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::diag {

// The sizes callers asked for; heap overhead and alignment padding are not counted.
uint64_t live_bytes();
uint64_t peak_bytes();

// Heap figures are reported only while this is set; the entry sets it before init_diagnostics.
void set_heap_counting(bool on);
bool heap_counting();

// General-purpose allocation with explicit sizes. Alignments of 16 or less use the heap block
// directly; larger ones store the heap block's address in the 8 bytes before the block handed
// out. A failure writes the out-of-memory report and returns null.
void* counting_alloc(std::size_t size, std::size_t alignment);
void* counting_alloc_zeroed(std::size_t size, std::size_t alignment);
void counting_dealloc(void* block, std::size_t size, std::size_t alignment);
// On null the old block is untouched and still the caller's.
void* counting_realloc(void* block, std::size_t old_size, std::size_t alignment, std::size_t new_size);

// Writes "OUT OF MEMORY: …" as a crash line and into the run's fatal file, once per process.
// Allocates nothing.
void report_out_of_memory(std::size_t size);

// Gauge slots, in table order.
enum class Gauge : uint8_t {
    Chunks,
    ChunksPending,
    Meshes,
    MeshMib,
    FarMapMib,
    HorizonMib,
    AnimatedModels,
    Textures,
    AudioBuffers,
    Debris,
    Vehicles,
    Creatures,
    Particles,
    // Where the resident bytes go: the held chunks' block and auxiliary sections, the renderer's
    // host-visible staging buffers, and the free memory malloc keeps in its arenas.
    ChunkBlocksMib,
    ChunkAuxMib,
    StagingMib,
    HeapFreeMib,
};
inline constexpr std::size_t gauge_count = 17;

std::string_view gauge_name(std::size_t slot);
// "_mib" gauges take bytes.
void set_gauge(Gauge gauge, uint64_t value);
// Back to "never set".
void clear_gauge(Gauge gauge);

// The set slots in [first, end) in slot order as (name, value); "_mib" values in MiB.
std::vector<std::pair<std::string_view, uint64_t>> collect_gauges(std::size_t first = 0,
                                                                  std::size_t end = gauge_count);

namespace test_hooks {
// Makes the next `count` heap requests of the counting layer fail as if the heap were full.
void fail_next_allocations(int count);
// Forgets that the out-of-memory report was written.
void reset_oom_report();
}  // namespace test_hooks

}  // namespace mf::diag
