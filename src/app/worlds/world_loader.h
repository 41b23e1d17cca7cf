#pragma once
// Opening a saved world away from the shell: the session opening that needs only a save store
// (no window, no settings), and the body of a world-loading thread that runs it and reports its
// stage through a shared byte, so the thread that waits can keep drawing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/error.h"
#include "save/store.h"
#include "sky/sky_record.h"
#include "world/core/view_range.h"
#include "world/seeds/world_kind.h"

namespace mf::save {
struct WorldSession;
}

namespace mf::app {

struct OpenWorld;

// The stages a loading thread passes through, in order.
inline constexpr uint8_t kLoadStarted = 1;      // opening the session
inline constexpr uint8_t kLoadWorldBuilt = 2;   // the session's World exists
inline constexpr uint8_t kLoadSessionOpen = 3;  // opened, before the first streaming pass

// A world opened for play: the World with its Game, the save side kept beside them, the sky
// and weather (copied whole into a later save), the game clock and whether a save was found.
struct OpenedSession {
    std::shared_ptr<OpenWorld> open;
    std::unique_ptr<save::WorldSession> session;
    sky::Stored environment;
    float clock = 0.0f;  // never negative
    bool had_save = false;

    OpenedSession();
    OpenedSession(OpenedSession&&) noexcept;
    OpenedSession& operator=(OpenedSession&&) noexcept;
    ~OpenedSession();
};

// The kind of world a new world of these options is: Biomes for the default type, Islands for
// classic islands and for flat ground (made of the classic columns).
world::WorldKind world_kind_for(const world::GeneratorOptions& options);

// Opens the world of `seed` as the store's current world names it: its save is read (an
// unreadable one is the error), else its metadata gives the generator options; the options are
// registered for the seed, the World is built with the view radius and worker count and a new
// Game made for it (its surroundings populated at once when `populate_now`), the save applied
// when there is one. `progress` hears kLoadStarted, then kLoadWorldBuilt once the World exists.
Result<OpenedSession> open_world_session(const save::SaveStore& store, int32_t view_radius, bool populate_now,
                                         uint64_t seed, uint64_t workers,
                                         const std::function<void(uint8_t)>& progress);

// What a loading thread is handed.
struct LoadRequest {
    save::SaveStore store;  // its current world names the world to open
    std::string language;   // the interface language of the thread that asked
    int32_t view_radius = world::kDefaultViewRadius;
    uint8_t flag = 1;  // populate the surroundings at once
    std::shared_ptr<std::atomic<uint8_t>> progress = std::make_shared<std::atomic<uint8_t>>(0);
    uint64_t seed = 0;
    uint64_t workers = 2;
};

// The body of a world-loading thread: opens the session, storing each stage into the request's
// progress cell (kLoadSessionOpen once it is open), pumps streaming once around the player and
// returns the session, or the opening's error.
Result<OpenedSession> world_loader_thread(LoadRequest request);

// A world-loading thread running `world_loader_thread`; its result is taken once it finished. A
// loader dropped before it finished is left to end on its own, and its result goes with it.
class WorldLoader {
public:
    explicit WorldLoader(LoadRequest request);
    WorldLoader(const WorldLoader&) = delete;
    WorldLoader& operator=(const WorldLoader&) = delete;
    ~WorldLoader();

    bool finished() const;
    uint8_t stage() const;
    // Joins the finished thread and hands over its result; "loading thread panicked" when the
    // thread ended by an exception.
    Result<OpenedSession> take();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<std::atomic<uint8_t>> progress_;
    std::thread thread_;
};

}  // namespace mf::app
