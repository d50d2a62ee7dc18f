#!/usr/bin/env python3
"""How long the player takes to end once asked to stop: generated timelines, a player started on
each in a folder of its own (the repository's data, packed with the timeline) on an Xvfb display
of 1920x1080, SIGTERM, SIGINT or Escape sent at given seconds after its start, the seconds until
it has ended printed, with what the player had read from files by then (/proc/PID/io).

  tools/stop-latency.py CASE build/morvane [--at 4,12] [--how term|int|esc] [--runs 1] [--root DIR]

CASE (everything in one window of ten minutes):
  stars      20 star fields at the demo's settings
  extruder   5,000 extruders sharing the demo's point cloud
  obj        200 OBJ loaders of one model at the corner bound (65,536 corners)
  rehearsal  500 effects of 12 kinds, 42 star fields among them, no two alike (the rehearsal
             plays them all in one frame)
  svg10      10 SVG items of one generated drawing of 100,000 paths (5.4 MB)
  svg30      30 of them
  texts      2,000 texts of about 100 KB each
  captions   2,000 captions of 75,000 bytes each whose text JSON escapes (quotes, backslashes,
             tabs, newlines, accents): a timeline of 273 MB
  gltf2000   a glTF model whose one buffer (100,000 vertices, 300,000 indices: 2.4 MB) 2,000
             meshes draw, in one glTF loader
  gltf1000   one whose buffer 1,000 primitives of one mesh draw
  gltf10x200 ten glTF loaders, each of a model of its own naming a ".bin" of 200 MB of its own:
             the third and later pass the bound of all models (512 MB)
  demo       the demo itself
  sims20     20 of each other simulation class at its attributes' bounds, together: attractors of
             100,000 dots whose three inputs take 100,000 dots each of a circle, seas of 4,096 waves,
             circuit boards of 10,000 electrons, logo circles of 1,000 items, tunnels of 128 rings
             of 128 points, heart traces, SVG machines, eyes and running men (180 simulations);
             sims20:fxSea,fxAnimation keeps the classes named (the circle kept for the attractors)
  seas-svg20 20 seas at their bounds, each followed by an SVG machine (which draws the display in the
             middle of the frame: the seas after it find the frame's points as full as before)
  emitters50 50 particle emitters at their bounds (100,000 particles that live a minute, as many
             at their start)
  emitters-nested  20 nested timelines (fxSequence) of 5 such emitters each
  nested3    three levels of nested timelines, three to a level: 81 such emitters and 27 flocks
  flocks50   50 flocks of 2,000 boids without trails
  flocks1000 1,000 flocks of 2,000 boids with trails of 1,000, alike (one pre-rolled start)
--measure plays the case once for --end seconds under /usr/bin/time -v and prints its peak resident
size and when its first frame was shown (the test hook's "playing" line, written once the first
frame's update is done, and that frame's time in the frame log, its drawing included), in place of
the stop's latency.
--root reuses a folder made by an earlier run (kept then); the data must be built and packed.
--make-root makes the case's folder, prints its path and ends (to run the player from it by hand).
"""
import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = json.load(open(os.path.join(REPO, "Data/seq/_DemoFull_.seq")))["Items"]
LONG = 60 * 600  # ten minutes of frames


def template(cls):
    for it in DEMO:
        if it["Class"] == cls:
            return json.loads(json.dumps(it))
    raise KeyError(cls)


def placed(item, name, start=0, end=LONG):
    item = json.loads(json.dumps(item))
    p = item["Properties"]
    p["Start"], p["End"], p["Name"] = start, end, name
    p["FadeIn"] = 0.0
    p["FadeOut"] = 0.0
    p.pop("_apAttribDrivers", None)
    return item


def vary(item, k):
    """A copy that is no copy (its own numbers): a float of its own moved a little."""
    p = item["Properties"]
    skip = {"Start", "End", "FadeIn", "FadeOut", "TimeScale"}
    keys = [key for key, v in sorted(p.items()) if isinstance(v, float) and key not in skip]
    if keys:
        key = keys[k % len(keys)]
        p[key] = p[key] + 1e-4 * (k + 1)
    return item


