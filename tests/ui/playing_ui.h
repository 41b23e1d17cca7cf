#pragma once
// The interface root driven headless while a world is played: fonts built, pictures counted
// instead of uploaded, Enter and Tab mapped to fixed key codes.
#include <vector>

#include "gpu/screen/ui_painter.h"
#include "ui/root.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {

inline constexpr int kTestEnterKey = 13;
inline constexpr int kTestTabKey = 9;

struct PlayingUi {
    UiContext ctx;
    UiState ui;
    double time = 10.0;

    PlayingUi() {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        ctx.textures.release = [](uint32_t) {};
        build_font_atlas(ctx, font_definitions());
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kTestEnterKey;
        ImGui::GetIO().KeyMap[ImGuiKey_Tab] = kTestTabKey;
        ui.mode = UiMode::Playing;
    }

    ImGuiIO& io() {
        ImGui::SetCurrentContext(ctx.imgui);
        return ImGui::GetIO();
    }

    // One frame of `width` × `height` points, `step` seconds after the last.
    std::vector<UiAction> draw(const FrameSnapshot& snap, float width, float height, double step) {
        ImGui::SetCurrentContext(ctx.imgui);
        begin_ui_frame(ctx, width, height, time);
        std::vector<UiAction> actions = draw_ui(ui, ctx, snap);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        time += step;
        return actions;
    }
};

}  // namespace mf::ui
