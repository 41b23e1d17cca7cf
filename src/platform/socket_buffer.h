#pragma once
// Room in a connected socket's send buffer, so that one large write goes into the kernel at once
// instead of waiting for the peer to read it.
#include <cstddef>

#include "base/error.h"

namespace mf::platform {

// Asks the kernel for a send buffer that holds `bytes` at once and answers the size it then
// reports. A buffer already that large is left alone, so the buffer never shrinks; the kernel caps
// the size at its own limit (net.core.wmem_max), which may leave it smaller than asked.
Result<std::size_t> widen_send_buffer(int fd, std::size_t bytes);

}  // namespace mf::platform