def write_huge_svg(path, paths=100000):
    """A drawing of `paths` short curved paths on a grid (about 54 bytes each: 5.4 MB)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    side = int(paths ** 0.5) + 1
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">\n' % (side * 10, side * 10))
        for i in range(paths):
            x, y = (i % side) * 10, (i // side) * 10
            f.write('<path d="M%d %d C%d %d %d %d %d %d"/>\n' % (x, y, x + 3, y + 9, x + 7, y - 4, x + 9, y + 8))
        f.write("</svg>\n")


def write_shared_gltf(path, meshes, primitives, vertices=100000, indices=300000):
    """A glTF model of one buffer (indices, then positions on a disc) every primitive draws."""
    import math
    import struct
    rim = vertices - 1
    index_bytes = b"".join(struct.pack("<3I", 0, 1 + k % rim, 1 + (k + 1) % rim) for k in range(indices // 3))
    vertex_bytes = struct.pack("<3f", 0, 0, 0) + b"".join(
        struct.pack("<3f", 0.9 * math.cos(6.2831853 * v / rim), 0.9 * math.sin(6.2831853 * v / rim), 0)
        for v in range(rim))
    name = os.path.splitext(os.path.basename(path))[0] + ".bin"
    model = {
        "asset": {"version": "2.0"},
        "buffers": [{"uri": name, "byteLength": len(index_bytes) + len(vertex_bytes)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(index_bytes)},
                        {"buffer": 0, "byteOffset": len(index_bytes), "byteLength": len(vertex_bytes)}],
        "accessors": [{"bufferView": 0, "componentType": 5125, "count": indices, "type": "SCALAR"},
                      {"bufferView": 1, "componentType": 5126, "count": vertices, "type": "VEC3"}],
        "meshes": [{"primitives": [{"indices": 0, "attributes": {"POSITION": 1}}] * primitives}] * meshes,
        "nodes": [{"mesh": m} for m in range(meshes)],
        "scenes": [{"nodes": list(range(meshes))}],
        "scene": 0,
    }
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(model, f)
    with open(os.path.join(os.path.dirname(path), name), "wb") as f:
        f.write(index_bytes + vertex_bytes)


def write_big_gltf(path, nbytes):
    """A glTF model naming a ".bin" of nbytes of its own (30 % indices, the rest positions: all
    zeros, degenerate triangles at the origin)."""
    indices = nbytes * 3 // 10 // 12 * 3
    vertices = (nbytes - 4 * indices) // 12
    name = os.path.splitext(os.path.basename(path))[0] + ".bin"
    model = {
        "asset": {"version": "2.0"},
        "buffers": [{"uri": name, "byteLength": 4 * indices + 12 * vertices}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 4 * indices},
                        {"buffer": 0, "byteOffset": 4 * indices, "byteLength": 12 * vertices}],
        "accessors": [{"bufferView": 0, "componentType": 5125, "count": indices, "type": "SCALAR"},
                      {"bufferView": 1, "componentType": 5126, "count": vertices, "type": "VEC3"}],
        "meshes": [{"primitives": [{"indices": 0, "attributes": {"POSITION": 1}}]}],
        "nodes": [{"mesh": 0}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(model, f)
    piece = bytes(16 << 20)
    with open(os.path.join(os.path.dirname(path), name), "wb") as f:
        left = 4 * indices + 12 * vertices
        while left > 0:
            f.write(piece[:min(left, len(piece))])
            left -= len(piece)


def escaped_caption(seed, nbytes=75000):
    """A text of nbytes UTF-8 bytes, drawn at random from the seed, that the timeline's JSON writes
    escaped (quotes, backslashes, tabs, newlines, accents as \\u escapes): 1.8 times its length.
    Texts of other seeds differ, so that the archive holds the timeline at about its length."""
    rng = random.Random(seed)
    chars = list("abcdefghijklmnopqrstuvwxyz ") + ['"', "\\", "\n", "\t", "\u00e9", "\u00e0", "\u2014"]
    weights = [1] * 27 + [12, 12, 3, 1, 4, 2, 2]
    text = "".join(rng.choices(chars, weights, k=nbytes))
    cut = text.encode()[:nbytes].decode(errors="ignore")
    return cut + "." * (nbytes - len(cut.encode()))


def emitter_at_bounds(name):
    """A particle emitter at its bounds: 100,000 particles at its start, as many emitted a second,
    each living 30 to 60 s."""
    t = placed(template("fxParticleEmitter"), name)
    t["Properties"].pop("Source", None)
    t["Properties"].update({"InitialCount": 100000, "Emission": 100000, "Particle Max": 100000,
                            "LifeTime Min": 30.0, "LifeTime Max": 60.0})
    return t


def flock_at_bounds(name):
    """A flock of 2,000 boids without trails."""
    t = placed(template("fxSwarm"), name)
    t["Properties"].update({"BoidCount": 2000, "DrawLength": 0})
    return t


def flock_with_trails(name):
    """A flock of 2,000 boids with trails of 1,000 points."""
    t = placed(template("fxSwarm"), name)
    t["Properties"].update({"BoidCount": 2000, "DrawLength": 1000})
    return t


def nested(root, name, items):
    """An fxSequence item playing a timeline of the items given, written beside the demo's."""
    path = os.path.join(root, "Data/seq/%s.seq" % name)
    with open(path, "w") as f:
        json.dump({"Items": items}, f)
    t = placed(template("fxSequence"), name)
    t["Properties"]["Sequence File"] = "Data/seq/%s.seq" % name
    return t


