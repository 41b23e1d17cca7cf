#include "ui/hud/chat_line.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "game/creatures/creatures_view.h"
#include "imgui_internal.h"
#include "ui/hud/hud_paint.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/text_rows.h"

namespace mf::ui {
namespace {

constexpr size_t kInputChars = 160;
constexpr Rgba kSuggestionFill = {11, 19, 23, 240};
constexpr Rgba kSuggestionEdge = {31, 78, 82, 89};
constexpr Rgba kSuggestionHighlight = {13, 33, 35, 38};

using base::is_blank;
using base::trim_blank;

std::string lower(std::string_view s) {
    return base::ascii_lower(std::string(s));
}

std::vector<std::string> split_spaces(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    for (const char c : s) {
        if (is_blank(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

size_t code_points(std::string_view s) {
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

Rgba tone_color(game::ChatTone tone) {
    switch (tone) {
        case game::ChatTone::Info:
            return kChatInfo;
        case game::ChatTone::Usage:
            return kChatUsage;
        case game::ChatTone::Result:
            return kChatResult;
        case game::ChatTone::Said:
            return kChatSaid;
    }
    return kChatInfo;
}

// The chat field's text edits that must happen inside the toolkit's field.
struct FieldEdit {
    std::string* text = nullptr;
    bool replace = false;
    bool cursor_end = false;
    // Letters typed while the field was not yet taking the keyboard: the toolkit selects all as it
    // takes it (the letters would replace the text) or drops them, so they are added here.
    std::optional<std::string> typed;
};

int field_callback(ImGuiInputTextCallbackData* data) {
    auto* edit = static_cast<FieldEdit*>(data->UserData);
    // One event a frame (completion, history or always): each may edit the text.
    if (edit->typed) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, (*edit->text + *edit->typed).c_str());
        edit->typed.reset();
        edit->cursor_end = true;
    }
    if (edit->replace) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, edit->text->c_str());
        edit->replace = false;
        edit->cursor_end = true;
    }
    // Past the limit the last characters typed are dropped.
    std::string_view now(data->Buf, size_t(data->BufTextLen));
    if (code_points(now) > kInputChars) {
        size_t keep = 0, n = 0;
        while (keep < now.size() && n <= kInputChars) {
            if ((static_cast<unsigned char>(now[keep]) & 0xC0) != 0x80) {
                if (n == kInputChars) break;
                ++n;
            }
            ++keep;
        }
        data->DeleteChars(int(keep), data->BufTextLen - int(keep));
    }
    if (edit->cursor_end) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        edit->cursor_end = false;
    }
    return 0;
}

bool pressed(ImGuiKey key) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true);
}

bool plain() {
    const ImGuiIO& io = ImGui::GetIO();
    return !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper;
}

}  // namespace

void open_chat(UiState& ui, bool with_slash) {
    if (ui.mode != UiMode::Playing || ui.inventory_open || ui.map_open || ui.chat_open || ui.dead ||
        ui.craft_prompt)
        return;
    ui.ui_sounds.push_back("ui_chat_open");
    ui.chat_open = true;
    ui.chat_input = ChatInput{};
    ui.chat_input.text = with_slash ? "/" : "";
    ui.chat_input.focus_request = true;
}

void push_chat_log_line(UiState& ui, std::string_view text, Rgba color, double now) {
    if (trim_blank(text).empty()) return;
    if (ui.chat_log.size() >= kChatLogLines) ui.chat_log.pop_front();
    ui.chat_log.push_back({std::string(text), now, color});
    ui.chat_scroll = 0;
}

void push_chat_history(std::vector<std::string>& history, std::string_view text) {
    const std::string_view t = trim_blank(text);
    if (t.empty() || t == "/" || (!history.empty() && history.back() == t)) return;
    if (history.size() >= kChatHistoryLines) history.erase(history.begin());
    history.emplace_back(t);
}

bool recall_history_step(ChatInput& in, const std::vector<std::string>& history, bool older) {
    if (history.empty()) return false;
    if (!in.browsing) {
        if (!older) return false;
        in.saved_text = in.text;
        in.history_index = history.size() - 1;
        in.browsing = true;
        in.text = history[in.history_index];
        return true;
    }
    if (older) {
        if (in.history_index > 0) --in.history_index;
        in.history_index = std::min(in.history_index, history.size() - 1);
        in.text = history[in.history_index];
        return true;
    }
    ++in.history_index;
    if (in.history_index >= history.size()) {
        in.browsing = false;
        in.text = std::move(in.saved_text);
        in.saved_text.clear();
    } else {
        in.text = history[in.history_index];
    }
    return true;
}

