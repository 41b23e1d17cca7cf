#include "launcher/update/update_check.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "launcher/fixture.h"
#include "launcher/service/requests.h"
#include "launcher/update_fixture.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;
using testing::fiche_text;
using testing::FicheFields;
using testing::sign;

// A version reply whose manifest is signed with the test's key, which the state trusts.
struct Check {
    testing::TestKey key = testing::make_test_key();
    UpdateState state;
    bool offline = true;
    int downloads = 0;

    Check() {
        state.key = key.public_key;
        state.start_download = [this](Manifest m) {
            ++downloads;
            return UpdateJob{std::move(m), std::make_shared<UpdateProgress>()};
        };
    }
    Version signed_reply(const std::string& reply_version, const FicheFields& fields) const {
        return {reply_version, "https://tovalin.invalid/download", sign(fiche_text(fields), key)};
    }
    void reply(const ServiceResult<Version>& r) { handle_version_reply(state, offline, r); }
};

FicheFields version_fields(std::string v) {
    FicheFields f;
    f.version = std::move(v);
    return f;
}

// Log messages written while the check runs (on this thread only).
std::vector<std::string>* g_lines = nullptr;
void keep_message(std::string_view, std::string_view message) {
    if (g_lines) g_lines->emplace_back(message);
}
class LogLines {
public:
    LogLines() {
        g_lines = &lines;
        base::set_log_sink(&keep_message);
    }
    ~LogLines() {
        base::set_log_sink(nullptr);
        g_lines = nullptr;
    }
    std::vector<std::string> lines;
};

TEST(UpdateCheck, ANewerSignedManifestStartsOneDownload) {
    Check c;
    c.reply(c.signed_reply("0.2.0", version_fields("0.2.0")));
    EXPECT_FALSE(c.offline);
    EXPECT_EQ(c.downloads, 1);
    ASSERT_TRUE(c.state.update_job);
    EXPECT_EQ(c.state.update_job->manifest.version, "0.2.0");
    ASSERT_TRUE(c.state.update_manifest);
    EXPECT_FALSE(c.state.update_banner);

    // A second reply while it runs replaces the manifest and starts nothing.
    c.reply(c.signed_reply("0.2.1", version_fields("0.2.1")));
    EXPECT_EQ(c.downloads, 1);
    EXPECT_EQ(c.state.update_manifest->version, "0.2.1");
    EXPECT_EQ(c.state.update_job->manifest.version, "0.2.0");
}

TEST(UpdateCheck, TheUpdateSwitchOfZeroLeavesOnlyTheBanner) {
    struct Case {
        const char* value;  // nullptr: unset
        int downloads;
    };
    for (const Case& k : {Case{"0", 0}, Case{"1", 1}, Case{"", 1}, Case{"00", 1}, Case{nullptr, 1}}) {
        if (k.value)
            ::setenv("TOVALIN_UPDATE", k.value, 1);
        else
            ::unsetenv("TOVALIN_UPDATE");
        Check c;
        c.reply(c.signed_reply("0.1.15", version_fields("0.1.15")));
        EXPECT_EQ(c.downloads, k.downloads) << (k.value ? k.value : "unset");
        EXPECT_EQ(c.state.update_banner.has_value(), k.downloads == 0) << (k.value ? k.value : "unset");
        EXPECT_EQ(c.state.update_manifest.has_value(), k.downloads == 1) << (k.value ? k.value : "unset");
    }
    ::unsetenv("TOVALIN_UPDATE");
}

TEST(UpdateCheck, UnsignedOrRefusedRepliesOnlyShowABannerWhenNewer) {
    LogLines log;
    {
        Check c;  // no signed record
        c.reply(Version{"0.1.15", "", std::nullopt});
        EXPECT_TRUE(c.state.update_banner);
        EXPECT_EQ(c.downloads, 0);
    }
    EXPECT_TRUE(log.lines.empty());
    {
        Check c;  // a signature of 63 bytes; the plain version compares loosely
        Version v = c.signed_reply("0.2", version_fields("0.2.0"));
        v.maj->signature.resize(126);
        c.reply(v);
        EXPECT_TRUE(c.state.update_banner);
        EXPECT_EQ(c.downloads, 0);
        EXPECT_FALSE(c.state.update_manifest);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Tovalin update manifest: invalid signature size"), std::string::npos)
        << log.lines[0];
    {
        Check c;  // signed by another key, not newer by its plain version
        Version v = c.signed_reply("0.1.14", version_fields("0.2.0"));
        v.maj = sign(fiche_text(version_fields("0.2.0")), testing::make_test_key());
        c.reply(v);
        EXPECT_FALSE(c.state.update_banner);
        EXPECT_EQ(c.downloads, 0);
    }
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("update manifest signature REFUSED"), std::string::npos);
    {
        Check c;  // a signed manifest that is not newer
        c.reply(c.signed_reply("0.1.9", version_fields("0.1.9")));
        EXPECT_EQ(c.downloads, 0);
        EXPECT_FALSE(c.state.update_banner);
        EXPECT_FALSE(c.state.current_notes);
    }
}

