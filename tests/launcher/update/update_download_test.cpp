#include "launcher/update/update_download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "launcher/fixture.h"
#include "launcher/update/update_check.h"
#include "launcher/update/update_install.h"
#include "launcher/update_fixture.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Waits and stages as the update thread reports them; time stands still unless a test moves it.
struct Recorder {
    std::mutex m;
    std::vector<double> waits;
    std::vector<std::string> stages;
    double step = 0.0;  // added to the time at every reading
    double t = 0.0;

    UpdateClock clock() {
        return {[this] {
                    std::lock_guard lock(m);
                    return t += step;
                },
                [this](double s) {
                    std::lock_guard lock(m);
                    waits.push_back(s);
                },
                [this](std::string_view s) {
                    std::lock_guard lock(m);
                    stages.emplace_back(s);
                }};
    }
};

// A folder holding a fake executable "morrowfen" of the old build.
class ExeFolder {
public:
    ExeFolder() {
        char name[] = "/tmp/launch_upd_XXXXXX";
        root_ = ::mkdtemp(name);
        write_text(exe(), "old build");
        ::chmod(exe().c_str(), 0755);
    }
    ~ExeFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root() const { return root_; }
    fs::path exe() const { return root_ / "morrowfen"; }
    fs::path partial(std::string_view version = "0.2.0") const { return root_ / partial_file_name(version); }

private:
    fs::path root_;
};

// The new build: large enough that unpacking takes more than one 1 MiB piece and the payload
// more than one 64 KiB read.
std::string new_build_bytes() {
    std::string out;
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 150000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        out.push_back(char(x & 0xff));
    }
    for (int i = 0; i < 40000; ++i)
        out += "new build line " + std::to_string(i % 97) + "\n";
    return out;
}

// Answers as scripted, bypassing the library's own handling of Range.
void answer(const httplib::Request& req, httplib::Response& res, int status, const std::string& body,
            size_t cut_at = std::string::npos, const std::string& content_range = "") {
    const_cast<httplib::Request&>(req).ranges.clear();
    res.status = status;
    if (!content_range.empty()) res.set_header("Content-Range", content_range);
    if (cut_at >= body.size()) {
        res.set_content(body, "application/zstd");
        return;
    }
    auto shared = std::make_shared<std::string>(body);
    res.set_content_provider(shared->size(), "application/zstd",
                             [shared, cut_at](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset >= cut_at) return false;  // hangs up
                                 sink.write(shared->data() + offset, std::min(length, cut_at - offset));
                                 return true;
                             });
}

// The payload's server: every request is logged, then answered by the script (its index first).
class PayloadServer {
public:
    using Script = std::function<void(size_t n, const httplib::Request&, httplib::Response&)>;
    explicit PayloadServer(Script script) : script_(std::move(script)) {
        server_.http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            size_t n;
            {
                std::lock_guard lock(m_);
                n = ranges_.size();
                ranges_.push_back(req.get_header_value("Range"));
                paths_.push_back(req.path);
                hosts_.push_back(req.get_header_value("Host"));
                agents_.push_back(req.get_header_value("User-Agent"));
            }
            script_(n, req, res);
        });
        server_.start();
    }
    std::string base() const { return server_.base(); }
    std::vector<std::string> ranges() {
        std::lock_guard lock(m_);
        return ranges_;
    }
    std::vector<std::string> paths() {
        std::lock_guard lock(m_);
        return paths_;
    }
    std::vector<std::string> hosts() {
        std::lock_guard lock(m_);
        return hosts_;
    }
    std::vector<std::string> agents() {
        std::lock_guard lock(m_);
        return agents_;
    }

private:
    Script script_;
    std::mutex m_;
    std::vector<std::string> ranges_, paths_, hosts_, agents_;
    testing::TestServer server_;
};

std::string stage_text(const UpdateStage& s) {
    if (std::holds_alternative<Downloading>(s)) return "Downloading";
    if (std::holds_alternative<Verifying>(s)) return "Verifying";
    if (std::holds_alternative<Installing>(s)) return "Installing";
    if (const auto* r = std::get_if<Ready>(&s)) return "Ready " + r->path.string();
    return "Failed " + std::get<Failed>(s).text;
}

