#!/usr/bin/env python3
"""A frame of the demo does not depend on the run of frames before it: morvane_bench's
DemoFrameDump writes the frames of a table of times, in every section of the demo with a
simulation, at 320x180 three ways (MORVANE_FRAME_RUNUP): each time asked alone (the timeline
jumps from its start to two seconds before it), after a frame every 2 s from the start, and after
a frame every 0.5 s from 30 s before it. Each way ends with the same twentieths of a second over
the last two seconds, so the decay trails agree; the frames must agree within 2/255 per channel
(tools/compare-frames.py).

usage: run_up_check.py <path to morvane_bench> [work directory]
"""
import importlib.util
import os
import subprocess
import sys
import tempfile

# (time in seconds, what simulates there)
TIMES = [
    (20.0, "the nested tunnel timeline"),
    (63.5, "the sea"),
    (88.0, "the gears of the eye machine"),
    (96.0, "the logo rays and the eyes' layers"),
    (106.0, "the circuit board's electrons"),
    (112.5, "the tunnel of rings, its start"),
    (121.0, "the tunnel of rings, late"),
    (130.0, "the spray over the sea"),
    (150.5, "the attractor"),
    (163.0, "the heart trace"),
    (167.5, "the title sparks and the first sparkler"),
    (174.0, "the flock, the game and the metaballs"),
    (180.0, "the game and the sparklers"),
    (190.0, "the runner"),
    (200.0, "the runner, late"),
]
WAYS = [("alone", "alone"), ("every 2 s", "every:2"), ("every 0.5 s from 30 s before", "from:30:0.5")]
TOLERANCE = 2

HERE = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("compare_frames", os.path.join(HERE, "..", "..", "tools", "compare-frames.py"))
compare_frames = importlib.util.module_from_spec(found)
found.loader.exec_module(compare_frames)


def dump(bench, directory, run_up):
    env = dict(os.environ, MORVANE_FRAME_DIR=directory, MORVANE_FRAME_SIZE="320x180", MORVANE_FRAME_RUNUP=run_up,
               MORVANE_FRAME_TIMES=",".join("%g" % t for t, _ in TIMES), LP_NUM_THREADS="2")
    env.pop("MORVANE_FRAME_MUSIC", None)
    command = [bench, "--benchmark_filter=DemoFrameDump"]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"] + command
    run = subprocess.run(command, cwd=os.path.dirname(bench), env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=900)
    if run.returncode != 0 or not os.path.isdir(directory):
        sys.stdout.write(run.stderr.decode(errors="replace"))
        print("run-up check: the dump %s exited %d" % (run_up, run.returncode))
        return False
    return True


def main():
    bench = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="morvane-run-up-")
    os.makedirs(work, exist_ok=True)
    dirs = []
    for label, run_up in WAYS:
        d = os.path.join(work, run_up.replace(":", "-"))
        if not dump(bench, d, run_up):
            return 1
        dirs.append((label, d))
    names = sorted(n for n in os.listdir(dirs[0][1]) if n.endswith(".ppm"))
    if len(names) != len(TIMES):
        print("run-up check: %d frames written, not %d" % (len(names), len(TIMES)))
        return 1
    failed = 0
    for name, (t, what) in zip(names, TIMES):
        w, h, base = compare_frames.read_ppm(os.path.join(dirs[0][1], name))
        for label, d in dirs[1:]:
            _, _, other = compare_frames.read_ppm(os.path.join(d, name))
            largest, over = compare_frames.compare(base, other, w, TOLERANCE)
            verdict = "ok" if over == 0 else "DIFFERS"
            print("%7.2f s %-45s alone / %-30s largest %3d/255, %6d pixels over: %s" %
                  (t, what, label, largest, over, verdict))
            if over:
                failed += 1
    print("run-up check: %s (frames in %s)" % ("frames agree" if not failed else "%d frames differ" % failed, work))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
