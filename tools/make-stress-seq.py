#!/usr/bin/env python3
"""Writes a stress timeline of many light items, for the memory and loading benchmarks by hand.

Each item is a copy of the demo timeline's first item of its class (Data/seq/_DemoFull_.seq), its
drivers kept, renamed, and placed in a window of its own group: items are taken in turn from the
kinds, `--per-window` of them to a window of `--frames` frames, the windows one after another.

  --count N        items (default 20000)
  --kinds K        how many of the light kinds, in the order below (default 12)
  --classes A,B,.. the kinds to take in turn instead (any classes of the demo timeline)
  --displays       the demo's first display and buffer items (fxVectorDisplay, fxBufferDisplay,
                   fxBufferDefault) come first, over the whole timeline, so that the copies draw
  --per-window W   items sharing one window (default 1: disjoint windows)
  --frames F       frames of a window (default 30)
  --vary-debug     every other item of a kind has "Debug" on (what differs is only that)
  --bad-formulas   every item drives "FadeIn", "FadeOut" and "TimeScale" by formulas that give no finite
                   number (0/0, 1/0, sqrt(-1), log(-1) in turn over all the drivers), in place of drivers
                   of its own on them
  --text-bytes B   the texts (fxText, fxTextNeon) show B bytes: their caption repeated, a line
                   break every 40 characters
  --taker CLASS    each item comes with one of CLASS in its window that takes its shape by name
                   (fxParticleEmitter "Source", fxMorph "Source/FX", fxLorenz "Input0/FxName")
  --out FILE       where to write (default: stdout)

To play one in the player, pack it as the demo timeline of a data root of its own:
  mkdir -p /tmp/stress/Data && cp -r Data/* /tmp/stress/Data/ && tools/make-stress-seq.py --out
  /tmp/stress/Data/seq/_DemoFull_.seq && tools/pack-data --root /tmp/stress --no-assets
then run build/morvane from /tmp/stress (under xvfb-run, with /usr/bin/time -v for the peak).
"""
import argparse
import copy
import json
import os
import sys

LIGHT_KINDS = ["fxCircle", "fxSVG", "fxText", "fxBackGrid", "fxBasicShader2d", "fxJoyDivision",
               "fxStarField", "fxLinePath", "fxTextNeon", "fxECG", "fxBBC", "fxImage"]
# Properties that name other items of the demo (left out: the stress timeline has none of them).
NAMES_OTHERS = {"FX Buffer", "Source", "Source/FX", "Destination/FX", "Input0/FxName", "Input1/FxName",
                "Input2/FxName"}
# What a taker names the item whose shape it takes by.
TAKERS = {"fxParticleEmitter": "Source", "fxMorph": "Source/FX", "fxLorenz": "Input0/FxName"}
TEXTS = ("fxText", "fxTextNeon")
# Formulas whose value is no finite number.
BAD_FORMULAS = ["0/0", "1/0", "sqrt(-1)", "log(-1)"]


def caption(text, size):
    """`size` bytes of the caption repeated, a line break every 40 characters."""
    line = (text or "ZQ4").replace("\n", " ")
    out, taken = [], 0
    while len(out) < size:
        if len(out) % 41 == 40:
            out.append("\n")
        else:
            out.append(line[taken % len(line)])
            taken += 1
    return "".join(out)
DISPLAYS = ["fxVectorDisplay", "fxBufferDisplay", "fxBufferDefault"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--kinds", type=int, default=12)
    parser.add_argument("--per-window", type=int, default=1)
    parser.add_argument("--frames", type=int, default=30)
    parser.add_argument("--vary-debug", action="store_true")
    parser.add_argument("--bad-formulas", action="store_true")
    parser.add_argument("--classes")
    parser.add_argument("--text-bytes", type=int)
    parser.add_argument("--taker", choices=sorted(TAKERS))
    parser.add_argument("--displays", action="store_true")
    parser.add_argument("--out")
    args = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, "Data", "seq", "_DemoFull_.seq")) as f:
        demo = json.load(f)
    templates = {}
    for item in demo["Items"]:
        templates.setdefault(item["Class"], item)
    kinds = LIGHT_KINDS[:max(1, min(args.kinds, len(LIGHT_KINDS)))]
    if args.classes:
        kinds = args.classes.split(",")
        unknown = [k for k in kinds + ([args.taker] if args.taker else []) if k not in templates]
        if unknown:
            sys.exit("make-stress-seq: the demo timeline has no item of " + ", ".join(unknown))
    items = []
    if args.displays:
        end = ((args.count + max(1, args.per_window) - 1) // max(1, args.per_window)) * args.frames
        for cls in DISPLAYS:
            if cls in templates:
                item = copy.deepcopy(templates[cls])
                item["Properties"].update({"Start": 0, "End": end})
                items.append(item)
    bad = 0
    for i in range(args.count):
        kind = kinds[i % len(kinds)]
        item = copy.deepcopy(templates[kind])
        props = item["Properties"]
        for name in NAMES_OTHERS:
            props.pop(name, None)
        start = (i // max(1, args.per_window)) * args.frames
        props["Name"] = "%s%d" % (kind, i)
        props["Start"] = start
        props["End"] = start + args.frames
        props["FadeIn"] = 0.0
        props["FadeOut"] = 0.0
        if args.vary_debug:
            props["Debug"] = (i // len(kinds)) % 2 == 1
        if args.bad_formulas:
            driven = ["FadeIn", "FadeOut", "TimeScale"]
            drivers = [d for d in props.get("_apAttribDrivers", []) if d.get("_attribName") not in driven]
            for attrib in driven:
                formula = BAD_FORMULAS[bad % len(BAD_FORMULAS)]
                bad += 1
                drivers.append({"_eType": 5, "_attribName": attrib, "_sExpression": formula, "nVarCount": 0,
                                "Vars": [], "_fMin": 0.0, "_fMax": 1.0, "_fPeriod": 2.0, "_fPhase": 0.0})
            props["_apAttribDrivers"] = drivers
        if args.text_bytes is not None and kind in TEXTS:
            props["Text"] = caption(props.get("Text"), args.text_bytes)
            props["TextFile"] = ""
        items.append(item)
        if args.taker:
            taker = copy.deepcopy(templates[args.taker])
            tprops = taker["Properties"]
            for name in NAMES_OTHERS:
                tprops.pop(name, None)
            tprops.update({"Name": "%s%d" % (args.taker, i), "Start": start, "End": start + args.frames,
                           "FadeIn": 0.0, "FadeOut": 0.0, TAKERS[args.taker]: props["Name"]})
            items.append(taker)
    text = json.dumps({"Items": items}, separators=(",", ":"), sort_keys=True)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
