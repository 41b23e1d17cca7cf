#include "diag/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "diag/log.h"
#include "diag/markers.h"
#include "platform/memory.h"

namespace mf::diag {
namespace {

std::atomic<uint64_t> g_live{0};
std::atomic<uint64_t> g_peak{0};
std::atomic<bool> g_oom_reported{false};
std::atomic<bool> g_heap_counting{false};
std::atomic<int> g_fail_next{0};

constexpr uint64_t gauge_unset = ~uint64_t{0};
std::atomic<uint64_t> g_gauges[gauge_count] = {
    gauge_unset, gauge_unset, gauge_unset, gauge_unset, gauge_unset, gauge_unset,
    gauge_unset, gauge_unset, gauge_unset, gauge_unset, gauge_unset, gauge_unset,
    gauge_unset, gauge_unset, gauge_unset, gauge_unset, gauge_unset,
};

constexpr std::string_view gauge_names[gauge_count] = {
    "chunks",          "chunks_pending",   "meshes",        "mesh_mib",    "far_map_mib",   "horizon_mib",
    "animated_models", "textures",         "audio_buffers", "debris",      "vehicles",      "creatures",
    "particles",       "chunk_blocks_mib", "chunk_aux_mib", "staging_mib", "heap_free_mib",
};

void count_growth(uint64_t size) {
    const uint64_t now = g_live.fetch_add(size) + size;
    uint64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void count_shrink(uint64_t size) {
    g_live.fetch_sub(size);
}

// The heap calls of the explicit counting layer; a test can make them fail.
bool forced_failure() {
    if (g_fail_next.load(std::memory_order_relaxed) <= 0) return false;
    return g_fail_next.fetch_sub(1) > 0;
}

void* heap_alloc(std::size_t size, bool zeroed) {
    if (forced_failure()) return nullptr;
    return zeroed ? std::calloc(1, size) : std::malloc(size);
}

// Rounds up to the next multiple of the alignment, moving by at least one byte, so the 8 bytes
// before the block handed out always belong to the heap block.
void* aligned_from_heap(void* heap, std::size_t alignment) {
    const auto raw = reinterpret_cast<uintptr_t>(heap);
    const uintptr_t out = (raw + alignment) & ~(uintptr_t{alignment} - 1);
    void* block = reinterpret_cast<void*>(out);
    std::memcpy(static_cast<char*>(block) - sizeof(void*), &heap, sizeof(void*));
    return block;
}

void* heap_block_of(void* block) {
    void* heap;
    std::memcpy(&heap, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    return heap;
}

void* alloc_impl(std::size_t size, std::size_t alignment, bool zeroed) {
    void* block = nullptr;
    if (alignment <= 16) {
        block = heap_alloc(size, zeroed);
    } else if (size <= SIZE_MAX - alignment) {
        void* heap = heap_alloc(size + alignment, zeroed);
        if (heap) block = aligned_from_heap(heap, alignment);
    }
    if (!block) {
        report_out_of_memory(size);
        return nullptr;
    }
    count_growth(size);
    return block;
}

uint64_t mib(uint64_t bytes) {
    return bytes >> 20;
}

}  // namespace

uint64_t live_bytes() {
    return g_live.load();
}
uint64_t peak_bytes() {
    return g_peak.load();
}

void set_heap_counting(bool on) {
    g_heap_counting.store(on);
}
bool heap_counting() {
    return g_heap_counting.load();
}

void* counting_alloc(std::size_t size, std::size_t alignment) {
    return alloc_impl(size, alignment, false);
}

void* counting_alloc_zeroed(std::size_t size, std::size_t alignment) {
    return alloc_impl(size, alignment, true);
}

void counting_dealloc(void* block, std::size_t size, std::size_t alignment) {
    if (!block) return;
    std::free(alignment <= 16 ? block : heap_block_of(block));
    count_shrink(size);
}

void* counting_realloc(void* block, std::size_t old_size, std::size_t alignment, std::size_t new_size) {
    void* moved = nullptr;
    if (alignment <= 16) {
        moved = forced_failure() ? nullptr : std::realloc(block, new_size);
    } else if (new_size <= SIZE_MAX - alignment) {
        void* heap = heap_alloc(new_size + alignment, false);
        if (heap) {
            moved = aligned_from_heap(heap, alignment);
            std::memcpy(moved, block, old_size < new_size ? old_size : new_size);
            std::free(heap_block_of(block));
        }
    }
    if (!moved) {
        report_out_of_memory(new_size);
        return nullptr;
    }
    if (new_size >= old_size) {
        count_growth(new_size - old_size);
    } else {
        count_shrink(old_size - new_size);
    }
    return moved;
}

void report_out_of_memory(std::size_t size) {
    if (g_oom_reported.exchange(true)) return;
    const platform::ProcessMemory process = platform::process_memory().value_or(platform::ProcessMemory{});
    const platform::SystemMemory system = platform::system_memory().value_or(platform::SystemMemory{});
    OomTextBuffer text;
    text.format(
        "OUT OF MEMORY: an allocation of {} bytes ({} MiB) failed; live heap {} MiB (peak {} MiB), working "
        "set "
        "{} MiB, commit {} MiB, system free {} MiB",
        size, mib(size), mib(g_live.load()), mib(g_peak.load()), mib(process.working_set_bytes),
        mib(process.private_bytes), mib(system.available_bytes));
    write_crash_line(text.view());
    append_fatal_line(text.view());
}

std::string_view gauge_name(std::size_t slot) {
    return slot < gauge_count ? gauge_names[slot] : std::string_view();
}

void set_gauge(Gauge gauge, uint64_t value) {
    // The all-ones value means "unset"; a real figure never reaches it.
    if (value == gauge_unset) --value;
    g_gauges[static_cast<std::size_t>(gauge)].store(value, std::memory_order_relaxed);
}

void clear_gauge(Gauge gauge) {
    g_gauges[static_cast<std::size_t>(gauge)].store(gauge_unset, std::memory_order_relaxed);
}

std::vector<std::pair<std::string_view, uint64_t>> collect_gauges(std::size_t first, std::size_t end) {
    std::vector<std::pair<std::string_view, uint64_t>> out;
    for (std::size_t slot = first; slot < end && slot < gauge_count; ++slot) {
        const uint64_t value = g_gauges[slot].load(std::memory_order_relaxed);
        if (value == gauge_unset) continue;
        const std::string_view name = gauge_names[slot];
        out.emplace_back(name, name.ends_with("_mib") ? mib(value) : value);
    }
    return out;
}

namespace test_hooks {
void fail_next_allocations(int count) {
    g_fail_next.store(count);
}
void reset_oom_report() {
    g_oom_reported.store(false);
}
}  // namespace test_hooks

}  // namespace mf::diag

// ---------------------------------------------------------------------------------------------
// The global operator new and delete family. Unsized delete is common (the C++ runtime's own
// code, type-erased deleters), so every block carries a 16-byte header holding the heap block's
// address and the size asked for; the block handed out stays aligned to max(16, alignment).

namespace mf::diag {
namespace {

struct BlockHeader {
    void* heap;
    std::size_t size;
};
static_assert(sizeof(BlockHeader) == 16);

void* try_counted_new(std::size_t size, std::size_t alignment) noexcept {
    if (alignment < 16) alignment = 16;
    if (size > SIZE_MAX - alignment) return nullptr;
    void* heap = std::malloc(size + alignment);
    if (!heap) return nullptr;
    // At least 16 bytes above the heap block (room for the header) and at most `alignment`,
    // since the heap block itself is 16-aligned.
    const auto raw = reinterpret_cast<uintptr_t>(heap);
    const uintptr_t out = (raw + 16 + alignment - 1) & ~(uintptr_t{alignment} - 1);
    auto* header = reinterpret_cast<BlockHeader*>(out - sizeof(BlockHeader));
    header->heap = heap;
    header->size = size;
    count_growth(size);
    return reinterpret_cast<void*>(out);
}

// The standard's loop: call the new-handler while there is one, else report and throw.
void* counted_new(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* p = try_counted_new(size, alignment)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            report_out_of_memory(size);
            throw std::bad_alloc();
        }
        handler();
    }
}

void* counted_new_nothrow(std::size_t size, std::size_t alignment) noexcept {
    try {
        return counted_new(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void counted_delete(void* block) noexcept {
    if (!block) return;
    const auto* header =
        reinterpret_cast<const BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
    const std::size_t size = header->size;
    std::free(header->heap);
    count_shrink(size);
}

}  // namespace
}  // namespace mf::diag

using mf::diag::counted_delete;
using mf::diag::counted_new;
using mf::diag::counted_new_nothrow;

void* operator new(std::size_t size) {
    return counted_new(size, 16);
}
void* operator new[](std::size_t size) {
    return counted_new(size, 16);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_new_nothrow(size, 16);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_new_nothrow(size, 16);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return counted_new(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return counted_new(size, static_cast<std::size_t>(al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return counted_new_nothrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return counted_new_nothrow(size, static_cast<std::size_t>(al));
}

void operator delete(void* p) noexcept {
    counted_delete(p);
}
void operator delete[](void* p) noexcept {
    counted_delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_delete(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    counted_delete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    counted_delete(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    counted_delete(p);
}
