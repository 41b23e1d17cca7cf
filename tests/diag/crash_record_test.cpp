#include "diag/crash_record.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "diagb_support.h"

namespace {

namespace fs = std::filesystem;
using namespace mf::diag;

std::vector<std::string> archive_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("crash-")) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Record sample_record(uint32_t pid, std::string summary) {
    Record r;
    r.kind = "exception";
    r.code = 3221225477;
    r.code_name = "ACCESS_VIOLATION (0xC0000005)";
    r.summary = std::move(summary);
    r.time = 1741944605;
    r.version = "0.1.14";
    r.pid = pid;
    r.log = "/data/Tovalin/logs/tovalin-20250314-093000-11412.log";
    r.uptime_s = 305;
    r.memory = R"({"commit_mib":100,"gauges":{},"heap_mib":null})";
    return r;
}

class CrashRecordTest : public diagb::LocalDataTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LocalDataTest::SetUp());
        crashes_ = root_ / "Tovalin" / "crashes";
    }
    fs::path crashes_;
};

TEST_F(CrashRecordTest, FileFormKeepsDeclaredOrderAndWritesNulls) {
    Record bare;
    bare.kind = "unknown";
    bare.summary = "the game stopped without closing (killed, power loss or a hard crash)";
    bare.time = 1;
    bare.version = "0.1.14";
    bare.pid = 9;
    const std::string text = crash_record_json(bare);
    EXPECT_EQ(text,
              "{\n"
              "  \"kind\": \"unknown\",\n"
              "  \"code\": null,\n"
              "  \"code_name\": null,\n"
              "  \"summary\": \"the game stopped without closing (killed, power loss or a hard crash)\",\n"
              "  \"time\": 1,\n"
              "  \"version\": \"0.1.14\",\n"
              "  \"pid\": 9,\n"
              "  \"log\": null,\n"
              "  \"dump\": null,\n"
              "  \"uptime_s\": null,\n"
              "  \"memory\": null\n"
              "}");
    EXPECT_EQ(parse_crash_record(text), bare);

    const Record full = sample_record(11412, "boom");
    EXPECT_EQ(parse_crash_record(crash_record_json(full)), full);
}

TEST_F(CrashRecordTest, ReadingIsStrictOnRequiredKeysAndLenientOnExtras) {
    const Record full = sample_record(5, "s");
    struct Case {
        std::string_view what, text;
        bool ok;
    };
    const Case cases[] = {
        {"extra keys", R"({"zz": [1], "kind": "panic", "summary": "s", "time": 1, "version": "v", "pid": 5})",
         true},
        {"missing summary", R"({"kind": "panic", "time": 1, "version": "v", "pid": 5})", false},
        {"negative pid", R"({"kind": "panic", "summary": "s", "time": 1, "version": "v", "pid": -1})", false},
        {"pid too big", R"({"kind": "panic", "summary": "s", "time": 1, "version": "v", "pid": 4294967296})",
         false},
        {"largest pid", R"({"kind": "panic", "summary": "s", "time": 1, "version": "v", "pid": 4294967295})",
         true},
        {"trailing garbage", R"({"kind": "panic", "summary": "s", "time": 1, "version": "v", "pid": 5} x)",
         false},
        {"trailing whitespace",
         "{\"kind\": \"panic\", \"summary\": \"s\", \"time\": 1, \"version\": \"v\", \"pid\": 5}\r\n\t ",
         true},
        {"array stopping before log", R"(["panic", null, null, "s", 1, "v", 5])", true},
        {"array too short", R"(["panic", null, null, "s", 1, "v"])", false},
        {"array with every value", R"(["panic", 1, "n", "s", 1, "v", 5, "l", "d", 3, {"a": 2}])", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_crash_record(c.text).has_value(), c.ok) << c.what;
    const auto arr = parse_crash_record(R"(["panic", 1, "n", "s", 1, "v", 5, "l", "d", 3, {"a": 2}])");
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->log, "l");
    EXPECT_EQ(arr->uptime_s, 3u);
    EXPECT_EQ(arr->memory, R"({"a":2})");
    (void)full;
}

TEST_F(CrashRecordTest, ReportIsPendingAndArchived) {
    EXPECT_FALSE(read_pending_report());
    write_crash_report(sample_record(100, "first"));
    write_crash_report(sample_record(200, "second"));
    const auto pending = read_pending_report();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->summary, "second");
    EXPECT_EQ(pending_report_path(), crashes_ / "pending.json");
    EXPECT_FALSE(diagb::read_text(crashes_ / "pending.json").ends_with("\n"));

    const auto names = archive_names(crashes_);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(crash-\d{8}-\d{6}-(100|200)\.json)"))) << names[0];
    for (const auto& e : fs::directory_iterator(crashes_))
        EXPECT_NE(e.path().extension(), ".tmp");

    const CrashPrompt prompt = load_crash_prompt();
    ASSERT_TRUE(prompt.pending);
    EXPECT_EQ(prompt.pending->summary, "second");
    EXPECT_FALSE(prompt.sending);
    EXPECT_FALSE(prompt.outcome);
    EXPECT_EQ(prompt.diagnostics, Diagnostics{});

    discard_pending_report();
    EXPECT_FALSE(read_pending_report());
    EXPECT_EQ(archive_names(crashes_).size(), 2u);
    discard_pending_report();  // already gone: nothing happens
}

TEST_F(CrashRecordTest, SameProcessTwiceInOneSecondKeepsBothCopies) {
    write_crash_report(sample_record(321, "one"));
    write_crash_report(sample_record(321, "two"));
    const auto names = archive_names(crashes_);
    // Within one second the second copy takes a numbered name instead of replacing the first.
    if (names.size() == 2 && names[0].substr(0, 21) == names[1].substr(0, 21)) {
        std::vector<std::string> summaries;
        for (const auto& n : names)
            summaries.push_back(parse_crash_record(diagb::read_text(crashes_ / n))->summary);
        std::sort(summaries.begin(), summaries.end());
        EXPECT_EQ(summaries, (std::vector<std::string>{"one", "two"}));
    } else {
        EXPECT_EQ(names.size(), 2u);
    }
}

TEST_F(CrashRecordTest, ArchiveKeepsTheTwentyGreatestNames) {
    fs::create_directories(crashes_);
    for (int i = 0; i < 25; ++i)
        std::ofstream(crashes_ / fmt::format("crash-20200101-0000{:02}-1.json", i)) << "{}";
    std::ofstream(crashes_ / "pending.tmp") << "left over";
    std::ofstream(crashes_ / "notes.json") << "{}";
    write_crash_report(sample_record(77, "new"));
    const auto names = archive_names(crashes_);
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "crash-20200101-000006-1.json");
    EXPECT_TRUE(names.back().ends_with("-77.json"));
    EXPECT_TRUE(fs::exists(crashes_ / "pending.json"));
    EXPECT_TRUE(fs::exists(crashes_ / "notes.json"));
}

TEST_F(CrashRecordTest, UnreadablePendingStaysOnDisk) {
    fs::create_directories(crashes_);
    std::ofstream(crashes_ / "pending.json") << R"({"kind": "panic", "time": 1, "version": "v", "pid": 5})";
    EXPECT_FALSE(read_pending_report());
    EXPECT_TRUE(fs::exists(crashes_ / "pending.json"));
}

}  // namespace
