#pragma once
// The chat line: the game's messages fading at the bottom left, and the input line opened by T,
// "/" or Enter, with the recall of sent lines and the commands' suggestions. A sent line goes to
// the chat commands, whose answers come back as lines of the log.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/commands/commands_view.h"
#include "ui/hud/hud_paint.h"
#include "ui/toolkit/context.h"

namespace mf::ui {

struct UiState;
class Painter;

struct ChatInput {
    bool browsing = false;
    size_t history_index = 0;
    std::string text;
    std::string last_text;
    std::string saved_text;
    size_t selected = 0;
    bool focus_request = false;
    bool field_active = false;  // the text field held the keyboard last frame
};

struct ChatLogLine {
    std::string text;
    double time = 0.0;
    Rgba color;
};

struct ChatSuggestion {
    std::string completion;
    std::string label;
    std::string syntax;
    std::string help;
};

inline constexpr size_t kChatLogLines = 240;
inline constexpr size_t kChatHistoryLines = 100;
// The chat's line colours are the HUD's.
inline constexpr Rgba kChatInfo = kHudCyan;
inline constexpr Rgba kChatUsage = kHudAmber;
inline constexpr Rgba kChatResult = kHudMuted;
inline constexpr Rgba kChatSaid = kHudWhite;

// Opens the input line while playing with nothing else open and the player alive.
void open_chat(UiState& ui, bool with_slash);
// Appends a line (empty after trimming: nothing), dropping the oldest past 240; scrolls to the end.
void push_chat_log_line(UiState& ui, std::string_view text, Rgba color, double now);

// History of sent lines.
void push_chat_history(std::vector<std::string>& history, std::string_view text);
bool recall_history_step(ChatInput& input, const std::vector<std::string>& history, bool older);
// The arrows of one frame: whether they belong to the recall, and one step each way when pressed.
bool history_takes_arrows(const ChatInput& input, const std::vector<std::string>& history);
bool browse_chat_history(ChatInput& input, const std::vector<std::string>& history, bool up, bool down);

// Suggestions.
std::vector<size_t> match_candidates(std::string_view query, const std::vector<std::string>& candidates);
std::vector<ChatSuggestion> chat_suggestions(std::string_view text);
// The shown window [first, last) of at most eight around the chosen one.
std::pair<size_t, size_t> suggestion_window(size_t count, size_t chosen);
// The box's rectangle for the shown blocks' heights.
Rect suggestion_box_rect(const Rect& input, float s, const std::vector<float>& heights);
void paint_chat_suggestions(const Painter& p, const Rect& input, float s,
                            const std::vector<ChatSuggestion>& list, size_t chosen);

// The log lines shown this frame: index into the log and opacity, oldest first.
std::vector<std::pair<size_t, float>> visible_chat_lines(const std::deque<ChatLogLine>& log, uint64_t scroll,
                                                         bool open, double now);
// The scroll after this frame's wheel (points, up positive) and page keys.
uint64_t chat_scroll_after(uint64_t scroll, float dy, float s, bool page_up, bool page_down, size_t lines);

// Answers a sent line into the log; the request for the game, if any. "/wear" changes `worn`.
std::optional<game::ChatRequest> run_chat_line(UiState& ui, std::string_view text, bool dreamer, double now,
                                               cosmetics::Equipped& worn);

// The chat box of each frame while the HUD is drawn; the request of a line sent this frame.
std::optional<game::ChatRequest> chat_box(UiState& ui, UiContext& ctx, const Rect& screen, float s,
                                          bool dreamer, cosmetics::Equipped& worn);

}  // namespace mf::ui
