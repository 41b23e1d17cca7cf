#!/bin/sh
# Runs a command as the only process tree of a PID namespace of its own, so that its threads get
# ids nobody else takes (scripts/sanitize.sh runs each test executable through it).
# The address sanitizer's runtime looks a thread up by its id; when a new thread gets the id of a
# thread that ended but was not joined yet, the lookup finds the ended one, and the leak check
# skips the live thread's stack and thread-locals: whatever they hold is reported as leaked. The
# machine's ids wrap at 32,768 and other processes take them too; a namespace's count starts at 1
# and counts only this command's threads.
# The shell stays as the namespace's first process: it reaps the processes a test orphans, which
# would otherwise stay as zombies and still look alive to kill(pid, 0).
exec unshare --pid --fork --mount-proc --kill-child sh -c '"$@"; exit $?' sh "$@"
