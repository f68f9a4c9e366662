#!/usr/bin/env python3
"""Times `zema print` of the demo page: CPU time of the whole process.

Usage: time_print.py ZEMA ROOT COUNT CPU OUT
Prints COUNT times into ROOT (set up already) with zema pinned to core CPU,
and appends one line per print to OUT: its CPU time in milliseconds, user
and system. This script pins itself and zema inherits the core, so the time
is zema's alone (a pinning program run in front of zema would add its own
start-up to every measure). The disk's own speed (the output is synced
before it replaces the old file) and other processes stay out of it.
"""
import os
import subprocess
import sys


def main(zema, root, count, cpu, out):
    cmd = [zema, "--root", root, "print", "-o", os.path.join(root, "page.prn")]
    os.sched_setaffinity(0, {int(cpu)})
    with open(out, "a") as f:
        for _ in range(int(count)):
            child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"zema print failed with {os.waitstatus_to_exitcode(status)}")
            f.write(f"{(usage.ru_utime + usage.ru_stime) * 1000:.4f}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
