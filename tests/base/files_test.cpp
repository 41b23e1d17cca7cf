#include "base/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/log.h"
#include "support/gone_process.h"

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

constexpr uint64_t kCap = mf::base::kMaxSmallFileBytes;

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
    EXPECT_EQ(read_json_tolerant<Track>(dir_ / "missing.json", kCap).value(), std::nullopt);

    // One null at the end of a line, one at the start of a line.
    const fs::path p = dir_ / "track.json";
    put(p, "{\n  \"marks\": [\n    1.5,\nnull,\n    2.0\n  ],\n  \"time\": null\n}\n");
    auto r = read_json_tolerant<Track>(p, kCap);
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
    EXPECT_EQ(read_json_tolerant<std::string>(p, kCap).value(), "hello");
    put(p, "42\n");
    EXPECT_EQ(read_json_tolerant<uint64_t>(p, kCap).value(), 42u);
    put(p, "null\n");
    EXPECT_EQ(read_json_tolerant<double>(p, kCap).value(), 0.0);
}

TEST_F(Files, TolerantReadStopsAtTheLimitAndOnOtherErrors) {
    const fs::path p = dir_ / "track.json";
    std::string text = "{\"time\": 1, \"marks\": [";
    for (int i = 0; i < 300; ++i)
        text += i ? ", null" : "null";
    text += "]}";
    put(p, text);
    auto r = read_json_tolerant<Track>(p, kCap);
    ASSERT_FALSE(r);
    EXPECT_EQ(g_lines.size(), 256u);
    EXPECT_EQ(r.error().message(), "Read " + p.string());
    EXPECT_EQ(r.error().cause()->message().rfind("invalid type: null, expected f32 at line 1 column ", 0),
              0u);

    // A null where an integer is expected is not repaired.
    g_lines.clear();
    put(p, "{\"time\": 1, \"volume\": null}");
    r = read_json_tolerant<Track>(p, kCap);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(),
              "Read " + p.string() + ": invalid type: null, expected u8 at line 1 column 26");
    EXPECT_TRUE(g_lines.empty());

    put(p, "{\"time\": 1} {}");
    EXPECT_EQ(read_json_tolerant<Track>(p, kCap).error().chain(),
              "Read " + p.string() + ": trailing characters at line 1 column 13");

    put(dir_ / "file", "");
    EXPECT_EQ(read_json_tolerant<Track>(dir_ / "file" / "x.json", kCap).error().message(),
              "Open " + (dir_ / "file" / "x.json").string());
}

TEST_F(Files, APlantedLinkAtTheTemporaryNameIsNeverWrittenThrough) {
    // Links (and a plain file) stand at the names this process's next writes would take first.
    const fs::path victim = dir_ / "victim.txt";
    put(victim, "precious");
    const fs::path target = dir_ / "world.json";
    const std::string stem = ".world.json." + std::to_string(::getpid()) + "-";
    fs::create_symlink(victim, dir_ / (stem + "0.tmp"));
    fs::create_symlink(dir_ / "nowhere", dir_ / (stem + "1.tmp"));
    put(dir_ / (stem + "2.tmp"), "someone's");
    ASSERT_TRUE(write_file_atomic(target, mf::base::u64_line(7)));
    EXPECT_EQ(slurp(target), "7\n");
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(dir_ / (stem + "0.tmp")));
    EXPECT_EQ(slurp(dir_ / (stem + "2.tmp")), "someone's");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_FALSE(fs::exists(dir_ / (stem + "3.tmp")));
}

// The crash dump's writer: names fixed beforehand, the same exclusive no-follow temporary.
TEST_F(Files, APreparedWriteTakesTheSameSafeRoute) {
    const fs::path victim = dir_ / "victim.txt";
    put(victim, "precious");
    const fs::path target = dir_ / "tovalin-1.dmp";
    put(target, "old dump");
    const std::string stem = ".tovalin-1.dmp." + std::to_string(::getpid()) + "-";
    fs::create_symlink(victim, dir_ / (stem + "0.tmp"));
    auto prepared = mf::base::PreparedWrite::prepare(target);
    ASSERT_TRUE(prepared) << prepared.error().chain();

    static const std::string_view fresh = "fresh dump";
    const auto write_text = [](int fd, const void* text) {
        const auto* t = static_cast<const std::string_view*>(text);
        return ::write(fd, t->data(), t->size()) == static_cast<ssize_t>(t->size());
    };
    EXPECT_TRUE(prepared->write(write_text, &fresh));
    EXPECT_EQ(slurp(target), "fresh dump");
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_FALSE(fs::exists(dir_ / (stem + "1.tmp")));

    // A fill that fails keeps the old file and leaves no temporary.
    EXPECT_FALSE(prepared->write([](int, const void*) { return false; }, nullptr));
    EXPECT_EQ(slurp(target), "fresh dump");
    EXPECT_EQ(names(dir_), (std::vector<std::string>{stem + "0.tmp", "tovalin-1.dmp", "victim.txt"}));

    EXPECT_FALSE(mf::base::PreparedWrite::prepare("/"));
    EXPECT_FALSE(mf::base::PreparedWrite{}.write(write_text, &fresh));
}

