#!/usr/bin/env python3
"""Writes the small skinned glTF models the model-runtime tests load.

Output (deterministic, committed): tests/data/gltf/
  skinned.gltf + skinned.bin   JSON model with an external buffer
  skinned.glb                  the same model as one binary file
  truncated.glb                the binary file cut short (a failed load)
  accessors.gltf               a cube and seven copies of it, each with one accessor that
                               would make a draw read past what the file holds
The glTF fuzz target takes every file here as a seed too (fuzz/fuzz.cmake), read from here.

The model: a root node given by a matrix (translate (0,0,5) x scale 2) holding a
two-bone chain Hip -> Knee (each translated (0,1,0)) and a skinned mesh node Body.
A node "Stray" lies outside the scene. Animation 0 "Bend" (0..2 s) moves the hip
and turns the knee about Z; animation 1 (unnamed, 0..1 s) moves the hip sideways
scales the knee by a STEP sampler and moves the knee up.
"""
import base64
import json
import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "gltf")


class Blob:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def add(self, fmt, values, comp, typ, count, target=None, minmax=False):
        while len(self.data) % 4:
            self.data += b"\0"
        raw = struct.pack("<" + fmt * len(values), *values)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(raw)}
        if target:
            view["target"] = target
        self.views.append(view)
        self.data += raw
        acc = {"bufferView": len(self.views) - 1, "componentType": comp, "count": count, "type": typ}
        if minmax:
            acc["min"] = [min(values)]
            acc["max"] = [max(values)]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def quat_z(deg):
    h = math.radians(deg) / 2
    return [0.0, 0.0, math.sin(h), math.cos(h)]


def build():
    FLOAT, USHORT = 5126, 5123
    b = Blob()
    # A quad of four vertices along the bones; vertex 2 at (0,2,0) is shared half/half.
    pos = [-0.5, 0, 0, 0.5, 0, 0, 0, 2, 0, 0, 3, 0]
    p_pos = b.add("f", pos, FLOAT, "VEC3", 4, 34962)
    b.accessors[p_pos]["min"] = [-0.5, 0, 0]
    b.accessors[p_pos]["max"] = [0.5, 3, 0]
    p_joints = b.add("H", [0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0], USHORT, "VEC4", 4, 34962)
    p_weights = b.add("f", [1, 0, 0, 0, 1, 0, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0], FLOAT, "VEC4", 4, 34962)
    p_uv0 = b.add("f", [0, 0, 1, 0, 0, 1, 1, 1], FLOAT, "VEC2", 4, 34962)
    p_uv1 = b.add("f", [9, 9, 8, 8, 7, 7, 6, 6], FLOAT, "VEC2", 4, 34962)
    p_idx = b.add("H", [0, 1, 2, 1, 3, 2], USHORT, "SCALAR", 6, 34963)
    ibm = []
    for y in (-1.0, -2.0):  # inverse of the joints' bind translations in mesh space
        ibm += [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, y, 0, 1]
    p_ibm = b.add("f", ibm, FLOAT, "MAT4", 2)

    t3 = b.add("f", [0, 1, 2], FLOAT, "SCALAR", 3, minmax=True)
    hip_t = b.add("f", [0, 1, 0, 0, 2, 0, 0, 4, 0], FLOAT, "VEC3", 3)
    knee_r = b.add("f", quat_z(0) + quat_z(90) + quat_z(180), FLOAT, "VEC4", 3)
    t2 = b.add("f", [0, 1], FLOAT, "SCALAR", 2, minmax=True)
    hip_t2 = b.add("f", [0, 1, 0, 1, 1, 0], FLOAT, "VEC3", 2)
    knee_s = b.add("f", [1, 1, 1, 2, 2, 2], FLOAT, "VEC3", 2)
    knee_t = b.add("f", [0, 1, 0, 0, 2, 0], FLOAT, "VEC3", 2)

    m = 2.0
    gltf = {
        "asset": {"version": "2.0", "generator": "make-gltf-fixtures"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Root", "matrix": [m, 0, 0, 0, 0, m, 0, 0, 0, 0, m, 0, 0, 0, 5, 1], "children": [1, 3]},
            {"name": "Hip", "translation": [0, 1, 0], "children": [2]},
            {"name": "Knee", "translation": [0, 1, 0]},
            {"name": "Body", "mesh": 0, "skin": 0},
            {"name": "Stray", "translation": [9, 9, 9]},
        ],
        "meshes": [{"primitives": [{
            "attributes": {"POSITION": p_pos, "JOINTS_0": p_joints, "WEIGHTS_0": p_weights,
                           "TEXCOORD_0": p_uv0, "TEXCOORD_1": p_uv1},
            "indices": p_idx}]}],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": p_ibm}],
        "animations": [
            {"name": "Bend",
             "samplers": [{"input": t3, "output": hip_t, "interpolation": "LINEAR"},
                          {"input": t3, "output": knee_r, "interpolation": "LINEAR"}],
             "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}},
                          {"sampler": 1, "target": {"node": 2, "path": "rotation"}},
                          {"sampler": 0, "target": {"node": 4, "path": "translation"}}]},
            {"samplers": [{"input": t2, "output": hip_t2, "interpolation": "LINEAR"},
                          {"input": t2, "output": knee_s, "interpolation": "STEP"},
                          {"input": t2, "output": knee_t}],
             "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}},
                          {"sampler": 1, "target": {"node": 2, "path": "scale"}},
                          {"sampler": 2, "target": {"node": 2, "path": "translation"}}]},
        ],
        "accessors": b.accessors,
        "bufferViews": b.views,
        "buffers": [{"byteLength": len(b.data)}],
    }
    while len(b.data) % 4:
        b.data += b"\0"
    return gltf, bytes(b.data)


