#pragma once
// The place-sounds worker: works out the landmark loops of the listener's place off the frame, on
// the "morrowfen-place-sounds" thread, answering only the newest waiting request.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"

namespace mf::audio {

// (loop name, gain) pairs; an entry with an empty name carries the waterfall duck factor.
using AmbienceLoops = std::vector<std::pair<std::string_view, float>>;

struct PlaceSoundRequest {
    uint64_t seed = 0;
    bool biomes_world = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the listener
};

using PlaceSoundCompute = std::function<AmbienceLoops(const PlaceSoundRequest&)>;

// The landmark list of a place: "amb_abyss", "amb_caldera" and "amb_sea_arches" entries for the
// landmarks near it (layout order), then "amb_canyon_wind", the three waterfall loops and the
// duck entry. Callable from any thread.
AmbienceLoops landmark_ambience(uint64_t seed, bool biomes_world, float x, float y, float z);

// The thread body. Requests queued behind the newest are dropped unanswered; returns when either
// channel closes from the other side.
void place_sounds_worker(base::Receiver<PlaceSoundRequest> requests, base::Sender<AmbienceLoops> replies);
void place_sounds_worker(base::Receiver<PlaceSoundRequest> requests, base::Sender<AmbienceLoops> replies,
                         const PlaceSoundCompute& compute);

// The ambience side's ends of the worker.
class PlaceSounds {
public:
    // Starts the detached worker; false when the thread cannot start (a later call tries again).
    bool start();
    bool started() const { return started_; }
    bool request(const PlaceSoundRequest& request);
    // The newest reply waiting, without blocking.
    std::optional<AmbienceLoops> poll();

private:
    bool started_ = false;
    base::Sender<PlaceSoundRequest> requests_;
    base::Receiver<AmbienceLoops> replies_;
};

}  // namespace mf::audio
