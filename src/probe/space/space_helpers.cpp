#include "probe/space/space_helpers.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "probe/performance/flight.h"
#include "probe/shared/report_conversions.h"
#include "probe/showcase/showcase.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {

using base::json::Value;

namespace {

Value f32_or_null(float v) {
    return std::isfinite(v) ? base::json::to_value(v) : Value(nullptr);
}

// Index q·(n − 1) in single precision, halves away from zero, kept within the list.
size_t quantile_index(float q, size_t n) {
    const float at = std::round(q * static_cast<float>(n - 1));
    if (!(at > 0.0f)) return 0;
    return std::min(static_cast<size_t>(at), n - 1);
}

float smoothstep01(float t) {
    const float w = std::clamp(t, 0.0f, 1.0f);
    return w * w * (3.0f - 2.0f * w);
}

// A report integer read as signed 64 bits: floats and anything past the range do not count.
std::optional<int64_t> exact_i64(const Value* v) {
    if (!v) return std::nullopt;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) {
        if (*u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(*u);
    }
    if (const auto* i = std::get_if<int64_t>(&v->data)) return *i;
    return std::nullopt;
}

std::string compact(const Value* v) {
    return v ? base::json::to_compact(*v) : std::string("null");
}

}  // namespace

std::string panic_message(std::exception_ptr caught) {
    if (!caught) return "panic";
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s ? std::string(s) : std::string("panic");
    } catch (...) {
    }
    return "panic";
}

Value sample_summary(std::vector<float> samples) {
    if (samples.empty()) return Value(nullptr);
    sort_total_order(samples);
    const size_t n = samples.size();
    size_t under = 0;
    for (float s : samples)
        if (s < 1.0f) ++under;
    Value::Object o;
    o["n"] = Value(static_cast<uint64_t>(n));
    o["median"] = f32_or_null(samples[quantile_index(0.5f, n)]);
    o["p90"] = f32_or_null(samples[quantile_index(0.9f, n)]);
    o["p99"] = f32_or_null(samples[quantile_index(0.99f, n)]);
    o["max"] = f32_or_null(samples[n - 1]);
    o["under_1_block"] = f32_or_null(static_cast<float>(under) / static_cast<float>(n));
    return Value(std::move(o));
}

std::optional<CurvedRayHit> cast_curved_ray(std::array<float, 3> origin, std::array<float, 3> direction,
                                            float radius, const GroundSampler& sampler) {
    const float R = radius;
    const float ox = origin[0], oy = origin[1], oz = origin[2];
    float dx = direction[0], dy = direction[1], dz = direction[2];
    float l = std::sqrt(dx * dx + dz * dz);
    if (l < 0.001f) {
        // Nearly straight down or up: a tiny horizontal heading keeps the arc defined.
        const float s = 1.0f / std::sqrt(dy * dy + 0.000001f);
        dy *= s;
        dx = 0.001f * s;
        dz = 0.0f;
        l = std::sqrt(dx * dx + dz * dz);
    }
    const float c = R + oy;
    const float b = dy * c;
    const float D = (R + 205.0f) * (R + 205.0f) - c * c + b * b;
    if (D < 0.0f) return std::nullopt;
    float t_far = std::sqrt(D) - b;
    if (t_far <= 0.0f) return std::nullopt;
    const float t_near = std::max(0.0f, -b - std::sqrt(D));
    const float D_in = (R - 64.0f) * (R - 64.0f) - c * c + b * b;
    if (D_in >= 0.0f) {
        const float t_in = -b - std::sqrt(D_in);
        if (t_in > 0.0f) t_far = t_in + 40.0f;
    }
    const float ux = dx / l, uz = dz / l, k = dy / l;
    float s = R * std::atan2(l * t_near, dy * t_near + c);
    const float s_max =
        dy * t_far + c <= 0.0f
            ? 1.55f * R
            : std::min(R * std::atan2(l * t_far, std::max(dy * t_far + c, 0.001f)) + 1.0f, 1.55f * R);
    const auto gap_at = [&](float arc) {
        const float g = sampler(ox + ux * arc, oz + uz * arc);
        const float phi = arc / R;
        const float w = smoothstep01((arc - 48.0f) / 112.0f);
        const float half = std::sin(phi / 2.0f);
        const float ray = (std::sin(phi) * (R + g) * w + arc * (1.0f - w)) * k + oy;
        const float ground = w * (std::cos(phi) * g - 2.0f * R * half * half) + (1.0f - w) * g;
        return ray - ground;
    };
    float previous = s;
    for (int step = 0; step < 6000; ++step) {
        if (s > s_max) return std::nullopt;
        const float gap = gap_at(s);
        if (gap <= 0.0f) {
            float lo = previous, hi = s;
            for (int i = 0; i < 14; ++i) {
                const float mid = 0.5f * (lo + hi);
                if (gap_at(mid) <= 0.0f)
                    hi = mid;
                else
                    lo = mid;
            }
            s = hi;
            CurvedRayHit hit;
            hit.x = ox + ux * s;
            hit.z = oz + uz * s;
            hit.ground = sampler(hit.x, hit.z);
            const float phi = s / R;
            const float w = smoothstep01((s - 48.0f) / 112.0f);
            const float half = std::sin(phi / 2.0f);
            const float along = (R + hit.ground) * std::sin(phi) * w + s * (1.0f - w);
            const float height =
                (std::cos(phi) * hit.ground - 2.0f * R * half * half) * w + (1.0f - w) * hit.ground;
            hit.distance = dy * (height - oy) + dx * ux * along + dz * uz * along;
            return hit;
        }
        previous = s;
        s += std::clamp(0.8f * gap / (std::fabs(k) + 1.0f), 0.05f, 1.0f);
    }
    return std::nullopt;
}

