// The walkable inside of a craft: a cockpit tub, a cabin, a block of decks, or a hangar bay with a
// crew block in front of it, carved out of the hull and furnished.
#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/layout/craft_build.h"

namespace mf::game {
namespace {

constexpr glm::vec3 kFloor{0.3f, 0.31f, 0.34f};
constexpr glm::vec3 kCeiling{0.7f, 0.72f, 0.75f};
constexpr glm::vec3 kSkirting{0.17f, 0.18f, 0.2f};
constexpr glm::vec3 kBand{0.8f, 0.82f, 0.85f};
constexpr glm::vec3 kMat{0.24f, 0.25f, 0.28f};
constexpr glm::vec3 kLamp{0.95f, 0.97f, 1.0f};
constexpr glm::vec3 kSeatDark{0.14f, 0.15f, 0.17f};
constexpr glm::vec3 kPedestal{0.3f, 0.31f, 0.33f};
constexpr glm::vec3 kConsole{0.22f, 0.23f, 0.26f};
constexpr glm::vec3 kScreenBlue{0.35f, 0.75f, 1.0f};
constexpr glm::vec3 kStep{0.3f, 0.31f, 0.33f};
constexpr glm::vec3 kStair{0.34f, 0.35f, 0.37f};
constexpr float kDeckPitch = 3.4f;
constexpr float kDeckRoom = 3.1f;  // floor to ceiling

struct Interior {
    LayoutBuilder& b;
    CraftLayout& layout;
    float g;                          // gear height
    std::vector<LayoutBox> reserved;  // cleared of fixtures once the furnishing is done