// Runs the thread body here and gives the final stage.
std::string run_update(const Manifest& m, const fs::path& exe, Recorder& rec,
                       UpdateProgress* keep = nullptr) {
    UpdateProgress own;
    UpdateProgress& progress = keep ? *keep : own;
    progress.total = m.paquet.octets;
    update_download_thread(m, {exe, true}, progress, rec.clock());
    return stage_text(read_progress(progress).stage);
}

TEST(UpdateDownload, ResumesAfterCutsAndRefusalsThenSwapsTheExecutable) {
    testing::ScratchData data;
    ExeFolder folder;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    ASSERT_GT(payload.size(), 100000u);
    const size_t half = payload.size() / 2;
    const size_t most = payload.size() * 3 / 4;
    PayloadServer server([&](size_t n, const httplib::Request& req, httplib::Response& res) {
        switch (n) {
            case 0:
                return answer(req, res, 200, payload, half);  // cut short
            case 1:
                return answer(req, res, 416, "");  // the range is refused
            case 2:
                return answer(req, res, 200, payload, most);  // from the start, cut again
            default:                                          // the rest
                return answer(req, res, 206, payload.substr(most), std::string::npos,
                              fmt::format("bytes {}-{}/{}", most, payload.size() - 1, payload.size()));
        }
    });
    // The service's reply carries the manifest signed with the test's own key, which the
    // launcher trusts; the download it starts replaces the fake executable in its folder.
    const testing::TestKey key = testing::make_test_key();
    const std::string fiche = base::json::to_compact(testing::manifest_for(build, payload));
    Recorder rec;
    UpdateState state;
    state.key = key.public_key;
    state.start_download = [&](Manifest m) {
        return start_update_download(std::move(m), {folder.exe(), true}, rec.clock());
    };
    bool offline = true;
    handle_version_reply(state, offline, Version{"0.2.0", "", testing::sign(fiche, key)});
    EXPECT_FALSE(offline);
    ASSERT_TRUE(state.update_job);
    UpdateJob& job = *state.update_job;
    EXPECT_EQ(job.progress->total, payload.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ProgressView view = read_progress(*job.progress);
    while (!std::holds_alternative<Ready>(view.stage) && !std::holds_alternative<Failed>(view.stage) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        view = read_progress(*job.progress);
    }
    ASSERT_EQ(stage_text(view.stage), "Ready " + folder.exe().string());
    EXPECT_EQ(view.downloaded, payload.size());
    EXPECT_EQ(view.speed, 0.0);  // the clock stood still: no half second was ever measured

    {
        std::lock_guard lock(rec.m);
        EXPECT_EQ(rec.stages, (std::vector<std::string>{"Downloading", "Verifying", "Installing", "Ready"}));
        EXPECT_EQ(rec.waits, (std::vector<double>{2, 4, 6}));
    }
    EXPECT_EQ(server.ranges(), (std::vector<std::string>{"", fmt::format("bytes={}-", half), "",
                                                         fmt::format("bytes={}-", most)}));
    EXPECT_EQ(server.agents().front(), "Tovalin/0.1.0");
    EXPECT_EQ(server.paths().front(), "/dl/tovalin.zst");
    EXPECT_TRUE(read_text(folder.exe()) == build);
    EXPECT_EQ(read_text(sibling_path(folder.exe(), "old")), "old build");
    struct stat st {};
    ASSERT_EQ(::stat(folder.exe().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(fs::exists(folder.partial()));
    EXPECT_FALSE(fs::exists(sibling_path(folder.exe(), "new")));
    EXPECT_EQ(read_installed_version(), "0.2.0");
}

TEST(UpdateDownload, FiveShortBodiesGiveUpWithTheCountsAndKeepThePartialFile) {
    testing::ScratchData data;
    ExeFolder folder;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    // The server ignores Range: each answer is the whole file from the start, 10 bytes short.
    PayloadServer server([&](size_t, const httplib::Request& req, httplib::Response& res) {
        answer(req, res, 200, payload, payload.size() - 10);
    });
    Recorder rec;
    const std::string short_text =
        fmt::format("connection closed at {} of {} bytes", payload.size() - 10, payload.size());
    EXPECT_EQ(run_update(testing::manifest_for(build, payload), folder.exe(), rec), "Failed " + short_text);
    EXPECT_EQ(rec.waits, (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(rec.stages, std::vector<std::string>{"Failed"});
    const auto ranges = server.ranges();
    ASSERT_EQ(ranges.size(), 5u);
    EXPECT_EQ(ranges[0], "");
    EXPECT_EQ(ranges[4], fmt::format("bytes={}-", payload.size() - 10));
    EXPECT_EQ(fs::file_size(folder.partial()), payload.size() - 10);
    EXPECT_EQ(read_text(folder.exe()), "old build");
}

// What the partial file left by an earlier run decides, and what the server's answers do to it.
TEST(UpdateDownload, ThePartialFileIsResumedKeptOrStartedAgain) {
    testing::ScratchData data;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    const Manifest m = testing::manifest_for(build, payload);
    const std::string whole_range = fmt::format("bytes 100-{}/{}", payload.size() - 1, payload.size());
    struct Case {
        const char* what;
        std::string partial_before;  // none when empty
        PayloadServer::Script script;
        std::vector<std::string> ranges;
        std::string stage;  // "Ready" or the failure
    };
    const Case cases[] = {
        {"complete from an earlier run: no request", payload, nullptr, {}, "Ready"},
        {"one byte too long: deleted, fetched without Range",
         payload + "x",
         [&](size_t, const httplib::Request& q, httplib::Response& r) { answer(q, r, 200, payload); },
         {""},
         "Ready"},
        {"resumed with a range",
         payload.substr(0, 100),
         [&](size_t, const httplib::Request& q, httplib::Response& r) {
             answer(q, r, 206, payload.substr(100), std::string::npos, whole_range);
         },
         {"bytes=100-"},
         "Ready"},
        {"more bytes than the payload: reading stops at its size",
         "",
         [&](size_t, const httplib::Request& q, httplib::Response& r) {
             answer(q, r, 200, payload + std::string(5000, 'z'));
         },
         {""},
         "Ready"},
        {"resumed for its last byte",
         payload.substr(0, payload.size() - 1),
         [&](size_t, const httplib::Request& q, httplib::Response& r) {
             answer(q, r, 206, payload.substr(payload.size() - 1), std::string::npos,
                    fmt::format("bytes {0}-{0}/{1}", payload.size() - 1, payload.size()));
         },
         {fmt::format("bytes={}-", payload.size() - 1)},
         "Ready"},
        {"a range in another unit",
         payload.substr(0, 100),
         [&](size_t, const httplib::Request& q, httplib::Response& r) {
             answer(q, r, 206, payload.substr(100), std::string::npos,
                    fmt::format("items 100-{}/{}", payload.size() - 1, payload.size()));
         },
         {"bytes=100-", "bytes=100-", "bytes=100-", "bytes=100-", "bytes=100-"},
         "Failed unexpected Content-Range"},
        {"a range that does not start where the file ends",
         payload.substr(0, 50),
         [&](size_t, const httplib::Request& q, httplib::Response& r) {
             answer(q, r, 206, payload.substr(0, 100), std::string::npos, "bytes 0-99/200");
         },
         {"bytes=50-", "bytes=50-", "bytes=50-", "bytes=50-", "bytes=50-"},
         "Failed unexpected Content-Range"},
        {"no Content-Range at all",
         payload.substr(0, 50),
         [&](size_t, const httplib::Request& q, httplib::Response& r) {
             answer(q, r, 206, payload.substr(50));
         },
         {"bytes=50-", "bytes=50-", "bytes=50-", "bytes=50-", "bytes=50-"},
         "Failed unexpected Content-Range"},
        {"not found",
         "",
         [&](size_t, const httplib::Request& q, httplib::Response& r) { answer(q, r, 404, "gone"); },
         {"", "", "", "", ""},
         "Failed download: The requested URL returned error: 404"},
        {"no content",
         "",
         [&](size_t, const httplib::Request& q, httplib::Response& r) { answer(q, r, 204, ""); },
         {"", "", "", "", ""},
         "Failed HTTP 204"},
    };
    for (const Case& c : cases) {
        ExeFolder folder;
        if (!c.partial_before.empty()) write_text(folder.partial(), c.partial_before);
        std::optional<PayloadServer> server;
        if (c.script)
            server.emplace(c.script);
        else
            ::setenv("TOVALIN_API", "http://127.0.0.1:9", 1);  // nothing may be asked
        Recorder rec;
        const std::string stage = run_update(m, folder.exe(), rec);
        if (c.stage == "Ready") {
            EXPECT_EQ(stage, "Ready " + folder.exe().string()) << c.what;
            EXPECT_TRUE(read_text(folder.exe()) == build) << c.what;
            EXPECT_EQ(rec.stages, (std::vector<std::string>{"Verifying", "Installing", "Ready"})) << c.what;
            EXPECT_TRUE(rec.waits.empty()) << c.what;  // no attempt failed
        } else {
            EXPECT_EQ(stage, c.stage) << c.what;
            EXPECT_EQ(read_text(folder.exe()), "old build") << c.what;
            EXPECT_EQ(rec.waits.size(), 4u) << c.what;
        }
        if (server) EXPECT_EQ(server->ranges(), c.ranges) << c.what;
        ::unsetenv("TOVALIN_API");
    }
}

TEST(UpdateDownload, PartialFilesOfOtherVersionsGoAndTheAddressFollowsTheService) {
    testing::ScratchData data;
    ExeFolder folder;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    PayloadServer server([&](size_t, const httplib::Request& q, httplib::Response& r) {
        answer(q, r, 206, payload.substr(64), std::string::npos,
               fmt::format("bytes 64-{}/{}", payload.size() - 1, payload.size()));
    });
    write_text(folder.partial("0.1.9"), "stale");
    write_text(folder.root() / "Tovalin-notes.txt", "kept");
    write_text(folder.partial("0.2.0"), payload.substr(0, 64));
    ::setenv("TOVALIN_API", (server.base() + "/").c_str(), 1);
    ::setenv("TOVALIN_HOST", "updates.tovalin.test", 1);
    Recorder rec;
    EXPECT_EQ(run_update(testing::manifest_for(build, payload), folder.exe(), rec),
              "Ready " + folder.exe().string());
    ::unsetenv("TOVALIN_HOST");
    EXPECT_FALSE(fs::exists(folder.partial("0.1.9")));
    EXPECT_TRUE(fs::exists(folder.root() / "Tovalin-notes.txt"));
    EXPECT_EQ(server.ranges(), std::vector<std::string>{"bytes=64-"});
    EXPECT_EQ(server.paths(), std::vector<std::string>{"//dl/tovalin.zst"});
    EXPECT_EQ(server.hosts(), std::vector<std::string>{"updates.tovalin.test"});
}

// Failures after a complete download: no retry; the executable stays the old build.
TEST(UpdateDownload, BadPayloadsAreRefusedBeforeTheExecutableIsTouched) {
    testing::ScratchData data;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    struct Case {
        const char* what;
        std::string served;
        std::function<void(Manifest&)> change;
        std::string failure;
        bool partial_kept;
    };
    const Case cases[] = {
        {"payload hash", payload, [](Manifest& m) { m.paquet.sha256 = std::string(64, '0'); },
         "the downloaded update is corrupted (SHA-256 mismatch), it was deleted", false},
        {"upper-case payload hash", payload,
         [](Manifest& m) {
             for (char& c : m.paquet.sha256)
                 c = char(std::toupper(static_cast<unsigned char>(c)));
         },
         "the downloaded update is corrupted (SHA-256 mismatch), it was deleted", false},
        {"one byte more than the exe", payload, [&](Manifest& m) { m.exe.octets = build.size() - 1; },
         "the unpacked update is too big", true},
        {"one byte less than the exe", payload, [&](Manifest& m) { m.exe.octets = build.size() + 1; },
         "the unpacked update has the wrong size", true},
        {"exe hash", payload, [](Manifest& m) { m.exe.sha256 = std::string(64, 'f'); },
         "the unpacked update is not the signed exe (SHA-256 mismatch)", true},
        {"not zstd", build.substr(0, 4096), nullptr, "zstd: Unknown frame descriptor", true},
        {"cut inside a frame", payload.substr(0, payload.size() - 7), nullptr,
         "zstd: the payload ends inside a frame", true},
    };
    for (const Case& c : cases) {
        ExeFolder folder;
        PayloadServer server(
            [&](size_t, const httplib::Request& q, httplib::Response& r) { answer(q, r, 200, c.served); });
        Manifest m = testing::manifest_for(build, c.served);
        if (c.change) c.change(m);
        Recorder rec;
        EXPECT_EQ(run_update(m, folder.exe(), rec), "Failed " + c.failure) << c.what;
        EXPECT_TRUE(rec.waits.empty()) << c.what;
        EXPECT_EQ(read_text(folder.exe()), "old build") << c.what;
        EXPECT_FALSE(fs::exists(sibling_path(folder.exe(), "new"))) << c.what;
        EXPECT_FALSE(fs::exists(sibling_path(folder.exe(), "old"))) << c.what;
        EXPECT_EQ(fs::exists(folder.partial()), c.partial_kept) << c.what;
    }
    EXPECT_FALSE(read_installed_version());
}

TEST(UpdateDownload, SpeedIsSmoothedFromHalfSecondWindows) {
    EXPECT_EQ(next_speed(0.0, 1000.0), 1000.0);
    EXPECT_EQ(next_speed(-1.0, 1000.0), 1000.0);
    EXPECT_DOUBLE_EQ(next_speed(1000.0, 2000.0), 1400.0);

    testing::ScratchData data;
    ExeFolder folder;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    PayloadServer server(
        [&](size_t, const httplib::Request& q, httplib::Response& r) { answer(q, r, 200, payload); });
    Recorder rec;
    rec.step = 0.25;  // every reading of the clock a quarter second later
    UpdateProgress progress;
    EXPECT_EQ(run_update(testing::manifest_for(build, payload), folder.exe(), rec, &progress),
              "Ready " + folder.exe().string());
    EXPECT_GT(read_progress(progress).speed, 0.0);
}

TEST(ExecutableSwap, SiblingNamesKeepTheStemAndExtension) {
    struct Case {
        const char* path;
        const char* tag;
        const char* sibling;
    };
    const Case cases[] = {
        {"/g/Game.exe", "new", "/g/Game.new.exe"}, {"/g/Game.exe", "old4242", "/g/Game.old4242.exe"},
        {"/g/game", "old", "/g/game.old"},         {"/g/a.b.exe", "new", "/g/a.b.new.exe"},
        {"/g/.config", "new", "/g/.config.new"},   {"/g/", "new", "/g/Tovalin.new"},
        {"morrowfen", "old", "morrowfen.old"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sibling_path(c.path, c.tag).string(), c.sibling) << c.path << " " << c.tag;
}

TEST(ExecutableSwap, TheRunningFileMovesAsideAndComesBackOnFailure) {
    {
        ExeFolder f;  // no old file
        write_text(sibling_path(f.exe(), "new"), "v2");
        ASSERT_TRUE(swap_running_exe(f.exe(), sibling_path(f.exe(), "new")));
        EXPECT_EQ(read_text(f.exe()), "v2");
        EXPECT_EQ(read_text(sibling_path(f.exe(), "old")), "old build");
        EXPECT_FALSE(fs::exists(sibling_path(f.exe(), "new")));
    }
    {
        ExeFolder f;  // an old file that can go
        write_text(sibling_path(f.exe(), "old"), "v0");
        write_text(sibling_path(f.exe(), "new"), "v2");
        ASSERT_TRUE(swap_running_exe(f.exe(), sibling_path(f.exe(), "new")));
        EXPECT_EQ(read_text(sibling_path(f.exe(), "old")), "old build");
    }
    {
        ExeFolder f;  // an old "file" that resists deletion (a folder in use) moves aside
        fs::create_directory(sibling_path(f.exe(), "old"));
        write_text(sibling_path(f.exe(), "old") / "busy", "x");
        write_text(sibling_path(f.exe(), "new"), "v2");
        ASSERT_TRUE(swap_running_exe(f.exe(), sibling_path(f.exe(), "new")));
        EXPECT_TRUE(fs::exists(sibling_path(f.exe(), "old" + std::to_string(::getpid())) / "busy"));
        EXPECT_EQ(read_text(sibling_path(f.exe(), "old")), "old build");
        EXPECT_EQ(read_text(f.exe()), "v2");
    }
    {
        ExeFolder f;  // the new file is missing: the running one goes back to its name
        auto r = swap_running_exe(f.exe(), sibling_path(f.exe(), "new"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "cannot put the new exe in place: No such file or directory");
        EXPECT_EQ(read_text(f.exe()), "old build");
        EXPECT_FALSE(fs::exists(sibling_path(f.exe(), "old")));
    }
    {
        ExeFolder f;  // nothing to move aside
        fs::remove(f.exe());
        auto r = swap_running_exe(f.exe(), sibling_path(f.exe(), "new"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "cannot move the running exe aside: No such file or directory");
    }
}

TEST(ExecutableSwap, OnlyAnExecutableOfThisUserIsReplacedInPlace) {
    ExeFolder f;
    EXPECT_TRUE(can_replace_executable(f.exe()));
    EXPECT_FALSE(can_replace_executable(f.root() / "missing"));
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_EQ(::chown(f.exe().c_str(), 4321, 4321), 0);
    EXPECT_FALSE(can_replace_executable(f.exe()));
    ASSERT_EQ(::chown(f.exe().c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(f.root().c_str(), 4321, 4321), 0);
    EXPECT_FALSE(can_replace_executable(f.exe()));
}

TEST(ExecutableSwap, AnUpdateThatMayNotReplaceTheExecutableIsPutAside) {
    testing::ScratchData data;
    ExeFolder aside;
    const std::string build = new_build_bytes();
    const std::string payload = testing::zstd_of(build);
    PayloadServer server(
        [&](size_t, const httplib::Request& q, httplib::Response& r) { answer(q, r, 200, payload); });
    UpdateProgress progress;
    Recorder rec;
    const fs::path staged = aside.root() / "staged-morrowfen";
    update_download_thread(testing::manifest_for(build, payload), {staged, false}, progress, rec.clock());
    const ProgressView view = read_progress(progress);
    const auto* ready = std::get_if<Ready>(&view.stage);
    ASSERT_TRUE(ready) << stage_text(view.stage);
    EXPECT_FALSE(ready->in_place);
    EXPECT_EQ(ready->path, staged);
    EXPECT_TRUE(read_text(staged) == build);
    EXPECT_EQ(read_text(aside.exe()), "old build");
    EXPECT_FALSE(read_installed_version());  // nothing was installed
}

TEST(ExecutableSwap, TheInstalledVersionIsASmallFileOfTheDataFolder) {
    testing::ScratchData data;
    EXPECT_FALSE(read_installed_version());
    write_uninstall_entry("0.1.15");
    EXPECT_EQ(read_text(data.brand() / "installed-version.txt"), "0.1.15");
    write_uninstall_entry("0.2.0");
    EXPECT_EQ(read_installed_version(), "0.2.0");
}

TEST(ExecutableSwap, LeftoversBesideTheExecutableGoAtStart) {
    ExeFolder f;
    write_text(sibling_path(f.exe(), "old"), "v0");
    write_text(sibling_path(f.exe(), "new"), "v2");
    write_text(sibling_path(f.exe(), "old77"), "v-1");
    remove_update_leftovers(f.exe());
    EXPECT_FALSE(fs::exists(sibling_path(f.exe(), "old")));
    EXPECT_FALSE(fs::exists(sibling_path(f.exe(), "new")));
    EXPECT_TRUE(fs::exists(sibling_path(f.exe(), "old77")));
    EXPECT_EQ(read_text(f.exe()), "old build");
}

}  // namespace
}  // namespace mf::launcher
