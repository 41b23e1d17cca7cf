#pragma once
// The scene the renderer draws, as plain data: the eye and target of the player (or the free
// camera), the world's curvature, what the player holds and the world's posed parts.
#include "gpu/frame/frame.h"
#include "probe/shared/context.h"

namespace mf::cosmetics {
struct Equipped;
}

namespace mf::app {

struct CosmeticsState;
struct OpenWorld;

// The CPU milliseconds of each stage of a scene's assembly, for the frame trace and the bench.
struct SceneTimes {
    float camera = 0.0f;       // the eye, the selection and the first-person arms and held item
    float world_parts = 0.0f;  // the world's props and fixtures
    float trees = 0.0f;        // the tree stage
    float actors = 0.0f;       // the avatar's and the creatures' poses
    float objects = 0.0f;      // workbenches, boats, felled trees, effects, debris, guns
};

// The scene of the open world this frame, its avatar wearing `worn`; with `times`, each stage's CPU
// time goes there.
gpu::SceneInput build_scene(const OpenWorld& open, const cosmetics::Equipped& worn,
                            SceneTimes* times = nullptr);

// The player's camera and actors for probe mode's character views, drawn as the frame draws them:
// the avatar wears `worn`, and its trail and pet move on in `trail_pet`.
probe::PlayerActors probe_player_actors(const game::Game& game, const world::World& world,
                                        const cosmetics::Equipped& worn, CosmeticsState& trail_pet);

}  // namespace mf::app
