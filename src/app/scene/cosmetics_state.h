#pragma once
// What the worn cosmetics keep between frames of one drawn avatar: the trail's samples and the pet.
// Its owner is whoever draws that avatar frame after frame (the open world's scene, a preview).
#include "cosmetics/trail.h"
#include "models/creatures/pets.h"

namespace mf::app {

struct CosmeticsState {
    cosmetics::TrailHistory trail;
    models::PetState pet;
};

}  // namespace mf::app