TEST_F(Files, LogsAreWrittenInPlaceButNeverThroughALink) {
    const fs::path log = dir_ / "run.log";
    const auto append = [&](bool keep, std::string_view line) {
        const int fd = mf::base::open_log_file(log.c_str(), keep);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ::close(fd);
    };
    append(true, "one\n");
    append(true, "two\n");
    EXPECT_EQ(slurp(log), "one\ntwo\n");
    append(false, "trace\n");
    EXPECT_EQ(slurp(log), "trace\n");

    const fs::path victim = dir_ / "victim.txt";
    put(victim, "precious");
    fs::remove(log);
    fs::create_symlink(victim, log);
    for (bool keep : {true, false}) {
        errno = 0;
        EXPECT_EQ(mf::base::open_log_file(log.c_str(), keep), -1);
        EXPECT_EQ(errno, ELOOP);
    }
    EXPECT_EQ(slurp(victim), "precious");
}

TEST_F(Files, TemporariesOfStoppedProcessesAreSwept) {
    const std::string gone = std::to_string(mf::test::gone_process_id());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool swept;
    };
    const Case cases[] = {
        {".wilderness-12.json." + gone + ".tmp", true},    // an older writer's name
        {".meta.json." + gone + "-3.tmp", true},           // this writer's
        {".meta.json." + gone + "-19.tmp", true},          // every digit counts
        {".settings.json." + self + "-0.tmp", false},      // this process may be writing it
        {".settings.json.1-0.tmp", false},                 // a running process (init)
        {"wilderness-12.json." + gone + ".tmp", false},    // not hidden: not ours
        {".wilderness-12.json." + gone + "x.tmp", false},  // no process id
        {".wilderness-12.json", false},
        {"." + gone + ".tmp", false},  // no file name before the id
    };
    for (const Case& c : cases)
        put(dir_ / c.name, "half a save");
    // A link of the right name goes nowhere, and neither does what it points at.
    put(dir_ / "kept.txt", "x");
    fs::create_symlink(dir_ / "kept.txt", dir_ / (".link.json." + gone + ".tmp"));

    EXPECT_EQ(mf::base::sweep_dead_temporaries(dir_), 3u);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir_ / c.name), !c.swept) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir_ / (".link.json." + gone + ".tmp")));
    EXPECT_TRUE(fs::exists(dir_ / "kept.txt"));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "[save] removed 3 temporary files left by stopped processes in " + dir_.string());
    // A sweep that finds nothing stays silent: it runs at every start.
    g_lines.clear();
    EXPECT_EQ(mf::base::sweep_dead_temporaries(dir_), 0u);
    EXPECT_EQ(mf::base::sweep_dead_temporaries(dir_ / "missing"), 0u);
    EXPECT_TRUE(g_lines.empty());
}

bool any_name(std::string_view) {
    return true;
}
bool tvg_name(std::string_view n) {
    return n.ends_with(".tvg");
}

// Trimming starts only above the high mark and stops at the low mark, oldest first; files of one
// age go smallest first, then by folder, then by name.
TEST_F(Files, CacheTrimKeepsItsMarksAndOrder) {
    const auto base_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto file = [&](const std::string& rel, size_t size, int age) {
        const fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        put(p, std::string(size, 'x'));
        fs::last_write_time(p, base_time - std::chrono::seconds(age));
    };
    file("b/old.tvg", 40, 30);
    file("a/same-big.tvg", 30, 20);
    file("b/same-small.tvg", 20, 20);
    file("a/same-small.tvg", 20, 20);
    file("a/new.tvg", 10, 10);
    file("a/notes.txt", 1000, 100);  // refused by the name test: neither counted nor removed
    const auto left = [&] {
        std::vector<std::string> out;
        for (const char* f : {"a", "b"})
            if (fs::exists(dir_ / f))
                for (const auto& n : names(dir_ / f))
                    out.push_back(std::string(f) + "/" + n);
        return out;
    };
    using V = std::vector<std::string>;
    const V all = {"a/new.tvg",        "a/notes.txt", "a/same-big.tvg",
                   "a/same-small.tvg", "b/old.tvg",   "b/same-small.tvg"};

    mf::base::trim_cache_tree(dir_, 120, 0, any_name, tvg_name, false);  // 120 exactly: stays
    EXPECT_EQ(left(), all);
    // 119: down to 60 at most; the oldest (40) and then the small file of folder a (20) go,
    // which leaves exactly 60.
    mf::base::trim_cache_tree(dir_, 119, 60, any_name, tvg_name, false);
    EXPECT_EQ(left(), (V{"a/new.tvg", "a/notes.txt", "a/same-big.tvg", "b/same-small.tvg"}));
    mf::base::trim_cache_tree(dir_, 59, 29, any_name, tvg_name, false);  // 20 then 30: 10 left
    EXPECT_EQ(left(), (V{"a/new.tvg", "a/notes.txt"}));
    mf::base::trim_cache_tree(dir_, 0, 0, any_name, tvg_name, false);
    EXPECT_EQ(left(), (V{"a/notes.txt"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "b")) << "emptied folders stay unless asked";
    mf::base::trim_cache_tree(dir_ / "missing", 0, 0, any_name, tvg_name, true);
}

TEST_F(Files, ReadsRefuseFilesOverTheirCap) {
    const fs::path p = dir_ / "track.json";
    put(p, "{\"time\": 1}");
    EXPECT_TRUE(mf::base::read_file_text(p, 11).value());
    auto r = mf::base::read_file_text(p, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "Read " + p.string() + ": larger than 10 bytes");
    EXPECT_EQ(read_json_tolerant<Track>(p, 10).error().chain(),
              "Read " + p.string() + ": larger than 10 bytes");
    // A sparse file of 2 GB is refused at once, without reading it.
    const fs::path big = dir_ / "big.json";
    put(big, "");
    fs::resize_file(big, uint64_t{2} << 30);
    EXPECT_EQ(mf::base::read_file_text(big, kCap).error().chain(),
              "Read " + big.string() + ": larger than 1048576 bytes");
}

}  // namespace
