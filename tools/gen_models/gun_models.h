#pragma once
// The firearms' and bows' models, one a catalogue entry: "gun-<id>" for every gun of the gun
// catalogue (barrel to the catalogue's muzzle, receiver, grip, stock, sights at the catalogue's
// sight height, magazine, cylinder, drum or tube where the entry has one), and "bow-<id>" for
// every bow and crossbow of the arsenal (stave or stock, limbs or prod, string). Gun models lie
// barrel along −z with the grip at the origin; bow models stand along +y with the grip at the
// origin and the string toward +z, crossbows nose along +z with the prod across x. Deterministic.
// The bows are not models of the archive of their own: their meshes are the bow and crossbow
// bones of the arsenal models.
#include <string_view>
#include <vector>

#include "rig.h"

namespace mf::modelgen {

// From the gun catalogue document and the arsenal document (their texts).
std::vector<Rig> gun_models(std::string_view gun_catalogue);
std::vector<Rig> bow_models(std::string_view arsenal);

// The catalogue texts embedded in the generator.
std::string_view embedded_gun_catalogue();
std::string_view embedded_arsenal();

}  // namespace mf::modelgen