def nested_levels(root, name, levels):
    """Three nested timelines to a level; at the last, three emitters at their bounds and a flock."""
    if levels == 0:
        return [emitter_at_bounds("%se%d" % (name, i)) for i in range(3)] + [flock_at_bounds(name + "f")]
    return [nested(root, "%s%d" % (name, i), nested_levels(root, "%s%d" % (name, i), levels - 1)) for i in range(3)]


def sims_at_bounds(n, only=None):
    """n of each simulation class besides the emitter, the flock and the game, at their attributes'
    bounds, and the circle whose shape the attractors take (only: the classes kept, all if None)."""
    items = [placed(template("fxCircle"), "Shape")]
    bounds = {
        "fxLorenz": {"Dot/CountStart": 500, "Dot/CountMax": 100000, "Dot/SpawnPerSec": 100000,
                     "Input0/FxName": "Shape", "Input1/FxName": "Shape", "Input2/FxName": "Shape",
                     "Input0/Points": 100000, "Input1/Points": 100000, "Input2/Points": 100000},
        "fxSea": {"WaveCount": 4096, "WaveResolution": 4096},
        "fxBackCircuit": {"Electron/Count": 10000},
        "fxBBC": {"Item Count": 1000},
        "fxTunnelPattern3d": {"Design/CircleCount": 128, "Design/PointPerCircle": 128},
        "fxECG": {}, "nanoSVGScene": {}, "rvEyesUniverse": {}, "fxAnimation": {},
    }
    for cls, values in bounds.items():
        if only is not None and cls not in only:
            continue
        for i in range(n):
            t = placed(template(cls), "%s%d" % (cls, i))
            t["Properties"].update(values)
            items.append(t)
    return items


