#include "platform/socket_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <vector>

namespace mf::platform {
namespace {

struct SocketPair {
    std::array<int, 2> fds{-1, -1};
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()), 0); }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
};

// The kernel's own cap on a send buffer asked for by an unprivileged program.
std::size_t kernel_cap() {
    std::ifstream in("/proc/sys/net/core/wmem_max");
    std::size_t cap = 0;
    in >> cap;
    return cap;
}

// Bytes one non-blocking write puts into the socket while its peer reads nothing.
std::size_t bytes_taken_at_once(int fd, std::size_t bytes) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::vector<char> data(bytes, 'x');
    std::size_t sent = 0;
    while (sent < bytes) {
        const ssize_t n = write(fd, data.data() + sent, bytes - sent);
        if (n <= 0) break;
        sent += std::size_t(n);
    }
    return sent;
}

TEST(SocketBuffer, AWidenedBufferTakesAFrameWithoutThePeerReading) {
    // A 1280 x 720 frame of 4-byte pixels, as a software present writes it to the X server.
    constexpr std::size_t kFrame = 1280 * 720 * 4;
    if (kernel_cap() < kFrame) GTEST_SKIP() << "this kernel caps send buffers at " << kernel_cap();
    SocketPair pair;
    auto widened = widen_send_buffer(pair.fds[0], kFrame);
    ASSERT_TRUE(widened) << widened.error().chain();
    EXPECT_GE(*widened, kFrame);
    EXPECT_EQ(bytes_taken_at_once(pair.fds[0], kFrame), kFrame);
}

TEST(SocketBuffer, ABufferAlreadyLargeEnoughIsLeftAsItIs) {
    SocketPair pair;
    int size = 0;
    socklen_t length = sizeof size;
    ASSERT_EQ(getsockopt(pair.fds[0], SOL_SOCKET, SO_SNDBUF, &size, &length), 0);
    for (const std::size_t asked : {std::size_t{1}, std::size_t(size / 2), std::size_t(size)}) {
        auto answer = widen_send_buffer(pair.fds[0], asked);
        ASSERT_TRUE(answer) << answer.error().chain();
        EXPECT_EQ(*answer, std::size_t(size)) << "asked " << asked;
    }
}

TEST(SocketBuffer, WhatIsNoSocketIsAnError) {
    std::array<int, 2> pipe_fds{};
    ASSERT_EQ(pipe(pipe_fds.data()), 0);
    const int closed = dup(pipe_fds[0]);
    close(closed);
    for (const int fd : {pipe_fds[1], closed, -1}) {
        auto answer = widen_send_buffer(fd, 1 << 20);
        ASSERT_FALSE(answer) << "fd " << fd;
        EXPECT_NE(answer.error().chain().find("send buffer"), std::string::npos) << answer.error().chain();
    }
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

}  // namespace
}  // namespace mf::platform
