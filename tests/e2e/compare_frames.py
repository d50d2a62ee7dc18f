#!/usr/bin/env python3
"""tools/compare-frames.py on small frames of its own: each case writes a "before" and an "after"
directory as the frame dump writes them (binary PPM frames and "frames.txt", each frame's time)
and checks the exit code and what the comparison says of each frame.

    compare_frames.py
"""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compare-frames.py")


def write_dump(directory, frames, times):
    """frames: {name: bytes of a 2x1 picture}; times: {name: "1.000 s"}, or None for no list."""
    os.makedirs(directory)
    for name, pixels in frames.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(b"P6\n2 1\n255\n" + pixels)
    if times is not None:
        with open(os.path.join(directory, "frames.txt"), "w") as f:
            f.write("".join("%s %s\n" % item for item in times.items()))


DARK = bytes(6)
LIT = bytes([200, 10, 10, 0, 0, 0])
TIMES = {"frame-00.ppm": "1.250 s", "frame-01.ppm": "39.375 s"}

# name, before (frames, times), after (frames, times), exit code, lines the output must hold
CASES = [
    ("same frames, each said with its time",
     ({"frame-00.ppm": DARK, "frame-01.ppm": LIT}, TIMES), ({"frame-00.ppm": DARK, "frame-01.ppm": LIT}, TIMES), 0,
     ["frame-00.ppm (1.250 s): largest difference 0/255, 0 pixels over 2: ok",
      "frame-01.ppm (39.375 s): largest difference 0/255, 0 pixels over 2: ok", "frames match"]),
    ("a frame of another time is not compared",
     ({"frame-00.ppm": DARK}, {"frame-00.ppm": "1.250 s"}), ({"frame-00.ppm": DARK}, {"frame-00.ppm": "2.000 s"}), 1,
     ["frame-00.ppm: at 1.250 s before, 2.000 s after", "frames differ"]),
    ("a frame listed on one side only",
     ({"frame-00.ppm": DARK}, {"frame-00.ppm": "1.250 s"}), ({"frame-00.ppm": DARK}, None), 1,
     ["frame-00.ppm: at 1.250 s before, an unlisted time after", "frames differ"]),
    ("a pixel over the tolerance",
     ({"frame-01.ppm": DARK}, {"frame-01.ppm": "39.375 s"}), ({"frame-01.ppm": LIT}, {"frame-01.ppm": "39.375 s"}), 1,
     ["frame-01.ppm (39.375 s): largest difference 200/255, 1 pixels over 2: OVER", "frames differ"]),
    ("dumps without a list compare as before",
     ({"frame-00.ppm": DARK}, None), ({"frame-00.ppm": DARK}, None), 0,
     ["frame-00.ppm: largest difference 0/255, 0 pixels over 2: ok", "frames match"]),
]


def main():
    failures = 0
    for name, before, after, code, expected in CASES:
        with tempfile.TemporaryDirectory(prefix="morvane-compare-") as tmp:
            write_dump(os.path.join(tmp, "before"), *before)
            write_dump(os.path.join(tmp, "after"), *after)
            run = subprocess.run([sys.executable, TOOL, os.path.join(tmp, "before"), os.path.join(tmp, "after")],
                                 capture_output=True, text=True)
        lines = run.stdout.splitlines()
        missing = [line for line in expected if line not in lines]
        if run.returncode != code or missing:
            failures += 1
            print("FAIL %s: exit %d (want %d), missing %r in:\n%s" % (name, run.returncode, code, missing, run.stdout))
        else:
            print("ok   %s" % name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
