#!/usr/bin/env python3
"""Writes the small glTF models the fixture check runs through the Khronos validator and the reader
(tools/check-gltf-fixtures.py): one model a case, most of them one triangle.

Output (deterministic, committed): tests/data/gltf/cases/
  ok-*.gltf / .glb / .bin     models of the common shapes a file may take, each one the validator
                              passes: indexed, unindexed, interleaved, sparse (with and without a
                              view), a binary file, an external buffer, a data URI, skinned,
                              animated, morph targets, two scenes, every index size, a strip
  int-*.gltf                  an integer field written as a number of whole value in another
                              spelling (0.0, 0e0, 3.0, 3e0, -0): the validator passes each
  bad-*.gltf / .glb           one fault a draw would meet: an accessor past its view, an index past
                              the vertices, a view past its buffer, a stride below the element, no
                              POSITION, an unknown component type, a URI that names nothing or is
                              no data URI, "bufferView": null or -1, a reference out of range, texture
                              coordinates of 32-bit integers, more or fewer key values than key times,
                              key times not of floats, inverse bind matrices not MAT4, indices at an
                              odd byte, positions at an infinity, a data URI's media type not
                              type/subtype, a node of a matrix and a translation both, a skin
                              on a mesh of no joints, a scene of no nodes...
  other-*.gltf                a fault outside what the reader draws (a material, an image, a view's
                              target, morph weights, a view nothing reads, a name, the number of a
                              set of texture coordinates, a buffer's media type)
The glTF fuzz target takes every file here as a seed too (its seeds are the folder tests/data/gltf).

A number is written as spelled where the case asks (Raw("0e0")): json would write 0.0 as 0.0 and
never 0e0 or -0. So are numbers past what a double holds (1e400, -1e400, 1,000 digits: bad-*-1e400 and
the like, in a required count, an optional skin, a node's translation, an accessor's max, and
other-view-target-1e400), beside a component type of 0; the validator throws on one where it wants an
integer.
"""
import base64
import json
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "gltf", "cases")

FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963
MIME = "data:application/octet-stream;base64,"


class Raw(str):
    """A number written as this text in the model."""


def write_json(value):
    """The model as text, every Raw value spelled as it says."""
    raws = []

    def mark(v):
        if isinstance(v, Raw):
            raws.append(str(v))
            return "@@raw%d@@" % (len(raws) - 1)
        if isinstance(v, dict):
            return {k: mark(x) for k, x in v.items()}
        if isinstance(v, list):
            return [mark(x) for x in v]
        return v

    text = json.dumps(mark(value), indent=1, sort_keys=True)
    for i, r in enumerate(raws):
        text = text.replace('"@@raw%d@@"' % i, r)
    return text + "\n"


class Model:
    """A model and the bytes of its one buffer, its views and accessors added in order."""

    def __init__(self):
        self.data = bytearray()
        self.extra_length = 0  # what the buffer's byteLength says past its bytes
        self.gltf = {
            "asset": {"version": "2.0", "generator": "make-gltf-cases"},
            "scene": 0,
            "scenes": [{"nodes": [0]}],
            "nodes": [{"mesh": 0}],
            "meshes": [{"primitives": [{"attributes": {}}]}],
            "accessors": [],
            "bufferViews": [],
            "buffers": [],
        }

    def view(self, raw, target=None, stride=None):
        while len(self.data) % 4:
            self.data += b"\0"
        v = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(raw)}
        if target:
            v["target"] = target
        if stride:
            v["byteStride"] = stride
        self.data += raw
        self.gltf["bufferViews"].append(v)
        return len(self.gltf["bufferViews"]) - 1

    def accessor(self, fmt, values, comp, typ, count, target=None, minmax=None, stride=None):
        view = self.view(struct.pack("<" + fmt * len(values), *values), target, stride)
        a = {"bufferView": view, "componentType": comp, "count": count, "type": typ}
        if minmax:
            a["min"], a["max"] = minmax
        self.gltf["accessors"].append(a)
        return len(self.gltf["accessors"]) - 1

    @property
    def prim(self):
        return self.gltf["meshes"][0]["primitives"][0]

    def finish(self, uri="data"):
        """The buffer as a data URI ("data"), an external file (its name) or a GLB's chunk (None)."""
        while len(self.data) % 4:
            self.data += b"\0"
        buf = {"byteLength": len(self.data) + self.extra_length}
        if uri == "data":
            buf["uri"] = MIME + base64.b64encode(bytes(self.data)).decode()
        elif uri:
            buf["uri"] = uri
        self.gltf["buffers"] = [buf]
        return self


