#pragma once
// What probe mode hands to every scene: the output folder, the offscreen GPU objects, the probe
// world and game, and the grass measures taken while the world was generated.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "gpu/frame/renderer.h"
#include "models/posed_part.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world_fwd.h"

namespace rendu {
struct Contexte;
struct CibleRendu;
struct Tampon;
}  // namespace rendu

namespace mf::cosmetics {
struct Equipped;
}

namespace mf::game {
struct Game;
}

namespace mf::probe {

// A camera for one offscreen frame; fov is the vertical field of view in radians.
struct ProbeCamera {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float fov = 1.0f;
};
// The vertical field of view most probe views take: 70°.
inline constexpr float kProbeFov = 1.2217305f;

// A close-up of a grass stand: score is the squared distance from the stand to the spawn point.
struct MeadowView {
    float score = 0.0f;
    std::array<float, 3> position{};
    ProbeCamera camera;
};

struct LongGrassView {
    float score = 0.0f;
    ProbeCamera camera;
};

// The player's view as the game draws it: its camera, and the actors drawn with it (the avatar
// seen from outside, or the first-person arms and the item in hand; the world objects).
struct PlayerActors {
    ProbeCamera camera;
    std::vector<models::PosedPart> parts;
    std::vector<world::ShapeInstance> instances;  // burning and lit items: drawn, and light the frame
    uint64_t held_item_parts = 0;                 // of both lists, those of the item in hand
};
// Supplied by the shell, which owns the drawing of the player and the world objects.
using PlayerActorsFn = std::function<PlayerActors(const game::Game& game, const world::World& world)>;
struct CosmeticsHooks;  // probe/cosmetics_probe.h
struct ProbeContext;
// A scene the shell supplies, for what only the shell reaches (the session opening, thumbnails).
using ShellSceneFn = Result<base::json::Value> (*)(ProbeContext& ctx);
struct ProbeOptions;
// A shell scene that builds its own world and GPU objects and writes its own report.
using OwnWorldSceneFn = Result<void> (*)(const std::filesystem::path& out_dir, const ProbeOptions& options);

// The command-line options probe mode reads (the shell's parsed options, copied down).
struct ProbeOptions {
    std::optional<uint64_t> seed;
    std::optional<uint64_t> workers;
    bool software = false;
    uint32_t width = 1280;
    uint32_t height = 720;
    // The world worker count the scenes that build their own worlds start.
    uint64_t worker_count = 2;
    PlayerActorsFn player_actors;
    // The space and Moon scenes, each run on the world of the context it is given (the probe
    // world, or the showcase's world among its extras).
    ShellSceneFn space = nullptr;
    ShellSceneFn moon = nullptr;
    const CosmeticsHooks* cosmetics = nullptr;
    // What the probe run's player wears, as `player_actors` and `cosmetics` draw it.
    cosmetics::Equipped* worn = nullptr;
    ShellSceneFn worlds = nullptr;
    OwnWorldSceneFn lune = nullptr;
    // The space scenes the shell supplies: the planets, which land and leave as its trips do.
    ShellSceneFn planets = nullptr;
    // The space round trip ("espace3"), supplied by the shell like the Moon trip.
    OwnWorldSceneFn espace3 = nullptr;
    // The space trip, which times the shell's model-part stages of a frame.
    ShellSceneFn space_trip = nullptr;
};

// Built by the probe entry and passed by reference to the scene runner. The GPU members, the
// world and the game are borrowed from the entry; they are null only in runs without a GPU
// (the runner's tests), and a scene that needs one fails with `needs_gpu` when it is missing.
struct ProbeContext {
    // What streaming built while the world settled, not yet seen by the renderer. A scene that
    // consumes it takes it (`take_harvest`), leaving an empty one.
    gpu::StreamingUpdate harvest;
    std::filesystem::path out_dir;
    const rendu::Contexte* gpu = nullptr;
    gpu::Renderer* renderer = nullptr;
    const rendu::CibleRendu* target = nullptr;
    const rendu::Tampon* readback = nullptr;  // colour, then one float of depth per pixel
    world::World* world = nullptr;
    ProbeOptions options;
    game::Game* game = nullptr;
    uint64_t seed = 0;
    std::optional<MeadowView> meadow_view;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<LongGrassView> long_grass_view;
    std::array<float, 3> spawn{};
    std::vector<float> grass_heights;  // ascending
    uint64_t tall_grass_count = 0;
    double generate_ms = 0.0;
    // The camera of the last probe frame on the renderer; contexts that share the renderer share
    // it, so a frame of another camera starts a new view.
    std::shared_ptr<std::optional<ProbeCamera>> last_view = std::make_shared<std::optional<ProbeCamera>>();
    // While set, frames treat the eye as inside lava (the view through molten rock).
    bool eye_in_lava = false;

    gpu::StreamingUpdate take_harvest() { return std::exchange(harvest, gpu::StreamingUpdate{}); }
    bool has_gpu() const { return gpu && renderer && target && readback; }
};

}  // namespace mf::probe
