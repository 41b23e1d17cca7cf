#pragma once
// What the creatures' blows, bites and arrows need answered at once by the player's side. The
// guard is the hands', the hurt cooldown and the fall the avatar's, and a hurt reaches the shield
// and a rowed boat as well. A blow must meet the cooldown and the health the blow before it left
// within the same stage, so the owner answers on the spot (TickContext::defence) where a notice
// would come too late.
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/saved/player_values.h"
#include "models/posed_part.h"

namespace mf::game {

// The hands' guard as a blow meets it.
struct PlayerGuard {
    bool up = false;    // the guard is raised
    float time = 0.0f;  // seconds since it went up
};

struct PlayerDefence {
    virtual PlayerGuard guard() = 0;
    // A parried blow flashes the hands.
    virtual void flash_parry(float flash) = 0;
    // No blow lands while the hurt cooldown runs; a hurt starts it anew.
    virtual float hurt_cooldown() = 0;
    // The hurt: a shield takes it first, a rowed boat half of it, and a hit that empties health
    // begins the player's fall.
    virtual void hurt(float damage, glm::vec3 direction) = 0;
    // The player's fall, none while standing; a blow gives the fall it began its look and its
    // cause.
    virtual std::optional<PlayerFall> fall() = 0;
    virtual void mark_fall(FallStyle style, Cause cause) = 0;
    // The fallen figure as it is drawn now, appended; nothing while standing.
    virtual void fallen_figure(std::vector<models::PosedPart>& parts) = 0;

protected:
    ~PlayerDefence() = default;
};

}  // namespace mf::game
