#include "diag/overlay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace mf::diag {
namespace {

constexpr std::string_view release = "0.1.14";
constexpr std::string_view middle_dot = " \u00B7 ";

constexpr std::array<std::string_view, 13> systems = {"sim",     "stream", "sound", "weather", "figures",
                                                      "ambient", "props",  "trees", "ui",      "prepare",
                                                      "record",  "wait",   "render"};
constexpr std::array<std::string_view, 14> passes = {
    "uploads", "shadow_far", "shadow_near", "terrain",  "horizon", "models", "plants",
    "grass",   "sky",        "glass",       "exposure", "display", "water",  "front_glass"};
constexpr std::array<std::string_view, 8> directions = {"n", "ne", "e", "se", "s", "sw", "w", "nw"};
// The axis text of each compass sector (yaw 0 looks along -Z, a quarter turn along +X).
constexpr std::array<std::string_view, 8> sector_axes = {"-Z", "+X-Z", "+X", "+X+Z",
                                                         "+Z", "-X+Z", "-X", "-X-Z"};

// The compass sector of a heading in radians (any turn count): eighths of a turn centred on north,
// a boundary belonging to the sector clockwise of it.
int compass_sector(double heading) {
    heading = std::fmod(heading, base::kTwoPi64);
    if (heading < 0.0) heading += base::kTwoPi64;
    return static_cast<int>(std::floor(heading / base::kTwoPi64 * 8.0 + 0.5)) % 8;
}
constexpr std::array<std::string_view, 8> weathers = {"clear", "fair", "cloudy",     "rain",
                                                      "storm", "fog",  "light_rain", "snow"};

// Replaces each "{name}" of a translated template with its value.
std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> args) {
    for (const auto& [name, value] : args) {
        std::string slot = fmt::format("{{{}}}", name);
        for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
            text.replace(at, slot.size(), value);
    }
    return text;
}

std::string bytes_text(uint64_t bytes) {
    if (bytes < (1ull << 30)) return fmt::format("{:.0f} MB", double(bytes) / double(1ull << 20));
    return fmt::format("{:.2f} GB", double(bytes) / double(1ull << 30));
}

double wrap_unit(double v) {
    v = std::fmod(v, 1.0);
    return v < 0.0 ? v + 1.0 : v;
}

// The overlay lines of the items, joined by middle dots.
std::string dotted_lines(std::string_view prefix, const std::vector<DebugLineItem>& items, Translate tr) {
    std::string out;
    for (const std::string& line : debug_lines(prefix, items, tr)) {
        if (!out.empty()) out += middle_dot;
        out += line;
    }
    return out;
}

// The largest times of at least 0.05 ms, at most five, slowest first.
template <size_t N>
std::string slowest(const std::array<float, N>& times, const std::array<std::string_view, N>& names,
                    std::string_view prefix, Translate tr) {
    std::vector<size_t> order;
    for (size_t i = 0; i < N; ++i)
        if (times[i] >= 0.05f) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] > times[b]; });
    if (order.size() > 5) order.resize(5);
    std::vector<DebugLineItem> items;
    for (size_t i : order)
        items.push_back({names[i], fmt::format("{:.1f}", times[i])});
    return dotted_lines(prefix, items, tr);
}

std::string display_name(std::string_view slug, Translate tr) {
    std::string key = "world.biome." + std::string(slug);
    std::replace(key.begin() + 12, key.end(), '-', '_');
    std::string text = tr(key);
    if (text != key) return text;
    std::string plain(slug);
    std::replace(plain.begin(), plain.end(), '-', ' ');
    if (!plain.empty() && plain[0] >= 'a' && plain[0] <= 'z') plain[0] = char(plain[0] - 'a' + 'A');
    return plain;
}