bool history_takes_arrows(const ChatInput& in, const std::vector<std::string>& history) {
    if (history.empty()) return false;
    const std::string_view t = trim_blank(in.text);
    if (t.empty() || t == "/") return true;
    return in.browsing && in.history_index < history.size() && in.text == history[in.history_index];
}

bool browse_chat_history(ChatInput& in, const std::vector<std::string>& history, bool up, bool down) {
    if (!history_takes_arrows(in, history)) return false;
    bool replaced = false;
    if (up) replaced |= recall_history_step(in, history, true);
    if (down) replaced |= recall_history_step(in, history, false);
    return replaced;
}

std::vector<size_t> match_candidates(std::string_view query, const std::vector<std::string>& candidates) {
    const std::string q = lower(query);
    std::vector<size_t> first, later;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string c = lower(candidates[i]);
        const size_t at = c.find(q);
        if (at == 0)
            first.push_back(i);
        else if (at != std::string::npos)
            later.push_back(i);
    }
    first.insert(first.end(), later.begin(), later.end());
    return first;
}

std::vector<ChatSuggestion> chat_suggestions(std::string_view text) {
    std::vector<ChatSuggestion> out;
    if (!text.starts_with('/')) return out;
    const std::string_view r = text.substr(1);
    auto convert = [&](const std::vector<game::CommandHint>& hints) {
        for (const game::CommandHint& h : hints)
            out.push_back({h.insert, h.label, h.syntax, h.help});
    };
    const size_t gap = std::find_if(r.begin(), r.end(), is_blank) - r.begin();
    if (gap == r.size()) {
        std::vector<std::string> names;
        for (const std::string_view n : game::command_words())
            names.emplace_back(n);
        convert(game::command_hints(match_candidates(r, names)));
        return out;
    }
    const std::string w = lower(r.substr(0, gap));
    std::string_view a = r.substr(gap);
    while (!a.empty() && is_blank(a.front()))
        a.remove_prefix(1);
    const game::ChatCommand* command = nullptr;
    for (const game::ChatCommand& c : game::chat_commands())
        if (c.name.substr(1) == w) command = &c;
    if (!command || std::any_of(a.begin(), a.end(), is_blank)) return out;
    std::vector<std::string> candidates;
    switch (command->args) {
        case game::CommandArgs::Choices:
            for (const std::string_view word : command->words)
                candidates.emplace_back(word);
            break;
        case game::CommandArgs::Creature:
            candidates = split_spaces(game::species_list());
            break;
        case game::CommandArgs::Spacecraft: {
            candidates = {"list", "random", "board", "burn", "fleet"};
            for (std::string& id : split_spaces(game::spacecraft_ids()))
                candidates.push_back(std::move(id));
            break;
        }
        case game::CommandArgs::Gun:
            candidates = {"list"};
            for (std::string& id : game::gun_ids())
                candidates.push_back(std::move(id));
            break;
        case game::CommandArgs::None:
        case game::CommandArgs::Free:
            return out;
    }
    convert(game::command_argument_hints(*command, candidates, match_candidates(a, candidates)));
    return out;
}

std::pair<size_t, size_t> suggestion_window(size_t count, size_t chosen) {
    const size_t first = chosen >= 7 ? chosen - 7 : 0;
    return {first, std::min(first + 8, count)};
}

Rect suggestion_box_rect(const Rect& input, float s, const std::vector<float>& heights) {
    float h = 16 * s;
    for (const float b : heights)
        h += b + 4 * s;
    const float bottom = input.y0 - 6 * s;
    return {input.x0, bottom - h, input.x1, bottom};
}

void paint_chat_suggestions(const Painter& p, const Rect& input, float s,
                            const std::vector<ChatSuggestion>& list, size_t chosen) {
    if (list.empty()) return;
    const auto [first, last] = suggestion_window(list.size(), chosen);
    std::vector<SuggestionItem> window;
    for (size_t i = first; i < last; ++i)
        window.push_back({list[i].label, list[i].syntax, list[i].help});
    const std::vector<TextRow> rows = suggestion_rows(window, first, chosen, s, input.width() - 16 * s);
    std::vector<float> heights;
    for (const TextRow& row : rows)
        heights.push_back(text_row_size(p.ctx(), row).y);
    const Rect box = suggestion_box_rect(input, s, heights);
    paint_chamfered_rect(p, box, 7 * s, kSuggestionFill, {1.0f, kSuggestionEdge});
    float y = box.y0 + 8 * s;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (first + k == chosen)
            paint_chamfered_rect(p,
                                 {box.x0 + 4 * s, y - 2 * s, box.x1 - 4 * s, y - 2 * s + heights[k] + 4 * s},
                                 5 * s, kSuggestionHighlight, {});
        paint_text_row(p, {box.x0 + 8 * s, y}, rows[k]);
        y += heights[k] + 4 * s;
    }
}

