#include "diag/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include "base/log.h"
#include "diagb_support.h"

namespace {

namespace fs = std::filesystem;
using namespace mf::diag;

// A private temporary service data folder, and standard output and error put back after each
// test (open_log points them at the log).
using LogFileTest = diagb::ServiceDirTest;

TEST_F(LogFileTest, CapLetsTheCrossingLineThroughThenOnlyOneNoticeAndCrashLines) {
    EXPECT_EQ(log_cap_notice.size(), 79u);
    const fs::path file = root_ / "capped.log";
    ASSERT_TRUE(open_log(file));
    ASSERT_EQ(log_path(), file);

    test_hooks::set_log_bytes_written(log_size_cap - 10);
    const std::string crossing = std::string(99, 'x') + "\n";
    write_log_capped(crossing);
    write_log_capped("refused\n");
    write_log_capped("refused too\n");
    write_crash_line("still here");
    mf::base::log("[test] dropped ordinary line");

    const std::string text = diagb::read_text(file);
    ASSERT_TRUE(text.starts_with(crossing + std::string(log_cap_notice)));
    const std::string rest = text.substr(crossing.size() + log_cap_notice.size());
    EXPECT_TRUE(std::regex_match(rest, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[CRASH\] still here\n)")))
        << rest;
}

TEST_F(LogFileTest, OpeningAnExistingFileCountsItsLengthTowardsTheCap) {
    const fs::path file = root_ / "shared.log";
    { std::ofstream out(file); }
    fs::resize_file(file, 50u << 20);
    ASSERT_TRUE(open_log(file));
    EXPECT_EQ(test_hooks::log_bytes_written(), 50u << 20);
    write_log_capped("one\n");
    EXPECT_EQ(test_hooks::log_bytes_written(), (50u << 20) + 4);
    EXPECT_EQ(fs::file_size(file), (50u << 20) + 4);
}

TEST_F(LogFileTest, OrdinaryLinesGoThroughTheSinkWithTimeAndLabel) {
    const fs::path file = root_ / "lines.log";
    ASSERT_TRUE(open_log(file));
    mf::base::set_thread_label("main");
    mf::base::log("[test] hello");
    mf::base::log("[test] already ended\n");
    std::fprintf(stderr, "from stderr\n");
    std::fflush(stderr);
    const std::string text = diagb::read_text(file);
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[main\] \[test\] hello\n)"
                         R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[main\] \[test\] already ended\nfrom stderr\n)")))
        << text;
}

TEST_F(LogFileTest, OpenFailureChangesNothing) {
    EXPECT_FALSE(open_log(root_ / "missing-folder" / "x.log"));
    EXPECT_FALSE(log_path());
    EXPECT_EQ(log_raw_fd(), -1);
}

TEST_F(LogFileTest, NewLogPathKeepsTheSevenNewestMatchingLogs) {
    const fs::path logs = root_ / "Tovalin" / "logs";
    fs::create_directories(logs);
    for (int i = 1; i <= 9; ++i)
        std::ofstream(logs / fmt::format("tovalin-2025010{}-120000-42.log", i));
    for (const char* other : {"other.log", "tovalin-notes.txt", "keep.txt"})
        std::ofstream(logs / other);

    const fs::path made = log_file_path();
    EXPECT_EQ(made.parent_path(), logs);
    EXPECT_TRUE(std::regex_match(made.filename().string(),
                                 std::regex(fmt::format(R"(tovalin-\d{{8}}-\d{{6}}-{}\.log)", getpid()))));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(logs / "tovalin-20250101-120000-42.log"));
    EXPECT_FALSE(fs::exists(logs / "tovalin-20250102-120000-42.log"));
    for (int i = 3; i <= 9; ++i)
        EXPECT_TRUE(fs::exists(logs / fmt::format("tovalin-2025010{}-120000-42.log", i)));
    for (const char* other : {"other.log", "tovalin-notes.txt", "keep.txt"})
        EXPECT_TRUE(fs::exists(logs / other));
}

TEST_F(LogFileTest, MatchingNamesTestTheWholeNameAndSkipNamesThatAreNotText) {
    const fs::path dir = root_ / "names";
    fs::create_directories(dir);
    struct Case {
        std::string name;
        bool matches;
    } cases[] = {
        {"abc", true},    // prefix and suffix overlap in a short name
        {"abbc", true},   //
        {"ab", false},    // the prefix alone
        {"bc", false},    // the suffix alone
        {"abcd", false},  //
        {"Abc", false},   // case counts
        {"ab\xFF\xFE"
         "bc",
         false},  // not UTF-8, though its readable part matches
    };
    std::vector<fs::path> expected;
    for (const Case& c : cases) {
        std::ofstream(dir / c.name);
        if (c.matches) expected.push_back(dir / c.name);
    }
    MatchingFileNames names = matching_file_names(dir, "ab", "bc");
    std::vector<fs::path> got;
    while (std::optional<fs::path> path = names.next())
        got.push_back(*path);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(names.next()) << "an exhausted listing stays exhausted";
    EXPECT_FALSE(matching_file_names(root_ / "no-such-folder", "ab", "bc").next());
}