TRIANGLE = [0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
TRIANGLE_BOUNDS = ([0.0, 0.0, 0.0], [1.0, 1.0, 0.0])


def triangle(indexed=True):
    """Accessor 0: three positions; accessor 1: their indices 0 1 2 as unsigned shorts."""
    m = Model()
    m.prim["attributes"]["POSITION"] = m.accessor("f", TRIANGLE, FLOAT, "VEC3", 3, ARRAY_BUFFER, TRIANGLE_BOUNDS)
    if indexed:
        m.prim["indices"] = m.accessor("H", [0, 1, 2], USHORT, "SCALAR", 3, ELEMENT_ARRAY_BUFFER)
    return m


def quad_strip():
    m = Model()
    pos = [0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0]
    m.prim["attributes"]["POSITION"] = m.accessor("f", pos, FLOAT, "VEC3", 4, ARRAY_BUFFER,
                                                  ([0.0, 0.0, 0.0], [1.0, 1.0, 0.0]))
    m.prim["mode"] = 5
    return m


def indices_of(fmt, comp):
    m = triangle(indexed=False)
    m.prim["indices"] = m.accessor(fmt, [0, 1, 2], comp, "SCALAR", 3, ELEMENT_ARRAY_BUFFER)
    return m


def interleaved():
    """Positions and normals in one view, 24 bytes apart."""
    m = Model()
    raw = b""
    for i in range(3):
        raw += struct.pack("<3f", *TRIANGLE[3 * i:3 * i + 3]) + struct.pack("<3f", 0.0, 0.0, 1.0)
    view = m.view(raw, ARRAY_BUFFER, stride=24)
    m.gltf["accessors"] += [
        {"bufferView": view, "componentType": FLOAT, "count": 3, "type": "VEC3",
         "min": TRIANGLE_BOUNDS[0], "max": TRIANGLE_BOUNDS[1]},
        {"bufferView": view, "byteOffset": 12, "componentType": FLOAT, "count": 3, "type": "VEC3"},
    ]
    m.prim["attributes"] = {"POSITION": 0, "NORMAL": 1}
    m.prim["indices"] = m.accessor("H", [0, 1, 2], USHORT, "SCALAR", 3, ELEMENT_ARRAY_BUFFER)
    return m


def sparse(with_view=True, indices=(1,), values=((2.0, 0.0, 0.0),)):
    """The triangle's positions with vertices replaced by a sparse part (without a view: zeros
    under it)."""
    m = triangle()
    flat = [c for v in values for c in v]
    si = m.view(struct.pack("<%dH" % len(indices), *indices))
    sv = m.view(struct.pack("<%df" % len(flat), *flat))
    pos = m.gltf["accessors"][0]
    base = list(TRIANGLE) if with_view else [0.0] * 9
    for i, v in zip(indices, values):
        base[3 * i:3 * i + 3] = v
    pos["min"] = [min(base[k::3]) for k in range(3)]
    pos["max"] = [max(base[k::3]) for k in range(3)]
    if not with_view:
        del pos["bufferView"]
    pos["sparse"] = {"count": len(indices),
                     "indices": {"bufferView": si, "componentType": USHORT},
                     "values": {"bufferView": sv}}
    return m


def skinned():
    """The triangle on two joints, vertex 2 on the second; the second joint turned by an animation."""
    m = triangle()
    m.prim["attributes"]["JOINTS_0"] = m.accessor("B", [0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0], UBYTE, "VEC4", 3,
                                                  ARRAY_BUFFER)
    m.prim["attributes"]["WEIGHTS_0"] = m.accessor("f", [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0], FLOAT, "VEC4", 3,
                                                   ARRAY_BUFFER)
    ibm = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] + [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1]
    ibm_acc = m.accessor("f", ibm, FLOAT, "MAT4", 2)
    times = m.accessor("f", [0.0, 1.0], FLOAT, "SCALAR", 2, minmax=([0.0], [1.0]))
    turns = m.accessor("f", [0, 0, 0, 1, 0, 0, 0.7071068, 0.7071068], FLOAT, "VEC4", 2)
    m.gltf["nodes"] = [{"mesh": 0, "skin": 0}, {"name": "J0", "children": [2]},
                       {"name": "J1", "translation": [0.0, 1.0, 0.0]}]
    m.gltf["scenes"] = [{"nodes": [0, 1]}]
    m.gltf["skins"] = [{"joints": [1, 2], "inverseBindMatrices": ibm_acc, "skeleton": 1}]
    m.gltf["animations"] = [{"samplers": [{"input": times, "output": turns}],
                             "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]}]
    return m


def animated():
    """The triangle moved, turned and scaled by the three kinds of sampler."""
    m = triangle()
    t = m.accessor("f", [0.0, 1.0], FLOAT, "SCALAR", 2, minmax=([0.0], [1.0]))
    move = m.accessor("f", [0, 0, 0, 0, 2, 0], FLOAT, "VEC3", 2)
    turn = m.accessor("f", [0, 0, 0, 1, 0, 0, 1, 0], FLOAT, "VEC4", 2)
    # CUBICSPLINE: in-tangent, value, out-tangent for each key.
    grow = m.accessor("f", [0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0], FLOAT, "VEC3", 6)
    m.gltf["animations"] = [{
        "name": "Move",
        "samplers": [{"input": t, "output": move, "interpolation": "LINEAR"},
                     {"input": t, "output": turn, "interpolation": "STEP"},
                     {"input": t, "output": grow, "interpolation": "CUBICSPLINE"}],
        "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}},
                     {"sampler": 1, "target": {"node": 0, "path": "rotation"}},
                     {"sampler": 2, "target": {"node": 0, "path": "scale"}}]}]
    return m


def morph():
    """One morph target moving vertex 2 up, its weight animated."""
    m = triangle()
    target = m.accessor("f", [0, 0, 0, 0, 0, 0, 0, 1, 0], FLOAT, "VEC3", 3, ARRAY_BUFFER,
                        ([0.0, 0.0, 0.0], [0.0, 1.0, 0.0]))
    m.prim["targets"] = [{"POSITION": target}]
    m.gltf["meshes"][0]["weights"] = [0.5]
    t = m.accessor("f", [0.0, 1.0], FLOAT, "SCALAR", 2, minmax=([0.0], [1.0]))
    w = m.accessor("f", [0.0, 1.0], FLOAT, "SCALAR", 2)
    m.gltf["animations"] = [{"samplers": [{"input": t, "output": w}],
                             "channels": [{"sampler": 0, "target": {"node": 0, "path": "weights"}}]}]
    return m


def two_scenes():
    """Scene 1 (the one shown) holds a node with the triangle under a parent; scene 0 another."""
    m = triangle()
    m.gltf["nodes"] = [{"mesh": 0}, {"children": [2], "translation": [1.0, 0.0, 0.0]}, {"mesh": 0}]
    m.gltf["scenes"] = [{"nodes": [0]}, {"name": "shown", "nodes": [1]}]
    m.gltf["scene"] = 1
    return m


def glb(m):
    """The model as one binary file, its buffer the BIN chunk."""
    js = json.dumps(m.gltf, sort_keys=True, separators=(",", ":")).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    data = bytes(m.data)
    body = struct.pack("<II", len(js), 0x4E4F534A) + js + struct.pack("<II", len(data), 0x004E4942) + data
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def edit(fn, **kw):
    """The triangle changed by fn(model, accessors, views)."""
    m = triangle(**kw)
    fn(m, m.gltf["accessors"], m.gltf["bufferViews"])
    return m


def set_path(obj, keys, value):
    for k in keys[:-1]:
        obj = obj[k]
    obj[keys[-1]] = value


def spelled(keys, text):
    """The triangle with the number at keys written as text."""
    return lambda m, a, v: set_path(m.gltf, keys, Raw(text))


def material_bad(m, a, v):
    m.gltf["materials"] = [{"pbrMetallicRoughness": {"baseColorFactor": [1.0, 1.0]}}]
    m.prim["material"] = 0


def image_missing(m, a, v):
    m.gltf["images"] = [{"uri": "no-such-image.png"}]
    m.gltf["textures"] = [{"source": 0}]
    m.gltf["materials"] = [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}]
    m.prim["material"] = 0
    m.prim["attributes"]["TEXCOORD_0"] = m.accessor("f", [0, 0, 1, 0, 0, 1], FLOAT, "VEC2", 3, ARRAY_BUFFER)


