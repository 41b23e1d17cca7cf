#pragma once
// The axe help panel on the right of the screen: in the gather state what the hatchet still needs,
// with a hint each and how many nearby props the game marked; in the craft state the hatchet, its
// recipe and a craft button. Its close button, the craft button and the C key become actions.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit/context.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {

struct ItemIconAtlas;

// The frame's copy of the game's axe help.
struct AxeHelpView {
    struct Need {
        uint16_t item = 0xFFFF;  // 0xFFFF: no entry
        uint16_t count = 0;
        std::string hint;  // English; its slug names the translation
    };
    std::array<Need, 2> needs;
    uint16_t marked = 0;
    bool can_craft = false;
};

// A text as laid out: its font, colour (opacity applied), wrap width and size.
struct LaidText {
    std::string text;
    Font font;
    Rgba color;
    float wrap = 0.0f;
    ImVec2 size;
};

struct AxeHelpLayout {
    std::vector<std::pair<ImVec2, LaidText>> texts;  // top-left corners
    std::vector<std::pair<ImVec2, uint16_t>> icons;  // centres and item kinds
    Rect panel;
    Rect close;
    std::optional<Rect> craft;
    float rule_y = 0.0f;
    float scale = 1.0f;
};

// Every text and rectangle of the panel at scale `u` and opacity `t`, placed on the screen.
AxeHelpLayout layout_axe_help(const UiContext& ctx, const Rect& screen, float u, const AxeHelpView& view,
                              float t);

// The layout at scale `s`, made again smaller (by 0.5 to 0.95 each time, at most 4 times) while
// it is taller than the screen less 24 points at its scale.
AxeHelpLayout fit_axe_help(const UiContext& ctx, const Rect& screen, float s, const AxeHelpView& view,
                           float t);

// What the player chose on the panel this frame; the interface root turns it into a click
// followed by DismissAxeHelp or CraftHatchet.
enum class AxeHelpChoice : uint8_t { None, Dismiss, Craft };

// Draws the panel for this frame at the HUD scale `s`, fitted to the screen height.
AxeHelpChoice axe_help(UiContext& ctx, const Rect& screen, float s, const AxeHelpView& view,
                       const ItemIconAtlas& atlas);

// The hatchet objective as the HUD shows it: what a Hatchet still needs (the same entries as the
// axe help's), whether it can be made, and the nearest prop it points at, projected on the screen.
struct HatchetObjectiveView {
    std::array<AxeHelpView::Need, 2> goals;
    bool can_craft = false;
    uint16_t targets = 0;
    struct Pointer {
        ImVec2 projected;
        bool in_front = false;
        float distance = 0.0f;
    };
    std::optional<Pointer> nearest;
};

// The objective card's lines, in the interface language: the open goals ("1 × Stone · Break small
// stones …"), else the craft line.
std::vector<std::string> hatchet_objective_lines(const HatchetObjectiveView& view);

// The objective card under the key hints (top right), and a gold ring with its distance on the
// nearest target, pinned with an arrow to the screen's edge when it is off screen or behind.
void draw_hatchet_objective(UiContext& ctx, const Rect& screen, float s, const HatchetObjectiveView& view);

}  // namespace mf::ui
