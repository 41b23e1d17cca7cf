#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/switches.h"
#include "support/scoped_env.h"

namespace mf::platform {
namespace {

namespace fs = std::filesystem;

// The folder variables start unset in each test and get their previous values back afterwards.
class FolderEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "mf-folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }

    test::ScopedEnv local_{"LOCALAPPDATA", std::nullopt};
    test::ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
    test::ScopedEnv home_{"HOME", std::nullopt};
    fs::path root_;
};

TEST_F(FolderEnvTest, FolderRuleInOrder) {
    struct Case {
        const char* local;  // nullptr leaves the variable unset
        const char* xdg;
        const char* home;
        const char* expected;  // relative to root
    };
    const Case cases[] = {
        {"local", "xdg", "home", "local/Morrowfen"},
        {"", "xdg", "home", "xdg/Morrowfen"},  // an empty value counts as unset
        {nullptr, "xdg", "home", "xdg/Morrowfen"},
        {nullptr, nullptr, "home", "home/.local/share/Morrowfen"},
        {nullptr, "", "home", "home/.local/share/Morrowfen"},
    };
    for (const Case& c : cases) {
        const auto set = [&](const char* name, const char* v) {
            if (!v)
                ::unsetenv(name);
            else if (!*v)
                ::setenv(name, "", 1);
            else
                ::setenv(name, (root_ / v).c_str(), 1);
        };
        set("LOCALAPPDATA", c.local);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        auto dir = settings_dir(std::nullopt);
        ASSERT_TRUE(dir) << dir.error().chain();
        EXPECT_EQ(*dir, root_ / c.expected);
        EXPECT_TRUE(fs::is_directory(*dir));
        // The folder and every parent made for it are private to the user.
        for (fs::path p = *dir; p != root_; p = p.parent_path())
            EXPECT_EQ(mode_of(p), 0700u) << p;
    }
}

TEST_F(FolderEnvTest, RelativeXdgDataHomeIsIgnored) {
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", root_.c_str(), 1);
    auto dir = settings_dir(std::nullopt);
    ASSERT_TRUE(dir) << dir.error().chain();
    EXPECT_EQ(*dir, root_ / ".local/share/Morrowfen");
}

TEST_F(FolderEnvTest, SaveDirOptionWinsAndIsCreatedPrivate) {
    ::setenv("LOCALAPPDATA", (root_ / "local").c_str(), 1);
    const fs::path wanted = root_ / "a" / "b" / "saves";
    auto dir = settings_dir(wanted);
    ASSERT_TRUE(dir) << dir.error().chain();
    EXPECT_EQ(*dir, wanted);
    EXPECT_EQ(mode_of(wanted), 0700u);
    EXPECT_EQ(mode_of(root_ / "a"), 0700u);
    EXPECT_FALSE(fs::exists(root_ / "local"));
}

TEST_F(FolderEnvTest, ExistingFolderIsUsedAsItIs) {
    const fs::path existing = root_ / "mine";
    fs::create_directory(existing);
    fs::permissions(existing, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ofstream(existing / "settings.json") << "{}";
    auto dir = settings_dir(existing);
    ASSERT_TRUE(dir) << dir.error().chain();
    EXPECT_EQ(mode_of(existing), 0750u);
    EXPECT_TRUE(fs::exists(existing / "settings.json"));
    // A second call finds the same folder.
    ::setenv("LOCALAPPDATA", root_.c_str(), 1);
    ASSERT_TRUE(settings_dir(std::nullopt));
    auto again = settings_dir(std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, root_ / "Morrowfen");
}

TEST_F(FolderEnvTest, ServiceDataFolderFollowsTheSameRule) {
    ::setenv("LOCALAPPDATA", (root_ / "local").c_str(), 1);
    auto dir = service_data_dir();
    ASSERT_TRUE(dir) << dir.error().chain();
    EXPECT_EQ(*dir, root_ / "local" / "Tovalin");
    EXPECT_EQ(mode_of(*dir), 0700u);
    ::unsetenv("LOCALAPPDATA");
    ::setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    dir = service_data_dir();
    ASSERT_TRUE(dir) << dir.error().chain();
    EXPECT_EQ(*dir, root_ / "xdg" / "Tovalin");
}

TEST_F(FolderEnvTest, FailuresNeedALocalSettingsFolder) {
    const fs::path file = root_ / "plain-file";
    std::ofstream(file) << "x";
    const fs::path locked = root_ / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool can_bypass_permissions = ::geteuid() == 0;

    struct Case {
        std::optional<fs::path> local;
        std::optional<fs::path> save_dir;
        std::string cause_part;
    };
    const std::vector<Case> cases = {
        {file / "appdata", std::nullopt, "plain-file"},  // LOCALAPPDATA under a regular file
        {std::nullopt, file / "saves", "plain-file"},
        {std::nullopt, file, "is not a folder"},  // save-dir is itself a file
        {std::nullopt, std::nullopt, "HOME"},     // nothing to go on
    };
    for (const Case& c : cases) {
        if (c.local)
            ::setenv("LOCALAPPDATA", c.local->c_str(), 1);
        else
            ::unsetenv("LOCALAPPDATA");
        auto dir = settings_dir(c.save_dir);
        ASSERT_FALSE(dir) << *dir;
        EXPECT_EQ(dir.error().message(), "Tovalin needs a local settings folder");
        ASSERT_NE(dir.error().cause(), nullptr);
        EXPECT_NE(dir.error().chain().find(c.cause_part), std::string::npos) << dir.error().chain();
    }
    auto service = service_data_dir();
    ASSERT_FALSE(service);
    EXPECT_NE(service.error().chain().find("HOME"), std::string::npos);

    if (!can_bypass_permissions) {
        auto dir = settings_dir(locked / "saves");
        ASSERT_FALSE(dir);
        EXPECT_NE(dir.error().chain().find("Permission denied"), std::string::npos) << dir.error().chain();
    }
}

// Both disk caches find their folder through one rule: the switch wins (empty turns the cache
// off), else the cache's folder in the settings folder, else none.
TEST_F(FolderEnvTest, CacheFolderRule) {
    const fs::path file = root_ / "plain-file";
    std::ofstream(file) << "x";
    struct Case {
        std::optional<std::string> value;  // the switch; nullopt leaves it unset
        std::optional<fs::path> local;     // LOCALAPPDATA; nullopt leaves it unset
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {(root_ / "own").string(), root_ / "local", root_ / "own"},
        {"", root_ / "local", std::nullopt},
        {std::nullopt, root_ / "local", root_ / "local" / "Morrowfen" / "far-voxels"},
        {std::nullopt, file / "appdata", std::nullopt},  // no settings folder
    };
    for (const base::Switch s : {base::Switch::FarCache, base::Switch::ChunkCache}) {
        for (const Case& c : cases) {
            ::setenv("LOCALAPPDATA", c.local->c_str(), 1);
            const base::ScopedSwitch value(s, c.value);
            EXPECT_EQ(cache_dir(s, "far-voxels"), c.expected)
                << base::switch_name(s) << " " << c.value.value_or("unset");
        }
    }
}

}  // namespace
}  // namespace mf::platform
