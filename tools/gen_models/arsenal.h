#pragma once
// The melee arsenal's held models: ten models "arsenal-0" to "arsenal-9", each a row of
// root bones named by the weapons' ids, every weapon of the arsenal document one bone with its
// own shape, in document order. A weapon's shape is built from its entry: its class and id pick
// the form (blade and hilt, haft and head, chain and ball, board and boss, stave and string),
// its length, grip fraction and weight size it. Each lies along +y with the hand at the origin,
// the butt at −fist·length and the tip at (1 − fist)·length; edges and heads face −x. Shields
// lie face up (+y) with their height along z, top toward −z; bows and crossbows are the bows'
// own models. Deterministic.
#include <string_view>
#include <vector>

#include "rig.h"

namespace mf::modelgen {

inline constexpr int arsenal_model_count = 10;

// From the arsenal document (its text): the ten models.
std::vector<Rig> arsenal_models(std::string_view arsenal);

}  // namespace mf::modelgen
