#pragma once
// What the shell sees of the creatures: their state and the records in it, what the HUD, the look
// ray and the "/mobs" census ask of them, the "/summon" command, the kinds and their save keys, and
// the bodies drawn (the figure probes pose them through the rigs, the creature life and the spawn
// table).
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/creature_life.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/spawn_table.h"
#include "game/creatures/living/water_state.h"
#include "game/creatures/scene_draw.h"
#include "game/creatures/species.h"
#include "game/creatures/species_keys.h"
#include "game/creatures/species_traits.h"
#include "game/creatures/summon.h"
#include "game/creatures/wildlife/wildlife.h"
#include "game/creatures/wildlife/wildlife_draw.h"
