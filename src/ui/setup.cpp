#include "ui/setup.h"

#include "base/panic.h"
#include "ui/map/map_markers.h"
#include "ui/pictures/frontispiece.h"
#include "ui/pictures/icons.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {
namespace {

ImVec4 straight(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Given premultiplied; the toolkit's style colours are straight alpha.
    const float k = a == 0 ? 0.0f : 255.0f / float(a);
    return {r * k / 255.0f, g * k / 255.0f, b * k / 255.0f, a / 255.0f};
}

}  // namespace

void apply_brand_style(ImGuiStyle& style) {
    style.Colors[ImGuiCol_Text] = straight(254, 242, 211, 255);
    style.Colors[ImGuiCol_Border] = straight(70, 110, 127, 127);
    style.WindowBorderSize = 2.0f;
    style.Colors[ImGuiCol_ModalWindowDimBg] = straight(3, 5, 20, 127);
    style.Colors[ImGuiCol_TextSelectedBg] = straight(139, 64, 15, 140);
    style.WindowRounding = 10.0f;
    style.PopupRounding = 10.0f;
    style.Colors[ImGuiCol_WindowBg] = straight(11, 18, 64, 255);
    style.Colors[ImGuiCol_PopupBg] = straight(11, 18, 64, 255);
    // Our text fields paint their own boxes.
    style.Colors[ImGuiCol_FrameBg] = {0, 0, 0, 0};
    style.Colors[ImGuiCol_FrameBgHovered] = {0, 0, 0, 0};
    style.Colors[ImGuiCol_FrameBgActive] = {0, 0, 0, 0};
    style.FramePadding = {0, 0};
}

UiState install_fonts(UiContext& ctx) {
    ImGui::SetCurrentContext(ctx.imgui);
    if (!build_font_atlas(ctx, font_definitions())) panic("the interface fonts could not be built");
    // The toolkit keeps one style; the dark one is edited (the light one would get the same values).
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark(&style);
    apply_brand_style(style);
    ImGui::GetIO().MouseDrawCursor = false;

    UiState ui;
    // The large icons go up band by band as they are drawn (item_icon_bands).
    ui.item_icons_small = upload_half_size_item_icons(ctx);
    ui.map_icons = load_map_icons(ctx);
    ui.map.icons = marker_icon_set(ui.map_icons);
    ui.map.icons_ready = true;
    ui.ui_sounds.reserve(4);
    return ui;
}

}  // namespace mf::ui
