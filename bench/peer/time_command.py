#!/usr/bin/env python3
"""Times whole processes: the CPU time and the peak resident memory of each.

Usage: time_command.py CPU OUT LABEL COUNT -- COMMAND [ARG...]
Runs COMMAND COUNT times pinned to core CPU and appends one line per run to
OUT: "LABEL MILLISECONDS PEAK_KB", its CPU time (user and system) and its
largest resident size. This script pins itself and the command inherits
the core, so the time is the command's alone (a pinning program run in
front of it would add its own start-up to every measure). With LABEL "-"
the runs are done and nothing is written (a warm-up, or set-up steps). The
command's output is thrown away; a failing run stops the script.
"""
import os
import subprocess
import sys


def main(argv):
    if len(argv) < 6 or argv[4] != "--":
        sys.exit(__doc__)
    cpu, out, label, count, cmd = argv[0], argv[1], argv[2], int(argv[3]), argv[5:]
    os.sched_setaffinity(0, {int(cpu)})
    lines = []
    for _ in range(count):
        child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{' '.join(cmd)} failed with {os.waitstatus_to_exitcode(status)}")
        lines.append(f"{label} {(usage.ru_utime + usage.ru_stime) * 1000:.4f} {usage.ru_maxrss}\n")
    if label != "-":
        with open(out, "a") as f:
            f.writelines(lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
