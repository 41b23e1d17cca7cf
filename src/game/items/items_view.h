#pragma once
// What the shell sees of the items: their state, the packs, the inventory screen's rules and
// sort, crafting and the recipe book, the furnaces, the hatchet objective and the axe help, the
// kind of item in hand, and the sprites and stations drawn.
#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/items/hatchet_help.h"
#include "game/items/inventory.h"
#include "game/items/item_sprites.h"
#include "game/items/items_draw.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/items/pack_sort.h"
#include "game/items/recipe_catalogue.h"
#include "game/records/items/held_kinds.h"
