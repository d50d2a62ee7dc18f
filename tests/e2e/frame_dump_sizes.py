#!/usr/bin/env python3
"""The frame dump refuses a size it cannot take: each run of morvane_bench's DemoFrameDump with
such a MORVANE_FRAME_SIZE names the size and why on stderr, writes no frame and exits 1, before it
opens a window or reads the demo.

usage: frame_dump_sizes.py <path to morvane_bench>
"""
import os
import subprocess
import sys
import tempfile

# Each refused size, and the reason's words.
REFUSED = [
    ("0x0", "has a side of 0 pixels"),
    ("abc", "is not WxH"),
    ("8192x8192", "has a side larger than 4096 pixels"),
    ("-1x5", "is not WxH"),
    ("17x9junk", "it goes on after the height"),
    ("4294968576x720", "has a side larger than 4096 pixels"),
]


def main():
    bench = os.path.abspath(sys.argv[1])
    failed = 0
    for size, why in REFUSED:
        with tempfile.TemporaryDirectory(prefix="morvane-dump-size-") as work:
            frames = os.path.join(work, "frames")
            env = dict(os.environ, MORVANE_FRAME_DIR=frames, MORVANE_FRAME_SIZE=size)
            env.pop("MORVANE_FRAME_TIMES", None)
            run = subprocess.run([bench, "--benchmark_filter=DemoFrameDump"], cwd=work, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            err = run.stderr.decode(errors="replace")
            line = next((l for l in err.splitlines() if 'MORVANE_FRAME_SIZE "%s" ' % size in l), "")
            faults = []
            if run.returncode != 1:
                faults.append("exit %d, not 1" % run.returncode)
            if why not in line:
                faults.append("stderr names no %r with %r" % (size, why))
            if os.path.exists(frames) and os.listdir(frames):
                faults.append("frames written: %s" % sorted(os.listdir(frames)))
            if faults:
                failed += 1
                sys.stderr.write("%s: %s\n%s\n" % (size, "; ".join(faults), err[-2000:]))
            else:
                print("%s: refused, exit 1 (%s)" % (size, why))
    print("%d passed, %d failed" % (len(REFUSED) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
