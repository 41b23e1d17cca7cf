#include "launcher/look/paint.h"

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

#include "ui/toolkit/fonts.h"

namespace mf::launcher {

void centered_text(const ui::Painter& p, ImVec2 centre, ui::Font font, ui::Rgba color,
                   const std::string& text, float wrap) {
    const ImVec2 size = ui::text_size(p.ctx(), font, text, wrap);
    p.text({centre.x - size.x / 2, centre.y - size.y / 2}, font, color, text, wrap);
}

void fade_rect(const ui::Painter& p, const ui::Rect& rect, ui::Rgba color) {
    ImDrawList* list = p.list();
    const ImVec2 uv = list->_Data->TexUvWhitePixel;  // plain colour
    const ImU32 c = p.color(color);
    list->PushClipRect(p.clip().min(), p.clip().max(), true);
    list->PrimReserve(6, 4);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    list->PrimWriteVtx({rect.x0, rect.y0}, uv, c);
    list->PrimWriteVtx({rect.x1, rect.y0}, uv, 0);
    list->PrimWriteVtx({rect.x1, rect.y1}, uv, 0);
    list->PrimWriteVtx({rect.x0, rect.y1}, uv, c);
    for (int i : {0, 1, 2, 0, 2, 3})
        list->PrimWriteIdx(ImDrawIdx(base + i));
    list->PopClipRect();
}

void vertical_fade(const ui::Painter& p, const ui::Rect& rect, ui::Rgba top, ui::Rgba bottom) {
    ImDrawList* list = p.list();
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const ImU32 t = p.color(top), b = p.color(bottom);
    list->PushClipRect(p.clip().min(), p.clip().max(), true);
    list->PrimReserve(6, 4);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    list->PrimWriteVtx({rect.x0, rect.y0}, uv, t);
    list->PrimWriteVtx({rect.x1, rect.y0}, uv, t);
    list->PrimWriteVtx({rect.x1, rect.y1}, uv, b);
    list->PrimWriteVtx({rect.x0, rect.y1}, uv, b);
    for (int i : {0, 1, 2, 0, 2, 3})
        list->PrimWriteIdx(ImDrawIdx(base + i));
    list->PopClipRect();
}

UvWindow cover_uv(float image_w, float image_h, const ui::Rect& target, float zoom, float cx, float cy) {
    if (!(image_w > 0) || !(image_h > 0)) return {{0, 0}, {1, 1}};
    const float scale = std::max(target.width() / image_w, target.height() / image_h) * std::max(zoom, 1.0f);
    const auto half = [&](float size, float image) {
        const float h = scale > 0 ? size / (scale * image) / 2 : 0.5f;
        return std::clamp(h, 0.0f, 0.5f);
    };
    const float hx = half(target.width(), image_w), hy = half(target.height(), image_h);
    const float x = std::clamp(cx, hx, 1 - hx), y = std::clamp(cy, hy, 1 - hy);
    return {{x - hx, y - hy}, {x + hx, y + hy}};
}

void shadowed_text(const ui::Painter& p, float x, float y, const TextLayout& main, const TextLayout& shadow,
                   float s) {
    if (!shadow.text.empty()) {
        p.text({x, y + 3 * s}, shadow.font, ui::kNavy, shadow.text, shadow.wrap);
        p.text({x + 1.5f * s, y + 1.5f * s}, shadow.font, ui::kNavy, shadow.text, shadow.wrap);
    }
    if (!main.text.empty()) p.text({x, y}, main.font, ui::kWhite, main.text, main.wrap);
}

std::string news_image_key(std::string_view id, std::string_view address) {
    std::string kept;
    for (char c : id) {
        if (kept.size() == 40) break;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (ok) kept.push_back(c);
    }
    uint32_t h = 2166136261u;
    for (char c : address) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return fmt::format("news_{}_{:08x}", kept, h);
}

}  // namespace mf::launcher
