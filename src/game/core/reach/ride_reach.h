#pragma once
// What the hand's use and strike ask of the rides the player meets: the ships' helms and hulls, the
// boats, the rockets and the crafts' controls. The hands keep the chain (which ride is tried first,
// what a success spends); each ride answers on the spot, since the next link of the same press must
// find the helm taken or the boat boarded.
#include <cstddef>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/reach/hand_use.h"

namespace mf::game {

// A boat a workbench may mend: its place among the boats, its health and where it floats.
struct BoatToMend {
    size_t index = 0;
    float health = 0.0f;
    glm::vec3 position{0.0f};
};

struct RideReach {
    // The use in reach, in turn: the ship's helm looked at, the rocket's helm, the craft's controls.
    virtual bool take_ship_helm() = 0;
    virtual bool take_rocket_helm() = 0;
    virtual bool board_craft() = 0;
    // The held item's use on the boat looked at, on a ship, on a craft.
    virtual HandUse use_on_boat() = 0;
    virtual HandUse use_on_ship() = 0;
    virtual HandUse use_on_craft() = 0;
    // A held rocket put down (or, crouching, the rocket looked at picked up).
    virtual bool place_rocket() = 0;
    // A vehicle's seat, a ship's helm or a craft's controls hold the hands (a rower's still work).
    virtual bool hands_held() = 0;
    // A ride carries the player for the world around: rowing, at a helm, seated in a vehicle or at
    // a craft's controls.
    virtual bool carries() = 0;
    // The player flies a craft, whose hull a fresh strike may meet first.
    virtual bool piloting_craft() = 0;
    // A fresh strike at the hull looked at, at the boat looked at.
    virtual HandUse strike_ship() = 0;
    virtual HandUse punch_boat() = 0;
    // The most worn boat a workbench at `centre` reaches, and its mending.
    virtual std::optional<BoatToMend> boat_to_mend(glm::vec3 centre) = 0;
    virtual void mend_boat(size_t index) = 0;

protected:
    ~RideReach() = default;
};

}  // namespace mf::game
