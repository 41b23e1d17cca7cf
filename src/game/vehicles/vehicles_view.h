#pragma once
// What the shell sees of the vehicles: their state and the live vehicle, the boarding stages, the
// seated rider, the HUD's panel and sounds, the vehicles drawn, and one put ahead of the player.
#include "game/vehicles/boarding.h"
#include "game/vehicles/rider_seat.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/vehicle_hud.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game/vehicles/vehicles_draw.h"
#include "game/vehicles/vehicles_state.h"
