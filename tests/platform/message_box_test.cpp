#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace mf::platform {
namespace {

// Without a display the boxes write to standard error and answer the default button, so these
// tests never open a window.
class HeadlessBoxTest : public ::testing::Test {
protected:
    test::ScopedEnv display_{"DISPLAY", std::nullopt};
    test::ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(HeadlessBoxTest, ShowWritesTitleAndTextToStandardError) {
    testing::internal::CaptureStderr();
    show_message_box(MessageBoxKind::Error, "Tovalin", "Tovalin needs a local settings folder");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[error] Tovalin"), std::string::npos) << out;
    EXPECT_NE(out.find("Tovalin needs a local settings folder"), std::string::npos) << out;
}

TEST_F(HeadlessBoxTest, AskAnswersTheDefaultButton) {
    const std::vector<std::string> buttons = {"Send report", "Don't send", "Details"};
    struct Case {
        int default_button;
        int expected;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{7, 0}, Case{-1, 0}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ask_message_box(MessageBoxKind::Warning, "Crash", "It closed", buttons, c.default_button),
                  c.expected);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(buttons[static_cast<size_t>(c.expected)]), std::string::npos) << out;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ask_message_box(MessageBoxKind::Info, "Note", "no buttons", {}, 3), 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(HeadlessBoxTest, UnreachableDisplayFallsBackToStandardError) {
    // SDL itself is asked here and fails to connect.
    display_.set(":987");
    const std::vector<std::string> buttons = {"Retry", "Quit"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ask_message_box(MessageBoxKind::Error, "Tovalin", "no server", buttons, 1), 1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("no server"), std::string::npos) << out;
}

}  // namespace
}  // namespace mf::platform
