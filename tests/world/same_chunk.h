#pragma once
// Two chunks hold the same cells, heights and flags.
#include <gtest/gtest.h>

#include <cstring>

#include "world/core/sections.h"

namespace mf::world {

inline void expect_same_chunk(const Chunk& a, const Chunk& b) {
    ASSERT_EQ(a.x0, b.x0);
    ASSERT_EQ(a.y0, b.y0);
    ASSERT_EQ(a.z0, b.z0);
    EXPECT_EQ(a.top_y, b.top_y);
    EXPECT_EQ(a.has_branches, b.has_branches);
    EXPECT_EQ(a.heights, b.heights);
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        for (const auto* bytes : {&a.blocks, &a.aux}) {
            const SectionBytes& other = bytes == &a.blocks ? b.blocks : b.aux;
            ASSERT_EQ(bytes->has_section(slot), other.has_section(slot)) << "section " << slot;
            if (!bytes->has_section(slot)) continue;
            EXPECT_EQ(std::memcmp(bytes->section(slot), other.section(slot), kSectionBytes), 0)
                << "section " << slot;
        }
    }
}

}  // namespace mf::world
