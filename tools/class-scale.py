#!/usr/bin/env python3
"""Memory and loading of many items of one class against one item, in the player.

  tools/class-scale.py CLASS build/morvane [--counts 1,400] [--frames 30] [--play 0.5] [--escape 4,12]

For each count, a data root of its own is made (the repository's data, built and packed first)
whose demo timeline holds that many copies of the demo's first item of CLASS, each in a window of
FRAMES frames of its own, one after the other, with the demo's display, buffer and camera items of
that item's window kept around them over the whole timeline. The player plays it under Xvfb
(1920x1080) with MORVANE_TEST_HOOK="end=PLAY" and /usr/bin/time -v; printed per count: the peak
resident size, the load (the elapsed time less the frame log's frames) and, for each count past
the first, the growth of the peak per item over the first count; with --escape, how long the
player took to end after Escape pressed at those seconds.
"""
import argparse
import copy
import importlib.util
import json
import os
import re
import shutil
import subprocess

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The data roots and the X server of tools/stop-latency.py.
_spec = importlib.util.spec_from_file_location("stop_latency", os.path.join(REPO, "tools/stop-latency.py"))
STOP = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(STOP)
SURROUNDING = {"fxVectorDisplay", "fxBufferDisplay", "fxBufferDefault", "fxCamera"}


def timeline(cls, count, frames):
    demo = json.load(open(os.path.join(REPO, "Data/seq/_DemoFull_.seq")))["Items"]
    at = next(k for k, it in enumerate(demo) if it["Class"] == cls)
    t = demo[at]["Properties"]
    total = count * frames
    before, after = [], []
    for k, it in enumerate(demo):
        p = it["Properties"]
        if it["Class"] not in SURROUNDING or p.get("End", 0) <= t["Start"] or p.get("Start", 0) >= t["End"]:
            continue
        kept = copy.deepcopy(it)
        kept["Properties"]["Start"], kept["Properties"]["End"] = 0, total
        (before if k < at else after).append(kept)
    items = []
    for i in range(count):
        it = copy.deepcopy(demo[at])
        p = it["Properties"]
        p["Name"] = "%s%d" % (cls, i)
        p["Start"], p["End"] = i * frames, (i + 1) * frames
        items.append(it)
    return {"Items": before + items + after}


def make_root(cls, count, frames):
    return STOP.packed_root("xscale-%s-%d-" % (cls, count), lambda root: timeline(cls, count, frames)["Items"])


def play(player, root, seconds, display):
    env = dict(os.environ, DISPLAY=display, MORVANE_FRAME_LOG="frames.txt", MORVANE_TEST_HOOK="end=%g" % seconds)
    r = subprocess.run(["prlimit", "--as=8000000000", "/usr/bin/time", "-v", player, "720p"], cwd=root, env=env,
                       capture_output=True, text=True)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    m = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    elapsed = int(m.group(1) or 0) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    played = 0.0
    log = os.path.join(root, "frames.txt")
    if os.path.exists(log):
        for line in open(log):
            words = line.split()
            if len(words) == 2:
                played += float(words[1]) / 1000.0
    errors = [l for l in r.stderr.splitlines() if not l.startswith("\t") and "Command being timed" not in l]
    return peak, elapsed - played, errors


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("cls")
    ap.add_argument("player")
    ap.add_argument("--counts", default="1,400")
    ap.add_argument("--frames", type=int, default=30)
    ap.add_argument("--play", type=float, default=0.5)
    ap.add_argument("--keep", action="store_true", help="keep the data roots")
    ap.add_argument("--escape", default="", help="seconds after the start to press Escape at, in runs of their own "
                                                 "(tools/stop-latency.py), e.g. 4,12")
    a = ap.parse_args()
    player = os.path.abspath(a.player)
    first = None
    server, display = STOP.start_x()
    try:
        for count in [int(c) for c in a.counts.split(",")]:
            measure(a, player, count, display, first)
            if first is None:
                first = measure.last
    finally:
        server.kill()
        server.wait()


def measure(a, player, count, display, first):
    root = make_root(a.cls, count, a.frames)
    try:
        peak, load, errors = play(player, root, a.play, display)
        for at in [float(x) for x in a.escape.split(",") if x]:
            took, what = STOP.run_once(player, root, at, "esc", display)
            print("%s %5d items: Escape at %4.1f s heard in %s s (%s)" %
                  (a.cls, count, at, "%.2f" % took if took is not None else "-", what), flush=True)
    finally:
        if not a.keep:
            shutil.rmtree(root, ignore_errors=True)
    measure.last = (count, peak)
    if True:
        line = "%s %5d items: peak %8d kB, load %5.2f s" % (a.cls, count, peak, load)
        if first is not None and count != first[0]:
            line += ", %6.0f kB an item over %d" % ((peak - first[1]) / (count - first[0]), first[0])
        print(line, flush=True)
        for e in errors:
            if "sync:" not in e:
                print("   ", e[:300])


if __name__ == "__main__":
    main()