DebugCard performance(const DebugInputs& in, const FrameSamples& s, const TimingStats& t, Translate tr) {
    double mean = 0.0, low = 0.0;
    if (!s.frame_s.empty()) {
        double sum = 0.0;
        for (float f : s.frame_s)
            sum += f;
        mean = sum / double(s.frame_s.size());
        std::vector<float> sorted = s.frame_s;
        std::sort(sorted.begin(), sorted.end());
        size_t k = std::max<size_t>(1, sorted.size() / 100);
        double tail = 0.0;
        for (size_t i = sorted.size() - k; i < sorted.size(); ++i)
            tail += sorted[i];
        low = tail / double(k);
    }
    auto per_second = [](double v) { return v > 0.0 ? 1.0 / v : 0.0; };
    DebugCard c{tr("debug.card.performance"), {}, 0};
    c.rows.push_back({tr("debug.fps"), fmt::format("{:.0f}", per_second(mean))});
    c.rows.push_back({tr("debug.frame"), fmt::format("{:.1f} ms", mean * 1000.0)});
    c.rows.push_back({tr("debug.low"), fmt::format("{:.0f} fps", per_second(low))});
    std::string gpu = tr("debug.na");
    if (!s.frame_s.empty() && !s.gpu_ms.empty()) {
        double sum = 0.0;
        for (float g : s.gpu_ms)
            sum += g;
        gpu = fmt::format("{:.1f} ms", sum / double(s.gpu_ms.size()));
    }
    c.rows.push_back({tr("debug.gpu"), gpu});
    for (const auto& [label, value] : in.memory_rows)
        c.rows.push_back({label, value});
    c.rows.push_back({tr("debug.cpu_systems"), slowest(t.cpu_ms, systems, "debug.sys", tr)});
    c.rows.push_back(
        {tr("debug.gpu_passes"), t.gpu_valid ? slowest(t.gpu_ms, passes, "debug.pass", tr) : tr("debug.na")});
    c.rows.push_back({tr("debug.draws"), fmt::format("{} \u00B7 {} \u00B7 {}", t.draws, t.pipelines,
                                                     in.render ? in.render->triangles : 0)});
    c.rows.push_back({tr("debug.memory"), in.working_set ? bytes_text(*in.working_set) : tr("debug.na")});
    return c;
}

DebugCard position(const DebugInputs& in, std::array<int32_t, 3> b, Translate tr) {
    DebugCard c{tr("debug.card.position"), {}, 1};
    const auto& p = in.position;
    c.rows.push_back({tr("debug.xyz"), fmt::format("{:.2f}  {:.2f}  {:.2f}", p[0], p[1], p[2])});
    c.rows.push_back({tr("debug.block"), fmt::format("{} {} {}", b[0], b[1], b[2])});
    c.rows.push_back({tr("debug.chunk"),
                      fmt::format("{} {}  ({} {})", base::floor_div(b[0], 24), base::floor_div(b[2], 24),
                                  base::floor_mod(b[0], 24), base::floor_mod(b[2], 24))});

    const int index = compass_sector(double(in.yaw));
    std::array<float, 3> f{in.target[0] - in.eye[0], in.target[1] - in.eye[1], in.target[2] - in.eye[2]};
    float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (len > 0.0f)
        for (float& v : f)
            v /= len;
    // The axes come from the view's heading with the compass's own sector boundaries, so the two
    // texts change together (a fixed 0.2 share per axis read +X+Z and -X+Z within "south").
    // Looking nearly straight up or down there is no heading to speak of.
    std::string axis;
    if (std::hypot(f[0], f[2]) > 0.2f)
        axis = sector_axes[size_t(compass_sector(std::atan2(double(f[0]), -double(f[2]))))];
    else
        axis = f[1] > 0.0f && len > 0.0f ? "\u2191" : "\u2193";
    c.rows.push_back({tr("debug.facing"),
                      fmt::format("{} ({}) \u00B7 {:.0f}\u00B0 / {:.0f}\u00B0",
                                  tr("debug.dir." + std::string(directions[index])), axis,
                                  in.yaw * base::kDegreesPerRadian, in.pitch * base::kDegreesPerRadian)});

    const auto& v = in.velocity;
    std::string states;
    for (auto [on, key] :
         {std::pair{in.grounded, "debug.grounded"}, std::pair{in.flying, "debug.flying"},
          std::pair{in.swimming, "debug.swimming"}, std::pair{in.underwater, "debug.underwater"}}) {
        if (!on) continue;
        states += states.empty() ? std::string(middle_dot) : ", ";
        states += tr(key);
    }
    c.rows.push_back(
        {tr("debug.speed"),
         fmt::format("{:.2f} m/s{}", std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), states)});
    c.rows.push_back({tr("debug.dimension"), in.place_name});
    if (in.world_kind != 10) {
        float y = p[1];
        std::string_view band = y < 700.0f    ? "debug.band.ground"
                                : y < 1300.0f ? "debug.band.thin"
                                : y < 2600.0f ? "debug.band.high"
                                              : "debug.band.space";
        c.rows.push_back(
            {tr("debug.altitude"),
             fmt::format("{:.0f} m \u00B7 {} \u00B7 O\u2082 {:.0f}%{}", y, tr(band), in.oxygen * 100.0f,
                         in.on_moon ? std::string(middle_dot) + tr("debug.on_moon") : "")});
    }
    return c;
}

