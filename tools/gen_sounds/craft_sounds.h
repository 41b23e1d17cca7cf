#pragma once
// The spacecraft's own sounds: the engine of a small craft and the deep drone of a capital ship,
// the cabin hum and the roar of re-entry as loops; the power-up, thrusters, boost, gear, ramp,
// door, landing, impact, explosion and alarm as one-shots. `R` is the generator's recipe; `v` the
// name's variation 0..1.
#include <string_view>

namespace mf::gensounds {

template <class R>
bool craft_sound_recipe(std::string_view name, double v, R& r) {
    if (name.substr(0, 6) != "craft_") return false;
    const std::string_view kind = name.substr(6);
    // A loop's tone keeps whole cycles over its length, so its ends meet.
    const auto whole_cycles = [&r] {
        r.freq = static_cast<double>(static_cast<int>(r.freq * r.seconds)) / r.seconds;
    };
    if (kind.substr(0, 5) == "loop_") {
        r.loop = true;
        r.seconds = 2.0;
        r.attack = 0.0;
        const std::string_view loop = kind.substr(5);
        if (loop == "engine") {  // a turbine whine over a rushing exhaust
            r.tone = 0.18;
            r.harmonics = 4;
            r.freq = 180.0 + 30.0 * v;
            r.noise = 0.25;
            r.brightness = 0.22;
            r.vibrato = 0.01;
            r.swell = 0.15;
        } else if (loop == "capital") {  // a capital ship's drive: a low throb under dark noise
            r.tone = 0.3;
            r.harmonics = 6;
            r.freq = 42.0 + 6.0 * v;
            r.noise = 0.2;
            r.brightness = 0.05;
            r.swell = 0.35;
        } else if (loop == "hum") {  // the cabin's mains hum and air handling
            r.tone = 0.22;
            r.harmonics = 3;
            r.freq = 100.0;
            r.noise = 0.08;
            r.brightness = 0.1;
            r.swell = 0.1;
        } else {  // re-entry: a bright, buffeting roar
            r.tone = 0.0;
            r.noise = 0.35;
            r.brightness = 0.45;
            r.swell = 0.7;
        }
        whole_cycles();
        return true;
    }
    r.tone = 0.4;
    r.noise = 0.3;
    r.harmonics = 3;
    r.attack = 0.005;
    if (kind == "powerup") {  // the reactor coming up: a rising sweep
        r.seconds = 1.1;
        r.freq = 90.0;
        r.slide = 4.5;
        r.noise = 0.12;
        r.brightness = 0.3;
        r.attack = 0.15;
        r.decay = 0.5;
    } else if (kind == "thruster" || kind == "boost") {  // a burst of exhaust
        r.seconds = kind == "boost" ? 0.9 : 0.55;
        r.freq = 70.0 + 20.0 * v;
        r.slide = kind == "boost" ? 1.8 : 1.2;
        r.tone = 0.15;
        r.noise = 0.8;
        r.brightness = kind == "boost" ? 0.5 : 0.3;
        r.attack = 0.03;
        r.decay = 0.3;
    } else if (kind == "gear" || kind == "ramp") {  // hydraulics: a motor whine ending in a clunk
        r.seconds = kind == "ramp" ? 1.0 : 0.7;
        r.freq = 240.0 + 40.0 * v;
        r.slide = 0.8;
        r.tone = 0.3;
        r.noise = 0.35;
        r.brightness = 0.2;
        r.attack = 0.05;
        r.decay = 0.35;
        r.vibrato = 0.03;
    } else if (kind == "door") {  // a pneumatic hiss
        r.seconds = 0.45;
        r.tone = 0.05;
        r.noise = 0.7;
        r.brightness = 0.6;
        r.attack = 0.01;
        r.decay = 0.18;
    } else if (kind == "landing") {  // the gear taking the weight: a heavy thump
        r.seconds = 0.5;
        r.freq = 55.0;
        r.slide = 0.6;
        r.tone = 0.5;
        r.noise = 0.5;
        r.brightness = 0.12;
        r.attack = 0.002;
        r.decay = 0.15;
    } else if (kind == "impact" || kind == "explosion") {  // metal struck, or a hull blowing apart
        const bool big = kind == "explosion";
        r.seconds = big ? 1.6 : 0.45;
        r.freq = big ? 45.0 : 110.0 + 40.0 * v;
        r.slide = 0.45;
        r.harmonics = big ? 2 : 5;
        r.tone = big ? 0.3 : 0.45;
        r.noise = 0.85;
        r.brightness = big ? 0.3 : 0.45;
        r.attack = 0.001;
        r.decay = big ? 0.55 : 0.12;
    } else if (kind == "alarm") {  // a two-tone warble
        r.seconds = 0.6;
        r.freq = 880.0;
        r.slide = 0.75;
        r.harmonics = 2;
        r.tone = 0.6;
        r.noise = 0.0;
        r.vibrato = 0.08;
        r.attack = 0.01;
        r.decay = 0.4;
    } else {
        return false;
    }
    return true;
}

}  // namespace mf::gensounds
