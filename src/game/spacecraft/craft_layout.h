#pragma once
// A spacecraft's body and rooms as a list of coloured axis-aligned boxes in the craft's own frame
// (x across, x = 0 on the centre line; y up; z along the craft), and the fittings that the layout
// builder cuts and furnishes into it.
#include <cstdint>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <vector>

namespace mf::game {

// The kind tags of a layout box.
enum class CraftBoxKind : uint16_t { Hull = 0, Fitting = 1, Valued = 2 };

struct CraftBox {
    CraftBoxKind kind = CraftBoxKind::Hull;
    uint16_t value = 0;  // carried by the Valued kind only
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 colour{1.0f};
    uint8_t tag0 = 1;  // (1, 0) ordinary fitting, (0, 1) glowing, (1, 2) grating plate
    uint8_t tag1 = 0;
};

// The layout builder's working record.
struct CraftBuild {
    std::vector<CraftBox> boxes;
    uint64_t random = 0;  // xorshift state, read by the freight stacks
    glm::vec3 accent{0.5f};
    glm::vec3 glow{0.5f};
};

// The built layout: its boxes and the points its glowing columns light.
struct CraftLayout {
    std::vector<CraftBox> boxes;
    std::vector<glm::vec3> glow_points;
};

// Adds a box with the corners sorted per axis, unless its smallest extent is 0.005 or less.
void add_craft_box(CraftBuild& build, CraftBoxKind kind, glm::vec3 a, glm::vec3 b, glm::vec3 colour,
                   uint8_t tag0, uint8_t tag1);
// Removes the box's volume from every box of the given kinds, splitting those that overlap it
// into the pieces outside it; the others stay whole and in place.
void subtract_box_from_kinds(CraftBuild& build, glm::vec3 lo, glm::vec3 hi,
                             std::initializer_list<CraftBoxKind> kinds);

// Cuts an opening from the nose back to the plane z through the hull, and through the fittings
// just before z, and closes it there with a grating plate and bars no more than 1.4 apart.
void craft_part_fit(CraftBuild& build, glm::vec3 p, float x1, float y1);
// Furnishes the room [lo, hi] against its wall farther from the centre line with one of seven
// kinds of fittings: 0 bays, 1 a table and benches, 2 freight stacks, 3 a glowing column, 4 berths,
// 5 tall cabinets, 6 a desk with screens. Rooms narrower than 1.6 in x or z get nothing.
void craft_part_pack(CraftBuild& build, uint8_t kind, glm::vec3 lo, glm::vec3 hi, CraftLayout& layout);

}  // namespace mf::game

namespace mf::game {

// Stand-in for the spacecraft layout builder until the crafts and their catalogue land: a hull
// 6 wide, 4 high and 30 long with its cabin windscreen cut at the front wall (z = -12) and one room
// of each furnishing kind behind it, the freight drawn from `seed`.
CraftLayout build_craft_layout(uint64_t seed);

}  // namespace mf::game
