#include "world/gen/column/thread_caches.h"

#include "base/heap_trim.h"
#include "world/caves/cave_mouths.h"
#include "world/caves/caves.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/trees/tree_choice.h"
#include "world/gen/trees/tree_layout.h"
#include "world/water/crevasse.h"

namespace mf::world {

void release_thread_terrain_caches() {
    clear_cave_cell_cache();
    clear_cave_mouth_caches();
    clear_crevasse_caches();
    clear_tree_layout_caches();
    clear_alpine_cache();
    clear_flora_footprints();
    clear_ground_prop_tiles();
    release_column_cache();
}

void release_idle_builder() {
    release_thread_terrain_caches();
    base::release_thread_scratch();
}

}  // namespace mf::world
