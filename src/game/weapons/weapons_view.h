#pragma once
// What the shell sees of the weapons: their state, the gun in hand and its reload, the shots, the
// energy weapon's panel and drawn effects, the aimed camera's zoom and what gunfire leaves drawn.
#include "game/weapons/energy/energy_hud.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/gun_draw.h"
#include "game/weapons/guns/gun_hold.h"
#include "game/weapons/guns/gun_shots.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/guns/reload.h"
#include "game/weapons/weapons_camera.h"
#include "game/weapons/weapons_state.h"