def case_items(case, root):
    if case == "seas-svg20":
        seas = sims_at_bounds(20, ["fxSea"])
        machines = sims_at_bounds(20, ["nanoSVGScene"])[1:]
        return seas[:1] + [item for pair in zip(seas[1:], machines) for item in pair]
    if case == "emitters50":
        return [emitter_at_bounds("Emitter%d" % i) for i in range(50)]
    if case == "emitters-nested":
        return [nested(root, "Five%d" % k, [emitter_at_bounds("Emitter%d" % i) for i in range(5)]) for k in range(20)]
    if case == "nested3":
        return nested_levels(root, "N", 3)
    if case == "flocks50":
        return [flock_at_bounds("Flock%d" % i) for i in range(50)]
    if case == "flocks1000":
        return [flock_with_trails("Flock%d" % i) for i in range(1000)]
    if case == "stars":
        t = placed(template("fxStarField"), "Stars")
        return [placed(t, "Stars%d" % i) for i in range(20)]
    if case == "extruder":
        t = placed(template("fxExtruder"), "Bust")
        t["Properties"]["Loop"] = True
        return [placed(t, "Bust%d" % i) for i in range(5000)]
    if case == "obj":
        # A model at the corner bound: 16,384 quads (65,536 corners) on a grid.
        path = os.path.join(root, "Data/meshes/corner.obj")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        n = 128
        with open(path, "w") as f:
            for y in range(n + 1):
                for x in range(n + 1):
                    f.write("v %g %g 0\n" % (x - n / 2, y - n / 2))
            for y in range(n):
                for x in range(n):
                    a = y * (n + 1) + x + 1
                    f.write("f %d %d %d %d\n" % (a, a + 1, a + n + 2, a + n + 1))
        t = placed(template("fxObjLoader"), "Obj")
        t["Properties"]["OBJ"] = "./Data/meshes/corner.obj"
        return [placed(t, "Obj%d" % i) for i in range(200)]
    if case == "rehearsal":
        kinds = ["fxCircle", "fxBackGrid", "fxLorenz", "fxSwarm", "fxText", "fxJoyDivision", "fxECG",
                 "fxHorizonBorealis", "fxFractal", "fxAmbientParticles", "fxTunnelPattern3d"]
        items = []
        for i in range(42):
            items.append(vary(placed(template("fxStarField"), "Stars%d" % i), i))
        i = 0
        while len(items) < 500:
            kind = kinds[i % len(kinds)]
            items.append(vary(placed(template(kind), "%s%d" % (kind, i)), i))
            i += 1
        return items
    if case in ("svg10", "svg30"):
        write_huge_svg(os.path.join(root, "Data/svg/huge.svg"))
        t = placed(template("fxSVG"), "Huge")
        t["Properties"]["SVG"] = "Data/svg/huge.svg"
        return [placed(t, "Huge%d" % i) for i in range(int(case[3:]))]
    if case == "texts":
        t = placed(template("fxText"), "Long")
        line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789\n"
        t["Properties"]["Text"] = (line * (100000 // len(line) + 1))[:100000]
        return [placed(t, "Long%d" % i) for i in range(2000)]
    if case == "captions":
        t = placed(template("fxText"), "Caption")
        items = [placed(t, "Caption%d" % i) for i in range(2000)]
        for i, item in enumerate(items):
            item["Properties"]["Text"] = escaped_caption(i)
        return items
    if case in ("gltf2000", "gltf1000"):
        meshes, primitives = (2000, 1) if case == "gltf2000" else (1, 1000)
        write_shared_gltf(os.path.join(root, "Data/meshes/shared.gltf"), meshes, primitives)
        t = placed(template("fxGLTFLoader"), "Shared")
        t["Properties"]["GLTF"] = "./Data/meshes/shared.gltf"
        return [t]
    if case == "gltf10x200":
        t = placed(template("fxGLTFLoader"), "Big")
        items = []
        for k in range(10):
            write_big_gltf(os.path.join(root, "Data/meshes/big%d.gltf" % k), 200 << 20)
            item = placed(t, "Big%d" % k)
            item["Properties"]["GLTF"] = "./Data/meshes/big%d.gltf" % k
            items.append(item)
        return items
    if case == "sims20":
        return sims_at_bounds(20)
    if case.startswith("sims20:"):
        return sims_at_bounds(20, case[len("sims20:"):].split(","))
    if case == "demo":
        return None
    raise SystemExit("unknown case " + case)


def make_root(case):
    return packed_root("xstop-%s-" % re.sub(r"[^A-Za-z0-9]", "_", case), lambda root: case_items(case, root))


def packed_root(prefix, make_items):
    """A folder of its own with the repository's data, its demo timeline the items make_items(root)
    gives (the demo's own for None), packed."""
    root = tempfile.mkdtemp(prefix=prefix)
    data = os.path.join(root, "Data")
    # The repository's data sources (copied: the packer writes beside them).
    shutil.copytree(os.path.join(REPO, "Data"), data, ignore=shutil.ignore_patterns("Morvane-ZQ4.sts", ".generated"))
    items = make_items(root)
    if items is not None:
        with open(os.path.join(data, "seq/_DemoFull_.seq"), "w") as f:
            json.dump({"Items": items}, f, indent=1)
    rec = os.path.join(data, "csv/startup-reads.csv")
    if os.path.exists(rec) and items is not None:
        os.remove(rec)
    subprocess.run([os.path.join(REPO, "tools/pack-data"), "--root", root, "--no-assets"], check=True,
                   stdout=subprocess.DEVNULL)
    return root


def start_x():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return server, ":" + number


def run_once(player, root, at, how, display):
    env = dict(os.environ, DISPLAY=display)
    t0 = time.time()
    proc = subprocess.Popen([player], cwd=root, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    while time.time() - t0 < at:
        if proc.poll() is not None:
            return None, "ended by itself at %.1f s (rc %d): %s" % (time.time() - t0, proc.returncode,
                                                                     proc.stderr.read()[-400:])
        time.sleep(0.01)
    asked = time.time()
    read_at_stop = read_megabytes(proc.pid)
    if how == "esc":
        subprocess.run(["xdotool", "key", "Escape"], env=env)
    else:
        proc.send_signal(signal.SIGTERM if how == "term" else signal.SIGINT)
    try:
        proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return 60.0, "killed after 60 s"
    took = time.time() - asked
    err = proc.stderr.read()
    return took, "read %s MB, rc %d%s" % ("%.0f" % read_at_stop if read_at_stop is not None else "-", proc.returncode,
                                         (": " + err.strip()[-300:]) if err.strip() else "")


def read_megabytes(pid):
    """What the process has read from files so far (rchar of /proc/PID/io), in MB, or None."""
    try:
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1]) / 1048576.0
    except OSError:
        return None
    return None


def measure(player, root, end, display):
    """(peak resident MB, seconds to the first frame shown) of a play of `end` seconds."""
    log = os.path.join(root, "frames.log")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", MORVANE_TEST_HOOK="end=%g" % end,
               MORVANE_FRAME_LOG=log)
    t0 = time.time()
    proc = subprocess.Popen(["/usr/bin/time", "-v", player], cwd=root, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    playing = None
    for line in proc.stdout:
        if playing is None and line.startswith("test hook: playing"):
            playing = time.time() - t0
    err = proc.stderr.read()
    proc.wait()
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    first = None
    frames = []
    if playing is not None and os.path.exists(log):
        frames = [line.split() for line in open(log) if line.strip()]
        first = (playing, float(frames[0][1]) / 1000.0 if frames else 0.0)
    warnings = [line for line in err.splitlines() if line.startswith("morvane:")]
    return (int(peak.group(1)) / 1024.0 if peak else None), first, warnings, [float(f[1]) / 1000.0 for f in frames]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case")
    ap.add_argument("player")
    ap.add_argument("--at", default="4,12")
    ap.add_argument("--how", default="term")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--root")
    ap.add_argument("--make-root", action="store_true")
    ap.add_argument("--measure", action="store_true")
    ap.add_argument("--end", type=float, default=3.0)
    a = ap.parse_args()
    if a.make_root:
        print(make_root(a.case))
        return
    root = a.root or make_root(a.case)
    server, display = start_x()
    try:
        if a.measure:
            peak, first, warnings, frames = measure(os.path.abspath(a.player), root, a.end, display)
            print("%s: peak %s MB, first frame %s" % (
                a.case, "%.0f" % peak if peak else "-",
                "%.2f s (its update done at %.2f s, the frame %.2f s long)" % (sum(first), first[0], first[1])
                if first is not None else "-"))
            if frames:
                print("  %d frames, the median %.2f s, the longest %.2f s" % (
                    len(frames), sorted(frames)[len(frames) // 2], max(frames)))
            for line in warnings[:12]:
                print("  " + line)
            return
        for at in [float(x) for x in a.at.split(",")]:
            for r in range(a.runs):
                took, what = run_once(os.path.abspath(a.player), root, at, a.how, display)
                print("%s %s at %4.1f s: %s s  (%s)" % (a.case, a.how, at, "%.2f" % took if took is not None else "-", what),
                      flush=True)
    finally:
        server.kill()
        server.wait()
        if not a.root:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