std::vector<float> magenta_mask(std::span<const uint8_t> rgba) {
    std::vector<float> out;
    out.reserve(rgba.size() / 4);
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        out.push_back(g + 40 < r && g + 40 < b ? 255.0f : 0.0f);
    }
    return out;
}

Value view_statistics(std::span<const uint8_t> rgba) {
    const size_t groups = rgba.size() / 4;
    const double pixels = static_cast<double>(std::max<size_t>(groups, 1));
    double luma = 0.0;
    uint64_t black = 0, white = 0, saturated = 0;
    for (size_t i = 0; i < groups; ++i) {
        const int r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
        luma += 0.2126 * r + 0.7152 * g + 0.0722 * b;
        if (r <= 11 && g <= 11 && b <= 13) ++black;
        if (r >= 236 && g >= 236 && b >= 236) ++white;
        if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++saturated;
    }
    const auto share = [&](uint64_t n) {
        return std::round(static_cast<double>(n) / pixels * 1000.0) / 1000.0;
    };
    Value::Object o;
    o["mean_luma"] = Value(std::round(luma / pixels * 10.0) / 10.0);
    o["black"] = Value(share(black));
    o["white"] = Value(share(white));
    o["saturated"] = Value(share(saturated));
    return Value(std::move(o));
}

Result<void> lune_checks(const Value& report) {
    const Value* panics = report.find("panics");
    const Value::Array* list = panics ? panics->as_array() : nullptr;
    if (!list || !list->empty()) return fail("panics: " + compact(panics));
    const Value* audit = report.find("audit");
    const Value* creatures = audit ? audit->find("creatures") : nullptr;
    if (exact_i64(creatures) != int64_t{0})
        return fail("Tovaland creatures on the Moon: " + compact(creatures));
    const Value* water = audit ? audit->find("water_blocks_64m") : nullptr;
    if (exact_i64(water) != int64_t{0}) return fail("water on the Moon");
    if (const Value* trips = report.find("trips"); trips && trips->as_array()) {
        std::vector<std::string> waited;
        for (const Value& t : *trips->as_array()) {
            if (!t.as_object()) continue;
            const Value* seamless = t.find("seamless");
            const Value* ready = t.find("ready");
            const Value* to = t.find("to");
            const bool was_seamless = seamless && seamless->as_bool() && *seamless->as_bool();
            const bool was_ready = ready && ready->as_bool() && *ready->as_bool();
            const bool home = to && to->as_string() && *to->as_string() == "surface";
            if (was_seamless && !was_ready && !home) waited.push_back(base::json::to_compact(t));
        }
        if (!waited.empty()) {
            std::string text = "[";
            for (size_t i = 0; i < waited.size(); ++i)
                text += (i ? ", " : "") + waited[i];
            return fail("trips in space that had to wait: " + text + "]");
        }
    }
    return {};
}