DebugCard place(const DebugInputs& in, std::array<int32_t, 3> b, Translate tr) {
    const PlaceReport& r = in.place;
    DebugCard c{tr("debug.card.place"), {}, 2};
    c.rows.push_back({tr("debug.biome"), display_name(r.biome, tr)});
    c.rows.push_back({tr("debug.ecozone"), r.ecozone == "-" ? "-" : display_name(r.ecozone, tr)});
    c.rows.push_back({tr("debug.region"), r.region});
    c.rows.push_back({tr("debug.island"), r.island});
    std::string climate = "-";
    if (r.climate)
        climate = fmt::format("{:.2f} / {:.2f} / {:.2f}", (*r.climate)[0], (*r.climate)[1], (*r.climate)[2]);
    else if (in.world_kind >= 8 && in.world_kind <= 10)
        climate = tr("debug.climate_fixed");
    c.rows.push_back({tr("debug.climate"), climate});
    c.rows.push_back({tr("debug.water"), r.water});
    c.rows.push_back(
        {tr("debug.relief"), fmt::format("{} \u00B7 {} \u00B7 {}", r.relief, r.ground, r.level)});
    if (in.world_kind == world_kind_biomes && !in.map_limit) {
        // bx and bz wrapped into the signed 14-bit tile of the planet.
        auto wrap = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 18) >> 18; };
        int32_t edge = 8192 - std::max(std::abs(wrap(b[0])), std::abs(wrap(b[2])));
        float s = std::clamp((in.position[1] - 1000.0f) / 1600.0f, 0.0f, 1.0f);
        float radius = 1.0f / (s * s * (3.0f - 2.0f * s) * 0.00036266187f + 0.000020833333f);
        c.rows.push_back({tr("debug.planet"),
                          fmt::format("{:.1f} km \u00B7 {} m \u00B7 R {:.0f} m", 16.384, edge, radius)});
    }
    if ((in.world_kind == world_kind_islands || in.world_kind == world_kind_biomes) && in.map_limit) {
        std::string state = in.border_state == 0   ? tr("debug.border.inside")
                            : in.border_state == 1 ? fmt::format("{} {:.0f}%", tr("debug.border.rim"),
                                                                 in.border_falloff * 100.0f)
                                                   : tr("debug.border.abyss");
        float ox = std::fabs(in.position[0]) - 6400.0f;
        float oz = std::fabs(in.position[2]) - 6400.0f;
        float d = std::sqrt(std::pow(std::max(ox, 0.0f), 2.0f) + std::pow(std::max(oz, 0.0f), 2.0f)) +
                  std::min(std::max(ox, oz), 0.0f) - 600.0f;
        c.rows.push_back(
            {tr("debug.border"), fmt::format("{} \u00B7 {:.0f} m {} \u00B7 {} {:.0f} m", state, std::fabs(d),
                                             tr(d <= 0.0f ? "debug.border.ahead" : "debug.border.behind"),
                                             tr("debug.border.brink"), std::max(536.0f - d, 0.0f))});
    }
    return c;
}

DebugCard sky(const DebugInputs& in, Translate tr) {
    const SkyClock& k = in.clock;
    DebugCard c{tr("debug.card.sky"), {}, 3};
    double f = wrap_unit(k.t / 1440.0 + 0.10663381187156988 + 0.25);
    double m = std::clamp(std::floor(f * 1440.0 + 0.00000001), 0.0, 65535.0);
    auto minutes = static_cast<uint32_t>(m) % 1440;
    c.rows.push_back({tr("debug.time"), fmt::format("{:02}:{:02}{}", minutes / 60, minutes % 60,
                                                    k.paused ? " (" + tr("debug.paused") + ")" : "")});
    c.rows.push_back(
        {tr("debug.weather"), tr("world.weather." + std::string(weathers[std::min<uint8_t>(k.weather, 7)]))});
    c.rows.push_back(
        {tr("debug.rain"),
         dotted_lines("debug",
                      {{"wet", fmt::format("{:.0f}%", k.wetness * 100.0f)},
                       {"puddles", fmt::format("{:.0f}%", k.puddles * 100.0f)},
                       {"next_weather", fmt::format("{:.1f} min", std::max(k.next_weather_s, 0.0f) / 60.0f)}},
                      tr)});
    double frac = wrap_unit(double(float(k.t / 1440.0 * 1100.0)) / 1100.0);
    double a = base::kTwoPi64 * frac + 0.67;
    std::array<float, 3> sun{float(-0.86 * std::cos(a)), float(std::sin(a)), float(0.51 * std::cos(a))};
    float n = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (float& v : sun)
        v /= n;
    if (in.planet_curvature) sun = in.planet_curvature(sun);
    float h = sun[1];
    c.rows.push_back({tr("debug.sun"), fmt::format("{:.0f}\u00B0", std::asin(std::clamp(h, -1.0f, 1.0f)) *
                                                                       base::kDegreesPerRadian)});
    uint32_t count = in.solid_above;
    int level =
        count < 15
            ? static_cast<int>(std::round(std::clamp((h + 0.1f) / 0.4f, 0.0f, 1.0f) * float(15 - count)))
            : 0;
    c.rows.push_back({tr("debug.light"), fmt::format("{}/15 \u00B7 {}", level,
                                                     tr(count == 0 ? "debug.open_sky" : "debug.covered"))});
    return c;
}

