// The frame commands' host memory: blocks as the driver asks for them, given back and taken again.
#include "gpu/screen/command_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace mf::gpu {
namespace {

struct Block {
    void* at;
    size_t size;
    uint8_t fill;
};

bool holds(const Block& b) {
    const auto* p = static_cast<const uint8_t*>(b.at);
    for (size_t i = 0; i < b.size; ++i)
        if (p[i] != b.fill) return false;
    return true;
}

// Blocks of every size a list holds (none at all among them: a driver asks for that and takes
// a null answer for a failure), at its edges and past the last list, and of strict
// alignments, all live at once: each aligned as asked and none overlapping another (each keeps
// its own bytes while all are written). Given back and taken again frame after frame, the lists'
// memory does not grow, and the blocks taken on their own are all given back.
TEST(CommandMemory, BlocksKeepTheirBytesAndComeBackFrameAfterFrame) {
    CommandMemoryPtr memory = make_command_memory();
    const VkAllocationCallbacks c = command_memory_callbacks(*memory);
    struct Ask {
        size_t size, alignment;
    };
    std::vector<Ask> asks;
    for (size_t size : {0, 1, 8, 15, 16, 17, 31, 32, 33, 100, 1023, 1024, 1025, 5000, 70000})
        for (size_t alignment : {1, 8, 16, 32, 64, 256})
            asks.push_back({size, alignment});
    size_t pooled = 0;
    for (int frame = 0; frame < 6; ++frame) {
        std::vector<Block> live;
        for (int round = 0; round < 40; ++round)
            for (const Ask& a : asks) {
                void* at =
                    c.pfnAllocation(c.pUserData, a.size, a.alignment, VK_SYSTEM_ALLOCATION_SCOPE_COMMAND);
                ASSERT_NE(at, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % a.alignment, 0u) << a.size << " " << a.alignment;
                const auto fill = uint8_t(live.size() * 7 + 1);
                std::memset(at, fill, a.size);
                live.push_back({at, a.size, fill});
            }
        for (const Block& b : live)
            EXPECT_TRUE(holds(b)) << b.size;
        // On their own: the 3 sizes past the lists at every alignment, the 12 others aligned past 16.
        EXPECT_EQ(command_memory_use(*memory).large_blocks, 40u * (3 * 6 + 12 * 3));
        for (const Block& b : live)
            c.pfnFree(c.pUserData, b.at);
        EXPECT_EQ(command_memory_use(*memory).large_blocks, 0u);
        if (frame == 0) pooled = command_memory_use(*memory).pooled_bytes;
        EXPECT_EQ(command_memory_use(*memory).pooled_bytes, pooled) << frame;
    }
    c.pfnFree(c.pUserData, nullptr);
}

// A block grown or shrunk keeps its first bytes, up to the smaller of its sizes, in lists or not,
// and a block given back through a size of 0 comes back to the lists.
TEST(CommandMemory, ReallocationKeepsTheBytesItHad) {
    CommandMemoryPtr memory = make_command_memory();
    const VkAllocationCallbacks c = command_memory_callbacks(*memory);
    const auto scope = VK_SYSTEM_ALLOCATION_SCOPE_OBJECT;
    struct Case {
        size_t from, to, alignment;
    };
    const Case cases[] = {{10, 12, 8},    {10, 40, 8},      {20, 40, 8},  {40, 10, 8},  {1000, 1030, 16},
                          {1030, 20, 16}, {3000, 9000, 16}, {24, 24, 64}, {64, 600, 64}};
    for (const Case& k : cases) {
        void* a = c.pfnReallocation(c.pUserData, nullptr, k.from, k.alignment, scope);
        ASSERT_NE(a, nullptr);
        std::vector<uint8_t> bytes(k.from);
        for (size_t i = 0; i < k.from; ++i)
            bytes[i] = uint8_t(i * 13 + 5);
        std::memcpy(a, bytes.data(), k.from);
        // A neighbour taken after it, so that growing in place would overwrite it.
        void* next = c.pfnAllocation(c.pUserData, k.from, k.alignment, scope);
        std::memset(next, 0xAB, k.from);
        void* b = c.pfnReallocation(c.pUserData, a, k.to, k.alignment, scope);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % k.alignment, 0u);
        EXPECT_EQ(std::memcmp(b, bytes.data(), std::min(k.from, k.to)), 0) << k.from << " to " << k.to;
        std::memset(b, 0x11, k.to);
        EXPECT_TRUE(holds({next, k.from, 0xAB})) << k.from << " to " << k.to;
        EXPECT_EQ(c.pfnReallocation(c.pUserData, b, 0, k.alignment, scope), nullptr);
        c.pfnFree(c.pUserData, next);
    }
    EXPECT_EQ(command_memory_use(*memory).large_blocks, 0u);
}

// A block from the lists that still has room for the new size, at an alignment it already meets,
// is answered as it is; one that must grow past its room, or that misses the new alignment, moves.
// (Moving every time would keep the bytes too, but each resize would take a fresh block.)
TEST(CommandMemory, ResizingWithinTheRoomKeepsTheBlockWhereItIs) {
    CommandMemoryPtr memory = make_command_memory();
    const VkAllocationCallbacks c = command_memory_callbacks(*memory);
    const auto scope = VK_SYSTEM_ALLOCATION_SCOPE_OBJECT;
    struct Case {
        size_t from, to, alignment;
        bool stays;
    };
    const Case cases[] = {
        {10, 12, 8, true}, {10, 16, 16, true},   {10, 17, 8, false},    {40, 10, 8, true},
        {48, 48, 1, true}, {100, 112, 16, true}, {100, 113, 16, false}, {1024, 1024, 16, true},
    };
    for (const Case& k : cases) {
        void* a = c.pfnAllocation(c.pUserData, k.from, 8, scope);
        ASSERT_NE(a, nullptr);
        void* b = c.pfnReallocation(c.pUserData, a, k.to, k.alignment, scope);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b == a, k.stays) << k.from << " to " << k.to;
        c.pfnFree(c.pUserData, b);
    }
    // A stricter alignment than the block meets moves it; one it meets by chance keeps it.
    for (size_t alignment : {32, 64, 256}) {
        void* a = c.pfnAllocation(c.pUserData, 24, 8, scope);
        void* b = c.pfnReallocation(c.pUserData, a, 24, alignment, scope);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignment, 0u);
        EXPECT_EQ(b == a, reinterpret_cast<uintptr_t>(a) % alignment == 0) << alignment;
        c.pfnFree(c.pUserData, b);
    }
    EXPECT_EQ(command_memory_use(*memory).large_blocks, 0u);
}

}  // namespace
}  // namespace mf::gpu
