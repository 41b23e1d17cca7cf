// gen_sounds: synthesises the game's sound set and writes it as one zstd-compressed pack of
// (name, WAV bytes) entries, sorted by name in byte order, for the game to embed.
//
//   gen_sounds <names.txt> <out.pack.zst>
//
// Every sound is made from its name alone (a hash seeds its noise and picks its shape within its
// family), with integer noise and hand-written sine, so the bytes are the same on every machine.
// Pack layout: "MFSB", u32 count, then per entry u16 name length, name, u32 size, WAV bytes.
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "craft_sounds.h"
#include "ship_sounds.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kExpectedSounds = 1209;

// sin(x) from a fixed polynomial: libm's sine may differ between builds, this may not.
double dsin(double x) {
    const double turns = x / (2.0 * kPi);
    const double whole = turns >= 0.0 ? static_cast<double>(static_cast<int64_t>(turns + 0.5))
                                      : -static_cast<double>(static_cast<int64_t>(-turns + 0.5));
    double r = x - whole * 2.0 * kPi;  // [-pi, pi]
    if (r > kPi / 2.0) r = kPi - r;
    if (r < -kPi / 2.0) r = -kPi - r;
    const double r2 = r * r;
    return r * (1.0 + r2 * (-1.0 / 6.0 +
                            r2 * (1.0 / 120.0 +
                                  r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0))))));
}

