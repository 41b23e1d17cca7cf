#include "gpu/screen/command_memory.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace mf::gpu {

namespace {

// Each block starts with a header: its room, and the C library's block it was cut from when it
// was taken on its own (null for a block of the lists).
struct Header {
    size_t room;
    void* own;
};
constexpr size_t kHeader = sizeof(Header);
static_assert(kHeader == 16);
constexpr size_t kStep = 16;
constexpr size_t kListed = 64;  // lists of blocks of 16, 32, … 1024 bytes
constexpr size_t kSlab = 64 * 1024;

Header& header_of(void* block) {
    return *reinterpret_cast<Header*>(static_cast<std::byte*>(block) - kHeader);
}

}  // namespace

struct CommandMemory {
    mutable std::mutex lock;            // the driver may free from a thread of its own
    std::array<void*, kListed> free{};  // a free block's first bytes point to the next one
    std::vector<void*> slabs;
    std::byte* cut = nullptr;  // the rest of the newest slab
    size_t left = 0;
    size_t large = 0;
};

void CommandMemoryDeleter::operator()(CommandMemory* memory) const {
    for (void* slab : memory->slabs)
        std::free(slab);
    delete memory;
}

CommandMemoryPtr make_command_memory() {
    return CommandMemoryPtr(new CommandMemory);
}

namespace {

void* take(CommandMemory& m, size_t size, size_t alignment) {
    // A driver may ask for nothing (an empty list of barriers) and takes a null answer for a
    // failure: it gets the smallest block.
    if (size == 0) size = 1;
    if (alignment <= kStep && size <= kListed * kStep) {
        const size_t list = (size - 1) / kStep;
        const size_t room = (list + 1) * kStep;
        std::lock_guard guard(m.lock);
        if (void* block = m.free[list]) {
            std::memcpy(&m.free[list], block, sizeof(void*));
            return block;
        }
        if (m.left < kHeader + room) {
            // Slabs come from malloc, aligned to 16 like every block cut from them.
            void* slab = std::malloc(kSlab);
            if (!slab) return nullptr;
            m.slabs.push_back(slab);
            m.cut = static_cast<std::byte*>(slab);
            m.left = kSlab;
        }
        void* block = m.cut + kHeader;
        m.cut += kHeader + room;
        m.left -= kHeader + room;
        header_of(block) = {room, nullptr};
        return block;
    }
    const size_t align = alignment < kStep ? kStep : alignment;
    void* own = std::malloc(size + align + kHeader);
    if (!own) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(own) + kHeader;
    void* block = reinterpret_cast<void*>((at + align - 1) / align * align);
    header_of(block) = {size, own};
    std::lock_guard guard(m.lock);
    ++m.large;
    return block;
}

void give_back(CommandMemory& m, void* block) {
    if (!block) return;
    const Header h = header_of(block);
    std::lock_guard guard(m.lock);
    if (h.own) {
        --m.large;
        std::free(h.own);
        return;
    }
    const size_t list = h.room / kStep - 1;
    std::memcpy(block, &m.free[list], sizeof(void*));
    m.free[list] = block;
}

void* VKAPI_PTR allocate(void* user, size_t size, size_t alignment, VkSystemAllocationScope) {
    return take(*static_cast<CommandMemory*>(user), size, alignment);
}

void* VKAPI_PTR reallocate(void* user, void* original, size_t size, size_t alignment,
                           VkSystemAllocationScope) {
    CommandMemory& m = *static_cast<CommandMemory*>(user);
    if (!original) return take(m, size, alignment);
    if (size == 0) {
        give_back(m, original);
        return nullptr;
    }
    const Header h = header_of(original);
    const bool aligned = reinterpret_cast<uintptr_t>(original) % (alignment ? alignment : 1) == 0;
    if (!h.own && aligned && size <= h.room) return original;
    void* moved = take(m, size, alignment);
    if (!moved) return nullptr;  // the original stays as it was
    std::memcpy(moved, original, size < h.room ? size : h.room);
    give_back(m, original);
    return moved;
}

void VKAPI_PTR release(void* user, void* memory) {
    give_back(*static_cast<CommandMemory*>(user), memory);
}

}  // namespace

VkAllocationCallbacks command_memory_callbacks(CommandMemory& memory) {
    VkAllocationCallbacks c{};
    c.pUserData = &memory;
    c.pfnAllocation = allocate;
    c.pfnReallocation = reallocate;
    c.pfnFree = release;
    return c;
}

CommandMemoryUse command_memory_use(const CommandMemory& memory) {
    std::lock_guard guard(memory.lock);
    return {memory.slabs.size() * kSlab, memory.large};
}

}  // namespace mf::gpu
