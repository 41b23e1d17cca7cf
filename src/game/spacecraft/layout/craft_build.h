#pragma once
// The steps of a craft layout's build that live in their own files: the hull of a type without a
// collider model, and the interiors.
#include "game/spacecraft/layout/craft_layout.h"

namespace mf::game {

// The sizes the interior is cut to: the hull's length, height and half width, and the gear.
struct HullFrame {
    float length = 0.0f;
    float height = 0.0f;
    float half_beam = 0.0f;
    float gear = 0.0f;
};

// The hull boxes of the entry's form, then its engines (into `layout.engines`), bands, window
// strips, greebles and mast.
void build_procedural_hull(LayoutBuilder& build, const CraftEntry& entry, CraftLayout& layout);
// Carves and furnishes the entry's interior, filling the layout's interior fields.
void build_interior(LayoutBuilder& build, const CraftEntry& entry, const HullFrame& hull,
                    CraftLayout& layout);

}  // namespace mf::game
