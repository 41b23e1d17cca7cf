#pragma once
// A spacecraft's body and rooms as a list of coloured axis-aligned boxes in the craft's own frame,
// layout space: metres, x across (0 on the centre line), y up from the hull's lowest point, z along
// the craft with the nose toward -z. Every type's layout is built once, from its catalogue entry,
// and then shared read-only.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mf::game {

struct CraftEntry;
struct CraftModel;

// What a layout box is, and so when it blocks movement and picking.
enum class PartKind : uint16_t {
    Hull = 0,      // outer hull, model boxes, engine housings, greebles
    Fixture = 1,   // interior shells, floors, walls, furniture, consoles, window frames
    Door = 2,      // an interior door leaf; `index` names its door
    RampStep = 3,  // steps of the boarding ramp
    RampDoor = 4,  // the ramp's hatch panel
    Gear = 5,      // landing-gear struts and pads, never in the way
    EngineGlow = 6,
};

// Finishes of a part as drawn.
inline constexpr uint8_t kFinishPlain = 0;
inline constexpr uint8_t kFinishGlow = 1;   // lamps, engine glow, window strips
inline constexpr uint8_t kFinishGlass = 2;  // windscreen panes
inline constexpr uint8_t kFinishModel = 3;  // boxes of a collider model

struct LayoutPart {
    PartKind kind = PartKind::Hull;
    uint16_t index = 0;  // a door's place in `doors`
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 colour{1.0f};
    uint8_t solid = 1;
    uint8_t finish = kFinishPlain;
};

struct LayoutBox {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

struct DoorSpot {
    glm::vec3 centre{0.0f};  // the doorway's middle, 1.15 above its floor
    glm::vec3 span{0.0f};    // along the doorway's width, 1.4 long
};

struct Nozzle {
    glm::vec3 face{0.0f};  // the middle of the nozzle's outer face
    float radius = 0.0f;
};

struct RampSpec {
    glm::vec3 open_min{0.0f};  // the floor opening
    glm::vec3 open_max{0.0f};
    glm::vec3 foot{0.0f};  // where the lowered ramp meets the ground
};

struct CraftLayout {
    std::vector<LayoutPart> parts;
    std::vector<DoorSpot> doors;
    std::vector<glm::vec3> feet;
    std::vector<glm::vec3> corners;
    std::vector<Nozzle> engines;
    std::vector<LayoutBox> walk_boxes;
    std::vector<LayoutBox> rooms;
    std::vector<glm::vec3> lights;
    std::vector<uint32_t> large_parts;                                  // solid parts over 48 m in x or z
    std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> grid;  // solid parts by 8 m cell
    std::optional<RampSpec> ramp;
    const CraftModel* model = nullptr;
    std::optional<LayoutBox> hangar_bay;
    glm::vec3 bounds_min{0.0f};
    glm::vec3 bounds_max{0.0f};
    float radius = 0.0f;
    glm::vec3 seat{0.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 console{0.0f};
    glm::vec3 exit{0.0f};
    float gear_height = 0.0f;
    float model_scale = 1.0f;
    glm::vec3 model_offset{0.0f};
};

// The build's working record.
struct LayoutBuilder {
    std::vector<LayoutPart> parts;
    uint64_t state = 0;  // xorshift64 (13, 7, 17)
    glm::vec3 hull{0.5f};
    glm::vec3 accent{0.5f};
    glm::vec3 glow{0.5f};
    glm::vec3 grey{0.62f, 0.64f, 0.67f};
};

// The next raw draw of the build's generator, and a uniform draw in [0, 1) from its top 24 bits.
uint64_t layout_draw(LayoutBuilder& build);
float layout_unit(LayoutBuilder& build);

// Appends a part with the corners sorted per axis, unless its smallest extent is 0.005 or less.
void add_craft_box(LayoutBuilder& build, PartKind kind, glm::vec3 a, glm::vec3 b, glm::vec3 colour,
                   uint8_t solid, uint8_t finish);
// A solid hull box shaded from the hull colour by one draw, taken even when the box is too thin.
void add_hull_box(LayoutBuilder& build, glm::vec3 a, glm::vec3 b);

// The parts a carve cuts: a kind, and for doors the door's index.
struct CarveEntry {
    PartKind kind = PartKind::Hull;
    uint16_t door = 0;
};
// Removes [lo, hi] from the parts that match the filter's first entry (`count` 1) or either
// entry, splitting each into the pieces outside it (x, then y, then z; slivers of 0.02 or less
// dropped); other parts stay whole and in place.
void carve_box(LayoutBuilder& build, glm::vec3 lo, glm::vec3 hi, std::array<CarveEntry, 2> filter, int count);
void carve_box(LayoutBuilder& build, glm::vec3 lo, glm::vec3 hi, PartKind kind);

// Cuts an opening from the nose back to the plane z through the hull, and through the fittings
// just before z, and closes it there with a pane and mullions no more than 1.4 apart.
void craft_part_fit(LayoutBuilder& build, glm::vec3 p, float x1, float y1);
// Furnishes the room [lo, hi] against its wall farther from the centre line with one of seven
// kinds of fittings: 0 bays, 1 a table and benches, 2 freight stacks, 3 a glowing column, 4 berths,
// 5 tall cabinets, 6 a desk with screens. Rooms narrower than 1.6 in x or z get nothing.
void craft_part_pack(LayoutBuilder& build, uint8_t kind, glm::vec3 lo, glm::vec3 hi, CraftLayout& layout);

// Files the solid parts by 8 m cell of x and z, those over 48 m in x or z in `large_parts`.
void index_layout_parts(CraftLayout& layout);

// The layout of a catalogue entry, with its collider model when it has one.
CraftLayout build_craft_layout(const CraftEntry& entry, const CraftModel* model);
// The layout of catalogue type `kind` (a kind past the end is a broken invariant).
CraftLayout build_craft_layout(uint64_t kind);
// The shared layout of type `index` (clamped to the last type), from one table of every type's
// layout built on first use and never changed after.
const CraftLayout& layout_of(uint64_t index);
// Builds the layout of every catalogue type, in catalogue order, and adds the milliseconds the
// whole took to the frame timings ("ms_layout_build", or "ms_layout_build_survey" on the survey
// thread) and the log.
std::vector<CraftLayout> timed_craft_layouts();

}  // namespace mf::game
