#!/usr/bin/env python3
"""The build's job gate: every job holds a slot while it runs, so no more jobs run at once than
there are slots, whichever build started them; the job's arguments and exit status pass through."""
import os
import subprocess
import sys
import tempfile
import unittest

GATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "job_gate.sh")

# A job that counts itself in and out of a shared tally (under its own lock) and keeps the most
# it ever saw running at once.
JOB = r"""
tally=$1
( flock 7; n=$(( $(cat "$tally") + 1 )); echo $n > "$tally"
  [ $n -gt $(cat "$tally.max") ] && echo $n > "$tally.max" ) 7>>"$tally.lock"
sleep 0.4
( flock 7; echo $(( $(cat "$tally") - 1 )) > "$tally" ) 7>>"$tally.lock"
"""


class JobGate(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, TMPDIR=self.tmp.name)
        self.env.pop("MF_JOB_MIB", None)

    def tearDown(self):
        self.tmp.cleanup()

    def run_jobs(self, jobs, slots):
        tally = os.path.join(self.tmp.name, "tally")
        for path, text in ((tally, "0"), (tally + ".max", "0")):
            with open(path, "w") as f:
                f.write(text)
        env = dict(self.env, MF_JOB_SLOTS=str(slots))
        procs = [subprocess.Popen(["sh", GATE, "sh", "-c", JOB, "job", tally], env=env)
                 for _ in range(jobs)]
        codes = [p.wait(timeout=120) for p in procs]
        with open(tally + ".max") as f:
            return codes, int(f.read())

    def test_no_more_jobs_run_at_once_than_there_are_slots(self):
        for jobs, slots in ((6, 2), (4, 1), (3, 5)):
            with self.subTest(jobs=jobs, slots=slots):
                codes, most = self.run_jobs(jobs, slots)
                self.assertEqual(codes, [0] * jobs)
                self.assertLessEqual(most, slots)
                self.assertGreaterEqual(most, 1)

    def test_the_command_runs_as_given(self):
        out = subprocess.run(["sh", GATE, "sh", "-c", 'printf "%s|" "$@"; exit 7', "x", "a b", ""],
                             env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(out.returncode, 7)
        self.assertEqual(out.stdout, "a b||")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
