#include "base/pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mf::base {
namespace {

constexpr std::size_t kPagesBytes = 4 * 65536;  // whole pages for any page size up to 64 KiB

constexpr uint8_t pattern_byte(std::size_t i) {
    return uint8_t((i * 131 + 7) ^ (i >> 8));
}

constexpr std::array<uint8_t, kPagesBytes> make_pattern() {
    std::array<uint8_t, kPagesBytes> a{};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = pattern_byte(i);
    return a;
}

// Constant data of the test program: it lands in a read-only segment, like embedded assets.
alignas(65536) constexpr std::array<uint8_t, kPagesBytes> kReadOnly = make_pattern();

std::span<const std::byte> bytes_of(const uint8_t* p, std::size_t n) {
    return {reinterpret_cast<const std::byte*>(p), n};
}

// Released read-only pages read back the same; heap and writable memory are never touched (a
// dropped heap page would read back as zeros).
TEST(EmbeddedPages, ReleasesOnlyReadOnlyProgramPagesAndKeepsTheirBytes) {
    EXPECT_GT(release_embedded_pages(bytes_of(kReadOnly.data(), kReadOnly.size())), 0u);
    for (std::size_t i = 0; i < kReadOnly.size(); ++i)
        ASSERT_EQ(kReadOnly[i], pattern_byte(i)) << i;

    std::vector<uint8_t> heap(kPagesBytes + 65536);
    for (std::size_t i = 0; i < heap.size(); ++i)
        heap[i] = pattern_byte(i);
    EXPECT_EQ(release_embedded_pages(bytes_of(heap.data(), heap.size())), 0u);
    for (std::size_t i = 0; i < heap.size(); ++i)
        ASSERT_EQ(heap[i], pattern_byte(i)) << i;

    static std::array<uint8_t, kPagesBytes> writable = make_pattern();
    EXPECT_EQ(release_embedded_pages(bytes_of(writable.data(), writable.size())), 0u);
    EXPECT_EQ(std::memcmp(writable.data(), kReadOnly.data(), kPagesBytes), 0);

    // Less than a whole page releases nothing.
    EXPECT_EQ(release_embedded_pages(bytes_of(kReadOnly.data() + 1, 100)), 0u);
}

// Spent heap pages read back as zeros; the partial pages at either end of the span and the bytes
// around it keep theirs.
TEST(SpentPages, ReleasesWholePagesInsideTheSpanOnly) {
    std::vector<uint8_t> heap(kPagesBytes + 3 * 65536);
    for (std::size_t i = 0; i < heap.size(); ++i)
        heap[i] = pattern_byte(i) | 1;
    const std::size_t first = 65536 + 100, count = kPagesBytes;
    const std::size_t released = release_spent_pages({reinterpret_cast<std::byte*>(heap.data() + first), count});
    EXPECT_GE(released, count - 2 * 65536);
    EXPECT_LT(released, count);
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < heap.size(); ++i) {
        if (heap[i] == 0) {
            ASSERT_GE(i, first) << i;
            ASSERT_LT(i, first + count) << i;
            ++zeros;
        } else {
            ASSERT_EQ(heap[i], pattern_byte(i) | 1) << i;
        }
    }
    EXPECT_EQ(zeros, released);
    EXPECT_EQ(release_spent_pages({reinterpret_cast<std::byte*>(heap.data() + 1), 100}), 0u);
}

}  // namespace
}  // namespace mf::base