def no_position(m, a, v):
    m.prim["attributes"] = {"NORMAL": m.accessor("f", [0, 0, 1] * 3, FLOAT, "VEC3", 3, ARRAY_BUFFER)}


def unequal_counts(m, a, v):
    m.prim["attributes"]["NORMAL"] = m.accessor("f", [0, 0, 1] * 2, FLOAT, "VEC3", 2, ARRAY_BUFFER)


def joints_past_skin(m, a, v):
    m.prim["attributes"]["JOINTS_0"] = m.accessor("B", [0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0], UBYTE, "VEC4", 3,
                                                  ARRAY_BUFFER)
    m.prim["attributes"]["WEIGHTS_0"] = m.accessor("f", [1, 0, 0, 0] * 3, FLOAT, "VEC4", 3, ARRAY_BUFFER)
    m.gltf["nodes"] = [{"mesh": 0, "skin": 0}, {"name": "J0"}]
    m.gltf["scenes"] = [{"nodes": [0, 1]}]
    m.gltf["skins"] = [{"joints": [1]}]


def texcoord_uint(m, a, v):
    m.prim["attributes"]["TEXCOORD_0"] = m.accessor("I", [0, 0, 1, 0, 0, 1], UINT, "VEC2", 3, ARRAY_BUFFER)


