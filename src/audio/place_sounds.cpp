#include "audio/place_sounds.h"

namespace mf::audio {

void place_sounds_worker(base::Receiver<PlaceSoundRequest> requests, base::Sender<AmbienceLoops> replies) {
    place_sounds_worker(std::move(requests), std::move(replies), [](const PlaceSoundRequest& r) {
        return landmark_ambience(r.seed, r.biomes_world, r.x, r.y, r.z);
    });
}

void place_sounds_worker(base::Receiver<PlaceSoundRequest> requests, base::Sender<AmbienceLoops> replies,
                         const PlaceSoundCompute& compute) {
    lower_current_thread_priority();
    while (auto request = requests.recv()) {
        while (auto newer = requests.try_recv())
            request = std::move(*newer);
        if (!replies.send(compute(*request))) break;
    }
}

bool PlaceSounds::start() {
    if (started_) return true;
    auto req = base::unbounded<PlaceSoundRequest>();
    auto rep = base::unbounded<AmbienceLoops>();
    auto handle = spawn_named("morrowfen-place-sounds", [rx = std::move(req.rx), tx = std::move(rep.tx)]() mutable {
        place_sounds_worker(std::move(rx), std::move(tx));
    });
    if (!handle) return false;
    handle->detach();
    requests_ = std::move(req.tx);
    replies_ = std::move(rep.rx);
    started_ = true;
    return true;
}

bool PlaceSounds::request(const PlaceSoundRequest& request) {
    return started_ && requests_.send(request);
}

std::optional<AmbienceLoops> PlaceSounds::poll() {
    if (!started_) return std::nullopt;
    std::optional<AmbienceLoops> newest;
    while (auto reply = replies_.try_recv())
        newest = std::move(*reply);
    return newest;
}

}  // namespace mf::audio