std::vector<std::pair<size_t, float>> visible_chat_lines(const std::deque<ChatLogLine>& log, uint64_t scroll,
                                                         bool open, double now) {
    std::vector<std::pair<size_t, float>> out;
    const size_t looked = open ? 12 : 3;
    if (scroll >= log.size()) return out;
    const size_t newest = log.size() - 1 - size_t(scroll);
    for (size_t k = 0; k < looked && k <= newest; ++k) {
        const size_t i = newest - k;
        if (open) {
            out.push_back({i, 1.0f});
            continue;
        }
        const double age = now - log[i].time;
        if (age < 8.0) out.push_back({i, float(std::min(8.0 - age, 1.0))});
    }
    std::reverse(out.begin(), out.end());
    return out;
}

uint64_t chat_scroll_after(uint64_t scroll, float dy, float s, bool page_up, bool page_down, size_t lines) {
    double n = double(scroll) + double(dy) / (16.0 * s);
    if (page_up) n += 11;
    if (page_down) n -= 11;
    n = std::max(std::round(n), 0.0);
    const double most = lines > 12 ? double(lines - 12) : 0.0;
    return uint64_t(std::min(n, most));
}

std::optional<game::ChatRequest> run_chat_line(UiState& ui, std::string_view text, bool dreamer, double now,
                                               cosmetics::Equipped& worn) {
    std::vector<game::ChatAnswer> answers;
    auto request = game::run_chat_command(text, dreamer, answers, &game::species_from_text, worn);
    for (const game::ChatAnswer& a : answers)
        push_chat_log_line(ui, a.text, tone_color(a.tone), now);
    return request;
}