def output_short(m, a, v):
    """Two key times, one value."""
    t = m.accessor("f", [0.0, 1.0], FLOAT, "SCALAR", 2, minmax=([0.0], [1.0]))
    out = m.accessor("f", [0, 0, 0], FLOAT, "VEC3", 1)
    m.gltf["animations"] = [{"samplers": [{"input": t, "output": out}],
                             "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}]


def skin_ibm_vec3(m, a, v):
    """The skinned triangle with its inverse bind matrices read as 3-vectors."""
    skin = m.gltf["skins"][0]
    ibm = a[skin["inverseBindMatrices"]]
    ibm.update(type="VEC3", count=8)


def unskinned_mesh(m, a, v):
    """The skinned model's mesh without its joints and weights, its node's skin kept."""
    del m.prim["attributes"]["JOINTS_0"]
    del m.prim["attributes"]["WEIGHTS_0"]


def matrix_and_translation(m, a, v):
    """A second node drawing the triangle, given by a matrix and a translation both."""
    m.gltf["nodes"].append({"mesh": 0, "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1],
                            "translation": [2.0, 0.0, 0.0]})
    m.gltf["scenes"] = [{"nodes": [0, 1]}]


def sampler(m, times, values, kind, interpolation="LINEAR"):
    """The triangle moved by one sampler of these key times and values (kind: the output's type)."""
    t = m.accessor("f", times, FLOAT, "SCALAR", len(times), minmax=([min(times)], [max(times)]))
    size = {"VEC3": 3, "VEC4": 4}[kind]
    out = m.accessor("f", values, FLOAT, kind, len(values) // size)
    m.gltf["animations"] = [{"samplers": [{"input": t, "output": out, "interpolation": interpolation}],
                             "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}]
    return t


def input_vec2(m, a, v):
    """Key times read as 2-vectors: two times of the view's four floats."""
    t = sampler(m, [0.0, 0.5, 1.0, 1.5], [0, 0, 0, 0, 2, 0], "VEC3")
    a[t].update(type="VEC2", count=2)
    del a[t]["min"], a[t]["max"]


def indices_odd_offset(m, a, v):
    """The indices (unsigned shorts) from an odd byte of the buffer."""
    while len(m.data) % 4:
        m.data += b"\0"
    v.append({"buffer": 0, "byteOffset": len(m.data) + 1, "byteLength": 6, "target": ELEMENT_ARRAY_BUFFER})
    m.data += b"\0" + struct.pack("<3H", 0, 1, 2)
    a[1]["bufferView"] = len(v) - 1


def position_infinite(sign):
    def fn(m, a, v):
        values = list(TRIANGLE)
        values[4] = sign * float("inf")
        m.data[0:36] = struct.pack("<9f", *values)
    return fn


def view_unread_past_buffer(m, a, v):
    """A view no accessor reads, reaching past the buffer."""
    v.append({"buffer": 0, "byteOffset": 0, "byteLength": len(m.data) + 64})


def texcoord_1_alone(m, a, v):
    m.prim["attributes"]["TEXCOORD_1"] = m.accessor("f", [0, 0, 1, 0, 0, 1], FLOAT, "VEC2", 3, ARRAY_BUFFER)


def duplicate_channel(m, a, v):
    sampler(m, [0.0, 1.0], [0, 0, 0, 0, 2, 0], "VEC3")
    channels = m.gltf["animations"][0]["channels"]
    channels.append(dict(channels[0]))


def matrix_node_moved(m, a, v):
    sampler(m, [0.0, 1.0], [0, 0, 0, 0, 2, 0], "VEC3")
    m.gltf["nodes"][0]["matrix"] = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1]


def key_times_odd_offset(m, a, v):
    """Key times (floats) from byte 2 of a word of the buffer."""
    t = sampler(m, [0.0, 1.0], [0, 0, 0, 0, 2, 0], "VEC3")
    while len(m.data) % 4:
        m.data += b"\0"
    v.append({"buffer": 0, "byteOffset": len(m.data) + 2, "byteLength": 8})
    m.data += b"\0\0" + struct.pack("<2f", 0.0, 1.0)
    a[t]["bufferView"] = len(v) - 1


def stride_on(kind):
    """A stride on the view of a sampler's keys ("keys") or of the skin's matrices ("ibm")."""
    def fn(m, a, v):
        if kind == "keys":
            sampler(m, [0.0, 1.0], [0, 0, 0, 0, 2, 0], "VEC3")
            v[a[m.gltf["animations"][0]["samplers"][0]["output"]]["bufferView"]]["byteStride"] = 12
        else:
            v[a[m.gltf["skins"][0]["inverseBindMatrices"]]["bufferView"]]["byteStride"] = 64
    return fn


def shared_view_packed(m, a, v):
    """Positions and normals one after the other in one view, no stride."""
    v[0]["byteLength"] = 72
    m.data[36:36] = struct.pack("<9f", *([0.0, 0.0, 1.0] * 3))
    for view in v[1:]:
        view["byteOffset"] += 36
    a.append({"bufferView": 0, "byteOffset": 36, "componentType": FLOAT, "count": 3, "type": "VEC3"})
    m.prim["attributes"]["NORMAL"] = len(a) - 1


def weights_count(m, a, v):
    """One morph target, two default weights."""
    target = m.accessor("f", [0] * 9, FLOAT, "VEC3", 3, ARRAY_BUFFER, ([0.0, 0.0, 0.0], [0.0, 0.0, 0.0]))
    m.prim["targets"] = [{"POSITION": target}]
    m.gltf["meshes"][0]["weights"] = [0.5, 0.5]


def node_loop(m, a, v):
    m.gltf["nodes"] = [{"mesh": 0, "children": [1]}, {"children": [0]}]


def indices_with_stride(m, a, v):
    v[1]["byteStride"] = 4
    v[1]["byteLength"] = 10
    m.data += b"\0" * 4
    del v[1]["target"]


def stride_below_element(m, a, v):
    v[0]["byteStride"] = 4


def wrong_length_buffer(m, a, v):
    m.extra_length = 8  # the buffer says 8 bytes more than its URI holds


# (file name, what the model is). Every name is a case of the check; its expectation is the
# validator's, read by the check, not written here.
CASES = [
    # Shapes a file takes, each valid.
    ("ok-indexed.gltf", triangle),
    ("ok-unindexed.gltf", lambda: triangle(indexed=False)),
    ("ok-ubyte-indices.gltf", lambda: indices_of("B", UBYTE)),
    ("ok-uint-indices.gltf", lambda: indices_of("I", UINT)),
    ("ok-strip.gltf", quad_strip),
    ("ok-interleaved.gltf", interleaved),
    ("ok-sparse.gltf", sparse),
    ("ok-sparse-no-view.gltf", lambda: sparse(with_view=False, indices=(1, 2),
                                              values=((1.0, 0.0, 0.0), (0.0, 1.0, 0.0)))),
    ("ok-skinned.gltf", skinned),
    ("ok-animated.gltf", animated),
    ("ok-morph.gltf", morph),
    ("ok-two-scenes.gltf", two_scenes),
    # Integer fields in other spellings of a whole number.
    ("int-mesh-0.0.gltf", lambda: edit(spelled(["nodes", 0, "mesh"], "0.0"))),
    ("int-mesh-0e0.gltf", lambda: edit(spelled(["nodes", 0, "mesh"], "0e0"))),
    ("int-count-3.0.gltf", lambda: edit(spelled(["accessors", 0, "count"], "3.0"))),
    ("int-count-3e0.gltf", lambda: edit(spelled(["accessors", 0, "count"], "3e0"))),
    ("int-byteOffset-0.0.gltf", lambda: edit(spelled(["accessors", 0, "byteOffset"], "0.0"))),
    ("int-byteOffset-minus0.gltf", lambda: edit(spelled(["bufferViews", 0, "byteOffset"], "-0"))),
    ("int-indices-1.0.gltf", lambda: edit(spelled(["meshes", 0, "primitives", 0, "indices"], "1.0"))),
    # A component type none of glTF's; numbers past what a double holds (the validator throws on one
    # where it wants an integer).
    ("bad-component-type-0.gltf", lambda: edit(lambda m, a, v: a[0].update(componentType=0))),
    ("bad-count-1e400.gltf", lambda: edit(spelled(["accessors", 0, "count"], "1e400"))),
    ("bad-count-minus-1e400.gltf", lambda: edit(spelled(["accessors", 0, "count"], "-1e400"))),
    ("bad-count-1000-digits.gltf", lambda: edit(spelled(["accessors", 0, "count"], "9" * 1000))),
    ("bad-skin-1e400.gltf", lambda: edit(spelled(["nodes", 0, "skin"], "1e400"))),
    ("bad-translation-1e400.gltf", lambda: edit(spelled(["nodes", 0, "translation"], "[0, 1e400, 0]"))),
    ("bad-max-minus-1e400.gltf", lambda: edit(spelled(["accessors", 0, "max"], "[1.0, 1.0, -1e400]"))),
    ("other-view-target-1e400.gltf", lambda: edit(spelled(["bufferViews", 1, "target"], "1e400"))),
    # Faults a draw would meet.
    ("bad-accessor-past-view.gltf", lambda: edit(lambda m, a, v: a[0].update(count=4))),
    ("bad-accessor-offset-past-view.gltf", lambda: edit(lambda m, a, v: a[0].update(byteOffset=12))),
    ("bad-index-past-vertices.gltf", lambda: edit(lambda m, a, v: a[0].update(count=2))),
    ("bad-view-past-buffer.gltf", lambda: edit(lambda m, a, v: v[0].update(byteLength=400))),
    ("bad-buffer-length.gltf", lambda: edit(wrong_length_buffer)),
    ("bad-stride-below-element.gltf", lambda: edit(stride_below_element)),
    ("bad-indices-with-stride.gltf", lambda: edit(indices_with_stride)),
    ("bad-component-type.gltf", lambda: edit(lambda m, a, v: a[0].update(componentType=5130))),
    ("bad-indices-float.gltf", lambda: edit(lambda m, a, v: a[1].update(componentType=FLOAT))),
    ("bad-indices-vec3.gltf", lambda: edit(lambda m, a, v: a[1].update(type="VEC3", count=1))),
    ("bad-position-vec2.gltf", lambda: edit(lambda m, a, v: a[0].update(type="VEC2", count=3, min=[0, 0],
                                                                          max=[1, 0]))),
    ("bad-no-position.gltf", lambda: edit(no_position)),
    ("bad-unequal-counts.gltf", lambda: edit(unequal_counts)),
    ("bad-accessor-missing.gltf", lambda: edit(lambda m, a, v: m.prim["attributes"].update(POSITION=9))),
    ("bad-view-missing.gltf", lambda: edit(lambda m, a, v: a[0].update(bufferView=9))),
    ("bad-mesh-missing.gltf", lambda: edit(lambda m, a, v: m.gltf["nodes"][0].update(mesh=3))),
    ("bad-node-loop.gltf", lambda: edit(node_loop)),
    ("bad-child-of-two-parents.gltf",
     lambda: edit(lambda m, a, v: m.gltf.update(nodes=[{"children": [2]}, {"children": [2]}, {"mesh": 0}],
                                                scenes=[{"nodes": [0, 1]}]))),
    ("bad-mode.gltf", lambda: edit(lambda m, a, v: m.prim.update(mode=7))),
    ("bad-joints-past-skin.gltf", lambda: edit(joints_past_skin)),
    ("bad-texcoord-uint.gltf", lambda: edit(texcoord_uint)),
    ("bad-animation-output-short.gltf", lambda: edit(output_short)),
    ("bad-animation-output-long.gltf",
     lambda: edit(lambda m, a, v: sampler(m, [0.0, 1.0], [0, 0, 0, 0, 2, 0, 0, 4, 0], "VEC3"))),
    ("bad-animation-cubic-output-short.gltf",
     lambda: edit(lambda m, a, v: sampler(m, [0.0, 1.0], [0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2],
                                          "VEC3", "CUBICSPLINE"))),
    ("bad-animation-input-vec2.gltf", lambda: edit(input_vec2)),
    ("bad-animation-cubic-one-key.gltf",
     lambda: edit(lambda m, a, v: sampler(m, [0.0], [0, 0, 0, 1, 0, 0, 0, 0, 0], "VEC3", "CUBICSPLINE"))),
    ("bad-animation-translation-vec4.gltf",
     lambda: edit(lambda m, a, v: sampler(m, [0.0, 1.0], [0, 0, 0, 0, 2, 0, 0, 0], "VEC4"))),
    ("bad-animation-duplicate-channel.gltf", lambda: edit(duplicate_channel)),
    ("bad-animation-matrix-node.gltf", lambda: edit(matrix_node_moved)),
    ("bad-joints-without-weights.gltf", lambda: with_skin(lambda m, a, v: m.prim["attributes"].pop("WEIGHTS_0"))),
    ("bad-skin-ibm-vec3.gltf", lambda: with_skin(skin_ibm_vec3)),
    ("bad-skin-on-unskinned-mesh.gltf", lambda: with_skin(unskinned_mesh)),
    ("bad-node-matrix-and-translation.gltf", lambda: edit(matrix_and_translation)),
    ("bad-scene-empty.gltf", lambda: edit(lambda m, a, v: m.gltf.update(scenes=[{"nodes": []}]))),
    ("bad-indices-odd-offset.gltf", lambda: edit(indices_odd_offset)),
    ("bad-position-infinite.gltf", lambda: edit(position_infinite(1))),
    ("bad-position-minus-infinite.gltf", lambda: edit(position_infinite(-1))),
    ("bad-sparse-index-past.gltf", lambda: sparse(indices=(3,))),
    ("bad-count-string.gltf", lambda: edit(lambda m, a, v: a[0].update(count="3"))),
    ("bad-count-fraction.gltf", lambda: edit(spelled(["accessors", 0, "count"], "3.5"))),
    ("bad-count-negative.gltf", lambda: edit(spelled(["accessors", 0, "count"], "-3"))),
    ("bad-mesh-fraction.gltf", lambda: edit(spelled(["nodes", 0, "mesh"], "0.5"))),
    ("bad-bufferView-null.gltf", lambda: edit(lambda m, a, v: a[0].update(bufferView=None))),
    ("bad-bufferView-minus1.gltf", lambda: edit(lambda m, a, v: a[0].update(bufferView=-1))),
    ("bad-bufferView-null-sparse.gltf", lambda: sparse_null()),
    ("bad-uri-missing-file.gltf", "external:no-such-file.bin"),
    ("bad-uri-base64-not-last.gltf", "uri:data:application/octet-stream;base64;x=y,"),
    ("bad-uri-parameter-without-value.gltf", "uri:data:application/octet-stream;x;base64,"),
    ("bad-uri-not-a-uri.gltf", "external:a b%zz.bin"),
    ("bad-uri-media-type-no-slash.gltf", "uri:data:octet;base64,"),
    ("bad-uri-media-type-two-slashes.gltf", "uri:data:a/b/c;base64,"),
    ("bad-uri-media-type-escaped-slash.gltf", "uri:data:application%2Foctet-stream;base64,"),
    # Faults outside what the reader draws: it draws the model.
    ("other-material.gltf", lambda: edit(material_bad)),
    ("other-image-missing.gltf", lambda: edit(image_missing)),
    ("other-morph-weights-count.gltf", lambda: edit(weights_count)),
    ("other-view-target.gltf", lambda: edit(lambda m, a, v: v[1].update(target=ARRAY_BUFFER))),
    ("other-view-unread-past-buffer.gltf", lambda: edit(view_unread_past_buffer)),
    ("other-texcoord-1-alone.gltf", lambda: edit(texcoord_1_alone)),
    ("other-name-number.gltf", lambda: edit(lambda m, a, v: m.gltf["nodes"][0].update(name=5))),
    ("other-buffer-media-type.gltf", "uri:data:text/plain;base64,"),
    ("other-key-time-negative.gltf",
     lambda: edit(lambda m, a, v: sampler(m, [-1.0, 1.0], [0, 0, 0, 0, 2, 0], "VEC3"))),
    ("other-matrix-sheared.gltf",
     lambda: edit(lambda m, a, v: m.gltf["nodes"][0].update(matrix=[1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]))),
    ("other-key-times-off-word.gltf", lambda: edit(key_times_odd_offset)),
    ("other-keys-with-stride.gltf", lambda: edit(stride_on("keys"))),
    ("other-inverse-bind-with-stride.gltf", lambda: with_skin(stride_on("ibm"))),
    ("other-shared-view-packed.gltf", lambda: edit(shared_view_packed)),
    ("other-undeclared-extension.gltf",
     lambda: edit(lambda m, a, v: m.gltf["nodes"][0].update(extensions={"EXT_unknown": {}}))),
    ("other-attribute-name.gltf",
     lambda: edit(lambda m, a, v: m.prim["attributes"].update(
         TEXCOORD=m.accessor("f", [0, 0, 1, 0, 0, 1], FLOAT, "VEC2", 3, ARRAY_BUFFER)))),
]


def with_skin(fn):
    """The skinned model changed by fn(model, accessors, views)."""
    m = skinned()
    fn(m, m.gltf["accessors"], m.gltf["bufferViews"])
    return m


def sparse_null():
    m = sparse()
    m.gltf["accessors"][0]["bufferView"] = None
    return m


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))
    for name, make in CASES:
        path = os.path.join(OUT, name)
        if isinstance(make, str):
            # The triangle's buffer named by a URI: "external:<file>" (written beside it when it is the
            # model's own name with .bin), "uri:<prefix>" (the bytes in base64 after the prefix).
            kind, _, text = make.partition(":")
            m = triangle()
            if kind == "external":
                m.finish(text)
            else:
                m.finish(None)
                m.gltf["buffers"][0]["uri"] = text + base64.b64encode(bytes(m.data)).decode()
        else:
            m = make().finish()
        with open(path, "w") as f:
            f.write(write_json(m.gltf))
    # A binary file, and a model whose buffer is a file beside it.
    m = triangle().finish(None)
    with open(os.path.join(OUT, "ok-binary.glb"), "wb") as f:
        f.write(glb(m))
    m = skinned().finish(None)
    with open(os.path.join(OUT, "ok-skinned.glb"), "wb") as f:
        f.write(glb(m))
    m = triangle().finish("ok-external.bin")
    with open(os.path.join(OUT, "ok-external.gltf"), "w") as f:
        f.write(write_json(m.gltf))
    with open(os.path.join(OUT, "ok-external.bin"), "wb") as f:
        f.write(bytes(m.data))
    # A binary file whose BIN chunk is shorter than its buffer says.
    m = triangle()
    m.extra_length = 16
    m.finish(None)
    with open(os.path.join(OUT, "bad-binary-chunk-short.glb"), "wb") as f:
        f.write(glb(m))
    return 0


if __name__ == "__main__":
    sys.exit(main())
