#!/usr/bin/env python3
"""Times phosphor-make builds side by side on the built-in round trip.

    bench/time-make.py RUNS ASSETS PHOSPHOR_MAKE [PHOSPHOR_MAKE ...]

ASSETS is a folder from phosphor-capture --assets. Each round runs every
build once, in turn, into a new folder (removed afterwards) with
--message ASSETS/message.txt --picture ASSETS/picture.png; the first round
is a warm-up. A run's processor time is the child's own user + system time
(wait4, to the microsecond), its wall time from spawn to exit. Prints each
build's medians and, for two builds, the first's processor time over the
second's, taken round by round so that both shared the machine's moods.

The child is started by posix_spawn, which shares this interpreter's memory
until the exec. A fork would charge the child for copying the interpreter's
page tables and for every page either side writes before the exec: about
230 page faults and 3 ms of a run here, none of them phosphor-make's.
"""
import os
import shutil
import statistics
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 4 or not sys.argv[1].isdigit():
        sys.exit(__doc__.strip().splitlines()[2].strip())
    runs, assets, builds = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    cpu = {build: [] for build in builds}
    wall = {build: [] for build in builds}
    faults = {build: [] for build in builds}
    scratch = tempfile.mkdtemp(prefix="time-make.")
    try:
        for round_ in range(runs + 1):
            for k, build in enumerate(builds):
                out = os.path.join(scratch, f"{round_}-{k}")
                start = time.monotonic()
                pid = os.posix_spawn(build, [build, "--message", os.path.join(assets, "message.txt"),
                                             "--picture", os.path.join(assets, "picture.png"), "--out", out],
                                     os.environ)
                _, status, usage = os.wait4(pid, 0)
                elapsed = time.monotonic() - start
                if status != 0:
                    sys.exit(f"{build} failed (status {status})")
                if round_:
                    cpu[build].append(1000 * (usage.ru_utime + usage.ru_stime))
                    wall[build].append(1000 * elapsed)
                    faults[build].append(usage.ru_minflt)
                shutil.rmtree(out)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for build in builds:
        print(f"{build}: processor {statistics.median(cpu[build]):.1f} ms "
              f"(min {min(cpu[build]):.1f}), wall {statistics.median(wall[build]):.1f} ms "
              f"(min {min(wall[build]):.1f}), {statistics.median(faults[build]):.0f} page faults, "
              f"median of {runs}")
    if len(builds) == 2:
        ratios = [a / b for a, b in zip(cpu[builds[0]], cpu[builds[1]])]
        print(f"processor, first / second, round by round: median {statistics.median(ratios):.2f}")


main()
