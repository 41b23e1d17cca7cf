#include "ui/toolkit/text_rows.h"

#include <algorithm>

#include "ui/hud/chat_line.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

// A section, or a piece of one, where it is drawn.
struct PlacedTextSection {
    std::string_view text;  // without its leading line break
    ImVec2 at;
    float wrap = 0.0f;
    size_t source = 0;  // the section it comes from
};

struct TextRowLayout {
    std::vector<PlacedTextSection> sections;
    ImVec2 size{0.0f, 0.0f};
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Wrapped lines go back to the row's left edge, as in one layout: a section that does not fit
// after the sections before it keeps what fits on their line and carries on below at the left.
TextRowLayout lay_out_text_row(const UiContext& ctx, const TextRow& row) {
    TextRowLayout out;
    float x = 0.0f, top = 0.0f, line = 0.0f;
    const auto new_line = [&] {
        top += line;
        line = 0.0f;
        x = 0.0f;
    };
    const auto place = [&](std::string_view text, const Font& font, float wrap) {
        const ImVec2 size = text_size(ctx, font, text, wrap);
        out.sections.push_back({text, {x, top}, wrap});
        out.size.x = std::max(out.size.x, x + size.x);
        return size;
    };
    for (size_t i = 0; i < row.sections.size(); ++i) {
        const Font& font = row.sections[i].font;
        std::string_view text = row.sections[i].text;
        if (text.starts_with('\n')) {
            text.remove_prefix(1);
            new_line();
        }
        const size_t pieces = out.sections.size();
        if (row.wrap > 0.0f && x > 0.0f && text_size(ctx, font, text).x > row.wrap - x) {
            const std::string_view first_word = text.substr(0, text.find_first_of(" \t"));
            if (text_size(ctx, font, first_word).x <= row.wrap - x) {
                const ImFont* f = pick_font(ctx, font);
                const char* cut = f->CalcWordWrapPositionA(font.size / f->FontSize, text.data(),
                                                           text.data() + text.size(), row.wrap - x);
                const std::string_view head = text.substr(0, size_t(cut - text.data()));
                line = std::max(line, place(head, font, 0.0f).y);
                text.remove_prefix(head.size());
                while (!text.empty() && is_blank(text.front()))
                    text.remove_prefix(1);
            }
            new_line();
        }
        const float wrap = row.wrap > 0.0f ? row.wrap - x : 0.0f;
        const ImVec2 size = place(text, font, wrap);
        line = std::max(line, size.y);
        x += size.x;
        // A section that took more than one line ends its line.
        if (size.y > row_height(ctx, font) * 1.5f) new_line();
        // Every piece draws in the section's font and colour.
        for (size_t k = pieces; k < out.sections.size(); ++k)
            out.sections[k].source = i;
    }
    out.size.y = top + line;
    return out;
}

}  // namespace

ImVec2 text_row_size(const UiContext& ctx, const TextRow& row) {
    return lay_out_text_row(ctx, row).size;
}

void paint_text_row(const Painter& p, ImVec2 pos, const TextRow& row) {
    const TextRowLayout layout = lay_out_text_row(p.ctx(), row);
    for (const PlacedTextSection& s : layout.sections) {
        const TextSection& from = row.sections[s.source];
        p.text({pos.x + s.at.x, pos.y + s.at.y}, from.font, from.color, s.text, s.wrap);
    }
}

std::vector<TextRow> suggestion_rows(std::span<const SuggestionItem> window, size_t offset, size_t selected,
                                     float s, float wrap) {
    const Font command{Family::Monospace, std::max(12.5f * s, 10.0f)};
    const Font hint{Family::Monospace, std::max(11 * s, 9.0f)};
    const Font description{Family::Proportional, std::max(10.5f * s, 9.0f)};
    std::vector<TextRow> rows;
    rows.reserve(window.size());
    for (size_t i = 0; i < window.size(); ++i) {
        const SuggestionItem& item = window[i];
        TextRow row{{}, wrap};
        // The space before the hint keeps the command's font, so the hint starts where the
        // command's own spacing puts it.
        row.sections.push_back({std::string(item.command) + (item.hint.empty() ? "" : " "), command,
                                offset + i == selected ? kChatInfo : kChatSaid});
        if (!item.hint.empty()) row.sections.push_back({std::string(item.hint), hint, kChatResult});
        if (!item.description.empty())
            row.sections.push_back({"\n" + std::string(item.description), description, kChatResult});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> option_labels(std::span<const std::string_view> values, std::string_view prefix,
                                       std::string_view suffix) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const std::string_view v : values) {
        std::string key(prefix);
        key += v;
        key += suffix;
        out.push_back(translate(key));
    }
    return out;
}

std::vector<TextRow> inventory_text_rows(std::span<const InventoryTextItem> items, float s) {
    const Font heading{Family::MorrowfenBody, std::max(13 * s, 9.0f)};
    const Font body{Family::Proportional, std::max(12 * s, 9.0f)};
    std::vector<TextRow> rows;
    rows.reserve(items.size());
    for (const InventoryTextItem& item : items)
        rows.push_back({{{std::string(item.text), item.emphasised ? heading : body, item.color}}, 320 * s});
    return rows;
}

std::vector<TextRow> launcher_message_rows(std::span<const LauncherMessageItem> items, float s, float width) {
    const Font body{Family::TovalinBody, std::max(13 * s, 8.0f)};
    std::vector<TextRow> rows;
    rows.reserve(items.size());
    for (const LauncherMessageItem& item : items)
        rows.push_back({{{translate(item.key), body, item.emphasised ? kCream : kMist}},
                        std::max(width - 36 * s, 0.0f)});
    return rows;
}

}  // namespace mf::ui