TEST(UpdateCheck, TheRunningVersionsNotesAreKeptUntilSeen) {
    testing::ScratchData data;
    {
        Check c;
        c.reply(c.signed_reply("0.1.14", version_fields("0.1.14")));
        ASSERT_TRUE(c.state.current_notes);
        EXPECT_EQ(c.state.current_notes->notes.nouveautes, std::vector<std::string>{"Faster boats"});
    }
    fs::create_directories(data.brand());
    testing::write_text(data.brand() / "notes-vues.txt", "0.1.14\n");
    {
        Check c;
        c.reply(c.signed_reply("0.1.14", version_fields("0.1.14")));
        EXPECT_FALSE(c.state.current_notes);
    }
    testing::write_text(data.brand() / "notes-vues.txt", "0.1.13");
    {
        Check c;  // "+0.1.14" is the same triple but not the running version's text
        c.reply(c.signed_reply("0.1.14", version_fields("+0.1.14")));
        EXPECT_FALSE(c.state.current_notes);
        c.reply(c.signed_reply("0.1.14", version_fields("0.1.14")));
        EXPECT_TRUE(c.state.current_notes);
    }
}

TEST(UpdateCheck, FailedRequestsOnlyTellWhetherTheServiceIsOutOfReach) {
    Check c;
    c.offline = false;
    c.reply(std::unexpected(ServiceError(Refused{"500", 500})));
    EXPECT_FALSE(c.offline);
    c.reply(std::unexpected(ServiceError(Expired{})));
    EXPECT_FALSE(c.offline);
    c.reply(std::unexpected(ServiceError(Unreachable{"Could not resolve host: tovalin.invalid"})));
    EXPECT_TRUE(c.offline);
    EXPECT_FALSE(c.state.update_banner);
    EXPECT_EQ(c.downloads, 0);
}