uint64_t fnv1a(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

struct Rng {
    uint64_t s;
    uint64_t next() {
        s += 0x9e3779b97f4a7c15ull;
        return mf::base::splitmix64(s);
    }
    double uni() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double bi() { return uni() * 2.0 - 1.0; }
};

bool starts(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
bool has(std::string_view s, std::string_view p) {
    return s.find(p) != std::string_view::npos;
}

// One family's recipe: a tone (with harmonics and a pitch slide) and filtered noise under an
// attack/decay envelope; loops have a flat envelope and slow swells.
struct Recipe {
    double seconds = 0.2;
    double freq = 220.0;      // Hz at the start
    double slide = 1.0;       // frequency factor reached at the end
    int harmonics = 1;        // tone partials 1..n with 1/k amplitude
    double tone = 0.5;        // tone amplitude
    double noise = 0.5;       // noise amplitude
    double brightness = 0.5;  // one-pole coefficient of the noise low-pass, 0..1
    double attack = 0.005;    // seconds
    double decay = 0.08;      // seconds of the exponential tail's time constant
    double vibrato = 0.0;     // relative depth at 6 Hz
    bool loop = false;
    double swell = 0.0;  // loops: depth of the slow level swell
};

Recipe recipe_for(std::string_view name, Rng& rng) {
    Recipe r;
    const double v = rng.uni();  // a family-internal variation
    if (mf::gensounds::ship_sound_recipe(name, v, r)) return r;
    if (mf::gensounds::craft_sound_recipe(name, v, r)) return r;
    auto creature = [&](double base) {
        r.harmonics = 5;
        r.freq = base * (0.75 + 0.5 * v);
        r.tone = 0.45;
        r.noise = 0.25;
        r.brightness = 0.35;
        r.vibrato = 0.04;
        if (has(name, "_call") || has(name, "_growl") || has(name, "_groan")) {
            r.seconds = 0.32;
            r.slide = 1.15;
            r.decay = 0.2;
            r.attack = 0.04;
        } else if (has(name, "_death")) {
            r.seconds = 0.38;
            r.slide = 0.55;
            r.decay = 0.22;
            r.attack = 0.02;
        } else if (has(name, "_hurt")) {
            r.seconds = 0.16;
            r.slide = 0.8;
            r.decay = 0.08;
        } else {  // attacks and bites
            r.seconds = 0.2;
            r.slide = 0.7;
            r.noise = 0.45;
            r.decay = 0.09;
        }
    };
    if (starts(name, "amb_") || has(name, "_loop_") || starts(name, "rain_") || name == "wind_storm" ||
        name == "abyss_wind" || name == "gadget_drone_hum" || name == "gadget_glide_wind" ||
        name == "reentry_roar" || name == "reef_rustle") {
        r.loop = true;
        r.seconds = 1.25;
        r.attack = 0.0;
        r.swell = 0.3;
        r.noise = 0.22;
        r.tone = 0.0;
        r.brightness = 0.08 + 0.3 * v;
        if (has(name, "hum") || has(name, "engine") || has(name, "diesel") || has(name, "electric") ||
            has(name, "rotor") || has(name, "jet") || has(name, "prop") || has(name, "motorbike") ||
            has(name, "lantern") || has(name, "crystal") || has(name, "fairy") || has(name, "eerie") ||
            has(name, "capital") || has(name, "thrust") || has(name, "burner") || has(name, "steam")) {
            r.tone = 0.12;
            r.harmonics = 4;
            r.freq = 60.0 + 140.0 * v;
            r.freq = static_cast<double>(static_cast<int>(r.freq * r.seconds)) / r.seconds;  // whole cycles
        }
        if (has(name, "night") || has(name, "cicadas") || has(name, "forest") || has(name, "meadow")) {
            r.brightness = 0.6;
            r.noise = 0.12;
            r.swell = 0.6;
        }
        return r;
    }
    if (name == "music_death") {
        r.seconds = 6.0;
        return r;  // made by its own routine
    }
    if (starts(name, "ui_")) {
        r.seconds = 0.07 + 0.05 * v;
        r.freq = 660.0 + 660.0 * v;
        r.slide = has(name, "close") || has(name, "error") || has(name, "trash") ? 0.7 : 1.2;
        r.harmonics = 2;
        r.tone = 0.5;
        r.noise = 0.03;
        r.attack = 0.002;
        r.decay = 0.03;
        return r;
    }
    if (starts(name, "step_") || starts(name, "ladder_rung") || starts(name, "land") || name == "jump" ||
        starts(name, "jump_") || starts(name, "climb_grab")) {
        r.seconds = 0.1 + 0.03 * v;
        r.freq = 90.0 + 120.0 * v;
        r.slide = 0.6;
        r.tone = 0.25;
        r.noise = 0.55;
        r.attack = 0.002;
        r.decay = 0.03;
        const bool soft = has(name, "grass") || has(name, "leaves") || has(name, "snow") ||
                          has(name, "sand") || has(name, "moss") || has(name, "mud") || has(name, "rug") ||
                          has(name, "earth") || has(name, "podzol") || has(name, "clay") ||
                          has(name, "gravel") || has(name, "water");
        const bool hard = has(name, "metal") || has(name, "iron") || has(name, "glass") || has(name, "ice") ||
                          has(name, "lantern") || has(name, "tiles") || has(name, "marble");
        r.brightness = soft ? 0.55 : hard ? 0.8 : 0.3;
        if (hard) {
            r.freq = 700.0 + 900.0 * v;
            r.harmonics = 3;
            r.tone = 0.2;
        }
        if (starts(name, "land")) {
            r.seconds = 0.18;
            r.decay = 0.05;
            r.brightness = 0.2;
        }
        return r;
    }
    if (starts(name, "lg_")) {
        double base = 180.0;
        if (has(name, "giant") || has(name, "dragon") || has(name, "elephant") || has(name, "whale") ||
            has(name, "golem") || has(name, "troll") || has(name, "bear") || has(name, "dino") ||
            has(name, "heavy"))
            base = 70.0;
        else if (has(name, "bird") || has(name, "bat") || has(name, "bee") || has(name, "insect") ||
                 has(name, "mosquito") || has(name, "critter") || has(name, "rodent") || has(name, "hawk") ||
                 has(name, "owl") || has(name, "parrot") || has(name, "seabird"))
            base = 900.0;
        creature(base);
        return r;
    }
    if (has(name, "_attack") || has(name, "_call") || has(name, "_death") || has(name, "_hurt") ||
        has(name, "_growl") || has(name, "_groan") || has(name, "_bite")) {
        double base = 160.0;
        if (starts(name, "player_") || starts(name, "tovalin")) base = 220.0;
        if (has(name, "mammoth") || has(name, "elephant") || has(name, "rhino") || has(name, "bison") ||
            has(name, "bear") || has(name, "golem") || has(name, "yeti") || has(name, "rirarod"))
            base = 75.0;
        if (has(name, "macaw") || has(name, "flamingo") || has(name, "owl") || has(name, "vulture") ||
            has(name, "penguin") || has(name, "ostrich"))
            base = 700.0;
        creature(base);
        return r;
    }
    if (starts(name, "thunder")) {
        r.seconds = name == "thunder_near" ? 1.4 : 1.8;
        r.tone = 0.0;
        r.noise = 0.9;
        r.brightness = name == "thunder_near" ? 0.12 : 0.04;
        r.attack = 0.02;
        r.decay = 0.5;
        return r;
    }
    if (starts(name, "gun_") || has(name, "explo") || has(name, "crash") || has(name, "burst") ||
        has(name, "blast") || starts(name, "destr_") || has(name, "cannon") || has(name, "impact")) {
        r.seconds = 0.22 + 0.12 * v;
        r.freq = 60.0 + 60.0 * v;
        r.slide = 0.5;
        r.tone = 0.35;
        r.noise = 0.8;
        r.brightness = 0.35 + 0.4 * v;
        r.attack = 0.001;
        r.decay = 0.07;
        return r;
    }
    if (starts(name, "energy_") || starts(name, "gadget_") || starts(name, "craft") || starts(name, "veh_") ||
        starts(name, "rocket_")) {
        r.seconds = 0.18 + 0.12 * v;
        r.freq = 300.0 + 600.0 * v;
        r.slide =
            has(name, "down") || has(name, "off") || has(name, "stop") || has(name, "empty") ? 0.5 : 1.6;
        r.harmonics = 3;
        r.tone = 0.4;
        r.noise = 0.2;
        r.brightness = 0.5;
        r.vibrato = 0.02;
        r.decay = 0.12;
        return r;
    }
    if (has(name, "swing") || has(name, "whoosh") || has(name, "swish") || has(name, "throw")) {
        r.seconds = 0.18 + 0.06 * v;
        r.tone = 0.0;
        r.noise = 0.6;
        r.brightness = 0.25 + 0.2 * v;
        r.attack = 0.05;
        r.decay = 0.06;
        return r;
    }
    // Hits, breaks, mining, places, water and the rest: a knock with a short body.
    r.seconds = 0.12 + 0.1 * v;
    r.freq = 120.0 + 500.0 * v;
    r.slide = 0.8;
    r.harmonics = 2;
    r.tone = 0.35;
    r.noise = 0.55;
    r.brightness = 0.3 + 0.5 * rng.uni();
    r.attack = 0.002;
    r.decay = 0.05;
    if (has(name, "water") || has(name, "splash") || has(name, "gurgle") || has(name, "swim")) {
        r.brightness = 0.25;
        r.vibrato = 0.3;
        r.seconds = 0.3;
        r.decay = 0.1;
    }
    return r;
}

std::vector<double> render(const Recipe& r, uint32_t rate, Rng& rng) {
    const size_t n = std::max<size_t>(static_cast<size_t>(r.seconds * rate), 16);
    std::vector<double> out(n);
    double phase = 0.0, lp = 0.0, lp2 = 0.0;
    double env = 1.0;
    const double fall = r.decay > 0.0 ? 1.0 / (1.0 + 1.0 / (r.decay * rate)) : 1.0;
    const double swell_b = 1.0 + rng.uni(), swell_p = rng.uni() * 2.0 * kPi;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = static_cast<double>(i) / static_cast<double>(n);
        double f = r.freq * (1.0 + (r.slide - 1.0) * u);
        if (r.vibrato > 0.0) f *= 1.0 + r.vibrato * dsin(2.0 * kPi * 6.0 * t);
        phase += 2.0 * kPi * f / rate;
        if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
        double tone = 0.0;
        for (int k = 1; k <= r.harmonics; ++k)
            tone += dsin(phase * k) / k;
        lp += (rng.bi() - lp) * r.brightness;
        lp2 += (lp - lp2) * r.brightness;
        double x = r.tone * tone + r.noise * (r.loop ? lp2 * 3.0 : lp * 1.6);
        if (r.loop) {
            // Slow swells with whole cycles over the loop, so its ends meet.
            const double s = dsin(2.0 * kPi * u + swell_p) * 0.5 +
                             dsin(2.0 * kPi * static_cast<int>(swell_b * 2.0) * u) * 0.5;
            x *= 1.0 + r.swell * s;
        } else {
            const double att = r.attack > 0.0 ? std::min(t / r.attack, 1.0) : 1.0;
            if (t >= r.attack) env *= fall;
            const double tail = std::min((1.0 - u) * 20.0, 1.0);  // reach 0 at the end
            x *= att * env * tail;
        }
        out[i] = x;
    }
    // Level: peaks at 0.7 for one-shots, RMS near 0.12 for loops.
    double peak = 0.0, sum = 0.0;
    for (double x : out) {
        peak = std::max(peak, x < 0 ? -x : x);
        sum += x * x;
    }
    double scale = 1.0;
    if (r.loop) {
        double rms = sum / static_cast<double>(n);
        // square root by Newton steps (no libm)
        double s = rms > 0 ? rms : 1e-12;
        double g = 1.0;
        for (int k = 0; k < 60; ++k)
            g = 0.5 * (g + s / g);
        scale = g > 0 ? 0.12 / g : 1.0;
        if (peak * scale > 0.95) scale = 0.95 / peak;
    } else if (peak > 0.0) {
        scale = 0.7 / peak;
    }
    for (double& x : out)
        x *= scale;
    return out;
}

// Explosions: a bright crack over a long low rumble and a falling sub tone, soft-clipped and
// peaking near full scale: the loudest sound of the set, as a blast a few blocks away should be.
std::vector<double> explosion(uint32_t rate, Rng& rng) {
    const double v = rng.uni();
    const double seconds = 1.5 + 0.4 * v;
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<double> out(n);
    double crack = 0.0, low = 0.0, low2 = 0.0, phase = 0.0, env = 1.0;
    const double fall = 1.0 / (1.0 + 1.0 / ((0.4 + 0.15 * v) * rate));
    const double snap = 1.0 / (1.0 + 1.0 / (0.025 * rate));
    double snap_env = 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = static_cast<double>(i) / static_cast<double>(n);
        const double w = rng.bi();
        crack += (w - crack) * 0.7;
        low += (w - low) * 0.045;
        low2 += (low - low2) * 0.045;
        phase += 2.0 * kPi * (55.0 + 10.0 * v) * (1.0 - 0.5 * u) / rate;
        if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
        env *= fall;
        snap_env *= snap;
        const double att = std::min(t / 0.003, 1.0);
        const double tail = std::min((1.0 - u) * 8.0, 1.0);
        const double x = 0.55 * crack * snap_env + env * (low2 * 9.0 + 0.35 * dsin(phase));
        out[i] = att * tail * 2.5 * x / (1.0 + 2.5 * (x < 0 ? -x : x));  // soft-clipped: a dense body
    }
    double peak = 0.0;
    for (double x : out)
        peak = std::max(peak, x < 0 ? -x : x);
    if (peak > 0.0)
        for (double& x : out)
            x *= 0.95 / peak;
    return out;
}

