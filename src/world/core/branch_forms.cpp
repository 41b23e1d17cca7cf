// Stand-in until the connection forms are built: every branch-like cell keeps the plain form.
#include "world/core/branch_forms.h"

namespace mf::world {

uint8_t branch_form_code(Block, const BlockPos&, const Chunk&, const SectionBytes&) {
    return 0;
}

}  // namespace mf::world
