#include "base/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/log.h"

namespace ft {

namespace j = mf::base::json;

struct Track {
    float time = 0;
    std::vector<float> marks;
    uint8_t volume = 0;
    std::string name;
    bool operator==(const Track&) const = default;
};
constexpr auto json_record(j::Tag<Track>) {
    return j::record<Track>(
        "Track", j::field<&Track::time>("time"), j::field<&Track::marks>("marks").or_default(),
        j::field<&Track::volume>("volume").or_default(), j::field<&Track::name>("name").or_default());
}

}  // namespace ft

namespace {

namespace fs = std::filesystem;
using namespace ft;
using mf::base::read_json_tolerant;
using mf::base::write_file_atomic;

std::vector<std::string> g_lines;
void capture(std::string_view, std::string_view message) {
    g_lines.emplace_back(message);
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mf-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        g_lines.clear();
        mf::base::set_log_sink(capture);
    }
    void TearDown() override {
        mf::base::set_log_sink(nullptr);
        fs::remove_all(dir_);
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, std::string_view text) {
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    std::vector<std::string> names(const fs::path& d) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(d))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

TEST_F(Files, WritesThroughATemporaryFileIntoNewFolders) {
    const fs::path target = dir_ / "a" / "b" / "track.json";
    Track t{1.5f, {0.25f, 2.0f}, 7, "x"};
    ASSERT_TRUE(write_file_atomic(target, mf::base::pretty_json_line(t)));
    EXPECT_EQ(slurp(target), j::to_pretty(t) + "\n");
    EXPECT_EQ(names(target.parent_path()), std::vector<std::string>{"track.json"});

    // Overwrites; a document larger than the write buffer arrives whole.
    t.marks.assign(5000, 0.123f);
    ASSERT_TRUE(write_file_atomic(target, mf::base::pretty_json_line(t)));
    const std::string text = slurp(target);
    EXPECT_GT(text.size(), 3u * 8192u);
    EXPECT_EQ(text, j::to_pretty(t) + "\n");
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");

    const fs::path seed = dir_ / "seed.txt";
    ASSERT_TRUE(write_file_atomic(seed, mf::base::u64_line(18446744073709551615ull)));
    EXPECT_EQ(slurp(seed), "18446744073709551615\n");
}

TEST_F(Files, FailedWriteLeavesNoTemporaryAndKeepsTheTarget) {
    // The rename fails: the target is a folder that is not empty.
    const fs::path target = dir_ / "world.json";
    fs::create_directories(target);
    put(target / "keep.txt", "old");
    auto r = write_file_atomic(target, mf::base::u64_line(5));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Save " + target.string());
    ASSERT_NE(r.error().cause(), nullptr);
    EXPECT_EQ(names(dir_), std::vector<std::string>{"world.json"});
    EXPECT_EQ(slurp(target / "keep.txt"), "old");

    // The producer fails half way: its error is the cause, the old file is untouched.
    const fs::path file = dir_ / "settings.json";
    put(file, "{}\n");
    auto failing = [](j::Sink& sink) -> mf::Result<void> {
        if (auto w = sink.write(std::string(20000, ' ')); !w) return w;
        return mf::fail("disk full");
    };
    r = write_file_atomic(file, failing);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "Save " + file.string() + ": disk full");
    EXPECT_EQ(slurp(file), "{}\n");
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"settings.json", "world.json"}));
}

TEST_F(Files, RefusesPathsWithoutParentOrName) {
    EXPECT_EQ(write_file_atomic("/", mf::base::u64_line(1)).error().message(),
              "Save path needs a parent directory");
    EXPECT_EQ(write_file_atomic("", mf::base::u64_line(1)).error().message(),
              "Save path needs a parent directory");
    EXPECT_EQ(write_file_atomic(dir_ / "x" / "..", mf::base::u64_line(1)).error().message(),
              "Invalid save path");
    EXPECT_EQ(write_file_atomic(dir_ / "\xff.json", mf::base::u64_line(1)).error().message(),
              "Invalid save path");
    // A folder that cannot be created: the system's error, without context.
    put(dir_ / "file", "");
    auto r = write_file_atomic(dir_ / "file" / "sub" / "x.json", mf::base::u64_line(1));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().cause(), nullptr);
}

TEST_F(Files, TolerantReadRepairsNullFloats) {
    EXPECT_EQ(read_json_tolerant<Track>(dir_ / "missing.json").value(), std::nullopt);

    // One null at the end of a line, one at the start of a line.
    const fs::path p = dir_ / "track.json";
    put(p, "{\n  \"marks\": [\n    1.5,\nnull,\n    2.0\n  ],\n  \"time\": null\n}\n");
    auto r = read_json_tolerant<Track>(p);
    ASSERT_TRUE(r) << r.error().chain();
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, (Track{0.0f, {1.5f, 0.0f, 2.0f}, 0, ""}));
    EXPECT_EQ(g_lines, (std::vector<std::string>{
                           "[save] a non-finite number was saved as null (line 4, column 4): read as 0",
                           "[save] a non-finite number was saved as null (line 7, column 14): read as 0",
                       }));
    EXPECT_EQ(slurp(p).find("0.00"), std::string::npos);  // the file itself is left alone

    // Other instances: a bare string and a bare number.
    put(p, " \"hello\"\n");
    EXPECT_EQ(read_json_tolerant<std::string>(p).value(), "hello");
    put(p, "42\n");
    EXPECT_EQ(read_json_tolerant<uint64_t>(p).value(), 42u);
    put(p, "null\n");
    EXPECT_EQ(read_json_tolerant<double>(p).value(), 0.0);
}

TEST_F(Files, TolerantReadStopsAtTheLimitAndOnOtherErrors) {
    const fs::path p = dir_ / "track.json";
    std::string text = "{\"time\": 1, \"marks\": [";
    for (int i = 0; i < 300; ++i)
        text += i ? ", null" : "null";
    text += "]}";
    put(p, text);
    auto r = read_json_tolerant<Track>(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(g_lines.size(), 256u);
    EXPECT_EQ(r.error().message(), "Read " + p.string());
    EXPECT_EQ(r.error().cause()->message().rfind("invalid type: null, expected f32 at line 1 column ", 0),
              0u);

    // A null where an integer is expected is not repaired.
    g_lines.clear();
    put(p, "{\"time\": 1, \"volume\": null}");
    r = read_json_tolerant<Track>(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(),
              "Read " + p.string() + ": invalid type: null, expected u8 at line 1 column 26");
    EXPECT_TRUE(g_lines.empty());

    put(p, "{\"time\": 1} {}");
    EXPECT_EQ(read_json_tolerant<Track>(p).error().chain(),
              "Read " + p.string() + ": trailing characters at line 1 column 13");

    put(dir_ / "file", "");
    EXPECT_EQ(read_json_tolerant<Track>(dir_ / "file" / "x.json").error().message(),
              "Open " + (dir_ / "file" / "x.json").string());
}

}  // namespace
