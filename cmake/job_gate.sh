#!/bin/sh
# Runs a compile or link ("job_gate.sh COMMAND..."), first waiting while the machine lacks the
# memory one job needs. The job pools are sized by the memory free when the build is configured,
# which a second build or a test run started later takes away; a job started then is what the
# kernel kills. While memory is short, jobs start one at a time (under a lock every build on the
# machine shares) and a second apart, so that a started job's memory shows before the next one
# looks. Never waits more than ten minutes: a job that cannot get memory still runs.
need_kib=$(( ${MF_JOB_MIB:-1536} * 1024 ))
avail() { awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null; }
have=$(avail)
if [ -n "$have" ] && [ "$have" -lt $(( 2 * need_kib )) ] && command -v flock >/dev/null 2>&1; then
  lock=${TMPDIR:-/tmp}/mf-job-gate.lock
  (
    flock 9
    waited=0
    while [ "$waited" -lt 600 ]; do
      have=$(avail)
      [ -z "$have" ] || [ "$have" -ge "$need_kib" ] && break
      sleep 1
      waited=$(( waited + 1 ))
    done
    sleep 1
  ) 9>>"$lock"
fi
exec "$@"