std::optional<game::ChatRequest> chat_box(UiState& ui, UiContext& ctx, const Rect& screen, float s,
                                          bool dreamer, cosmetics::Equipped& worn) {
    const Painter p = Painter::root(ctx);
    const bool open = ui.chat_open;
    const float W = std::max(std::min(0.3f * screen.width(), 422 * s), 214 * s);
    const float x0 = screen.x0 + 22 * s;
    const float yb = screen.y1 - (open ? 154 : 70) * s;
    if (!open) {
        ui.chat_scroll = 0;
    } else {
        ui.chat_scroll =
            chat_scroll_after(ui.chat_scroll, ctx.scroll_y, s, plain() && pressed(ImGuiKey_PageUp),
                              plain() && pressed(ImGuiKey_PageDown), ui.chat_log.size());
    }
    const auto shown = visible_chat_lines(ui.chat_log, ui.chat_scroll, open, ctx.time);
    const Font font{Family::Proportional, std::max(12 * s, 9.0f)};
    if (!shown.empty()) {
        float h = 0, top_opacity = 0;
        std::vector<float> heights;
        for (const auto& [i, o] : shown) {
            heights.push_back(text_size(ctx, font, ui.chat_log[i].text, W - 20 * s).y);
            h += heights.back() + 4 * s;
            top_opacity = std::max(top_opacity, o);
        }
        const uint8_t alpha = open ? 232 : uint8_t(std::clamp(164 * top_opacity, 0.0f, 255.0f));
        const Rect panel{x0, yb - h - 8 * s, x0 + W, yb};
        paint_chamfered_rect(p, panel, 6 * s, at_alpha(12, 20, 24, alpha), {});
        float y = panel.y0 + 4 * s;
        for (size_t k = 0; k < shown.size(); ++k) {
            const auto& [i, o] = shown[k];
            const Rgba c = ui.chat_log[i].color;
            auto m = [o](uint8_t v) { return uint8_t(std::clamp(v * o + 0.5f, 0.0f, 255.0f)); };
            p.text({x0 + 10 * s, y}, font, {m(c.r), m(c.g), m(c.b), m(c.a)}, ui.chat_log[i].text, W - 20 * s);
            y += heights[k] + 4 * s;
        }
    }
    if (!open) return std::nullopt;

    const Rect box{x0, yb + 10 * s, x0 + W, yb + 46 * s};
    paint_chamfered_rect(p, {x0, yb + 10 * s, x0 + W, yb + 93 * s}, 7 * s, {11, 18, 21, 224}, {});
    paint_chamfered_rect(p, box, 7 * s, {12, 24, 29, 244}, {1.0f, kChatInfo});

    ChatInput& in = ui.chat_input;
    const bool opened = in.focus_request;
    in.focus_request = false;
    FieldEdit edit{&in.text, false, opened};
    const bool up = pressed(ImGuiKey_UpArrow) && !ImGui::GetIO().KeyCtrl && !ImGui::GetIO().KeySuper;
    const bool down = pressed(ImGuiKey_DownArrow) && !ImGui::GetIO().KeyCtrl && !ImGui::GetIO().KeySuper;
    const bool arrows_to_history = history_takes_arrows(in, ui.chat_history);
    if (browse_chat_history(in, ui.chat_history, up, down)) edit.replace = true;

    const std::vector<ChatSuggestion> list = chat_suggestions(in.text);
    if (in.text != in.last_text) {
        in.last_text = in.text;
        in.selected = 0;
    }
    in.selected = std::min(in.selected, list.empty() ? size_t(0) : list.size() - 1);
    if (!list.empty()) {
        if (!arrows_to_history && plain() && down) in.selected = (in.selected + 1) % list.size();
        if (!arrows_to_history && plain() && up) in.selected = (in.selected + list.size() - 1) % list.size();
        if (plain() && pressed(ImGuiKey_Tab)) {
            in.text = list[in.selected].completion;
            edit.replace = true;
        }
    }

    // The text field.
    const Font mono{Family::Monospace, std::max(13 * s, 10.0f)};
    const Rect field = box.shrunk(7 * s, 5 * s);
    ImFont* f = pick_font(ctx, mono);
    ImGui::SetCursorScreenPos({field.x0, field.center().y - mono.size / 2});
    ImGui::PushFont(f);
    ImGui::SetWindowFontScale(mono.size / f->FontSize);
    ImGui::PushItemWidth(box.width() - 14 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(242 / 255.0f, 246 / 255.0f, 244 / 255.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    const ImGuiID id = ImGui::GetID("##morrowfen.chat.input");
    if (ImGui::GetActiveID() != id) ImGui::SetKeyboardFocusHere();
    const bool was_active = in.field_active;
    if (!was_active) {
        ImGuiIO& io = ImGui::GetIO();
        std::string typed;
        for (const ImWchar c : io.InputQueueCharacters) {
            char utf8[5] = {};
            ImTextStrToUtf8(utf8, sizeof utf8, &c, &c + 1);
            typed += utf8;
        }
        io.InputQueueCharacters.resize(0);
        edit.typed = std::move(typed);
    }
    char buf[kInputChars * 4 + 1];
    const size_t n = std::min(in.text.size(), sizeof buf - 1);
    std::copy_n(in.text.data(), n, buf);
    buf[n] = 0;
    const std::string hint = translate("hud.chat.placeholder");
    const bool entered = ImGui::InputTextWithHint(
        "##morrowfen.chat.input", hint.c_str(), buf, sizeof buf,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways |
            ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory,
        field_callback, &edit);
    ImGui::PopStyleColor(2);
    ImGui::PopItemWidth();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    in.text = buf;
    if (edit.typed) in.text += *edit.typed;
    in.field_active = ImGui::GetActiveID() == id;

    const Font hints{Family::Monospace, std::max(11 * s, 9.0f)};
    p.text({x0 + 9 * s, box.y1 + 9 * s}, hints, kChatInfo, "/gc  ·  /time  ·  /weather  ·  /help");
    p.text({x0 + 9 * s, box.y1 + 27 * s}, {Family::Proportional, std::max(10.5f * s, 9.0f)}, kChatResult,
           translate("hud.chat.keys"));
    paint_chat_suggestions(p, box, s, list, in.selected);

    // Enter counts while the field holds the keyboard, just lost it, or has not yet taken it (the
    // toolkit drops keys in the frame a field takes the keyboard).
    const bool enter_down = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    const bool enter = entered || (enter_down && (ImGui::IsItemDeactivated() || !was_active));
    if (opened || !enter) return std::nullopt;
    const std::string text = in.text;
    ui.chat_open = false;
    ui.chat_input = ChatInput{};
    push_chat_history(ui.chat_history, text);
    std::optional<game::ChatRequest> request = run_chat_line(ui, text, dreamer, ctx.time, worn);
    const bool empty = trim_blank(text).empty();
    const bool refused = !ui.chat_log.empty() && ui.chat_log.back().color == kChatUsage && !request;
    ui.ui_sounds.push_back(refused && !empty ? "ui_error" : empty ? "ui_close" : "ui_chat_send");
    return request;
}

}  // namespace mf::ui
