#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace mf::platform {
namespace {

// Without a display the boxes write to standard error and answer the default button, so these
// tests never open a window.
class HeadlessBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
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
    ::setenv("DISPLAY", ":987", 1);
    const std::vector<std::string> buttons = {"Retry", "Quit"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ask_message_box(MessageBoxKind::Error, "Tovalin", "no server", buttons, 1), 1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("no server"), std::string::npos) << out;
    ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace mf::platform
