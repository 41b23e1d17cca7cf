#pragma once
// The ships' own sounds: the loops a hull plays while it sails (water lapping and washing along the
// planks, timbers creaking, rigging humming, sails flapping, fire, flooding) and the one-shot
// creak of a ship's timbers. `R` is the generator's recipe; `v` the name's variation 0..1.
#include <string_view>

namespace mf::gensounds {

template <class R>
bool ship_sound_recipe(std::string_view name, double v, R& r) {
    const auto whole_cycles = [&r] {
        r.freq = static_cast<double>(static_cast<int>(r.freq * r.seconds)) / r.seconds;
    };
    if (name == "ship_creak") {
        // A slow wooden groan: a low partial-rich tone bending up, with a rough grain.
        r.seconds = 0.9;
        r.freq = 85.0 + 20.0 * v;
        r.slide = 1.35;
        r.harmonics = 7;
        r.tone = 0.5;
        r.noise = 0.3;
        r.brightness = 0.18;
        r.attack = 0.12;
        r.decay = 0.45;
        r.vibrato = 0.06;
        return true;
    }
    if (name.substr(0, 10) != "boat_loop_") return false;
    const std::string_view kind = name.substr(10);
    r.loop = true;
    r.seconds = 2.0;
    r.attack = 0.0;
    r.tone = 0.0;
    r.harmonics = 1;
    if (kind == "lap") {  // small waves slapping the hull: dark noise in deep swells
        r.noise = 0.3;
        r.brightness = 0.05;
        r.swell = 0.85;
    } else if (kind == "wash") {  // water rushing past at speed: brighter, steadier
        r.noise = 0.3;
        r.brightness = 0.3;
        r.swell = 0.35;
    } else if (kind == "creak") {  // timbers working: a low groan rising and falling
        r.noise = 0.12;
        r.brightness = 0.1;
        r.tone = 0.2;
        r.harmonics = 6;
        r.freq = 70.0;
        r.vibrato = 0.05;
        r.swell = 0.9;
        whole_cycles();
    } else if (kind == "rigging") {  // wind in the stays: a thin whistle over a breath of noise
        r.noise = 0.1;
        r.brightness = 0.5;
        r.tone = 0.08;
        r.harmonics = 2;
        r.freq = 420.0 + 80.0 * v;
        r.swell = 0.5;
        whole_cycles();
    } else if (kind == "sails") {  // canvas flapping: bright noise in quick swells
        r.noise = 0.3;
        r.brightness = 0.45;
        r.swell = 0.95;
    } else if (kind == "fire") {  // crackling burning: bright noise with a low roar
        r.noise = 0.3;
        r.brightness = 0.6;
        r.tone = 0.06;
        r.harmonics = 3;
        r.freq = 55.0;
        r.swell = 0.6;
        whole_cycles();
    } else {  // flood: water pouring in, dark and full
        r.noise = 0.35;
        r.brightness = 0.12;
        r.swell = 0.4;
    }
    return true;
}

}  // namespace mf::gensounds
