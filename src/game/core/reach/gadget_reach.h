#pragma once
// What the gadgets reach beyond their own state, answered at once by the game that holds it: the
// creatures and beasts the hook holds, the drone zaps, the scanner counts and the magnet moves,
// the loose blocks and thrown things in the magnet's cone, and the beams drawn among the energy
// effects. A beast the reel drags is where the drone aims at it in the same stage, and a zap's
// kill reaches further systems within the call.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/core/grapple_line.h"

namespace mf::game {

// A body the flying hook met on its step.
struct HookedBody {
    GrappleAnchor kind = GrappleAnchor::Beast;  // Creature or Beast
    uint64_t id = 0;
    glm::vec3 point{0.0f};   // where the hook went in
    glm::vec3 centre{0.0f};  // what the hold follows
    bool bears = true;       // the hold takes the player's weight
};

// The body a line holds, as it stands at the tick's start.
struct HeldBody {
    bool living = false;     // still there, with health left
    glm::vec3 centre{0.0f};  // the body's centre
    bool drags = false;      // the reel drags it: a beast, or a creature small enough
};

// Something the drone may zap, with the centre it aims at.
struct DroneTarget {
    uint8_t kind = 0;  // 0 a creature (by id), 1 a beast (by its place in the list)
    uint64_t target = 0;
    glm::vec3 centre{0.0f};
};

// A living body the scanner may count: its name as listed, its feet and where its mark floats.
struct ScanBody {
    std::string name;
    glm::vec3 position{0.0f};
    glm::vec3 mark{0.0f};
};

// The magnet's force: a pull (sign 1) or a push (sign −1), and its strength.
struct MagnetForce {
    float sign = 1.0f;
    float strength = 1.0f;
};

// Whether the magnet's cone from `eye` along `aim` holds `point` (within 25, 0.86 of the aim): the
// gadgets aim it, and the owners of the bodies in it move them.
bool magnet_catches(glm::vec3 eye, glm::vec3 aim, glm::vec3 point);
// The unit vector from `from` toward `to`, or zero when they coincide.
glm::vec3 unit_toward(glm::vec3 from, glm::vec3 to);
// The same across the ground (y dropped).
glm::vec3 flat_toward(glm::vec3 from, glm::vec3 to);

struct GadgetReach {
    // The body a line of anchor `kind` holds by `id` (a creature's or a beast's id); none for a
    // block.
    virtual HeldBody held_body(GrappleAnchor kind, uint64_t id) = 0;
    // The first creature or beast on the hook's step from `from` to `to`.
    virtual std::optional<HookedBody> struck(glm::vec3 from, glm::vec3 to) = 0;
    // The reel moves the held body: a beast steps by `by`, a creature is pushed by it.
    virtual void drag(GrappleAnchor kind, uint64_t id, glm::vec3 by) = 0;
    // What the drone may zap: hostile creatures, neutral ones while grown and roused, and beasts on
    // the hunt, creatures first, each in list order.
    virtual std::vector<DroneTarget> drone_targets() = 0;
    // The drone's zap from `from`: its beam, the hurt and the knock away from the drone.
    virtual void zap(const DroneTarget& target, glm::vec3 from) = 0;
    // Where a shot from `eye` along `aim` stops within `reach`: at a block or a living body.
    virtual glm::vec3 beam_end(glm::vec3 eye, glm::vec3 aim, float reach) = 0;
    // The living creatures and beasts, each list in order, with the names the scanner lists.
    virtual std::vector<ScanBody> scan_bodies() = 0;
    // The magnet's force on the creatures, beasts, loose blocks and flying thrown things its cone
    // from `eye` along `aim` holds (the loose blocks within 4 of the player too).
    virtual void pull(MagnetForce force, glm::vec3 eye, glm::vec3 aim) = 0;
    // A beam of light from `from` to `to`, drawn among the energy effects for `life` seconds.
    virtual void beam(glm::vec3 from, glm::vec3 to, std::array<float, 3> colour, float width, float life) = 0;

protected:
    ~GadgetReach() = default;
};

}  // namespace mf::game