DebugCard target(const DebugInputs& in, Translate tr) {
    DebugCard c{tr("debug.card.target"), {}, 4};
    std::string block = tr("debug.none");
    if (const auto& t = in.target_block)
        block = fmt::format("{} \u00B7 {} {} {} \u00B7 {}", t->name, t->x, t->y, t->z, t->aux);
    c.rows.push_back({tr("debug.target_block"), block});
    std::string creature = tr("debug.none");
    if (const auto& t = in.target_creature) {
        creature = t->name;
        if (t->health) creature += fmt::format(" \u00B7 {:.0f}%", *t->health * 100.0f);
    }
    c.rows.push_back({tr("debug.target_entity"), creature});
    c.rows.push_back({tr("debug.entities"),
                      fill(tr("debug.entities_value"), {{"creatures", std::to_string(in.creatures)},
                                                        {"beasts", std::to_string(in.beasts)},
                                                        {"arrows", std::to_string(in.arrows)},
                                                        {"particles", std::to_string(in.particles)}})});
    return c;
}

DebugCard streaming(const DebugInputs& in, Translate tr) {
    const world::ViewPreset& nearest = world::kViewPresets[world::nearest_view_preset(in.view_distance)];
    DebugCard c{tr("debug.card.streaming"), {}, 5};
    c.rows.push_back({tr("debug.view"), fmt::format("{} ({}) \u00B7 {}", nearest.name, in.view_distance,
                                                    world::detail_name(in.detail))});
    c.rows.push_back(
        {tr("debug.chunks"), fill(tr("debug.chunks_value"), {{"loaded", std::to_string(in.loaded)},
                                                             {"pending", std::to_string(in.pending)},
                                                             {"workers", std::to_string(in.workers)}})});
    if (in.render) {
        c.rows.push_back(
            {tr("debug.drawn"), fmt::format("{} / {} \u00B7 {:.2f} M \u25B2", in.render->visible_chunks,
                                            in.render->culled_chunks, double(in.render->triangles) / 1e6)});
        c.rows.push_back({tr("debug.far_map"), bytes_text(in.render->far_map.gpu_bytes)});
    }
    return c;
}

DebugCard repro(const DebugInputs& in, Translate tr) {
    const auto& p = in.position;
    std::string code = encode_repro_code(
        repro_payload(in.seed, in.world_kind, p[0], p[1], p[2], in.yaw, in.pitch, in.clock));
    DebugCard c{tr("debug.card.repro"), {}, 6};
    c.rows.push_back({tr("debug.code"), code});
    c.rows.push_back({tr("debug.copy_hint"), "/repro " + code});
    return c;
}

}  // namespace

TimingStats timing_of_frame(const RenderStats& frame) {
    TimingStats t;
    if (frame.gpu_passes) {
        t.gpu_ms = *frame.gpu_passes;
        t.gpu_valid = true;
    }
    t.draws = frame.draw_calls;
    t.pipelines = frame.pipeline_binds;
    t.cpu_ms[size_t(CpuSystem::Prepare)] = frame.cpu_ms[0] + frame.cpu_ms[1];
    t.cpu_ms[size_t(CpuSystem::Record)] = frame.cpu_ms[2];
    return t;
}

DebugOverlay debug_overlay(const DebugInputs& in, const FrameSamples& samples, const TimingStats& timing,
                           Translate tr) {
    std::array<int32_t, 3> block{base::floor_to<int32_t>(in.position[0]),
                                 base::floor_to<int32_t>(in.position[1]),
                                 base::floor_to<int32_t>(in.position[2])};
    DebugOverlay o;
    o.header = fill(tr("debug.header"), {{"release", std::string(release)},
                                         {"seed", std::to_string(in.seed)},
                                         {"generator", in.place.generator}});
    o.cards = {performance(in, samples, timing, tr),
               position(in, block, tr),
               place(in, block, tr),
               sky(in, tr),
               target(in, tr),
               streaming(in, tr),
               repro(in, tr)};
    return o;
}

std::vector<std::string> debug_lines(std::string_view prefix, const std::vector<DebugLineItem>& items,
                                     Translate tr) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const DebugLineItem& item : items)
        out.push_back(tr(std::string(prefix) + "." + std::string(item.key)) + " " + item.value);
    return out;
}

std::string debug_report_text(const DebugOverlay& overlay) {
    std::string out = overlay.header;
    for (const DebugCard& card : overlay.cards) {
        out += "\n\n[" + card.title + "]";
        for (const DebugRow& row : card.rows)
            out += "\n" + row.label + ": " + row.value;
    }
    return out;
}

}  // namespace mf::diag
