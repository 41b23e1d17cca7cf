#include "launcher/service/session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "base/files.h"
#include "launcher/fixture.h"

namespace mf::launcher {
namespace {

using testing::ScratchData;

std::span<const uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

Session sample() {
    Profile p{.id = "u1", .pseudo = "Rin", .niveau = 4};
    p.cosmetiques.equipes = {{"skin", "s1"}};
    return {"tok-abc", p};
}

TEST(SessionStore, ASessionSurvivesARestart) {
    ScratchData data;
    // The brand folder does not exist yet: saving makes it.
    ASSERT_FALSE(std::filesystem::exists(data.brand()));
    ASSERT_TRUE(save_session(sample()));
    EXPECT_EQ(load_session(), sample());
    ASSERT_TRUE(save_session({"tok-2", std::nullopt}));
    auto again = load_session();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->token, "tok-2");
    EXPECT_FALSE(again->profile);
}

TEST(SessionStore, TheFileIsSealedAndItsKeyPrivate) {
    ScratchData data;
    ASSERT_TRUE(save_session(sample()));
    auto sealed = base::read_file_bytes(data.brand() / "session.bin", 1 << 20);
    ASSERT_TRUE(sealed);
    const std::string text(sealed->begin(), sealed->end());
    // Long enough a piece of the clear text that random sealed bytes never hold it by chance
    // (three letters turn up in about one sealed file in 5,000).
    EXPECT_EQ(text.find("tok-abc"), std::string::npos);
    ASSERT_NE(write_session(sample()).find("\"Rin\""), std::string::npos);
    EXPECT_EQ(text.find("\"Rin\""), std::string::npos);
    for (const char* name : {"session.key", "session.bin"}) {
        struct stat st;
        ASSERT_EQ(::stat((data.brand() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    struct stat dir;
    ASSERT_EQ(::stat(data.brand().c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    // The opened bytes are exactly the compact session text.
    auto opened = protect_session(*sealed, SealDirection::Open);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(opened->begin(), opened->end()), write_session(sample()));
}

TEST(SessionStore, ADamagedOrForeignFileReadsAsSignedOutAndStays) {
    ScratchData data;
    ASSERT_TRUE(save_session(sample()));
    const auto bin = data.brand() / "session.bin";
    auto good = *base::read_file_bytes(bin, 1 << 20);

    const auto put = [&](const std::vector<uint8_t>& b) {
        std::ofstream(bin, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), b.size());
    };
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    put(flipped);
    EXPECT_FALSE(load_session());
    put({1, 2, 3});
    EXPECT_FALSE(load_session());
    put({});
    EXPECT_FALSE(load_session());
    EXPECT_TRUE(std::filesystem::exists(bin));

    // Another user's key (a folder copied from elsewhere would carry its own).
    put(good);
    ASSERT_TRUE(load_session());
    std::filesystem::remove(data.brand() / "session.key");
    EXPECT_FALSE(load_session());
    EXPECT_TRUE(std::filesystem::exists(bin));
    // The next sign-in writes over it with a fresh key.
    ASSERT_TRUE(save_session(sample()));
    EXPECT_EQ(load_session(), sample());
}

TEST(SessionStore, TheOpenedTextIsReadStrictly) {
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {R"({"token":"t","profile":null})", true},
        {R"({"token":"t"})", true},
        {R"(  {"profile":{"id":"u"},"extra":[1],"token":"t"} )"
         "\n\t\r",
         true},
        {R"(["t",null])", true},
        {R"({"token":"t"}x)", false},
        {R"({"token":"t"};)", false},
        {R"({"profile":null})", false},
        {R"({"token":"t","profile":{"pseudo":"no id"}})", false},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session_from_bytes(bytes_of(c.text)).has_value(), c.reads) << c.text;
    auto no_profile = session_from_bytes(bytes_of(R"({"token":"t"})"));
    ASSERT_TRUE(no_profile);
    EXPECT_EQ(*no_profile, (Session{"t", std::nullopt}));
    EXPECT_EQ(write_session({"t", std::nullopt}), R"({"token":"t","profile":null})");
    EXPECT_EQ(session_from_bytes(bytes_of(R"({"token":"t"}x)")).error().message(),
              "trailing characters at line 1 column 14");
}

// A stored session is trusted only while both its files are plain files of this user that no one
// else may read or change, in a folder of this user that no one else may change. Anything else
// is set aside unopened, and the next sign-in starts from a new private key.
TEST(SessionStore, AKeyOrFileOthersCouldSwapIsSetAsideUnopened) {
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> spoil;  // false: not possible here
        const char* file;                                         // the file named, or null: trusted
    };
    const auto mode = [](const char* file, mode_t m) {
        return [=](const std::filesystem::path& dir) { return ::chmod((dir / file).c_str(), m) == 0; };
    };
    const Case cases[] = {
        {"both private", [](const std::filesystem::path&) { return true; }, nullptr},
        {"the folder readable by others", [](const auto& dir) { return ::chmod(dir.c_str(), 0755) == 0; },
         nullptr},
        {"the key readable by others", mode("session.key", 0644), "session.key"},
        {"the key readable by the group", mode("session.key", 0640), "session.key"},
        {"the key writable by everyone", mode("session.key", 0666), "session.key"},
        {"the session readable by others", mode("session.bin", 0604), "session.bin"},
        {"the key another user's",
         [](const auto& dir) {
             return ::geteuid() == 0 && ::chown((dir / "session.key").c_str(), 65534, 65534) == 0;
         },
         "session.key"},
        {"the key a link to a private file",
         [](const auto& dir) {
             std::filesystem::rename(dir / "session.key", dir / "elsewhere");
             std::filesystem::create_symlink(dir / "elsewhere", dir / "session.key");
             return true;
         },
         "session.key"},
        {"the folder writable by everyone", [](const auto& dir) { return ::chmod(dir.c_str(), 0777) == 0; },
         "the data folder"},
        {"the folder writable by the group", [](const auto& dir) { return ::chmod(dir.c_str(), 0770) == 0; },
         "the data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchData data;
        ASSERT_TRUE(save_session(sample()));
        // Only root can give a file to another user: elsewhere that case is not tried.
        if (!c.spoil(data.brand())) continue;
        const auto exposed = set_aside_exposed_session();
        if (!c.file) {
            EXPECT_FALSE(exposed);
            EXPECT_EQ(load_session(), sample());
            continue;
        }
        ASSERT_TRUE(exposed);
        EXPECT_EQ(exposed->file.rfind(c.file, 0), 0u) << exposed->file;
        EXPECT_FALSE(exposed->why.empty());
        // Unopened and out of the way; opening it as it stood was refused as well.
        EXPECT_FALSE(load_session());
        for (const char* name : {"session.key", "session.bin"}) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(data.brand() / name)))
                << name;
            EXPECT_TRUE(std::filesystem::exists(
                std::filesystem::symlink_status(data.brand() / (std::string(name) + ".exposed"))))
                << name;
        }
        EXPECT_FALSE(set_aside_exposed_session()) << "nothing left to set aside";
        // Signing in again writes a new private key into a folder closed to others.
        ASSERT_TRUE(save_session({"tok-new", std::nullopt}));
        EXPECT_FALSE(set_aside_exposed_session());
        auto again = load_session();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->token, "tok-new");
        struct stat key, dir;
        ASSERT_EQ(::lstat((data.brand() / "session.key").c_str(), &key), 0);
        EXPECT_TRUE(S_ISREG(key.st_mode));
        EXPECT_EQ(key.st_mode & 0777, 0600u);
        EXPECT_EQ(key.st_uid, ::geteuid());
        ASSERT_EQ(::stat(data.brand().c_str(), &dir), 0);
        EXPECT_EQ(dir.st_mode & 0077, 0u);
    }
}