# The cases of accessors.gltf: mesh k (drawn by node k, alone in scene k) is the good cube of mesh 0
# with the attributes, indices or morph target given replaced. The last scene holds every node.
ACCESSOR_CASES = [
    ("good", {}),
    ("index past the end", {"indices": "past"}),
    ("one index of 255", {"indices": "byte255"}),
    ("short normal", {"NORMAL": "normal12"}),
    ("short texcoord", {"TEXCOORD_0": "uv12"}),
    ("joint past the skin", {"JOINTS_0": "joint2"}),
    ("short morph target", {"target": "zero12"}),
    ("joint past the poses (no skin)", {"JOINTS_0": "joint70", "skin": None}),
    ("half the cube, short attributes that hold it",
     {"indices": "half", "NORMAL": "normal12", "TEXCOORD_0": "uv12", "target": "zero12"}),
]


def build_accessors():
    """A cube of 24 vertices (four a face, the faces along z first) and 36 indices, side 2 about
    the origin, skinned to two joints, with one morph target; and the accessors the cases swap in."""
    FLOAT, UBYTE, USHORT = 5126, 5121, 5123
    b = Blob()
    pos, nrm, uv = [], [], []
    for axis in (2, 0, 1):
        for sign in (1, -1):
            n = [0, 0, 0]
            n[axis] = sign
            u, v = (axis + 1) % 3, (axis + 2) % 3
            for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]
                p[axis], p[u], p[v] = sign, du, dv
                pos += p
                nrm += n
                uv += [(du + 1) / 2, (dv + 1) / 2]
    idx = []
    for face in range(6):
        o = face * 4
        idx += [o, o + 1, o + 2, o, o + 2, o + 3]
    joints = [0, 1, 0, 0] * 24
    weights = [0.5, 0.5, 0, 0] * 24
    a = {}
    a["pos"] = b.add("f", pos, FLOAT, "VEC3", 24, 34962)
    b.accessors[a["pos"]]["min"] = [-1, -1, -1]
    b.accessors[a["pos"]]["max"] = [1, 1, 1]
    a["normal"] = b.add("f", nrm, FLOAT, "VEC3", 24, 34962)
    a["uv"] = b.add("f", uv, FLOAT, "VEC2", 24, 34962)
    a["joints"] = b.add("H", joints, USHORT, "VEC4", 24, 34962)
    a["weights"] = b.add("f", weights, FLOAT, "VEC4", 24, 34962)
    a["indices"] = b.add("H", idx, USHORT, "SCALAR", 36, 34963)
    a["zero"] = b.add("f", [0] * 72, FLOAT, "VEC3", 24, 34962)
    # Every index past the 24 vertices, the first 65535; then the good indices but one, as bytes.
    a["past"] = b.add("H", [65535 - i * 1000 for i in range(36)], USHORT, "SCALAR", 36, 34963)
    a["byte255"] = b.add("B", idx[:17] + [255] + idx[18:], UBYTE, "SCALAR", 36, 34963)
    # The first three faces, vertices 0 to 11 (drawn with the short attributes); half the vertices.
    a["half"] = b.add("H", idx[:18], USHORT, "SCALAR", 18, 34963)
    a["normal12"] = b.add("f", nrm[:36], FLOAT, "VEC3", 12, 34962)
    a["uv12"] = b.add("f", uv[:24], FLOAT, "VEC2", 12, 34962)
    a["zero12"] = b.add("f", [0] * 36, FLOAT, "VEC3", 12, 34962)
    # Joint 2 of a skin of two (vertex 5's second joint); joint 70, past 65 poses.
    a["joint2"] = b.add("H", joints[:21] + [2] + joints[22:], USHORT, "VEC4", 24, 34962)
    a["joint70"] = b.add("H", joints[:21] + [70] + joints[22:], USHORT, "VEC4", 24, 34962)

    meshes, nodes, scenes = [], [], []
    for k, (name, swap) in enumerate(ACCESSOR_CASES):
        attributes = {"POSITION": a["pos"], "NORMAL": a["normal"], "TEXCOORD_0": a["uv"],
                      "JOINTS_0": a["joints"], "WEIGHTS_0": a["weights"]}
        for key in ("NORMAL", "TEXCOORD_0", "JOINTS_0"):
            if key in swap:
                attributes[key] = a[swap[key]]
        prim = {"attributes": attributes, "indices": a[swap.get("indices", "indices")],
                "targets": [{"POSITION": a[swap.get("target", "zero")]}]}
        meshes.append({"name": name, "primitives": [prim], "weights": [0]})
        node = {"name": name, "mesh": k}
        if "skin" not in swap:
            node["skin"] = 0
        nodes.append(node)
    n = len(nodes)
    nodes += [{"name": "J0"}, {"name": "J1", "translation": [0, 1, 0]}]
    for k in range(n):
        scenes.append({"nodes": [k, n, n + 1]})
    scenes.append({"nodes": list(range(n + 2))})
    while len(b.data) % 4:
        b.data += b"\0"
    uri = "data:application/octet-stream;base64," + base64.b64encode(bytes(b.data)).decode()
    return {
        "asset": {"version": "2.0", "generator": "make-gltf-fixtures"},
        "scene": len(scenes) - 1,
        "scenes": scenes,
        "nodes": nodes,
        "meshes": meshes,
        "skins": [{"joints": [n, n + 1]}],
        "accessors": b.accessors,
        "bufferViews": b.views,
        "buffers": [{"byteLength": len(b.data), "uri": uri}],
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    gltf, data = build()
    gltf["buffers"][0]["uri"] = "skinned.bin"
    with open(os.path.join(OUT, "skinned.gltf"), "w") as f:
        json.dump(gltf, f, indent=1, sort_keys=True)
        f.write("\n")
    with open(os.path.join(OUT, "skinned.bin"), "wb") as f:
        f.write(data)
    del gltf["buffers"][0]["uri"]
    js = json.dumps(gltf, sort_keys=True, separators=(",", ":")).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    body = struct.pack("<II", len(js), 0x4E4F534A) + js + struct.pack("<II", len(data), 0x004E4942) + data
    glb = struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body
    with open(os.path.join(OUT, "skinned.glb"), "wb") as f:
        f.write(glb)
    with open(os.path.join(OUT, "truncated.glb"), "wb") as f:
        f.write(glb[: len(glb) - 40])
    with open(os.path.join(OUT, "accessors.gltf"), "w") as f:
        json.dump(build_accessors(), f, indent=1, sort_keys=True)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
