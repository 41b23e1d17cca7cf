#pragma once
// worldtool trip: what a trip does to a world save's player record.
#include <string>

namespace mf::tools {

// Reads a world save, gives a body's crafts back to the home world as opening it does, splits
// the player's record into what travels and what stays as leaving the place does, prints both,
// and joins them again as arriving back does; writes the joined save to `out` when given.
// The process exit code.
int run_trip(const std::string& save_path, const std::string& out);

}  // namespace mf::tools
