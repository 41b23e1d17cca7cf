#pragma once
// What the shell sees of the chat's commands: the command table and the parser of a sent line,
// the ram and blast commands' answers, the creature census, the energy arsenal, the words of the
// spacecraft command and the vehicles' entry chosen.
#include "game/commands/blast_commands.h"
#include "game/commands/chat_commands.h"
#include "game/commands/creature_census.h"
#include "game/commands/energy_arsenal.h"
#include "game/commands/spacecraft_commands.h"
#include "game/commands/vehicle_commands.h"
