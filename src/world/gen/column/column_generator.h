#pragma once
// The natural column of a seed at block (x, z): the one place where the world kind of a seed
// picks a generator, and the options of Islands-kind seeds laid over it.
#include <cstdint>

#include "world/hell/hell.h"
#include "world/water/column.h"

namespace mf::world {

// Cave mouths are cut into Biomes columns unless the seed's registered options turn caves off or
// make the world Flat; a seed without registered options always has them.
bool cave_mouths_enabled(uint64_t seed);

// The Hell column of a layout: its height is 1023 where the layout is solid to the top of the
// world, else the layout's floor.
Column hell_generator_column(uint64_t seed, const HellColumn& layout, int32_t x, int32_t z);

// The natural column of the seed's world kind.
Column generate_column(uint64_t seed, int32_t x, int32_t z);

// The natural column with the Flat world type and the map limit of Islands-kind seeds applied.
Column column_with_options(uint64_t seed, int32_t x, int32_t z);

// The flat land of Flat worlds.
Column flat_column();

}  // namespace mf::world
