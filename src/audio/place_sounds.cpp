#include "audio/place_sounds.h"

namespace mf::audio {

void extreme_relief_worker(base::Receiver<PlaceSoundRequest> requests,
                           base::Sender<world::AmbienceLoops> replies) {
    extreme_relief_worker(std::move(requests), std::move(replies), [](const PlaceSoundRequest& r) {
        return world::landmark_ambience(r.seed, r.biomes_world, r.x, r.y, r.z);
    });
}

void extreme_relief_worker(base::Receiver<PlaceSoundRequest> requests,
                           base::Sender<world::AmbienceLoops> replies, const PlaceSoundCompute& compute) {
    lower_current_thread_priority();
    while (auto request = requests.recv()) {
        while (auto newer = requests.try_recv())
            request = std::move(*newer);
        if (!replies.send(compute(*request))) break;
    }
}

void PlaceSounds::request(const PlaceSoundRequest& request) {
    if (!started_) {
        started_ = true;
        auto req = base::unbounded<PlaceSoundRequest>();
        auto rep = base::unbounded<world::AmbienceLoops>();
        auto handle =
            spawn_named("morrowfen-place-sounds", [rx = std::move(req.rx), tx = std::move(rep.tx)]() mutable {
                extreme_relief_worker(std::move(rx), std::move(tx));
            });
        if (handle) {
            worker_ = std::move(*handle);
            worker_.detach();
            requests_ = std::move(req.tx);
            replies_ = std::move(rep.rx);
        } else {
            inline_ = true;
        }
    }
    if (inline_) {
        inline_reply_ =
            world::landmark_ambience(request.seed, request.biomes_world, request.x, request.y, request.z);
        return;
    }
    (void)requests_.send(request);
}

std::optional<world::AmbienceLoops> PlaceSounds::poll() {
    if (inline_) return std::exchange(inline_reply_, std::nullopt);
    std::optional<world::AmbienceLoops> newest;
    while (auto reply = replies_.try_recv())
        newest = std::move(*reply);
    return newest;
}

}  // namespace mf::audio
