#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mf::base {
namespace {

// The low byte comes first, and a value read back is the value written, the top bit included.
TEST(Bytes, LittleEndianRoundTrip) {
    std::string out;
    put_u32(out, 0x04030201u);
    put_u32(out, 0xF0E0D0C0u);
    ASSERT_EQ(out, std::string("\x01\x02\x03\x04\xC0\xD0\xE0\xF0", 8));
    const auto* p = reinterpret_cast<const uint8_t*>(out.data());
    EXPECT_EQ(get_u32(p), 0x04030201u);
    EXPECT_EQ(get_u32(p + 4), 0xF0E0D0C0u);
    EXPECT_EQ(get_u64(p), 0xF0E0D0C004030201ull);
}

}  // namespace
}  // namespace mf::base
