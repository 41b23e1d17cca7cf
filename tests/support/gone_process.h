#pragma once
// The id of a process that has just ended: a child forked, exited and reaped, so that no process
// holds the id (until the system hands it out again, which takes a long while).
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mf::test {

inline pid_t gone_process_id() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace mf::test
