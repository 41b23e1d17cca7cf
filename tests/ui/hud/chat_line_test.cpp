// The chat line: the sent-line history and its recall, the suggestions, the fading log and its
// scroll, and the chat box driven headless (opening, sending, the sounds).
#include "ui/hud/chat_line.h"

#include <gtest/gtest.h>

#include "ui/playing_ui.h"

namespace mf::ui {
namespace {

TEST(ChatHistory, RecordsTrimmedNewLinesUpToAHundred) {
    std::vector<std::string> h;
    for (const char* line : {"A", "A", "B", "A", "   ", "/", "  /time noon  "})
        push_chat_history(h, line);
    EXPECT_EQ(h, (std::vector<std::string>{"A", "B", "A", "/time noon"}));
    h.clear();
    for (int i = 0; i < 101; ++i)
        push_chat_history(h, std::to_string(i));
    ASSERT_EQ(h.size(), 100u);
    EXPECT_EQ(h.front(), "1");
}

// Tabs, carriage returns and line feeds count as white space at both ends of a line.
TEST(ChatHistory, ControlSpacesAreTrimmed) {
    std::vector<std::string> h;
    for (const char* line : {"\t/weather rain\r\n", "\r", "\v\f", "/time\rnoon"})
        push_chat_history(h, line);
    EXPECT_EQ(h, (std::vector<std::string>{"/weather rain", "/time\rnoon"}));
    UiState ui;
    push_chat_log_line(ui, "\r\n\t", kChatInfo, 0.0);
    EXPECT_TRUE(ui.chat_log.empty());
}

TEST(ChatHistory, ArrowsWalkBackStopAtTheOldestAndGiveBackTheTypedText) {
    const std::vector<std::string> h = {"one", "two", "three"};
    ChatInput in;
    in.text = "/";
    EXPECT_FALSE(browse_chat_history(in, h, false, true));  // down before any recall
    EXPECT_TRUE(browse_chat_history(in, h, true, false));
    EXPECT_EQ(in.text, "three");
    browse_chat_history(in, h, true, false);
    browse_chat_history(in, h, true, false);
    browse_chat_history(in, h, true, false);
    EXPECT_EQ(in.text, "one");
    for (int i = 0; i < 3; ++i)
        browse_chat_history(in, h, false, true);
    EXPECT_EQ(in.text, "/");
    EXPECT_FALSE(in.browsing);
    // A typed command keeps the arrows for the suggestions; an empty history never takes them.
    in.text = "/ti";
    EXPECT_FALSE(history_takes_arrows(in, h));
    in.text = "";
    EXPECT_FALSE(history_takes_arrows(in, {}));
    // An edited recalled line stops the recall until it is emptied again.
    browse_chat_history(in, h, true, false);
    in.text += "x";
    EXPECT_FALSE(browse_chat_history(in, h, true, false));
    in.text = "";
    EXPECT_TRUE(browse_chat_history(in, h, true, false));
    EXPECT_EQ(in.text, "two");
}

TEST(ChatSuggestions, CommandsThenArguments) {
    const std::vector<std::string> cands = {"dawn", "day", "midnight", "noon"};
    EXPECT_EQ(match_candidates("d", cands), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(match_candidates("N", cands), (std::vector<size_t>{3, 0, 2}));
    EXPECT_EQ(match_candidates("", cands).size(), 4u);

    EXPECT_EQ(chat_suggestions("/").size(), 22u);
    EXPECT_TRUE(chat_suggestions("time").empty());
    const auto time = chat_suggestions("/TIME ");
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[0].completion, "/time dawn");
    EXPECT_TRUE(chat_suggestions("/time dawn ").empty());
    EXPECT_TRUE(chat_suggestions("/tp 1").empty());
    const auto gun = chat_suggestions("/gun ");
    ASSERT_FALSE(gun.empty());
    EXPECT_EQ(gun[0].label, "list");
    const auto gc = chat_suggestions("/g");
    ASSERT_FALSE(gc.empty());
    EXPECT_EQ(gc[0].completion, "/gc ");
    EXPECT_EQ(chat_suggestions("/hel")[0].completion, "/help");
}

TEST(ChatSuggestions, WindowOfEightAroundTheChoice) {
    EXPECT_EQ(suggestion_window(20, 9), (std::pair<size_t, size_t>{2, 10}));
    EXPECT_EQ(suggestion_window(20, 3), (std::pair<size_t, size_t>{0, 8}));
    EXPECT_EQ(suggestion_window(3, 2), (std::pair<size_t, size_t>{0, 3}));
    const Rect input{0, 500, 400, 536};
    const Rect box = suggestion_box_rect(input, 1.0f, {10, 10, 10});
    EXPECT_EQ(box.y1, 494.0f);
    EXPECT_EQ(box.height(), 16 + 30 + 12.0f);
}

TEST(ChatLog, FadesWhenClosedAndScrollsWhenOpen) {
    UiState ui;
    push_chat_log_line(ui, "   ", kChatInfo, 0.0);
    EXPECT_TRUE(ui.chat_log.empty());
    push_chat_log_line(ui, "old", kChatInfo, 0.0);
    push_chat_log_line(ui, "half", kChatInfo, 0.5);
    push_chat_log_line(ui, "new", kChatInfo, 7.9);
    const auto closed = visible_chat_lines(ui.chat_log, 0, false, 8.0);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].first, 1u);
    EXPECT_FLOAT_EQ(closed[0].second, 0.5f);
    EXPECT_EQ(visible_chat_lines(ui.chat_log, 0, true, 100.0).size(), 3u);
    for (int i = 0; i < 300; ++i)
        push_chat_log_line(ui, "line", kChatInfo, 1.0);
    EXPECT_EQ(ui.chat_log.size(), kChatLogLines);
    EXPECT_EQ(chat_scroll_after(0, 0, 1, true, false, 30), 11u);
    EXPECT_EQ(chat_scroll_after(11, 0, 1, true, false, 30), 18u);
    EXPECT_EQ(chat_scroll_after(5, 0, 1, false, true, 30), 0u);
    EXPECT_EQ(chat_scroll_after(0, 48, 1, false, false, 30), 3u);
}

