#include "world/gen/column/thread_caches.h"

#include "world/caves/cave_mouths.h"
#include "world/caves/caves.h"
#include "world/gen/trees/tree_layout.h"
#include "world/water/crevasse.h"

namespace mf::world {

void release_thread_terrain_caches() {
    clear_cave_cell_cache();
    clear_cave_mouth_caches();
    clear_crevasse_caches();
    clear_tree_layout_caches();
}

}  // namespace mf::world