// Opening checks the files themselves too, whoever calls it: a session that turned readable by
// others after the start is not opened.
TEST(SessionStore, LoadingRefusesFilesOthersCouldRead) {
    ScratchData data;
    ASSERT_TRUE(save_session(sample()));
    ASSERT_EQ(::chmod((data.brand() / "session.bin").c_str(), 0644), 0);
    EXPECT_FALSE(load_session());
    ASSERT_EQ(::chmod((data.brand() / "session.bin").c_str(), 0600), 0);
    EXPECT_EQ(load_session(), sample());
    ASSERT_EQ(::chmod(data.brand().c_str(), 0707), 0);
    EXPECT_FALSE(load_session());
}

TEST(SessionStore, DeletingWithoutAFileIsSilent) {
    ScratchData data;
    delete_session_file();
    ASSERT_TRUE(save_session(sample()));
    delete_session_file();
    EXPECT_FALSE(std::filesystem::exists(data.brand() / "session.bin"));
    EXPECT_FALSE(load_session());
    delete_session_file();
}

// A disk that refuses the write (here: no file may pass 16 bytes) fails the save at once; nothing
// half written is taken for a session afterwards.
TEST(SessionStore, AWriteTheDiskRefusesFailsTheSave) {
    ScratchData data;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto saved = save_session(sample());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(load_session());
    ASSERT_TRUE(save_session(sample()));
    EXPECT_EQ(load_session(), sample());
}

}  // namespace
}  // namespace mf::launcher