std::optional<uint8_t> arrival_target(uint8_t place, std::array<float, 3> p, bool moon_shown,
                                      uint8_t body_index) {
    struct Sphere {
        std::array<float, 3> centre;
        float radius;
        uint8_t target;
    };
    static constexpr std::array<Sphere, 6> kSpheres{{
        {{2600.0f, 6000.0f, -3400.0f}, 1130.7662f, 10},
        {{-9000.0f, 23000.0f, 7000.0f}, 1532.0f, 0},
        {{4000.0f, 28000.0f, 15000.0f}, 1310.0f, 1},
        {{-14000.0f, 30000.0f, -9000.0f}, 1413.0f, 2},
        {{9000.0f, 21000.0f, -15000.0f}, 1254.0f, 3},
        {{13000.0f, 12000.0f, 6000.0f}, 1141.0f, 4},
    }};
    if (place == sky::kOverworld) {
        for (const Sphere& s : kSpheres) {
            const float dx = p[0] - s.centre[0], dy = p[1] - s.centre[1], dz = p[2] - s.centre[2];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < s.radius) return s.target;
        }
        return std::nullopt;
    }
    if (place == sky::kMoon) {
        if (moon_shown && p[1] > 260.0f) return sky::kOverworld;
        return std::nullopt;
    }
    if (place < 8 && body_index >= 2 && body_index <= 9 &&
        (p[1] > 260.0f || (p[1] < -32.0f && body_index == 7)))
        return sky::kOverworld;
    return std::nullopt;
}

std::string place_text(uint8_t place) {
    return std::string(sky::place_id(place));
}

uint64_t lune_seed_setting(std::optional<std::string_view> text) {
    if (!text) return kLuneDefaultSeed;
    std::string_view t = *text;
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return kLuneDefaultSeed;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (ec != std::errc{} || end != t.data() + t.size()) return kLuneDefaultSeed;
    return v;
}

std::optional<std::pair<std::string, double>> thread_stat_entry(std::string_view line) {
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    const size_t open = line.find('(');
    if (open == std::string_view::npos || open > close) return std::nullopt;
    std::string name(line.substr(open + 1, close - open - 1));
    while (!name.empty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '-'))
        name.pop_back();
    std::vector<std::string_view> fields;
    std::string_view rest = line.substr(close + 1);
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i])))
            ++i;
        const size_t start = i;
        while (i < rest.size() && !std::isspace(static_cast<unsigned char>(rest[i])))
            ++i;
        if (i > start) fields.push_back(rest.substr(start, i - start));
    }
    const auto number = [&](size_t at) {
        if (at >= fields.size()) return 0.0;
        double v = 0.0;
        const auto [end, ec] = std::from_chars(fields[at].data(), fields[at].data() + fields[at].size(), v);
        return ec == std::errc{} && end == fields[at].data() + fields[at].size() ? v : 0.0;
    };
    // utime and stime are the 12th and 13th fields after the name; the tick rate is taken as 100.
    const double ticks = fields.size() < 12 ? 0.0 : number(11) + number(12);
    return std::pair{std::move(name), ticks / 100.0};
}

std::map<std::string, double> thread_cpu_seconds() {
    std::map<std::string, double> out;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/task", ec);
    if (ec) return out;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::ifstream in(it->path() / "stat", std::ios::binary);
        if (!in) continue;
        // The file is one line. A thread that ends between the listing and the read fails the read
        // (ESRCH); the line read leaves the stream failed instead of throwing, and is skipped.
        std::string text;
        if (!std::getline(in, text)) continue;
        if (const auto entry = thread_stat_entry(text)) out[entry->first] += entry->second;
    }
    return out;
}

}  // namespace mf::probe

