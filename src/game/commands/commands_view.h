#pragma once
// What the shell sees of the chat's commands: the command table and the parser of a sent line,
// and the words of the spacecraft command.
#include "game/commands/chat_commands.h"
#include "game/commands/spacecraft_commands.h"
