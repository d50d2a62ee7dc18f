#!/usr/bin/env python3
"""What the items of one effect class cost the player: peak memory and load time of COUNT items against one.

  tools/item-cost.py CLASS COUNT [--frames F] [--play S] [--player PATH] [--work DIR] [--cap-gb G]
  tools/item-cost.py CLASS COUNT --timeline-only [--frames F]

The timeline: COUNT copies of the demo timeline's first item of CLASS (Data/seq/_DemoFull_.seq, its
drivers kept), renamed, each in a window of F frames of its own (default 30), the windows one after
the other. The demo's displays and buffers whose windows hold that item's start (fxVectorDisplay,
fxBufferDisplay, fxBufferDefault) and the items it names (the buffer an image shows, a particle
emitter's source) come once each over the whole timeline, in the demo's order, so that the copies
are drawn as the demo draws the item. A class the demo has no item of gives items of its defaults.
With --timeline-only the timeline is written on stdout (bench/ItemMemoryBench.cpp reads it so).

Otherwise the timeline of COUNT items and that of one item are each packed as the demo of a data root
of its own (WORK/itemsN: a copy of Data with its generated assets, so build first) and played for S
seconds (default 2) by the player at 720p, on an Xvfb screen of its own, under /usr/bin/time -v and an
address-space cap of G GB (default 8). Printed: each run's peak resident size and load time (from the
player's start to its first frame, the test hook's "playing" line), then the growth of the peak per
further item and the ratio of the load times:

  fxOcean 400: peak 512.3 MB, load 3.10 s; 1: peak 180.2 MB, load 1.20 s; 831.8 kB an item, load x2.6
"""
import argparse
import copy
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The classes that set where and how the items of their windows are drawn.
STAGE_CLASSES = ("fxVectorDisplay", "fxBufferDisplay", "fxBufferDefault")


def demo_items():
    with open(os.path.join(REPO, "Data", "seq", "_DemoFull_.seq")) as f:
        return json.load(f)["Items"]


def timeline(cls, count, frames):
    """The timeline of `count` items of `cls` (see the module's help) as a JSON value."""
    items = demo_items()
    names = {item["Properties"].get("Name"): index for index, item in enumerate(items)}
    template = next((i for i, item in enumerate(items) if item.get("Class") == cls), None)
    stage = {}  # demo index -> item, each held over the whole timeline
    if template is not None:
        props = items[template]["Properties"]
        start = props.get("Start", 0)
        for index, item in enumerate(items):
            p = item["Properties"]
            if item.get("Class") in STAGE_CLASSES and p.get("Start", 0) <= start < p.get("End", 0):
                stage[index] = item
        for key, value in props.items():
            if key != "Name" and isinstance(value, str) and names.get(value, template) != template:
                stage[names[value]] = items[names[value]]
        item = items[template]
    else:
        template = len(items)
        item = {"Class": cls, "Properties": {}}
    total = max(1, count) * frames
    before, after = [], []
    for index in sorted(stage):
        kept = copy.deepcopy(stage[index])
        kept["Properties"].update({"Start": 0, "End": total})
        (before if index < template else after).append(kept)
    copies = []
    for i in range(count):
        c = copy.deepcopy(item)
        props = c.setdefault("Properties", {})
        props.update({"Name": "%s%d" % (cls, i), "Start": i * frames, "End": (i + 1) * frames,
                      "FadeIn": 0.0, "FadeOut": 0.0})
        copies.append(c)
    return {"Items": before + copies + after}


def data_root(path, value):
    """A data root at `path`: the repository's Data (with its generated assets), `value` as its demo, packed."""
    data = os.path.join(path, "Data")
    if os.path.exists(data):
        shutil.rmtree(data)
    shutil.copytree(os.path.join(REPO, "Data"), data,
                    ignore=shutil.ignore_patterns("Morvane-ZQ4.sts", "startup-reads.csv"))
    with open(os.path.join(data, "seq", "_DemoFull_.seq"), "w") as f:
        json.dump(value, f, separators=(",", ":"))
    subprocess.run([sys.executable, os.path.join(REPO, "tools", "pack-data"), "--root", path, "--no-assets"],
                   check=True, stdout=subprocess.DEVNULL)


class Screen:
    """An Xvfb screen of its own, ended with the run."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise SystemExit("item-cost: Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


def play(root, player, seconds, display, cap_bytes):
    """Plays the data root's demo; (peak resident kB, seconds to the first frame)."""
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", MORVANE_TEST_HOOK="end=%g" % seconds)

    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (cap_bytes, cap_bytes))

    started = time.monotonic()
    process = subprocess.Popen(["/usr/bin/time", "-v", player, "720p"], cwd=root, env=env, preexec_fn=cap,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    loaded = None
    for line in process.stdout:
        if loaded is None and line.startswith("test hook: playing"):
            loaded = time.monotonic() - started
    errors = process.stderr.read()
    status = process.wait()
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", errors)
    if status != 0 or loaded is None or not peak:
        sys.stderr.write(errors[-4000:])
        raise SystemExit("item-cost: the player failed in %s (status %d)" % (root, status))
    return int(peak.group(1)), loaded


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cls", metavar="CLASS")
    parser.add_argument("count", type=int, metavar="COUNT")
    parser.add_argument("--frames", type=int, default=30, help="frames of an item's window")
    parser.add_argument("--play", type=float, default=2.0, help="seconds played")
    parser.add_argument("--player", default=os.path.join(REPO, "build", "morvane"))
    parser.add_argument("--work", help="where the data roots are made (default: a temporary folder)")
    parser.add_argument("--cap-gb", type=float, default=8.0, help="the player's address-space cap")
    parser.add_argument("--timeline-only", action="store_true", help="write the timeline on stdout")
    args = parser.parse_args()
    if args.count < 1 or args.frames < 1:
        parser.error("COUNT and --frames must be positive")
    if args.timeline_only:
        json.dump(timeline(args.cls, args.count, args.frames), sys.stdout, separators=(",", ":"))
        return
    work = args.work or tempfile.mkdtemp(prefix="item-cost-")
    screen = Screen()
    try:
        runs = []
        for count in (args.count, 1):
            root = os.path.join(work, "items%d" % count)
            data_root(root, timeline(args.cls, count, args.frames))
            runs.append(play(root, os.path.abspath(args.player), args.play, screen.display,
                             int(args.cap_gb * 1e9)))
    finally:
        screen.close()
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    (peak, load), (peak1, load1) = runs
    growth = (peak - peak1) / max(1, args.count - 1)
    print("%s %d: peak %.1f MB, load %.2f s; 1: peak %.1f MB, load %.2f s; %.1f kB an item, load x%.1f"
          % (args.cls, args.count, peak / 1024, load, peak1 / 1024, load1, growth, load / max(load1, 1e-6)))


if __name__ == "__main__":
    main()