TEST_F(LogFileTest, LongCrashLineIsCutOnACharacterBoundaryAndKeepsItsLineEnd) {
    const fs::path file = root_ / "crash.log";
    ASSERT_TRUE(open_log(file));
    std::string text;
    while (text.size() < 1500)
        text += "\xC3\xA9";  // é
    write_crash_line(text);
    write_crash_line("next");
    const std::string out = diagb::read_text(file);
    const std::size_t first_end = out.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_LE(first_end + 1, 1200u);
    EXPECT_GE(first_end + 1, 1198u);
    const std::string first = out.substr(0, first_end);
    EXPECT_EQ(utf8_lossy(first), first);
    EXPECT_NE(out.find("] [CRASH] next\n", first_end), std::string::npos);
}

TEST_F(LogFileTest, CrashLineWithoutALogWritesNothing) {
    write_crash_line("nowhere");  // must not crash or write to a stale descriptor
    EXPECT_EQ(log_raw_fd(), -1);
}

TEST_F(LogFileTest, TailStartsOnAWholeLine) {
    const fs::path big = root_ / "big.log";
    std::string content;
    for (int i = 0; content.size() < 20000; ++i)
        content += fmt::format("line {:05}\n", i);
    content.resize(20000);
    std::ofstream(big, std::ios::binary) << content;
    const std::string tail = read_log_tail(big, 16384);
    const std::size_t start = content.find('\n', 20000 - 16384) + 1;
    EXPECT_EQ(tail, content.substr(start));

    const fs::path small = root_ / "small.log";
    std::ofstream(small, std::ios::binary) << content.substr(0, 10000);
    EXPECT_EQ(read_log_tail(small, 16384), content.substr(0, 10000));
    EXPECT_EQ(read_log_tail(root_ / "absent.log", 16384), "");

    const fs::path one_line = root_ / "oneline.log";
    std::ofstream(one_line, std::ios::binary) << std::string(100, 'a') << "\xFF";
    EXPECT_EQ(read_log_tail(one_line, 10), std::string(9, 'a') + "\xEF\xBF\xBD");
}

TEST(FixedTextBuffer, DropsWhatDoesNotFitOnCharacterBoundaries) {
    FixedTextBuffer<5> one_left;
    one_left.append("abcd");
    one_left.push(U'é');
    EXPECT_EQ(one_left.view(), "abcd");
    one_left.push(U'z');
    EXPECT_EQ(one_left.view(), "abcdz");

    FixedTextBuffer<6> four_left;
    four_left.append("xy");
    four_left.append("abc\xC3\xA9");
    EXPECT_EQ(four_left.view(), "xyabc");

    FixedTextBuffer<8> formatted;
    formatted.format("{}-{}", 12345, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(formatted.view(), "12345-\xC3\xA9");

    FixedTextBuffer<400> report;
    report.format("OUT OF MEMORY: an allocation of {} bytes ({} MiB) failed", uint64_t{1} << 40, 1u << 20);
    EXPECT_EQ(report.view(), "OUT OF MEMORY: an allocation of 1099511627776 bytes (1048576 MiB) failed");
}

TEST(Utf8Lossy, ReplacesInvalidSequences) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // cut sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},  // the first two-byte lead
        {"\xC1\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"\xE0\x9F\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong three bytes
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_lossy(c.in), c.out) << ::testing::PrintToString(std::string(c.in));
    // A sequence cut by the end of a view is cut, whatever the buffer holds after it.
    const std::string_view whole = "\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(utf8_lossy(whole.substr(0, 1)), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8_lossy(whole.substr(2, 2)), "\xEF\xBF\xBD");
}

// The crash line's time is the local time of day, to the second.
TEST_F(LogFileTest, CrashLineTimeIsTheLocalTimeOfDay) {
    const fs::path file = root_ / "time.log";
    ASSERT_TRUE(open_log(file));
    const auto local_seconds = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    };
    const std::time_t before = std::time(nullptr);
    write_crash_line("when");
    const std::time_t after = std::time(nullptr);
    const std::string text = diagb::read_text(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\[(\d\d):(\d\d):(\d\d)\.\d{3}\] \[CRASH\] when\n)")))
        << text;
    const int at = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
    const int lo = local_seconds(before), hi = local_seconds(after);
    EXPECT_TRUE(lo <= hi ? at >= lo && at <= hi : at >= lo || at <= hi)
        << at << " not in " << lo << ".." << hi;
}

// A log made longer by another writer is counted by its real length at the next 1 MiB step.
TEST_F(LogFileTest, CountResyncsWithTheFileAtEachMebibyte) {
    const fs::path file = root_ / "resync.log";
    ASSERT_TRUE(open_log(file));
    fs::resize_file(file, 3u << 20);
    test_hooks::set_log_bytes_written((1u << 20) - 2);
    write_log_capped("abcd\n");
    EXPECT_EQ(test_hooks::log_bytes_written(), 3u << 20);
}

// Opening another log closes the one before.
TEST_F(LogFileTest, AnotherLogClosesTheFirst) {
    const fs::path first = root_ / "first.log", second = root_ / "second.log";
    ASSERT_TRUE(open_log(first));
    ASSERT_TRUE(open_log(second));
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        EXPECT_NE(fs::read_symlink(e.path(), ec), first) << e.path();
    }
    write_log_capped("to the second\n");
    EXPECT_EQ(diagb::read_text(second), "to the second\n");
}

}  // namespace
