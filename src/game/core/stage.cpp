#include "game/core/stage.h"

#include "base/panic.h"

namespace mf::game {

void unfilled_view() {
    panic("a stage read a view its owner fills only for other stages");
}

}  // namespace mf::game