TEST(ChatOpen, OnlyWhilePlayingWithNothingElseOpen) {
    UiState ui;
    open_chat(ui, true);
    EXPECT_FALSE(ui.chat_open);
    ui.mode = UiMode::Playing;
    ui.dead = true;
    open_chat(ui, true);
    EXPECT_FALSE(ui.chat_open);
    ui.dead = false;
    open_chat(ui, true);
    EXPECT_TRUE(ui.chat_open);
    EXPECT_EQ(ui.chat_input.text, "/");
    EXPECT_EQ(ui.ui_sounds.back(), "ui_chat_open");
    escape(ui);
    EXPECT_FALSE(ui.chat_open);
    EXPECT_EQ(ui.ui_sounds.back(), "ui_close");
}

// The root while playing, with the chat box under it.
struct Playing : PlayingUi {
    std::vector<UiAction> frame(bool enter = false, bool tab = false, const char* typed = nullptr) {
        ImGuiIO& in = io();
        in.KeysDown[kTestEnterKey] = enter;
        in.KeysDown[kTestTabKey] = tab;
        if (typed) in.AddInputCharactersUTF8(typed);
        return draw(FrameSnapshot{}, 1280, 720, 0.02);
    }
};

TEST(ChatBox, OpeningDoesNotSendAndEnterSendsTheLine) {
    Playing h;
    open_chat(h.ui, false);
    h.frame(true);  // the Enter that opened it
    EXPECT_TRUE(h.ui.chat_open);
    h.frame(false);
    h.frame(false, false, "/gc dreamer");
    h.frame(false);
    EXPECT_EQ(h.ui.chat_input.text, "/gc dreamer");
    const auto actions = h.frame(true);
    EXPECT_FALSE(h.ui.chat_open);
    ASSERT_EQ(actions.size(), 1u);
    const auto* chat = std::get_if<action::Chat>(&actions[0]);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->request, game::ChatRequest(game::chat::GameMode{true}));
    EXPECT_EQ(h.ui.chat_history, (std::vector<std::string>{"/gc dreamer"}));
    EXPECT_EQ(h.ui.ui_sounds.back(), "ui_chat_send");
}

TEST(ChatBox, TabCompletesAndRefusalsAndEmptyLinesSoundApart) {
    Playing h;
    // Letters typed as the field takes the keyboard follow the slash.
    open_chat(h.ui, true);
    h.frame();
    h.frame(false, false, "he");
    EXPECT_EQ(h.ui.chat_input.text, "/he");
    h.frame(false, true);
    h.frame();
    EXPECT_EQ(h.ui.chat_input.text, "/help");
    h.frame(true);
    EXPECT_EQ(h.ui.chat_log.size(), 6u);
    EXPECT_EQ(h.ui.ui_sounds.back(), "ui_chat_send");

    open_chat(h.ui, true);
    h.frame();
    h.frame(false, false, "nope");
    h.frame();
    h.frame(true);
    EXPECT_EQ(h.ui.chat_log.back().color, kChatUsage);
    EXPECT_EQ(h.ui.ui_sounds.back(), "ui_error");

    open_chat(h.ui, false);
    h.frame();
    h.frame();
    h.frame(true);
    EXPECT_FALSE(h.ui.chat_open);
    EXPECT_EQ(h.ui.ui_sounds.back(), "ui_close");
}

// The input takes at most 160 characters (code points, not bytes); what is typed past that is
// dropped, whether it comes as the field takes the keyboard or while it holds it.
TEST(ChatBox, TheInputStopsAtAHundredAndSixtyCharacters) {
    struct Case {
        std::string first, then, want;
    };
    const std::string e = "\xC3\xA9";  // é, two bytes
    std::string e160;
    for (int i = 0; i < 160; ++i)
        e160 += e;
    for (const Case& c : std::vector<Case>{
             {std::string(170, 'a'), "", std::string(160, 'a')},
             {std::string(100, 'b'), std::string(100, 'c'), std::string(100, 'b') + std::string(60, 'c')},
             {std::string(159, 'd'), "x", std::string(159, 'd') + "x"},
             {e160, e + "z", e160}}) {
        SCOPED_TRACE(c.want.size());
        Playing h;
        open_chat(h.ui, false);
        h.frame();
        h.frame(false, false, c.first.c_str());
        h.frame();
        if (!c.then.empty()) h.frame(false, false, c.then.c_str());
        h.frame();
        EXPECT_EQ(h.ui.chat_input.text, c.want);
    }
}

}  // namespace
}  // namespace mf::ui