bool is_explosion(std::string_view name) {
    return name == "gun_explosion" || name == "craft_explosion" || name == "rocket_explode";
}

// The death score: a slow falling minor phrase, a different voicing on each side.
std::vector<double> death_score(uint32_t rate) {
    const double seconds = 5.4;
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<double> out(n * 2, 0.0);
    const double notes[6] = {220.0, 207.65, 196.0, 174.61, 164.81, 146.83};
    for (int k = 0; k < 6; ++k) {
        const size_t start = static_cast<size_t>(k * 0.8 * rate);
        double env = 0.0;
        for (size_t i = start; i < n; ++i) {
            const double t = static_cast<double>(i - start) / rate;
            env = t < 0.05 ? t / 0.05 : env * (1.0 - 1.0 / (1.2 * rate));
            const double a = dsin(2.0 * kPi * notes[k] * t), b = dsin(2.0 * kPi * notes[k] * 1.5 * t);
            const double c = dsin(2.0 * kPi * notes[k] * 1.2 * t);
            const double tail = std::min(static_cast<double>(n - i) / (0.3 * rate), 1.0);
            out[i * 2] += (0.22 * a + 0.08 * b) * env * tail;
            out[i * 2 + 1] += (0.2 * a + 0.09 * c) * env * tail;
        }
    }
    return out;
}

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

