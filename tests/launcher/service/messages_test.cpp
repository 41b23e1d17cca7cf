#include "launcher/service/messages.h"

#include <gtest/gtest.h>

#include "launcher/update/version.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

TEST(LauncherMessages, EachServiceFailureHasItsText) {
    ::setenv("TOVALIN_SITE", "https://tovalin.example/", 1);
    struct Case {
        ServiceError error;
        const char* text;
    };
    const Case cases[] = {
        {Expired{}, "Your session has expired: please sign in again."},
        {Unreachable{"Failed to connect"}, "tovalin.example cannot be reached right now."},
        {Refused{"trop", 429}, "Too many requests: try again in a moment."},
        {Refused{"tropTot", 200}, "Too many requests: try again in a moment."},
        {Refused{"pseudo", 403}, "Choose your nickname on tovalin.example first."},
        {Refused{"nonPossede", 403}, "You don't own this item."},
        {Refused{"TROP", 429}, "tovalin.example refused the request (TROP)."},
        {Refused{"500", 500}, "tovalin.example refused the request (500)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe_service_error(c.error), c.text);
    ::unsetenv("TOVALIN_SITE");
}

TEST(LauncherMessages, AnUnknownCrashKindShowsTheUnknownLabel) {
    ui::set_text_source({.translate = [](std::string_view key) -> std::string {
        if (key == "launcher.crash.kind.panic") return "Game error (panic)";
        if (key == "launcher.crash.kind.unknown") return "Unexpected stop";
        return std::string(key);
    }});
    EXPECT_EQ(crash_kind_label("panic"), "Game error (panic)");
    EXPECT_EQ(crash_kind_label("updated"), "Unexpected stop");
    EXPECT_EQ(crash_kind_label(""), "Unexpected stop");
    ui::set_text_source({});
}

TEST(LauncherMessages, FontsNeverGoBelowEightPoints) {
    EXPECT_EQ(body_font(5).size, 8.0f);
    EXPECT_EQ(body_font(14).size, 14.0f);
    EXPECT_EQ(body_font(14).family, ui::Family::TovalinBody);
    EXPECT_EQ(strong_font(7.5f).size, 8.0f);
    EXPECT_EQ(strong_font(7.5f).family, ui::Family::TovalinStrong);
    EXPECT_EQ(invalid_version_error("1.2").message(), "invalid version 1.2");
    EXPECT_EQ(zstd_decode_error("Unknown frame descriptor").message(), "zstd: Unknown frame descriptor");
}

std::string as_numbers(int64_t y, uint32_t m, uint32_t d) {
    return std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d);
}
std::string no_text(int64_t, uint32_t, uint32_t) {
    return {};
}

TEST(LauncherMessages, NewsDatesBecomeDaysAndOtherTextStays) {
    struct Case {
        const char* date;
        const char* shown;
    };
    const Case cases[] = {
        {"2025-03-14T10:00:00Z", "2025/3/14"},
        {"  2025-03-14  ", "2025/3/14"},
        {"2025-02-30", "2025/3/2"},  // past the month's end rolls over
        {"2024-02-30", "2024/3/1"},
        {"2025-12-31", "2025/12/31"},
        {"+025-03-14", "25/3/14"},
        {"14/03/2025", "14/03/2025"},
        {" 2025-13-01 ", "2025-13-01"},
        {"2025-00-10", "2025-00-10"},
        {"2025-01-32", "2025-01-32"},
        {"2025-1-1", "2025-1-1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(news_date_text(c.date, &as_numbers), c.shown) << c.date;
    // Without a system text, the parsed numbers in our own form.
    EXPECT_EQ(news_date_text("2025-02-30", &no_text), "2025-02-30");
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);

    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(news_date_text("2025-03-14"), "03/14/25");
    EXPECT_EQ(format_short_date(1600, 1, 1), "");
    ::unsetenv("LC_ALL");
}

TEST(VersionOrder, NumbersComparePieceByPiece) {
    struct Case {
        const char* text;
        std::vector<uint64_t> numbers;
    };
    const Case cases[] = {
        {"1.2.10", {1, 2, 10}},
        {"1.x.3", {1, 0, 3}},
        {" 1 . 2 .3 ", {1, 2, 3}},
        {"+4.-5.6", {4, 0, 6}},
        {"1..2.", {1, 0, 2, 0}},
        {"", {0}},
        {"+.-", {0, 0}},
        {"99999999999999999999.18446744073709551615", {0, UINT64_MAX}},
        {"18446744073709551616", {0}},
        {"1.2a", {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_numbers(c.text), c.numbers) << c.text;

    EXPECT_TRUE(version_is_newer("1.2.10", "1.2.9"));
    EXPECT_FALSE(version_is_newer("1.2.9", "1.2.10"));
    EXPECT_TRUE(version_is_newer("1.2.0", "1.2"));
    EXPECT_FALSE(version_is_newer("1.2", "1.2.0"));
    EXPECT_FALSE(version_is_newer("0.1.14", "0.1.14"));
    EXPECT_FALSE(version_is_newer(" 0.1.14", "0.1.14"));
    EXPECT_TRUE(version_is_newer("0.2", kReleaseVersion));
}

}  // namespace
}  // namespace mf::launcher
