#include <gtest/gtest.h>

#include "platform/audio_output.h"

namespace mf::platform {
namespace {

TEST(StreamError, TheFlagIsRaisedAndStaysRaised) {
    std::atomic<bool> failed{false};
    stream_error_callback(failed, "device removed");
    EXPECT_TRUE(failed.load());
    stream_error_callback(failed, "");
    EXPECT_TRUE(failed.load());
}

}  // namespace
}  // namespace mf::platform