std::vector<uint8_t> wav(const std::vector<double>& samples, uint16_t channels, uint32_t rate) {
    std::vector<uint8_t> b;
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * 2);
    put16(b, static_cast<uint16_t>(channels * 2));
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data);
    for (double x : samples) {
        double s = x * 32767.0;
        s = std::clamp(s, -32768.0, 32767.0);
        // Eight significant bits: the generated set needs no more, and the pack compresses far better.
        auto q = static_cast<int32_t>(s < 0 ? s - 0.5 : s + 0.5);
        q = q >= 0 ? q & ~255 : -((-q) & ~255);
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_sounds <names.txt> <out.pack.zst>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::set<std::string> names;  // byte order
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    if (names.size() != kExpectedSounds) {
        std::cerr << "gen_sounds: " << names.size() << " names, expected " << kExpectedSounds << "\n";
        return 1;
    }
    constexpr uint32_t kRate = 16000;  // one-shots and loops; the death score has its own
    std::vector<uint8_t> pack{'M', 'F', 'S', 'B'};
    put32(pack, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        Rng rng{fnv1a(name)};
        std::vector<uint8_t> bytes;
        if (name == "music_death") {
            bytes = wav(death_score(48000), 2, 48000);  // at the usual device rate
        } else if (is_explosion(name)) {
            bytes = wav(explosion(kRate, rng), 1, kRate);
        } else {
            const Recipe r = recipe_for(name, rng);
            bytes = wav(render(r, kRate, rng), 1, kRate);
        }
        put16(pack, static_cast<uint16_t>(name.size()));
        pack.insert(pack.end(), name.begin(), name.end());
        put32(pack, static_cast<uint32_t>(bytes.size()));
        pack.insert(pack.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> packed(ZSTD_compressBound(pack.size()));
    const size_t size = ZSTD_compress(packed.data(), packed.size(), pack.data(), pack.size(), 12);
    if (ZSTD_isError(size)) {
        std::cerr << "gen_sounds: " << ZSTD_getErrorName(size) << "\n";
        return 1;
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(packed.data(), 1, size, f) != size || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << "gen_sounds: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "gen_sounds: " << names.size() << " sounds, " << pack.size() << " bytes, " << size
              << " packed\n";
    return 0;
}
