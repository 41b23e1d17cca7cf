#include "trip_tools.h"

#include <cstdio>

#include "app/worlds/trips.h"
#include "base/files.h"
#include "save/read_json.h"
#include "save/world_save.h"

namespace mf::tools {
namespace {

void print_objects(const char* what, const save::Placed& p) {
    std::printf(
        "%s: loose blocks %zu, furnaces %zu, boats %zu, workbenches %zu, ships %zu, remains %zu, rockets "
        "%zu, "
        "crafts %zu\n",
        what, p.loose_blocks.size(), p.furnaces.size(), p.boats.size(), p.workbenches.size(), p.ships.size(),
        p.remains.bodies.size(), p.rockets.size(), p.crafts.size());
}

}  // namespace

int run_trip(const std::string& save_path, const std::string& out) {
    auto read = base::read_json_tolerant<save::Saved>(save_path, save::kMaxSaveBytes);
    if (!read || !*read) {
        std::fprintf(stderr, "worldtool: %s\n",
                     read ? ("no save at " + save_path).c_str() : read.error().chain().c_str());
        return 1;
    }
    save::Saved saved = std::move(**read);
    bool opened = false;
    if (app::return_crafts_to_overworld(saved, opened))
        std::printf("Spacecraft of a save made on a body given back to Tovaland (seed %llu)\n",
                    static_cast<unsigned long long>(saved.seed));

    save::Placed stash = app::stash_place_objects(saved.player);
    print_objects("stays with the place", stash);
    std::printf("goes with the player: rockets %zu, crafts %zu%s\n", saved.player.rockets.size(),
                saved.player.crafts.size(), saved.player.craft_berth ? " (aboard craft 0)" : "");
    app::restore_place_objects(saved.player, std::move(stash));
    if (out.empty()) return 0;
    if (auto written = base::write_file_atomic(out, base::pretty_json_line(saved)); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    std::printf("joined save written to %s\n", out.c_str());
    return 0;
}

}  // namespace mf::tools