namespace mf::probe {

namespace {

std::string whole_position(glm::vec3 p) {
    return fmt::format("[{:.0f}, {:.0f}, {:.0f}]", p.x, p.y, p.z);
}

}  // namespace

uint32_t count_setting(std::optional<std::string_view> text, uint32_t fallback) {
    const uint64_t v = unsigned_setting(text, uint64_t{UINT32_MAX} + 1);
    return v <= UINT32_MAX ? static_cast<uint32_t>(v) : fallback;
}

std::vector<uint8_t> body_list_setting(std::optional<std::string_view> text) {
    const std::string_view list = text ? *text : std::string_view("dunmar,verdance,mycora,glacia,cindra");
    std::vector<uint8_t> out;
    size_t at = 0;
    while (true) {
        const size_t comma = list.find(',', at);
        const std::string_view piece =
            list.substr(at, comma == std::string_view::npos ? list.npos : comma - at);
        if (const sky::PlanetKind k = sky::parse_planet_name(piece); k != sky::kNoPlanet) out.push_back(k);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return out;
}

uint64_t home_seed_of_moon(uint64_t moon) {
    const uint64_t h = std::rotl(moon ^ 0x4D4F4F4E6C756E61ull, 23);
    if (moon == h || moon == world::hell_seed(h)) return std::rotl(moon ^ 0x4D4F4F4E6C756E62ull, 23);
    return h;
}

uint64_t round_trip_workers(std::optional<uint64_t> option, unsigned logical_processors) {
    if (option) return std::clamp<uint64_t>(*option, 1, 6);
    if (logical_processors == 0 || logical_processors < 6) return 2;
    return std::min<uint64_t>(logical_processors - 4, 6);
}

glm::vec3 moon_globe_point(glm::vec3 p) {
    constexpr float R = 1000.76624f;
    const float d = std::sqrt(p.x * p.x + p.z * p.z);
    glm::vec3 n(0.0f, 1.0f, 0.0f);
    if (!(d < 0.0001f)) {
        const float theta = std::min(d / R, 3.1415927f);
        n = glm::vec3(std::sin(theta) * p.x / d, std::cos(theta), std::sin(theta) * p.z / d);
    }
    return n * (R + p.y) + glm::vec3(2600.0f, 6000.0f, -3400.0f);
}

PlanetApproach planet_approach(glm::vec3 c, float r, glm::vec3 p) {
    glm::vec3 u(p.x - c.x, 0.0f, p.z - c.z);
    const float inverse = 1.0f / std::sqrt(u.x * u.x + u.z * u.z);
    u = std::isfinite(inverse) && inverse > 0.0f ? u * inverse : glm::vec3(1.0f, 0.0f, 0.0f);
    glm::vec3 n(0.45f * u.x, 0.9f, 0.45f * u.z);
    n /= std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    PlanetApproach out;
    out.a = c + n * (r + 600.0f);
    const glm::vec3 to_centre = c - out.a;
    out.d = to_centre /
            std::sqrt(to_centre.x * to_centre.x + to_centre.y * to_centre.y + to_centre.z * to_centre.z);
    out.w0 = glm::vec3(p.x, 36000.0f, p.z);
    out.w1 = glm::vec3(out.a.x, 36000.0f, out.a.z);
    return out;
}

glm::vec3 capped_velocity(glm::vec3 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return glm::vec3(0.0f);
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l2 > 40000.0f) return v * (200.0f / std::sqrt(l2));
    return v;
}

glm::vec3 toward_point(glm::vec3 position, glm::vec3 target, float step) {
    const glm::vec3 d = target - position;
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l < step) return target;
    return position + d * (step / l);
}

std::optional<glm::vec3> unit_toward(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float inverse = 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!std::isfinite(inverse) || !(inverse > 0.0f)) return std::nullopt;
    return d * inverse;
}

std::string place_debug_name(uint8_t place) {
    if (place == 8) return "Overworld";
    if (place == 9) return "Hell";
    if (place == 10) return "Moon";
    if (place < 8) return "Planet(" + std::string(sky::PLANETS[place].name) + ")";
    return "Unknown";
}

std::string stage_progress_line(std::string_view stage, uint64_t ticks, float seconds, glm::vec3 at,
                                uint8_t place) {
    return fmt::format("[espace3] {}: {} ticks, {:.0f} s, at {}, {}, standby None", stage, ticks, seconds,
                       whole_position(at), place_debug_name(place));
}

std::string stage_done_line(std::string_view stage, uint64_t ticks, bool limit, float seconds, glm::vec3 at) {
    return fmt::format("[espace3] {} done: {} ticks{}, {:.1f} s, at {}", stage, ticks,
                       limit ? " (LIMIT)" : "", seconds, whole_position(at));
}

Value busy_cores_by_thread(const std::map<std::string, double>& before,
                           const std::map<std::string, double>& after, double wall_s) {
    Value::Object o;
    const double wall = std::max(wall_s, 0.001);
    for (const auto& [name, seconds] : after) {
        const auto was = before.find(name);
        const double grown = seconds - (was == before.end() ? 0.0 : was->second);
        if (!(grown > 0.005)) continue;
        const double cores = std::round(grown / wall * 100.0) / 100.0;
        o[name] = std::isfinite(cores) ? Value(cores) : Value(nullptr);
    }
    return Value(std::move(o));
}

Value timing_medians(std::map<std::string, std::vector<float>, std::less<>> lists) {
    Value::Object o;
    for (auto& [name, value] : median_record(std::move(lists)))
        o[name] = std::move(value);
    return Value(std::move(o));
}

Value pass_medians(std::span<const std::string> names, std::vector<std::vector<float>> lists) {
    Value::Object o;
    for (auto& [name, value] : median_record(names, std::move(lists))) {
        const auto m = value.as_number();
        if (m && *m > 0.0) o[name] = std::move(value);
    }
    return Value(std::move(o));
}

}  // namespace mf::probe
