#include "diag/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using mf::diag::Diagnostics;

TEST(DiagnosticsSettings, ReadingIsAllOrDefaults) {
    struct Case {
        std::string_view text;
        std::optional<Diagnostics> expected;  // none: the read fails
    };
    const Case cases[] = {
        {"{}", Diagnostics{}},
        {R"({"show_console": true})", Diagnostics{true, false, false}},
        {R"( {"attach_account": true, "auto_send": true, "theme": [1, {"x": null}]} )",
         Diagnostics{false, true, true}},
        {R"({"auto_send": true, "auto_send": false})", std::nullopt},
        {R"({"auto_send": true}{"show_console": true})", std::nullopt},
        {R"({"auto_send": 1})", std::nullopt},
        {R"({"auto_send": null})", std::nullopt},
        {R"([true, true, true])", std::nullopt},
        {R"({"auto_send": true)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = mf::diag::read_diagnostics_json(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.text;
        }
    }
}

class DiagnosticsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mf-diag-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        if (const char* old = std::getenv("LOCALAPPDATA")) old_local_ = old;
        setenv("LOCALAPPDATA", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (old_local_) {
            setenv("LOCALAPPDATA", old_local_->c_str(), 1);
        } else {
            unsetenv("LOCALAPPDATA");
        }
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::optional<std::string> old_local_;
};

TEST_F(DiagnosticsFileTest, WriteThenReadBack) {
    EXPECT_EQ(mf::diag::read_diagnostics_settings(), Diagnostics{});
    const Diagnostics chosen{true, false, true};
    ASSERT_TRUE(mf::diag::write_diagnostics_settings(chosen));
    const fs::path data = dir_ / "Tovalin";
    EXPECT_TRUE(fs::exists(data / "diagnostics.json"));
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_NE(e.path().extension(), ".tmp");
    std::ifstream in(data / "diagnostics.json");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(),
              "{\n  \"show_console\": true,\n  \"auto_send\": false,\n  \"attach_account\": true\n}");
    EXPECT_EQ(mf::diag::read_diagnostics_settings(), chosen);

    std::ofstream(data / "diagnostics.json") << R"({"show_console": true, "show_console": true})";
    EXPECT_EQ(mf::diag::read_diagnostics_settings(), Diagnostics{});
}

}  // namespace
