#pragma once
// What the Moon trip and the space round trip share and can do without the game's shell: the text
// of a caught failure, error sample summaries, a view ray marched over a curved height field, the
// magenta mask of a read-back image, the view statistics and checks of the Moon trip's report,
// the arrival check that turns a position into a trip, the scene's seed setting and the CPU time
// of the process's thread groups. A world's Moon seed is `world::moon_seed`, the settings
// registry's own rule.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

// The text of a caught failure: what() of a standard exception, the string thrown, else "panic".
std::string panic_message(std::exception_ptr caught);

// null for no samples, else {"n", "median", "p90", "p99", "max", "under_1_block"}: the samples in
// IEEE total order, each quantile q at index round(q·(n − 1)) (halves away from zero), the share of
// samples below 1.0. A non-finite number is written as null.
base::json::Value sample_summary(std::vector<float> samples);

// Where a view ray meets a body's curved ground: the column, the offset along the ray, the height.
struct CurvedRayHit {
    float x = 0.0f;
    float z = 0.0f;
    float distance = 0.0f;
    float ground = 0.0f;
};
using GroundSampler = std::function<float(float x, float z)>;
// Marches a ray from `origin` along `direction` over a ground of height sampler(x, z) bent around a
// body of `radius`: flat within 48 m of arc, following the sphere beyond 160 m, between the shells
// radius − 64 and radius + 205. No hit when the ray misses the outer shell (the ground is then not
// sampled) or passes 1.55 radii of arc.
std::optional<CurvedRayHit> cast_curved_ray(std::array<float, 3> origin, std::array<float, 3> direction,
                                            float radius, const GroundSampler& sampler);

// One value per RGBA8 pixel: 255 where green + 40 is below both red and blue, else 0.
std::vector<float> magenta_mask(std::span<const uint8_t> rgba);

// {"mean_luma", "black", "white", "saturated"} of an RGBA8 image (a trailing partial pixel
// ignored, at least one pixel counted): the mean Rec. 709 luma to 0.1, and the shares to 0.001 of
// near-black (≤ 11, 11, 13), near-white (all ≥ 236) and saturated (spread above 40) pixels.
base::json::Value view_statistics(std::span<const uint8_t> rgba);

// The Moon trip's four checks on its report, in order: no panics, no creatures, no water on the
// Moon, no trip away from the home surface that was seamless but not ready. The first failing
// check's message.
Result<void> lune_checks(const base::json::Value& report);

// The arrival check of a probe frame: the trip a position asks for, or none. On the home surface
// (place 8) the first body sphere (the Moon, then planets 0..4) the point lies strictly inside; on
// the Moon (10), back home above 260 m while the Moon world is shown; on a planet whose body index
// is 2..9, home above 260 m, or below −32 m on body index 7. Hell and the rest: none.
std::optional<uint8_t> arrival_target(uint8_t place, std::array<float, 3> p, bool moon_shown,
                                      uint8_t body_index);

// The place's report text: "surface", "depths", "moon", or the planet's id.
std::string place_text(uint8_t place);

// The Moon trip's seed: a decimal unsigned 64-bit number with an optional leading "+", else the
// default (absent, empty, a lone sign, any other character, overflow).
inline constexpr uint64_t kLuneDefaultSeed = 0x2AE753B8EDC91DBDull;
uint64_t lune_seed_setting(std::optional<std::string_view> text);

// CPU seconds used so far by each thread group of the process, read from Linux's
// /proc/self/task/*/stat (empty where that folder cannot be listed). A thread's group is its name
// without trailing digits and dashes, so "morrowfen-world-3" counts under "morrowfen-world".
std::map<std::string, double> thread_cpu_seconds();
// One statistics line: the group name and (utime + stime) / 100, or none when it has no "(…)".
std::optional<std::pair<std::string, double>> thread_stat_entry(std::string_view line);

// The round trip's window size: an unsigned 32-bit decimal with an optional leading "+", else the
// fallback (the other settings read `unsigned_setting` and `signed_setting` of probe/showcase.h).
uint32_t count_setting(std::optional<std::string_view> text, uint32_t fallback);
// The planets to visit: every comma-separated piece that names one, untrimmed, in order (repeats
// visited again); absent gives "dunmar,verdance,mycora,glacia,cindra".
std::vector<uint8_t> body_list_setting(std::optional<std::string_view> text);

// The home seed whose Moon seed is `moon` (by the inverse of the Moon seed's rule; the
// alternative key when the plain inverse gives the seed itself or its Hell seed).
uint64_t home_seed_of_moon(uint64_t moon);

// The round trip's world worker count: the option clamped to 1..6, else 2 for a small or unknown
// machine (fewer than 6 logical processors) and n − 4 up to 6 beyond.
uint64_t round_trip_workers(std::optional<uint64_t> option, unsigned logical_processors);

// A point of the Moon's flat map (x, altitude, z) on the Moon's sphere in the home world's space:
// the map wrapped around the sphere's top, distance on the map becoming arc length.
glm::vec3 moon_globe_point(glm::vec3 p);

// The way to a planet of centre c and radius r from p: A 600 above its surface about 63° above
// its horizon on p's side, D from A to the centre, and the waypoints straight up from p and over
// A at height 36000.
struct PlanetApproach {
    glm::vec3 a{0.0f}, d{0.0f}, w0{0.0f}, w1{0.0f};
};
PlanetApproach planet_approach(glm::vec3 centre, float radius, glm::vec3 p);

// A velocity of at most 200 m/s along v (zero when v is not finite), the placement `step` toward
// a point (the point itself when nearer), and the unit vector from one point to another (none
// when they coincide or are not finite).
glm::vec3 capped_velocity(glm::vec3 v);
glm::vec3 toward_point(glm::vec3 position, glm::vec3 target, float step);
std::optional<glm::vec3> unit_toward(glm::vec3 from, glm::vec3 to);

// The place as the stage log names it: "Overworld", "Hell", "Moon" or "Planet(Glacia)".
std::string place_debug_name(uint8_t place);
// A stage's log lines: progress every 600 ticks, and once when done. Positions are written as
// [x, y, z] with no decimals; our trips make no standby world, so the standby reads "None".
std::string stage_progress_line(std::string_view stage, uint64_t ticks, float seconds, glm::vec3 at,
                                uint8_t place);
std::string stage_done_line(std::string_view stage, uint64_t ticks, bool limit, float seconds, glm::vec3 at);

// The cores each thread group kept busy between two CPU readings over `wall_s` seconds: groups
// whose time grew by more than 0.005 s (from 0 when new), to two decimals.
base::json::Value busy_cores_by_thread(const std::map<std::string, double>& before,
                                       const std::map<std::string, double>& after, double wall_s);

// Each list's median (`series_median`) to three decimals as an object, every name present (null
// when not finite); and the same for the renderer's passes, keeping only medians above zero.
base::json::Value timing_medians(std::map<std::string, std::vector<float>, std::less<>> lists);
base::json::Value pass_medians(std::span<const std::string> names, std::vector<std::vector<float>> lists);

}  // namespace mf::probe