    void fixture(glm::vec3 lo, glm::vec3 hi, glm::vec3 colour, uint8_t solid = 1,
                 uint8_t finish = kFinishPlain) {
        add_craft_box(b, PartKind::Fixture, lo, hi, colour, solid, finish);
    }
    void glow(glm::vec3 lo, glm::vec3 hi, glm::vec3 colour) { fixture(lo, hi, colour, 0, kFinishGlow); }
};

LayoutBox grown(LayoutBox box, float by, float below) {
    return {box.min - glm::vec3(by, below, by), box.max + glm::vec3(by)};
}

void carve_hull(Interior& in, LayoutBox box) {
    carve_box(in.b, box.min, box.max, PartKind::Hull);
}

// One trim line along a wall: `lo`..`hi` as given, with the wall's inward offset applied by the
// caller.
void wall_trim(Interior& in, int axis, float wall, float into, float y0, float y1, float from, float to) {
    // axis 0: a wall at x = wall running along z; axis 2: at z = wall running along x.
    auto strip = [&](float proud, float ya, float yb, float a, float c, glm::vec3 colour) {
        const float w0 = wall, w1 = wall + into * proud;
        if (axis == 0)
            in.fixture({w0, ya, a}, {w1, yb, c}, colour, 0);
        else
            in.fixture({a, ya, w0}, {c, yb, w1}, colour, 0);
    };
    const float high = std::min(y1 - y0, 3.2f);
    strip(0.04f, y0, y0 + 0.15f, from, to, kSkirting);
    strip(0.04f, y0 + 1.02f, y0 + 1.1f, from, to, in.b.accent * 0.9f);
    strip(0.04f, y0 + high - 0.3f, y0 + high - 0.22f, from, to, kBand);
    for (float at = from + 1.2f; at < to - 0.6f; at += 2.4f)
        strip(0.064f, y0 + 0.15f, y1, at - 0.06f, at + 0.06f, in.b.grey * 0.82f);
}

void room_shell(Interior& in, LayoutBox room, bool open_px) {
    const glm::vec3 lo = room.min, hi = room.max;
    in.fixture({lo.x - 0.3f, lo.y - 0.3f, lo.z - 0.3f}, {hi.x + 0.3f, lo.y, hi.z + 0.3f}, kFloor);
    in.fixture({lo.x - 0.3f, hi.y, lo.z - 0.3f}, {hi.x + 0.3f, hi.y + 0.3f, hi.z + 0.3f}, kCeiling);
    in.fixture({lo.x - 0.3f, lo.y, lo.z}, {lo.x, hi.y, hi.z}, in.b.grey);
    wall_trim(in, 0, lo.x, 1.0f, lo.y, hi.y, lo.z, hi.z);
    if (!open_px) {
        in.fixture({hi.x, lo.y, lo.z}, {hi.x + 0.3f, hi.y, hi.z}, in.b.grey);
        wall_trim(in, 0, hi.x, -1.0f, lo.y, hi.y, lo.z, hi.z);
    }
    in.fixture({lo.x - 0.3f, lo.y, lo.z - 0.3f}, {hi.x + 0.3f, hi.y, lo.z}, in.b.grey);
    wall_trim(in, 2, lo.z, 1.0f, lo.y, hi.y, lo.x, hi.x);
    in.fixture({lo.x - 0.3f, lo.y, hi.z}, {hi.x + 0.3f, hi.y, hi.z + 0.3f}, in.b.grey);
    wall_trim(in, 2, hi.z, -1.0f, lo.y, hi.y, lo.x, hi.x);
    const float width = hi.x - lo.x;
    if (width > 2.4f && hi.z - lo.z > 2.4f) {
        const float cx = (lo.x + hi.x) * 0.5f, half = std::clamp(0.18f * width, 0.5f, 1.2f);
        in.fixture({cx - half, lo.y, lo.z + 0.3f}, {cx + half, lo.y + 0.02f, hi.z - 0.3f}, kMat, 0);
    }
}

// The pilot's seat and console at floor f behind the front wall at zf.
void pilot_station(Interior& in, float f, float zf, float w) {
    const float zs = zf + 1.5f;
    in.fixture({-0.12f, f, zs - 0.12f}, {0.12f, f + 0.3f, zs + 0.12f}, kPedestal);
    in.fixture({-0.35f, f + 0.3f, zs - 0.3f}, {0.35f, f + 0.5f, zs + 0.3f}, kSeatDark);
    in.fixture({-0.3f, f + 0.5f, zs - 0.26f}, {0.3f, f + 0.56f, zs + 0.24f}, in.b.accent * 0.85f, 0);
    in.fixture({-0.35f, f + 0.5f, zs + 0.3f}, {0.35f, f + 1.3f, zs + 0.4f}, kSeatDark);
    in.fixture({-0.2f, f + 1.3f, zs + 0.3f}, {0.2f, f + 1.52f, zs + 0.4f}, kSeatDark);
    for (const float side : {-1.0f, 1.0f})
        in.fixture({side * 0.35f, f + 0.5f, zs - 0.2f}, {side * 0.43f, f + 0.68f, zs + 0.3f}, kConsole);
    const float half = std::min(w, 1.6f);
    in.fixture({-half, f, zf + 0.1f}, {half, f + 0.8f, zf + 0.6f}, kConsole);
    in.fixture({-0.5f, f + 0.8f, zf + 0.2f}, {0.5f, f + 1.1f, zf + 0.26f}, in.b.accent * 0.85f, 0);
    const int lamps = half > 1.2f ? 3 : 2;
    for (int k = 0; k < lamps; ++k) {
        const float x = -half + (static_cast<float>(k) + 0.5f) * 2.0f * half / static_cast<float>(lamps);
        in.glow({x - 0.08f, f + 0.8f, zf + 0.4f}, {x + 0.08f, f + 0.83f, zf + 0.52f},
                k % 2 == 0 ? kScreenBlue : in.b.glow);
    }
    in.layout.seat = {0.0f, f, zs};
    in.layout.console = {0.0f, f + 0.9f, zf + 0.45f};
    in.layout.eye = {0.0f, f + 1.25f, zf + 1.4f};
}

void door(Interior& in, glm::vec3 at, glm::vec3 span) {
    const glm::vec3 across = span.x != 0.0f ? glm::vec3(0.0f, 0.0f, 0.06f) : glm::vec3(0.06f, 0.0f, 0.0f);
    const glm::vec3 half = span * 0.5f;
    LayoutPart leaf;
    leaf.kind = PartKind::Door;
    leaf.index = static_cast<uint16_t>(in.layout.doors.size());
    leaf.min = glm::min(at - half - across, at + half + across);
    leaf.max = glm::max(at - half - across, at + half + across) + glm::vec3(0.0f, 2.3f, 0.0f);
    leaf.min.y = at.y;
    leaf.colour = in.b.accent * 0.75f;
    in.b.parts.push_back(leaf);
    in.layout.doors.push_back({at + glm::vec3(0.0f, 1.15f, 0.0f), span});
    // The doorway through the wall it is set in.
    const glm::vec3 wide = span * 0.5f + (span.x != 0.0f ? glm::vec3(0, 0, 0.25f) : glm::vec3(0.25f, 0, 0));
    in.reserved.push_back({at - glm::abs(wide), at + glm::abs(wide) + glm::vec3(0.0f, 2.3f, 0.0f)});
}

void ceiling_lamps(Interior& in, float a, float b, float c) {
    for (float z = a + 2.0f; z < b - 1.0f; z += 6.0f) {
        in.glow({-0.35f, c - 0.06f, z - 0.6f}, {0.35f, c - 0.01f, z + 0.6f}, kLamp);
        in.layout.lights.push_back({0.0f, c - 0.3f, z});
    }
}

struct RampPlan {
    int steps;
    float hinge, start;
};

RampPlan ramp_plan(float f, float zb, float g) {
    const int s = static_cast<int>(std::ceil((f + g) / 0.34f));
    const float zh = zb - 0.4f;
    return {s, zh, zh - 0.45f * static_cast<float>(s)};
}

// The boarding ramp at the rear of the floor f: its opening, hatch, steps and walk box.
RampPlan boarding_ramp(Interior& in, float f, float zb) {
    const RampPlan r = ramp_plan(f, zb, in.g);
    const float zs = r.start, zh = r.hinge, g = in.g;
    carve_box(in.b, {-1.1f, f - 0.35f, zs}, {1.1f, f + 0.01f, zh}, PartKind::Fixture);
    carve_box(in.b, {-1.2f, -2.0f - g, zs - 0.1f}, {1.2f, f, zh + 0.1f}, PartKind::Hull);
    if (r.steps > 0 && zs < zh) {
        add_craft_box(in.b, PartKind::RampDoor, {-1.1f, f - 0.3f, zs}, {1.1f, f, zh}, in.b.accent * 0.8f, 1,
                      kFinishPlain);
        for (int k = 0; k < r.steps; ++k) {
            const float top = f - 0.34f * static_cast<float>(k + 1);
            add_craft_box(in.b, PartKind::RampStep, {-1.05f, top - 0.25f, zs + 0.45f * static_cast<float>(k)},
                          {1.05f, top, zs + 0.45f * static_cast<float>(k + 1)}, kStep, 1, kFinishPlain);
        }
    }
    in.layout.ramp = RampSpec{{-1.1f, f - 0.35f, zs}, {1.1f, f + 0.01f, zh}, {0.0f, -g, zh + 0.6f}};
    in.layout.walk_boxes.push_back({{-1.3f, -0.5f - g, zs - 0.2f}, {1.3f, f + 0.5f, zh + 0.3f}});
    in.reserved.push_back({{-1.1f, f - 0.35f, zs}, {1.1f, f + 0.01f, zh}});
    return r;
}

void cockpit(Interior& in, const HullFrame& h) {
    const float zc = -0.18f * h.length;
    std::optional<float> high;
    for (const LayoutPart& p : in.b.parts)
        if (p.kind == PartKind::Hull && p.solid == 1 && p.min.x <= 0.0f && 0.0f <= p.max.x && p.min.z <= zc &&
            zc <= p.max.z)
            high = high ? std::max(*high, p.max.y) : p.max.y;
    const float top = high.value_or(0.5f * h.height), f = std::max(top - 0.75f, 0.2f);
    carve_box(in.b, {-0.55f, f, zc - 1.0f}, {0.55f, top + 0.9f, zc + 2.0f}, PartKind::Hull);
    in.fixture({-0.5f, f - 0.05f, zc - 1.0f}, {0.5f, f, zc + 2.0f}, {0.12f, 0.12f, 0.14f});
    in.fixture({-0.3f, f, zc - 0.3f}, {0.3f, f + 0.3f, zc + 0.3f}, kSeatDark);
    in.fixture({-0.3f, f + 0.3f, zc + 0.3f}, {0.3f, f + 1.0f, zc + 0.42f}, kSeatDark);
    in.fixture({-0.16f, f + 1.0f, zc + 0.3f}, {0.16f, f + 1.2f, zc + 0.42f}, kSeatDark);
    constexpr glm::vec3 kLamps[] = {{0.3f, 0.95f, 0.5f}, {1.0f, 0.7f, 0.25f}, {0.35f, 0.75f, 1.0f}};
    for (const float side : {-1.0f, 1.0f}) {
        in.fixture({side * 0.4f, f, zc - 0.9f}, {side * 0.55f, f + 0.55f, zc + 0.1f}, kConsole);
        for (int k = 0; k < 3; ++k) {
            const float z = zc - 0.75f + 0.3f * static_cast<float>(k);
            in.glow({side * 0.42f, f + 0.55f, z - 0.06f}, {side * 0.52f, f + 0.58f, z + 0.06f}, kLamps[k]);
        }
    }
    in.fixture({-0.4f, f + 0.3f, zc - 1.0f}, {0.4f, f + 0.7f, zc - 0.75f}, kConsole);
    in.fixture({-0.3f, f + 0.55f, zc - 0.78f}, {0.3f, f + 0.68f, zc - 0.74f}, in.b.accent * 0.85f, 0);
    in.fixture({-0.03f, f + 0.3f, zc - 0.43f}, {0.03f, f + 0.75f, zc - 0.37f}, kSeatDark);
    // The canopy frame: sills along both sides, two hoops over the pilot.
    auto rail = [&](glm::vec3 lo, glm::vec3 hi) {
        add_craft_box(in.b, PartKind::Hull, lo, hi, kConsole, 0, kFinishPlain);
    };
    for (const float side : {-1.0f, 1.0f})
        rail({side * 0.58f, top, zc - 1.0f}, {side * 0.64f, top + 0.06f, zc + 2.0f});
    for (const float z : {zc - 0.9f, zc + 0.9f}) {
        for (const float side : {-1.0f, 1.0f})
            rail({side * 0.58f, top, z - 0.03f}, {side * 0.64f, top + 0.86f, z + 0.03f});
        rail({-0.64f, top + 0.8f, z - 0.03f}, {0.64f, top + 0.86f, z + 0.03f});
    }
    in.layout.seat = {0.0f, f, zc};
    in.layout.console = {0.0f, f + 0.6f, zc - 0.8f};
    in.layout.eye = {0.0f, f + 1.1f, zc - 0.1f};
    in.layout.exit = in.layout.seat;
    in.layout.walk_boxes.clear();
}

void cabin(Interior& in, const CraftEntry& e, const HullFrame& h) {
    const float zf = -0.38f * h.length, zb = 0.32f * h.length;
    const float w = std::clamp(0.55f * h.half_beam, 1.5f, 3.6f), f = std::max(0.14f * h.height, 0.6f);
    const float t = f + std::clamp(h.height - f - 0.6f, 2.4f, 2.9f);
    const LayoutBox room{{-w, f, zf}, {w, t, zb}};
    carve_hull(in, grown(room, 0.31f, 0.31f));
    room_shell(in, room, false);
    in.layout.rooms.push_back(room);
    in.layout.walk_boxes.push_back(grown(room, 0.2f, 0.4f));
    pilot_station(in, f, zf, w);
    const float pane = std::min(w, 1.6f);
    craft_part_fit(in.b, {-pane, f + 1.0f, zf}, pane, f + 2.2f);
    const RampPlan r = ramp_plan(f, zb, in.g);
    const float bench_end = r.start - 0.3f;
    const LayoutBox left{{-w, f, zf + 3.0f}, {std::min(-0.8f, -w + 0.6f), f + 0.45f, bench_end}};
    const LayoutBox right{{0.8f, f, zf + 3.0f}, {std::min(w, 1.4f), f + 0.45f, bench_end}};
    for (const LayoutBox& side : {left, right}) {
        if (e.craft_class == CraftClass::Yacht)
            craft_part_pack(in.b, 1, side.min, {side.max.x, t, side.max.z}, in.layout);
        else
            in.fixture(side.min, side.max, {0.4f, 0.42f, 0.45f});
    }
    ceiling_lamps(in, zf, zb, t);
    const RampPlan built = boarding_ramp(in, f, zb);
    in.layout.exit = {0.0f, f + 0.02f, built.start - 1.0f};
}

struct DeckBlock {
    float front, rear;  // z
    float w;            // half width
    float a;            // bottom floor
    int decks;
    std::vector<uint8_t> programme;
    bool ramp;
};

void staircase(Interior& in, float side, float w, float z, float floor) {
    const float x0 = side < 0.0f ? -w : w - 1.4f, x1 = x0 + 1.4f;
    for (int k = 0; k < 10; ++k) {
        const float za = z + 0.4f + 0.45f * static_cast<float>(k);
        in.fixture({x0, floor, za}, {x1, floor + 0.34f * static_cast<float>(k + 1), za + 0.45f}, kStair);
    }
    const float inner = side < 0.0f ? x1 : x0;
    in.fixture({inner - 0.03f, floor + 0.9f, z + 0.4f}, {inner + 0.03f, floor + 0.96f + kDeckPitch, z + 4.9f},
               kConsole, 0);
    in.reserved.push_back(
        {{x0, floor + kDeckPitch - 0.35f, z + 0.4f}, {x1, floor + kDeckPitch + 0.01f, z + 4.9f}});
}

void furnish(Interior& in, const DeckBlock& d, LayoutBox box, float floor) {
    const uint64_t pick = layout_draw(in.b);
    craft_part_pack(in.b, d.programme[pick % d.programme.size()], box.min, box.max, in.layout);
    const float ceiling = floor + kDeckRoom;
    in.layout.lights.push_back(
        {(box.min.x + box.max.x) * 0.5f, (floor + ceiling) * 0.5f + 1.0f, (box.min.z + box.max.z) * 0.5f});
}

void deck_block(Interior& in, const DeckBlock& d) {
    const float w = d.w, a = d.a;
    const int b = d.decks;
    const LayoutBox block{{-w, a, d.front}, {w, a + kDeckPitch * static_cast<float>(b) - 0.3f, d.rear}};
    carve_hull(in, grown(block, 0.31f, 0.31f));
    room_shell(in, block, false);
    in.layout.rooms.push_back(block);
    in.layout.walk_boxes.push_back(grown(block, 0.2f, 0.4f));
    const float ft = a + kDeckPitch * static_cast<float>(b - 1);
    const float bridge = std::clamp(d.rear - d.front, 5.0f, 9.0f), bulkhead = d.front + bridge;
    in.fixture({-w, ft, bulkhead}, {w, ft + kDeckRoom, bulkhead + 0.2f}, in.b.grey);
    door(in, {0.0f, ft, bulkhead + 0.1f}, {1.4f, 0.0f, 0.0f});
    const float start = bulkhead + 0.2f;
    for (int v = 0; v < b; ++v) {
        const float fv = a + kDeckPitch * static_cast<float>(v), cv = fv + kDeckRoom;
        if (v >= 1) in.fixture({-w, fv - 0.3f, d.front}, {w, fv, d.rear}, in.b.grey);
        ceiling_lamps(in, start, d.rear, cv);
        const bool top = v == b - 1;
        if (w >= 5.0f) {
            for (const float side : {-1.0f, 1.0f})
                in.fixture({side * 1.3f, fv, start}, {side * 1.5f, cv, d.rear}, in.b.grey);
            // Arrival of the stairs from the deck below, on the side they climb.
            const float arrival = (v - 1) % 2 == 0 ? -1.0f : 1.0f;
            bool first = true;
            for (float z0 = start; z0 < d.rear - 3.0f;) {
                float z1 = z0 + (first ? 7.0f : 6.0f + 4.0f * layout_unit(in.b));
                if (z1 > d.rear || d.rear - z1 < 4.0f) z1 = d.rear;
                const float mid = (z0 + z1) * 0.5f;
                for (const float side : {-1.0f, 1.0f}) {
                    if (z1 < d.rear) in.fixture({side * 1.5f, fv, z1}, {side * w, cv, z1 + 0.2f}, in.b.grey);
                    door(in, {side * 1.4f, fv, mid}, {0.0f, 0.0f, 1.4f});
                }
                for (const float side : {-1.0f, 1.0f}) {
                    const bool climbs = first && !top && (v % 2 == 0 ? side < 0.0f : side > 0.0f);
                    const bool arrives = first && v >= 1 && side == arrival;
                    if (climbs) {
                        if (z1 - z0 > 5.6f) staircase(in, side, w, z0, fv);
                        continue;
                    }
                    if (arrives) continue;
                    const LayoutBox box = side < 0.0f
                                              ? LayoutBox{{-w + 0.1f, fv, z0 + 0.2f}, {-1.6f, cv, z1 - 0.05f}}
                                              : LayoutBox{{1.6f, fv, z0 + 0.2f}, {w - 0.1f, cv, z1 - 0.05f}};
                    furnish(in, d, box, fv);
                }
                first = false;
                z0 = z1 + 0.2f;
            }
        } else {
            if (!top) staircase(in, v % 2 == 0 ? -1.0f : 1.0f, w, start, fv);
            const float from = start + (b == 1 ? 0.5f : 6.0f), to = d.rear - 0.3f;
            furnish(in, d, {{-w, fv, from}, {-0.6f, cv, to}}, fv);
            furnish(in, d, {{0.6f, fv, from}, {w, cv, to}}, fv);
        }
    }
    if (d.ramp) {
        const RampPlan r = boarding_ramp(in, a, d.rear);
        in.layout.exit = {0.0f, a + 0.02f, r.start - 1.2f};
    } else {
        in.layout.exit = {0.0f, a + 0.02f, (d.front + d.rear) * 0.5f + (w < 5.0f ? 1.0f : 0.0f)};
    }
    for (const LayoutBox& r : in.reserved)
        carve_box(in.b, r.min, r.max, PartKind::Fixture);
    in.reserved.clear();
    pilot_station(in, ft, d.front, w);
    if (w > 3.0f)
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side * (w - 0.1f), x1 = side * (w - 0.7f);
            in.fixture({x0, ft, d.front + 0.8f}, {x1, ft + 0.9f, bulkhead - 0.8f}, kConsole);
            in.glow({x0, ft + 0.9f, d.front + 1.0f}, {x1, ft + 0.96f, bulkhead - 1.0f}, in.b.glow);
        }
    if (w > 3.0f && bridge > 6.0f) {
        const float zc = bulkhead - 2.6f;
        in.fixture({-0.8f, ft, zc - 0.8f}, {0.8f, ft + 0.8f, zc + 0.8f}, {0.2f, 0.21f, 0.24f});
        in.glow({-0.6f, ft + 0.8f, zc - 0.6f}, {0.6f, ft + 1.6f, zc + 0.6f}, {0.35f, 0.8f, 1.0f});
    }
    const float pane = std::min(w, 4.0f);
    craft_part_fit(in.b, {-pane, ft + 1.0f, d.front}, pane, ft + 2.5f);
}

std::vector<uint8_t> room_programme(CraftClass c) {
    switch (c) {
        case CraftClass::Science:
            return {6, 6, 4, 0, 1};
        case CraftClass::Miner:
            return {2, 3, 0, 1};
        case CraftClass::Freighter:
            return {2, 2, 0, 1, 3};
        default:
            return {0, 1, 5, 4, 3, 2};
    }
}

void decks(Interior& in, const CraftEntry& e, const HullFrame& h) {
    const float lb = std::clamp(0.6f * h.length, 14.0f, 150.0f);
    const float a = std::max(0.12f * h.height, 0.8f);
    const int b = std::clamp(static_cast<int>(std::floor((h.height - a) * 0.75f / kDeckPitch)), 1, 4);
    deck_block(in, {-0.55f * lb, 0.45f * lb, std::clamp(0.55f * h.half_beam, 2.6f, 13.0f), a, b,
                    room_programme(e.craft_class), true});
}

void hangar(Interior& in, const HullFrame& h) {
    const float L = h.length, H = h.height, hb = h.half_beam;
    const float hh = std::clamp(0.45f * H, 10.0f, 40.0f), bl = std::clamp(0.22f * L, 40.0f, 240.0f);
    const float f = std::max(0.16f * H, 2.0f);
    const float w = std::min(std::clamp(0.6f * hb, 14.0f, 70.0f), std::max(hb - 1.5f, 8.0f));
    const float z0 = -0.35f * bl, z1 = 0.65f * bl;
    const LayoutBox bay{{-w, f, z0}, {w, f + hh, z1}};
    carve_hull(in, grown(bay, 0.31f, 0.31f));
    float side = w;
    for (const LayoutPart& p : in.b.parts)
        if (p.kind == PartKind::Hull) side = std::max(side, p.max.x);
    carve_box(in.b, {w - 0.5f, f, z0 + 2.0f}, {side + 2.0f, f + hh - 1.0f, z1 - 2.0f}, PartKind::Hull);
    room_shell(in, bay, true);
    in.layout.rooms.push_back(bay);
    in.layout.walk_boxes.push_back(grown(bay, 0.2f, 0.4f));
    in.layout.hangar_bay = bay;
    in.glow({w, f, z0}, {w + 0.4f, f + 0.25f, z1}, in.b.glow);
    in.glow({w, f + hh - 1.15f, z0}, {w + 0.4f, f + hh - 0.9f, z1}, in.b.glow);
    for (float z = z0 + 6.0f; z < z1 - 6.0f; z += 14.0f)
        in.fixture({7.0f - w, f, z}, {9.0f - w, f + 5.0f, z + 2.0f}, {0.55f, 0.2f, 0.15f});
    craft_part_pack(in.b, 2, {0.5f - w, f, z0 + 4.0f}, {6.0f - w, f + 3.0f, z1 - 4.0f}, in.layout);
    const int panels = static_cast<int>(std::floor(bl / 12.0f));
    for (int k = 0; k < panels; ++k) {
        const float z = z0 + 6.0f + 12.0f * static_cast<float>(k);
        for (const float x : {-0.5f * w, 0.3f * w}) {
            in.glow({x - 1.5f, f + hh - 0.1f, z - 0.4f}, {x + 1.5f, f + hh - 0.02f, z + 0.4f}, kLamp);
            in.layout.lights.push_back({x, f + hh - 0.3f, z});
        }
    }
    const float e = z0 - 0.6f;
    const float crew =
        std::min(std::clamp(0.12f * L, 30.0f, 110.0f), std::max(0.5f * L - 0.35f * bl - 3.0f, 16.0f));
    deck_block(in, {e - crew, e, std::min(w, 12.0f), f, 2, {0, 1, 5, 4, 3}, false});
    const glm::vec3 lo{-0.7f, f, e - 0.4f}, hi{0.7f, f + 2.3f, z0 + 0.4f};
    carve_box(in.b, lo, hi, {CarveEntry{PartKind::Fixture, 0}, CarveEntry{PartKind::Hull, 0}}, 2);
    for (const float x : {-1.0f, 1.0f})
        in.fixture({x * 0.7f, f, e - 0.05f}, {x * 0.85f, f + 2.45f, z0 + 0.05f}, in.b.grey * 0.82f);
    in.fixture({-0.85f, f + 2.3f, e - 0.05f}, {0.85f, f + 2.45f, z0 + 0.05f}, in.b.grey * 0.82f);
    door(in, {0.0f, f, (e + z0) * 0.5f}, {1.4f, 0.0f, 0.0f});
    in.reserved.clear();
    in.layout.exit = {0.0f, f + 0.02f, z0 + 4.0f};
}

}  // namespace

void build_interior(LayoutBuilder& build, const CraftEntry& e, const HullFrame& hull, CraftLayout& layout) {
    Interior in{build, layout, hull.gear, {}};
    switch (e.interior) {
        case InteriorKind::Cockpit:
            return cockpit(in, hull);
        case InteriorKind::Cabin:
            return cabin(in, e, hull);
        case InteriorKind::Decks:
            return decks(in, e, hull);
        case InteriorKind::Hangar:
            return hangar(in, hull);
    }
}

}  // namespace mf::game
