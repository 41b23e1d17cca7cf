#include "app/entry/run.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app.h"
#include "app/window/interface.h"

namespace mf::app {
namespace {

TEST(Run, WindowSizeLimits) {
    struct Case {
        std::uint32_t w, h;
        bool ok;
    };
    const Case cases[] = {
        {320, 200, true},    {3840, 2160, true}, {1280, 720, true},
        {319, 200, false},   {320, 199, false},  {3841, 2160, false},
        {3840, 2161, false}, {0, 0, false},      {4294967295u, 720, false},
    };
    for (const Case& c : cases) {
        const auto result = check_window_size(c.w, c.h);
        EXPECT_EQ(result.has_value(), c.ok) << c.w << "x" << c.h;
        if (!result) {
            EXPECT_EQ(result.error().message(), "Window dimensions must be between 320×200 and 3840×2160");
        }
    }
}

TEST(Run, RefusesABadSizeBeforeAnythingElse) {
    Args args;
    args.width = 100;
    args.probe = "out";  // the size check comes first, in probe mode too
    const auto result = run(args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Window dimensions must be between 320×200 and 3840×2160");
}

TEST(Run, StartRefusalsComeFromTheSizeAndTheDisplay) {
    struct Case {
        const char* name;
        std::uint32_t width;
        bool probe;
        bool display;
        const char* refusal;  // the start of the message, or none
    };
    const Case cases[] = {
        {"valid with a display", 1280, false, true, nullptr},
        {"no display", 1280, false, false, "No display"},
        {"probe mode needs none", 1280, true, false, nullptr},
        {"size first", 0, false, false, "Window dimensions"},
        {"size with a display", 0, false, true, "Window dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args;
        args.width = c.width;
        if (c.probe) args.probe = "out";
        const auto result = check_start(args, c.display);
        ASSERT_EQ(result.has_value(), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_TRUE(result.error().message().starts_with(c.refusal)) << result.error().message();
        }
    }
    EXPECT_NE(no_display_text().find("xvfb-run -a"), std::string::npos);
}

TEST(Run, AProbeFolderThatCannotBeMadeEndsTheRunBeforeTheWorld) {
    char pattern[] = "/tmp/morrowfen-probe-file-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    Args args;
    args.probe = std::filesystem::path(pattern) / "out";  // under a plain file
    const auto result = run(args);
    std::filesystem::remove(pattern);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().chain().find("creating the probe folder"), std::string::npos)
        << result.error().chain();
}

// The folders a start needs are checked before the run, each refusal naming the path at fault.
TEST(Run, StartFoldersAreCheckedBeforeTheRun) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/morrowfen-start-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path file = root / "plain-file";
    std::ofstream(file) << "x";
    const std::string long_name = (root / std::string(5000, 'a')).string();
    struct Case {
        const char* name;
        std::optional<fs::path> save_dir, probe, trace;
        std::vector<std::string> refusal;  // parts of the message, none when accepted
        std::optional<fs::path> made;      // a folder the check made
    };
    const Case cases[] = {
        {"new save folder", root / "saves" / "deep", {}, {}, {}, root / "saves" / "deep"},
        {"save folder is a file",
         file,
         {},
         {},
         {"needs a local settings folder", file.string(), "not a folder"}},
        {"save folder under a file",
         file / "saves",
         {},
         {},
         {"needs a local settings folder", file.string()}},
        {"save folder name too long",
         fs::path(long_name),
         {},
         {},
         {"needs a local settings folder", "too long"}},
        {"new probe folder", {}, root / "probe" / "out", {}, {}, root / "probe" / "out"},
        {"probe at a file", {}, file, {}, {"creating the probe folder " + file.string()}},
        {"probe mode ignores the save folder", file, root / "probe2", {}, {}, root / "probe2"},
        {"trace in a folder", root / "s", {}, root / "t.jsonl", {}},
        {"trace over an old file", root / "s", {}, file, {}},
        {"trace in a missing folder",
         root / "s",
         {},
         root / "no-such" / "t.jsonl",
         {"trace file " + (root / "no-such" / "t.jsonl").string(),
          "'" + (root / "no-such").string() + "' does not exist"}},
        {"trace under a file", root / "s", {}, file / "t.jsonl", {"'" + file.string() + "' is not a folder"}},
        {"trace at a folder", root / "s", {}, root, {"'" + root.string() + "' is a folder"}},
        {"trace checked in probe mode", {}, root / "p", root / "gone" / "t.jsonl", {"does not exist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args;
        args.save_dir = c.save_dir;
        args.probe = c.probe;
        args.trace = c.trace;
        const auto result = check_start_folders(args);
        EXPECT_EQ(result.has_value(), c.refusal.empty()) << (result ? "" : result.error().chain());
        if (result.has_value() != c.refusal.empty()) continue;
        for (const std::string& part : c.refusal)
            EXPECT_NE(result.error().chain().find(part), std::string::npos) << result.error().chain();
        if (c.made) EXPECT_TRUE(fs::is_directory(*c.made));
    }
    EXPECT_FALSE(fs::exists(root / "no-such")) << "nothing is made for the trace";
    EXPECT_FALSE(fs::exists(root / "t.jsonl")) << "nor the trace file itself";
    fs::remove_all(root);
}

TEST(AppState, CursorIsGrabbedOnlyWhilePlayingWithNothingOpen) {
    struct Case {
        UiFlags ui;
        bool grab;
    };
    const Case cases[] = {
        {{.playing = true, .menu_open = false, .inventory_open = false}, true},
        {{.playing = true, .menu_open = true, .inventory_open = false}, false},
        {{.playing = true, .menu_open = false, .inventory_open = true}, false},
        {{.playing = false, .menu_open = false, .inventory_open = false}, false},
        {{.playing = true, .menu_open = false, .map_open = true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wants_cursor_grab(c.ui), c.grab);
}

TEST(AppState, TheInventoryKeyIsALetterWhileTheChatLineIsOpen) {
    EXPECT_TRUE(inventory_key_toggles({.playing = true, .menu_open = false}));
    EXPECT_TRUE(inventory_key_toggles({.playing = true, .menu_open = false, .inventory_open = true}));
    EXPECT_FALSE(inventory_key_toggles({.playing = true, .menu_open = false, .chat_open = true}));
    // On the map the letter may be typed into a marker's label.
    EXPECT_FALSE(inventory_key_toggles({.playing = true, .menu_open = false, .map_open = true}));
    EXPECT_FALSE(inventory_key_toggles({.playing = false}));
}

TEST(AppState, ChatKeysFollowThePlayStateNotThePointerGrab) {
    auto key = [](SDL_Scancode code, SDL_Keycode sym, bool repeat = false) {
        SDL_KeyboardEvent k{};
        k.type = SDL_KEYDOWN;
        k.repeat = repeat ? 1 : 0;
        k.keysym.scancode = code;
        k.keysym.sym = sym;
        return k;
    };
    const UiFlags playing{.playing = true, .menu_open = false};
    struct Case {
        UiFlags ui;
        SDL_KeyboardEvent key;
        std::optional<bool> slash;
    };
    const Case cases[] = {
        {playing, key(SDL_SCANCODE_T, SDLK_t), false},
        {playing, key(SDL_SCANCODE_RETURN, SDLK_RETURN), false},
        {playing, key(SDL_SCANCODE_SLASH, SDLK_SLASH), true},
        {playing, key(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE), true},
        // A layout where "/" sits on another key.
        {playing, key(SDL_SCANCODE_7, SDLK_SLASH), true},
        {playing, key(SDL_SCANCODE_T, SDLK_t, true), std::nullopt},
        {playing, key(SDL_SCANCODE_Y, SDLK_y), std::nullopt},
        {{.playing = true, .menu_open = false, .dead = true}, key(SDL_SCANCODE_T, SDLK_t), std::nullopt},
        {{.playing = true, .menu_open = true}, key(SDL_SCANCODE_T, SDLK_t), std::nullopt},
        {{.playing = true, .menu_open = false, .inventory_open = true},
         key(SDL_SCANCODE_T, SDLK_t),
         std::nullopt},
        {{.playing = true, .menu_open = false, .chat_open = true}, key(SDL_SCANCODE_T, SDLK_t), std::nullopt},
        {{.playing = true, .menu_open = false, .map_open = true}, key(SDL_SCANCODE_T, SDLK_t), std::nullopt},
        {{.playing = false}, key(SDL_SCANCODE_T, SDLK_t), std::nullopt},
    };
    for (const Case& c : cases) {
        // Back from the death screen the system may not have given the grab back yet (or at all).
        for (const bool grabbed : {true, false}) {
            App app;
            app.ui = c.ui;
            app.cursor_grabbed = grabbed;
            EXPECT_EQ(chat_key(app, c.key), c.slash)
                << "scancode " << c.key.keysym.scancode << " grabbed " << grabbed << " dead " << c.ui.dead;
        }
    }
}

// The letter of the key that opened the chat reaches the line as a text event of its own, in the
// same batch of events or frames later: that one event is dropped, and only that one.
TEST(ChatOpening, TheOpeningKeysTextIsDroppedWhenItComesAndNothingElse) {
    enum Step { Text, OtherKey };
    struct Case {
        const char* name;
        bool key_types_text;
        std::vector<Step> events;
        std::vector<bool> dropped;  // one per text event, in order
    };
    const Case cases[] = {
        {"T, its letter, then the line", true, {Text, Text, Text}, {true, false, false}},
        {"T, then another key before any text", true, {OtherKey, Text}, {false}},
        {"Enter types nothing", false, {Text, Text}, {false, false}},
        {"after its letter, keys and texts pass", true, {Text, OtherKey, Text}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatOpeningText opening;
        opening.opened(c.key_types_text);
        std::vector<bool> dropped;
        for (const Step e : c.events) {
            // Frames pass between the events: nothing but a key or a text changes what is dropped.
            if (e == OtherKey) opening.key_pressed();
            else dropped.push_back(opening.swallow());
        }
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(AppState, ResizeToAZeroSideCountsAsMinimised) {
    App app;
    note_resize(app, 800, 600);
    EXPECT_FALSE(app.minimised);
    EXPECT_EQ(app.window_width, 800u);
    note_resize(app, 0, 600);
    EXPECT_TRUE(app.minimised);
    note_resize(app, 800, 0);
    EXPECT_TRUE(app.minimised);
    note_resize(app, 1024, 768);
    EXPECT_FALSE(app.minimised);
    EXPECT_EQ(app.window_height, 768u);
}

}  // namespace
}  // namespace mf::app
