#include "platform/socket_buffer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace mf::platform {
namespace {

Result<std::size_t> send_buffer(int fd) {
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0)
        return fail(Error::from_errno(errno, "reading the socket's send buffer"));
    return static_cast<std::size_t>(std::max(size, 0));
}

}  // namespace

Result<std::size_t> widen_send_buffer(int fd, std::size_t bytes) {
    auto now = send_buffer(fd);
    if (!now || *now >= bytes) return now;
    // Linux reports twice the size asked (the other half is its own bookkeeping), so asking for
    // the payload leaves room for it and for the bookkeeping of the pieces it is cut into.
    const int asked = static_cast<int>(std::min<std::size_t>(bytes, INT_MAX));
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &asked, sizeof asked) != 0)
        return fail(Error::from_errno(errno, "widening the socket's send buffer"));
    return send_buffer(fd);
}

}  // namespace mf::platform