TEST(UpdateCheck, PlainVersionsCompareLoosely) {
    struct Case {
        const char* text;
        bool newer;
    };
    const Case cases[] = {
        {"0.1.15", true}, {"0.2", true},     {"0.1.14.1", true}, {"1", true},
        {"+0.2", true},   {"0.1.14", false}, {"0.1.13", false},  {"0.1", false},
        {"0.1.x", false}, {"", false},       {"0.1.-15", false}, {" 0.2 ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_newer_version(c.text), c.newer) << c.text;
}

class EnglishTexts {
public:
    EnglishTexts() {
        ui::set_text_source({.translate = [](std::string_view key) { return std::string(key); },
                             .tr_args =
                                 [](std::string_view key, std::span<const ui::TextArg> args) {
                                     std::string out(key);
                                     for (const auto& [name, value] : args)
                                         out += " " + std::string(name) + "=" + std::string(value);
                                     return out;
                                 }});
    }
    ~EnglishTexts() { ui::set_text_source({}); }
};

TEST(UpdateStatus, TheLineFollowsTheStage) {
    EnglishTexts texts;
    Manifest m;
    m.version = "0.2.0";
    const uint64_t mib = 1048576;
    struct Case {
        ProgressView view;
        std::optional<std::string> restart_error;
        std::string text;
        bool failed;
    };
    const Case cases[] = {
        {{Downloading{}, 0, 10 * mib, 0.0},
         {},
         "launcher.update.downloading 0% · 0.0 MB / 10.0 MB · 0.0 MB/s",
         false},
        {{Downloading{}, 7 * mib, 10 * mib, 1.5 * double(mib)},
         {},
         "launcher.update.downloading 70% · 7.0 MB / 10.0 MB · 1.5 MB/s · launcher.time_left time=0:02",
         false},
        {{Downloading{}, 0, 200 * mib, double(mib)},
         {},
         "launcher.update.downloading 0% · 0.0 MB / 200.0 MB · 1.0 MB/s · launcher.time_left time=3:20",
         false},
        {{Downloading{}, 10 * mib - 100, 10 * mib, 1000.0},
         {},
         "launcher.update.downloading 100% · 10.0 MB / 10.0 MB · 0.0 MB/s",
         false},
        // A one-byte download divides by its size; no size at all by 1.
        {{Downloading{}, 1, 1, 0.0},
         {},
         "launcher.update.downloading 100% · 0.0 MB / 0.0 MB · 0.0 MB/s",
         false},
        {{Downloading{}, 0, 0, 0.0},
         {},
         "launcher.update.downloading 0% · 0.0 MB / 0.0 MB · 0.0 MB/s",
         false},
        // The time left shows above 1 byte a second, in whole minutes and seconds, from 1 s on.
        {{Downloading{}, 0, 100, 1.0},
         {},
         "launcher.update.downloading 0% · 0.0 MB / 0.0 MB · 0.0 MB/s",
         false},
        {{Downloading{}, 0, 2 * mib, 2.0 * double(mib)},
         {},
         "launcher.update.downloading 0% · 0.0 MB / 2.0 MB · 2.0 MB/s · launcher.time_left time=0:01",
         false},
        {{Downloading{}, 0, 240 * mib, double(mib)},
         {},
         "launcher.update.downloading 0% · 0.0 MB / 240.0 MB · 1.0 MB/s · launcher.time_left time=4:00",
         false},
        {{Verifying{}, 1, 1, 0.0}, {}, "launcher.update.verifying", false},
        {{Installing{}, 1, 1, 0.0}, {}, "launcher.update.installing", false},
        {{Ready{"/g/morrowfen", true}, 1, 1, 0.0}, {}, "launcher.update.restarting", false},
        {{Ready{"/g/morrowfen", true}, 1, 1, 0.0}, "cannot start", "cannot start", true},
        {{Ready{"/d/update/morrowfen", false}, 1, 1, 0.0},
         {},
         "launcher.update.ready_elsewhere version=0.2.0 path=/d/update/morrowfen",
         false},
        {{Failed{"download: boom"}, 1, 1, 0.0}, {}, "launcher.update.failed error=download: boom", true},
    };
    for (const Case& c : cases) {
        const StatusLine line = update_status_line(c.view, m, c.restart_error);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.failed, c.failed) << c.text;
    }
}

TEST(UpdateRestart, AReadyUpdateStartsAfterEightTenthsOfASecond) {
    EnglishTexts texts;
    UpdateState state;
    std::vector<fs::path> started;
    const ProcessStarter ok = [&](const fs::path& p) -> Result<void> {
        started.push_back(p);
        return {};
    };
    EXPECT_FALSE(update_restart_step(state, 1.0, ok));  // no update
    state.update_job = UpdateJob{Manifest{}, std::make_shared<UpdateProgress>()};
    EXPECT_FALSE(update_restart_step(state, 1.0, ok));  // still downloading
    EXPECT_FALSE(state.restart_at);
    state.update_job->progress->stage = Ready{"/g/morrowfen", true};
    EXPECT_FALSE(update_restart_step(state, 10.0, ok));
    EXPECT_EQ(state.restart_at, 10.8);
    EXPECT_FALSE(update_restart_step(state, 10.7, ok));
    EXPECT_TRUE(update_restart_step(state, 10.8, ok));
    EXPECT_EQ(started, std::vector<fs::path>{"/g/morrowfen"});

    // Put aside, or declined: never started.
    for (bool declined : {false, true}) {
        UpdateState other;
        other.update_job = UpdateJob{Manifest{}, std::make_shared<UpdateProgress>()};
        other.update_job->progress->stage = Ready{"/d/update/morrowfen", declined};
        other.update_declined = declined;
        EXPECT_FALSE(update_restart_step(other, 0.0, ok));
        EXPECT_FALSE(update_restart_step(other, 5.0, ok));
    }
    EXPECT_EQ(started.size(), 1u);
}

TEST(UpdateRestart, AMissingExecutableSaysWhyAndStays) {
    EnglishTexts texts;
    UpdateState state;
    state.update_job = UpdateJob{Manifest{}, std::make_shared<UpdateProgress>()};
    state.update_job->progress->stage = Ready{"/nonexistent/morrowfen", true};
    EXPECT_FALSE(update_restart_step(state, 0.0));
    EXPECT_FALSE(update_restart_step(state, 1.0));
    ASSERT_TRUE(state.restart_error);
    EXPECT_EQ(*state.restart_error,
              "cannot start the updated game: No such file or directory. launcher.update.restart_again");
    EXPECT_FALSE(update_restart_step(state, 2.0));  // no second attempt
    const StatusLine line =
        update_status_line(read_progress(*state.update_job->progress), {}, state.restart_error);
    EXPECT_TRUE(line.failed);
    EXPECT_EQ(line.text, *state.restart_error);
}

// The updated executable gets this process's arguments and environment, less the watchdog's and
// the log's variables.
TEST(UpdateRestart, TheNewExecutableGetsTheArgumentsAndEnvironment) {
    testing::ScratchData data;
    const fs::path root = data.brand().parent_path();
    const fs::path script = root / "updated-game";
    const fs::path out = root / "seen.txt";
    testing::write_text(script,
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SEEN.tmp\"\n"
                        "echo \"child=${TOVALIN_CHILD-unset} log=${TOVALIN_LOG_FILE-unset} "
                        "kept=$TOVALIN_KEPT empty=${TOVALIN_EMPTY-unset}\" >> \"$SEEN.tmp\"\n"
                        "mv \"$SEEN.tmp\" \"$SEEN\"\n");
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("SEEN", out.c_str(), 1);
    ::setenv("TOVALIN_CHILD", "1", 1);
    ::setenv("TOVALIN_LOG_FILE", "/x/log", 1);
    ::setenv("TOVALIN_KEPT", "yes", 1);
    ::setenv("TOVALIN_EMPTY", "", 1);  // set to nothing is not unset
    ASSERT_TRUE(restart_into_update(script));
    for (const char* name : {"SEEN", "TOVALIN_CHILD", "TOVALIN_LOG_FILE", "TOVALIN_KEPT", "TOVALIN_EMPTY"})
        ::unsetenv(name);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // This process's own arguments, as the system lists them.
    const std::string cmdline = testing::read_text("/proc/self/cmdline");
    std::string expected;
    for (size_t at = cmdline.find('\0'); at != std::string::npos && at + 1 < cmdline.size();) {
        const size_t end = cmdline.find('\0', at + 1);
        expected += cmdline.substr(at + 1, end - at - 1) + "\n";
        at = end;
    }
    if (expected.empty()) expected = "\n";  // printf with no arguments prints one line feed
    EXPECT_EQ(testing::read_text(out), expected + "child=unset log=unset kept=yes empty=\n");
}

// The environment changes are walked in name order; only a name with a value that is not empty
// is set, every other one is removed.
TEST(UpdateRestart, EnvironmentChangesSetOnlyWhatHasAValue) {
    EXPECT_EQ(pair_if_second_present("a", std::string("b")),
              (std::optional<std::pair<std::string, std::string>>{{"a", "b"}}));
    EXPECT_EQ(pair_if_second_present("a", std::string()), std::nullopt);
    EXPECT_EQ(pair_if_second_present("a", std::nullopt), std::nullopt);

    const std::vector<platform::EnvChange> changes =
        update_environment_changes({{"TOVALIN_LOG_FILE", std::nullopt},
                                    {"TOVALIN_CHILD", std::nullopt},
                                    {"MF_SET", std::string("1")},
                                    {"MF_BLANK", std::string()}});
    ASSERT_EQ(changes.size(), 4u);
    const struct {
        const char* name;
        std::optional<std::string> value;
    } expected[] = {{"MF_BLANK", std::nullopt},
                    {"MF_SET", "1"},
                    {"TOVALIN_CHILD", std::nullopt},
                    {"TOVALIN_LOG_FILE", std::nullopt}};
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].name, expected[i].name) << i;
        EXPECT_EQ(changes[i].value, expected[i].value) << i;
    }
}

// The check from the start of the launcher to the download, through the service's own answer.
TEST(UpdateCheck, TheLauncherAsksForTheVersionAtStart) {
    testing::ScratchData data;
    testing::TestServer server;
    const testing::TestKey key = testing::make_test_key();
    const std::string fiche = fiche_text(version_fields("0.1.15"));
    std::string escaped;
    base::json::Writer w(escaped, false);
    w.string(fiche);
    server.http.Get("/api/jeu/version", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"version":"0.1.15","telechargement":null,"maj":{"fiche":)" + escaped +
                            R"(,"signature":")" + testing::signature_hex(fiche, key) + R"("}})",
                        "application/json");
    });
    server.start();
    ::setenv("TOVALIN_UPDATE", "0", 1);  // no download from a test
    AccountLink a = start_account("en");
    a.update.key = key.public_key;
    start_update_check(a);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!a.update.update_banner && std::chrono::steady_clock::now() < until) {
        poll_account(a);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::unsetenv("TOVALIN_UPDATE");
    ASSERT_TRUE(a.update.update_banner);
    EXPECT_EQ(a.update.update_banner->version, "0.1.15");
    EXPECT_EQ(a.update.update_banner->telechargement, "");
}

}  // namespace
}  // namespace mf::launcher
