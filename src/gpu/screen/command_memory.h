#pragma once
// Host memory for the frame's command buffers. The driver takes a small block for every command
// recorded and gives them all back when the buffer is reset: thousands a frame, which the C
// library's allocator serves slowly on the recording thread, under a lock the driver's own threads
// also take. These callbacks keep the freed blocks in lists by size and hand them out again.
#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mf::gpu {

struct CommandMemory;

struct CommandMemoryDeleter {
    void operator()(CommandMemory* memory) const;
};
using CommandMemoryPtr = std::unique_ptr<CommandMemory, CommandMemoryDeleter>;

CommandMemoryPtr make_command_memory();

// Callbacks drawing on `memory`, which must outlive every object made with them.
VkAllocationCallbacks command_memory_callbacks(CommandMemory& memory);

// The bytes taken from the C library for blocks kept in lists (never given back before `memory`
// goes), and the larger or more strictly aligned blocks it holds straight from there.
struct CommandMemoryUse {
    size_t pooled_bytes = 0;
    size_t large_blocks = 0;
};
CommandMemoryUse command_memory_use(const CommandMemory& memory);

}  // namespace mf::gpu
