#!/bin/sh
# Runs a compile or link ("job_gate.sh COMMAND...") once the machine has room for it. The job
# pools are sized by the memory free when one build is configured; a second build, or a test run
# started later, cannot see them. So every job of every build on the machine also holds one of a
# fixed number of slots for as long as it runs: (MemTotal - 2 GB) / MF_JOB_MIB of them, at least
# one (MF_JOB_SLOTS sets another number), each a file lock under one folder per user. A compiler grows long after it starts, which a
# look at the free memory when it starts cannot foresee; a slot counts it from start to end.
# While the machine's available memory is below one job's, a job with a slot also waits (one at a
# time, a second apart, so that a started job's memory shows before the next one looks). Neither
# wait lasts more than ten minutes: a job that cannot get room still runs.
need_kib=$(( ${MF_JOB_MIB:-1536} * 1024 ))
meminfo() { awk -v k="$1:" '$1 == k { print $2 }' /proc/meminfo 2>/dev/null; }

if command -v flock >/dev/null 2>&1; then
  total=$(meminfo MemTotal)
  slots=1
  if [ -n "$total" ] && [ "$total" -gt $(( 2 * 1024 * 1024 + need_kib )) ]; then
    slots=$(( (total - 2 * 1024 * 1024) / need_kib ))
  fi
  slots=${MF_JOB_SLOTS:-$slots}
  dir=${TMPDIR:-/tmp}/mf-job-slots-$(id -u)
  mkdir -p "$dir" 2>/dev/null
  # Five tries a second for ten minutes; the slot's descriptor (9) stays open into the job. A
  # folder or slot this user cannot write is passed over (a failed redirection ends a shell).
  tries=0
  [ -d "$dir" ] && [ -w "$dir" ] || tries=3000
  while [ "$tries" -lt 3000 ]; do
    i=0
    while [ "$i" -lt "$slots" ]; do
      if [ ! -e "$dir/$i" ] || [ -w "$dir/$i" ]; then
        exec 9>>"$dir/$i"
        flock -n 9 && break 2
        exec 9>&-
      fi
      i=$(( i + 1 ))
    done
    sleep 0.2
    tries=$(( tries + 1 ))
  done

  have=$(meminfo MemAvailable)
  if [ -n "$have" ] && [ "$have" -lt $(( 2 * need_kib )) ]; then
    (
      flock 8
      waited=0
      while [ "$waited" -lt 600 ]; do
        have=$(meminfo MemAvailable)
        [ -z "$have" ] || [ "$have" -ge "$need_kib" ] && break
        sleep 1
        waited=$(( waited + 1 ))
      done
      sleep 1
    ) 8>>"${TMPDIR:-/tmp}/mf-job-gate-$(id -u).lock"
  fi
fi
exec "$@"
