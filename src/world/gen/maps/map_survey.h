#pragma once
// World-map tiles straight from the terrain generator: 64×64 colours for 128×128 blocks, one
// pixel per 2×2 blocks, and the background worker that computes requested tiles.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"

namespace mf::world {

using MapPixel = std::array<uint8_t, 3>;  // red, green, blue

inline constexpr int32_t kMapTilePixels = 64;
inline constexpr int32_t kMapTileBlocks = 128;

struct Column;

// The colour a column shows from high above: its water by depth, else its surface block lit by
// its height (no slope light, no trees).
MapPixel survey_column_colour(const Column& column);

// Row-major, rows along z: pixel [r][q] shows blocks (128·tx + 2q, 128·tz + 2r) and the next.
std::vector<MapPixel> survey_map_tile(uint64_t seed, int32_t tx, int32_t tz);

struct MapTileRequest {
    int32_t tx = 0, tz = 0;
};

struct MapTileReply {
    int32_t tx = 0, tz = 0;
    std::vector<MapPixel> pixels;
};

// The body of the "morrowfen-map" thread: answers requests in arrival order, one at a time, and
// returns when the request channel closes or the reply receiver is gone.
void map_survey_worker(base::Receiver<MapTileRequest> requests, base::Sender<MapTileReply> replies,
                       uint64_t seed);

using SharedMapTile = std::shared_ptr<const std::vector<MapPixel>>;

// The main thread's side of the map survey: the worker starts on the first request; a tile is
// not requested, pending or finished, and never computed twice. Dropping the state closes the
// channels and waits for the worker to end after its current tile.
class MapSurveyState {
public:
    explicit MapSurveyState(uint64_t seed) : seed_(seed) {}
    MapSurveyState(const MapSurveyState&) = delete;
    MapSurveyState& operator=(const MapSurveyState&) = delete;
    ~MapSurveyState();

    void request_map_tile(int32_t tx, int32_t tz);
    // Takes every waiting reply without blocking.
    void drain_map_survey();
    // Drains, then the finished tile; requests it and gives null when it is missing.
    SharedMapTile map_tile_at(int32_t tx, int32_t tz);
    std::size_t pending_count() const { return pending_.size(); }

private:
    uint64_t seed_;
    bool started_ = false;
    base::Sender<MapTileRequest> requests_;
    base::Receiver<MapTileReply> replies_;
    JoinHandle<void> worker_;
    std::set<std::pair<int32_t, int32_t>> pending_;
    std::map<std::pair<int32_t, int32_t>, SharedMapTile> tiles_;
};

}  // namespace mf::world
