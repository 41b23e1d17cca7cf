#include "diag/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagb_support.h"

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

using DiagnosticsFileTest = diagb::LocalDataTest;

TEST_F(DiagnosticsFileTest, WriteThenReadBack) {
    EXPECT_EQ(mf::diag::read_diagnostics_settings(), Diagnostics{});
    const Diagnostics chosen{true, false, true};
    ASSERT_TRUE(mf::diag::write_diagnostics_settings(chosen));
    const fs::path data = root_ / "Tovalin";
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
