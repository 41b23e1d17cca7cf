#pragma once
// The World's forward declaration, for the many headers that take a World by reference and need
// nothing else of it.
namespace mf::world {
class World;
}
