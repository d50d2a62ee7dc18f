#!/usr/bin/env python3
"""Writes a timeline of many items that play one after the other, for measuring what a frame costs
when few of many items play (docs/frame-time-report.md).

  make-disjoint-timeline.py COUNT OUT.seq [--class fxCircle] [--frames 2]
  make-disjoint-timeline.py COUNT --root DIR [--class fxCircle] [--frames 2]

Item i plays frames [i x FRAMES, (i + 1) x FRAMES): at any time one item plays. With --root, the
data tree of the repository (with its generated assets: build first) is copied to DIR/Data, the
timeline written there as the demo timeline, and packed (tools/pack-data --root DIR --no-assets):
`cd DIR && MORVANE_FRAME_LOG=frames.txt xvfb-run -a REPO/build/morvane 720p` plays it.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timeline(count, cls, frames):
    items = []
    for i in range(count):
        items.append({"Class": cls, "Properties": {
            "Name": "%s%d" % (cls, i), "Start": i * frames, "End": (i + 1) * frames,
            "Pos.x": float((i % 21) - 10) * 4.0, "Pos.y": float((i // 21) % 15 - 7) * 4.0}})
    return {"Items": items}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("count", type=int)
    parser.add_argument("out", nargs="?", help="the .seq to write")
    parser.add_argument("--root", help="a data root to make, with the timeline as its demo")
    parser.add_argument("--class", dest="cls", default="fxCircle")
    parser.add_argument("--frames", type=int, default=2, help="frames each item plays")
    args = parser.parse_args()
    if (args.out is None) == (args.root is None) or args.count < 0 or args.frames < 1:
        parser.error("give a positive count and either OUT.seq or --root DIR")
    out = args.out
    if args.root:
        data = os.path.join(args.root, "Data")
        if os.path.exists(data):
            shutil.rmtree(data)
        shutil.copytree(os.path.join(REPO, "Data"), data,
                        ignore=shutil.ignore_patterns("Morvane-ZQ4.sts", "startup-reads.csv"))
        out = os.path.join(data, "seq", "_DemoFull_.seq")
    with open(out, "w") as f:
        json.dump(timeline(args.count, args.cls, args.frames), f, separators=(",", ":"))
    if args.root:
        subprocess.run([sys.executable, os.path.join(REPO, "tools", "pack-data"), "--root", args.root, "--no-assets"],
                       check=True)


if __name__ == "__main__":
    main()
