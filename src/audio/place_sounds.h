#pragma once
// The place-sounds worker: works out the ambience of the listener's place off the frame, on the
// "morrowfen-place-sounds" thread, answering only the newest waiting request.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/channel.h"
#include "base/thread.h"
#include "world/relief/landmark_ambience.h"

namespace mf::audio {

struct PlaceSoundRequest {
    uint64_t seed = 0;
    bool biomes_world = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the listener
};

using PlaceSoundCompute = std::function<world::AmbienceLoops(const PlaceSoundRequest&)>;

// The thread body. Requests queued behind the newest are dropped unanswered; returns when either
// channel closes from the other side.
void extreme_relief_worker(base::Receiver<PlaceSoundRequest> requests,
                           base::Sender<world::AmbienceLoops> replies);
void extreme_relief_worker(base::Receiver<PlaceSoundRequest> requests,
                           base::Sender<world::AmbienceLoops> replies, const PlaceSoundCompute& compute);

// The ambience side's ends of the worker: started on first use; when the thread cannot start,
// every answer is computed on the caller's thread instead.
class PlaceSounds {
public:
    void request(const PlaceSoundRequest& request);
    // The newest reply waiting, without blocking.
    std::optional<world::AmbienceLoops> poll();

private:
    bool started_ = false;
    bool inline_ = false;
    base::Sender<PlaceSoundRequest> requests_;
    base::Receiver<world::AmbienceLoops> replies_;
    JoinHandle<void> worker_;
    std::optional<world::AmbienceLoops> inline_reply_;
};

}  // namespace mf::audio
