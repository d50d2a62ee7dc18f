#!/usr/bin/env bash
# Faults met while the frames play, measured in the player: a timeline of 100,002 formula drivers
# whose values are no finite numbers (0/0, 1/0, sqrt(-1), log(-1) in turn: 33,334 cameras with three
# each, all at once; tools/make-stress-seq.py --bad-formulas) played at 720p under Xvfb for SECONDS
# (default 20) with its frame log on, twice: stderr written to a file, then read through a pipe at a
# terminal's pace (1.8 MB/s, from its first byte). Each run says the player's lines and bytes on stderr
# and the frames drawn in the first 8 s of play.
#   tools/play-faults.sh [PLAYER] [SECONDS]   (default build/morvane)
set -euo pipefail
cd "$(dirname "$0")/.."
PLAYER="$(realpath "${1:-build/morvane}")"
SECONDS_PLAYED="${2:-20}"
ROOT="$(mktemp -d /tmp/play-faults.XXXXXX)"
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT/Data"
cp -r Data/* "$ROOT/Data/"
rm -f "$ROOT/Data/Morvane-ZQ4.sts"
tools/make-stress-seq.py --count 33334 --per-window 33334 --frames 3600 --classes fxCamera --displays \
  --bad-formulas --out "$ROOT/Data/seq/_DemoFull_.seq"
tools/pack-data --root "$ROOT" --no-assets >/dev/null

# Reads stdin into the file named, at most RATE bytes a second from its first byte on.
SLOW_READER='
import sys, time
rate = float(sys.argv[2]); out = open(sys.argv[1], "wb"); start = None; n = 0
for chunk in iter(lambda: sys.stdin.buffer.read1(65536), b""):
    start = start or time.time()
    out.write(chunk); n += len(chunk)
    time.sleep(max(0.0, n / rate - (time.time() - start)))'
# The frames of a frame log drawn in the first 8 s of play, and the first one's time.
FRAMES='
import sys
ms = [float(line.split()[1]) for line in open(sys.argv[1]) if len(line.split()) == 2]
t, n = 0.0, 0
while n < len(ms) and t < 8000: t += ms[n]; n += 1
print("%d frames in the first 8 s of play, the first %.0f ms" % (n, ms[0] if ms else 0))'

Play() {
  (cd "$ROOT" && timeout -s TERM "$SECONDS_PLAYED" xvfb-run -a -s "-screen 0 1280x720x24" \
    env MORVANE_FRAME_LOG="$ROOT/frames.log" "$PLAYER") || true
}
# The player's own lines (Xlib adds one when timeout ends the X server).
Report() {
  grep '^morvane: ' "$ROOT/err.log" >"$ROOT/said.log" || true
  echo "play-faults: $1: $(wc -l <"$ROOT/said.log") lines, $(wc -c <"$ROOT/said.log") bytes on stderr;" \
    "$(python3 -c "$FRAMES" "$ROOT/frames.log")"
}
Play 2>"$ROOT/err.log"
Report "stderr to a file"
Play 2>&1 >/dev/null | python3 -c "$SLOW_READER" "$ROOT/err.log" 1.8e6
Report "stderr read at 1.8 MB/s"
