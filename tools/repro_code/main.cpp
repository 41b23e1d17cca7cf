// repro-code: reads the argument of /repro or /tp (its words joined by single spaces, as the chat
// passes them) and prints the state or teleport target it stands for, or the player's message.
// Testers use it to check a pasted code before opening its world.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <variant>

#include "base/num.h"
#include "diag/repro.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: repro-code <MF1-code> | <x> <y> <z>\n", stderr);
        return 2;
    }
    std::string argument = argv[1];
    for (int i = 2; i < argc; ++i)
        argument += std::string(" ") + argv[i];

    namespace diag = mf::diag;
    diag::ReproCommand command = diag::apply_repro_code(argument);
    if (const auto* error = std::get_if<diag::ReproError>(&command)) {
        fmt::print(stderr, "{}\n", error->message);
        return 1;
    }
    if (const auto* tp = std::get_if<diag::ReproTeleport>(&command)) {
        fmt::print("teleport {} {} {}\n", tp->x / 16.0, tp->y / 16.0, tp->z / 16.0);
        return 0;
    }
    const auto& s = std::get<diag::ReproState>(command);
    fmt::print("version {}.{}.{}\nseed {}\nworld {}\nposition {} {} {}\n", s.version_major, s.version_minor,
               s.version_patch, s.seed, s.islands ? "Islands" : "Biomes", s.x / 16.0, s.y / 16.0, s.z / 16.0);
    fmt::print("yaw {:.4f} rad\npitch {:.4f} rad\nday {:.4f}\nweather {}\npaused {}\n",
               s.yaw / 65536.0 * mf::base::kTwoPi64, s.pitch / 10000.0, s.day_time / 50.0 / 1100.0, s.weather,
               s.paused);
    fmt::print("code {}\n", diag::encode_repro_code(s));
    return 0;
}
