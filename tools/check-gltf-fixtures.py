#!/usr/bin/env python3
"""The Khronos glTF validator and the reader agree on every glTF test fixture and fuzz seed.

  tools/check-gltf-fixtures.py --reader build/morvane_gltf_read tests/data/gltf fuzz/corpus/gltf

Every .gltf and .glb under the folders given is validated (tools/gltf-validate.js, the validator
installed by tools/install-deps.sh) and loaded by the reader as the player loads it, without a window
(build/morvane_gltf_read, run from a copy of the folder as "Data/"). Then, for each file:
  - the validator finds no error: the reader draws it and names nothing;
  - the validator finds an error that matters to a draw (any not in NOT_DRAWING: geometry, buffers,
    accessors, indices, URIs, references, the JSON types of those; DRAWING lists those the fixtures
    meet), or one of the warnings of SKIPPED_PRIMITIVE: the reader names a fault of the model
    (refuses it, or says what it draws without) at one of the places the validator points to
    ("accessor 3" for "/accessors/3/count", "mesh 0" for "/meshes/0/primitives/1/indices"), or in any
    words when one of the errors is a fault of the whole file;
  - the validator's errors are all outside what the reader draws (NOT_DRAWING, NOT_DRAWING_PLACES,
    NOT_DRAWING_KEYS, or at a buffer view or accessor nothing the reader reads goes through): the
    reader draws it.
A reader that crashes or gives no answer fails whatever the validator says. A file the validator
ends on (it throws on some) is said so and only read; the files after it are validated all the same. A file named in
EXPECTED_TO_DISAGREE is reported but does not fail the check while it disagrees; once it agrees, its
entry is stale and fails the check until it is taken out. A file in NOT_VALIDATED is only read.

Exit status: 0 when every file agrees, 1 when one does not, 77 (ctest's skip) when node or the
validator is not installed. One line per file, then "N passed, N failed".
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
VALIDATE = os.path.join(ROOT, "tools", "gltf-validate.js")
SKIP = 77
# What the validator may take over all the models together (a few seconds are enough).
VALIDATE_SECONDS = 90

# Fixtures the reader is known to read otherwise than the validator, each with what it should do:
# checked against that, reported, and let through while it disagrees (none now).
EXPECTED_TO_DISAGREE = {}


# Models the validator is not run on, with why: only the reader reads them (they still must not end it).
NOT_VALIDATED = {
    "fuzz/corpus/gltf/sparse-huge-count.gltf": "a sparse part of 2^31 entries: the validator ran for more than "
                                              "15 minutes on it",
}

# Validator errors outside what the reader draws, by code, with why: the reader may name them or not,
# and draws the model.
NOT_DRAWING = {
    "ACCESSOR_MIN_MISMATCH": "the bounds an accessor states: the reader reads none",
    "ACCESSOR_MAX_MISMATCH": "the bounds an accessor states: the reader reads none",
    "ACCESSOR_ELEMENT_OUT_OF_MIN_BOUND": "the bounds an accessor states: the reader reads none",
    "ACCESSOR_ELEMENT_OUT_OF_MAX_BOUND": "the bounds an accessor states: the reader reads none",
    "MESH_PRIMITIVE_POSITION_ACCESSOR_WITHOUT_BOUNDS": "the bounds an accessor states: the reader reads none",
    "ANIMATION_SAMPLER_INPUT_ACCESSOR_WITHOUT_BOUNDS": "the bounds an accessor states: the reader reads none",
    "ACCESSOR_NON_CLAMPED": "a value's quality (a colour past 1), not where a draw reads",
    "ACCESSOR_VECTOR3_NON_UNIT": "a value's quality (a normal not of length 1), not where a draw reads",
    "ACCESSOR_INVALID_SIGN": "a value's quality (a tangent's sign), not where a draw reads",
    "ACCESSOR_WEIGHTS_NON_NORMALIZED": "a value's quality (weights not summing to 1), not where a draw reads",
    "ACCESSOR_WEIGHTS_NEGATIVE": "a value's quality (a negative weight), not where a draw reads",
    "ACCESSOR_JOINTS_INDEX_DUPLICATE": "a value's quality (a joint twice in a vertex), not where a draw reads",
    "ACCESSOR_ANIMATION_SAMPLER_OUTPUT_NON_NORMALIZED_QUATERNION": "a value's quality (a rotation key not of "
                                                                    "length 1): the reader normalizes it",
    "ROTATION_NON_UNIT": "a value's quality (a node's rotation not of length 1): the reader normalizes it",
    "ACCESSOR_INDEX_PRIMITIVE_RESTART": "the reader draws with primitive restart off: the largest value is "
                                        "an index like any (past the vertices it is ACCESSOR_INDEX_OOB)",
    "SKIN_NO_COMMON_ROOT": "the reader poses each joint from its own node, whatever its root",
    "SKIN_SKELETON_INVALID": "the reader does not read a skin's skeleton",
    "NODE_SKIN_NO_SCENE": "the reader poses each joint from its own node, whatever its scene",
    "ASSET_MIN_VERSION_GREATER_THAN_VERSION": "the asset's versions: the reader reads \"version\"",
    "MESH_PRIMITIVE_NO_TANGENT_SPACE": "tangents: the reader does not read them",
    "MESH_PRIMITIVE_TOO_FEW_TEXCOORDS": "what a material asks of the texture coordinates",
    "IMAGE_DATA_INVALID": "images: the reader draws no texture",
    "IMAGE_MIME_TYPE_INVALID": "images: the reader draws no texture",
    "IMAGE_NON_ENABLED_MIME_TYPE": "images: the reader draws no texture",
    "IMAGE_UNEXPECTED_EOS": "images: the reader draws no texture",
    "IMAGE_BUFFER_VIEW_WITH_BYTESTRIDE": "images: the reader draws no texture",
    "TEXTURE_INVALID_IMAGE_MIME_TYPE": "textures: the reader draws no texture",
    "MESH_INVALID_WEIGHTS_COUNT": "morph weights: the reader draws the base shape (it checks a morph target's "
                                  "reads, and applies none)",
    "NODE_WEIGHTS_INVALID": "morph weights: the reader draws the base shape (it applies no morph target)",
    "ANIMATION_CHANNEL_TARGET_NODE_WEIGHTS_NO_MORPHS": "morph weights: the reader plays no weights channel",
    "BUFFER_VIEW_TARGET_OVERRIDE": "a view's target: the reader binds a file's one GL buffer for vertices and "
                                   "indices alike",
    "MESH_PRIMITIVE_INDEXED_SEMANTIC_CONTINUITY": "the numbers of a primitive's attribute sets (TEXCOORD_1 "
                                                  "without TEXCOORD_0): the reader reads a set of each kind "
                                                  "whatever its number",
    "BUFFER_DATA_URI_MIME_TYPE_INVALID": "a buffer's media type (text/plain): the reader reads a data URI's "
                                         "bytes whatever type it names",
    "NODE_MATRIX_NON_TRS": "a node's matrix that is not a translation, rotation and scale: the reader draws "
                           "it as it is, without taking it apart (and moves no node given by a matrix)",
    "ACCESSOR_ANIMATION_INPUT_NEGATIVE": "key times before 0: the reader plays each key at its time",
    "ANIMATION_SAMPLER_ACCESSOR_WITH_BYTESTRIDE": "a stride on the view of keys: the reader reads them that far "
                                                  "apart, as the view says",
    "SKIN_IBM_ACCESSOR_WITH_BYTESTRIDE": "a stride on the view of inverse bind matrices: the reader reads them "
                                         "that far apart, as the view says",
    "MESH_PRIMITIVE_ACCESSOR_WITHOUT_BYTESTRIDE": "accessors sharing a view without a stride: the reader reads "
                                                  "each packed from its own offset",
    "MESH_PRIMITIVE_MORPH_TARGET_NO_BASE_ACCESSOR": "morph targets: the reader applies none (it checks what one "
                                                    "would read)",
    "MESH_PRIMITIVES_UNEQUAL_TARGETS_COUNT": "morph targets: the reader applies none",
    "ACCESSOR_USAGE_OVERRIDE": "one accessor read two ways (positions and keys): the reader reads it as each "
                               "use asks",
    "UNDECLARED_EXTENSION": "an extension's bookkeeping: the reader goes by extensionsUsed and "
                            "extensionsRequired, and names an extension that changes what it draws",
    "UNEXPECTED_EXTENSION_OBJECT": "an extension's bookkeeping: the reader reads no extension object it does "
                                   "not take",
    "CAMERA_XMAG_YMAG_ZERO": "cameras: the reader reads none",
    "CAMERA_ZFAR_LEQUAL_ZNEAR": "cameras: the reader reads none",
}
# Errors at these places are outside what the reader draws, whatever their code (a TYPE_MISMATCH in a
# material, an IO_ERROR of an image).
NOT_DRAWING_PLACES = {
    "/materials": "materials: the reader draws with the caller's program",
    "/textures": "textures: the reader draws no texture",
    "/images": "images: the reader draws no texture",
    "/samplers": "texture samplers: the reader draws no texture",
    "/cameras": "cameras: the reader reads none",
    "/asset/extras": "extras: the reader reads none",
}
# Errors at a place under one of these keys are outside what the reader draws, wherever it lies (a
# TYPE_MISMATCH on a node's "name").
NOT_DRAWING_KEYS = {
    "name": "names: the reader draws nothing by them",
    "extras": "extras: the reader reads none",
}
# The attributes the reader reads, by the start of their names.
READ_ATTRIBUTES = ("POSITION", "NORMAL", "TEXCOORD_", "JOINTS_", "WEIGHTS_")
# Errors at a buffer view or an accessor that nothing the reader reads goes through (no primitive's
# attribute, indices or morph target, no skin, no animation sampler) are outside what it draws.
UNREAD = "a buffer view or accessor the reader reads nothing from"
# Every other error matters to a draw (unknown codes too, so that a new one is looked at): those the
# fixtures meet, for the record, with what they are about.
DRAWING = {
    "ACCESSOR_TOO_LONG": "an accessor's elements reach past its view",
    "ACCESSOR_INDEX_OOB": "an index past the vertices",
    "ACCESSOR_JOINTS_INDEX_OOB": "a joint past the skin's joints",
    "ACCESSOR_SPARSE_INDEX_OOB": "a sparse index past the accessor's elements",
    "ACCESSOR_SMALL_BYTESTRIDE": "a stride below the element",
    "BUFFER_VIEW_TOO_LONG": "a view past its buffer",
    "BUFFER_BYTE_LENGTH_MISMATCH": "a buffer shorter than its byteLength",
    "MESH_PRIMITIVE_ATTRIBUTES_ACCESSOR_INVALID_FORMAT": "an attribute of a type it cannot be",
    "MESH_PRIMITIVE_INDICES_ACCESSOR_INVALID_FORMAT": "indices of a type they cannot be",
    "MESH_PRIMITIVE_INDICES_ACCESSOR_WITH_BYTESTRIDE": "indices with a stride",
    "MESH_PRIMITIVE_UNEQUAL_ACCESSOR_COUNT": "attributes of unequal counts",
    "MESH_PRIMITIVE_MORPH_TARGET_INVALID_ATTRIBUTE_COUNT": "a morph target of another count",
    "UNRESOLVED_REFERENCE": "an index out of range",
    "INVALID_INDEX": "an index that is none (negative)",
    "TYPE_MISMATCH": "a value of the wrong JSON type (a string, null, a fraction where an integer is)",
    "VALUE_NOT_IN_RANGE": "a value out of its range (a negative count, an unknown mode)",
    "INVALID_URI": "a URI that is none (a data URI not as written by RFC 2397: its media type not "
                   "type/subtype, a parameter without a value)",
    "IO_ERROR": "a file a URI names that cannot be read",
    "NODE_LOOP": "a node its own ancestor",
    "SCENE_NON_ROOT_NODE": "a scene's node that is another's child",
    "GLB_UNEXPECTED_END_OF_CHUNK_DATA": "a binary file cut short",
    "ANIMATION_SAMPLER_OUTPUT_ACCESSOR_INVALID_COUNT": "more or fewer key values than the key times ask",
    "ANIMATION_SAMPLER_INPUT_ACCESSOR_INVALID_FORMAT": "key times that are not SCALAR floats",
    "SKIN_IBM_INVALID_FORMAT": "inverse bind matrices that are not MAT4 floats",
    "ACCESSOR_TOTAL_OFFSET_ALIGNMENT": "indices off a multiple of their size in their buffer",
    "ACCESSOR_INVALID_FLOAT": "a vertex or a key at an infinity or NaN",
    "ANIMATION_SAMPLER_OUTPUT_ACCESSOR_INVALID_FORMAT": "keys not of their path's type (a translation of VEC4)",
    "ANIMATION_SAMPLER_INPUT_ACCESSOR_TOO_FEW_ELEMENTS": "a cubic spline of one key",
    "ANIMATION_CHANNEL_TARGET_NODE_MATRIX": "a channel moving a node given by a matrix",
    "ANIMATION_DUPLICATE_TARGETS": "two channels moving the same",
    "MESH_PRIMITIVE_JOINTS_WEIGHTS_MISMATCH": "joints without weights, or weights without joints",
    "NODE_PARENT_OVERRIDE": "a node that is the child of two parents",
    "ACCESSOR_ANIMATION_INPUT_NON_INCREASING": "key times that do not increase",
    "ACCESSOR_OFFSET_ALIGNMENT": "an attribute not on a multiple of its component's size",
}
# Warnings that mean a primitive draws nothing: the reader skips it and names it, as for an error.
SKIPPED_PRIMITIVE = {
    "MESH_PRIMITIVE_NO_POSITION": "a primitive without positions",
}


def not_drawing_why(error, read=None):
    """Why a validator error is outside what the reader draws; None when it matters to a draw.
    read: what the reader reads of the model (read_places), None when it is not known."""
    if error["code"] in NOT_DRAWING:
        return NOT_DRAWING[error["code"]]
    for place, why in NOT_DRAWING_PLACES.items():
        if error["pointer"] == place or error["pointer"].startswith(place + "/"):
            return why
    parts = error["pointer"].split("/")
    if error["code"] == "MESH_PRIMITIVE_INVALID_ATTRIBUTE" and not parts[-1].startswith(READ_ATTRIBUTES):
        return "an attribute of a name glTF has not, and the reader reads none by"
    for key, why in NOT_DRAWING_KEYS.items():
        if key in parts[1:]:
            return why
    if read is not None and len(parts) >= 3 and parts[1] in read and parts[2].isdigit() and \
            int(parts[2]) not in read[parts[1]]:
        return UNREAD
    if read is not None and error["code"] == "ACCESSOR_TOTAL_OFFSET_ALIGNMENT" and len(parts) >= 3 and \
            parts[1] == "accessors" and parts[2].isdigit() and int(parts[2]) not in read["primitives"]:
        return "keys or inverse bind matrices off a multiple of their size: the reader reads them byte by " \
               "byte (only what GL reads is aligned)"
    return None


def model_json(path):
    """The JSON of a .gltf or .glb file, None when it cannot be read as one."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        if data[:4] == b"glTF":
            length, kind = struct.unpack_from("<II", data, 12)
            if kind != 0x4E4F534A:
                return None
            data = data[20:20 + length]
        value = json.loads(data.decode("utf-8"))
        return value if isinstance(value, dict) else None
    except (OSError, ValueError, struct.error):
        return None


def read_places(gltf):
    """What the reader reads of a model's JSON: {"accessors": {n...}, "bufferViews": {n...},
    "primitives": {n...}}, the accessors a primitive (of any mesh), a skin or an animation sampler
    names, their views (sparse parts' too), and the accessors of primitives alone (what GL reads);
    None when the JSON is not of the shape that tells."""
    def items(value, key):
        v = value.get(key) if isinstance(value, dict) else None
        return v if isinstance(v, list) else []

    def index(v):
        # A whole number in any spelling (3.0, 3e0) is that index, as the reader reads it.
        if isinstance(v, float) and v.is_integer():
            return int(v)
        return v if isinstance(v, int) and not isinstance(v, bool) else None

    if any(key in gltf and not isinstance(gltf[key], list)
           for key in ("meshes", "skins", "animations", "accessors", "bufferViews")):
        return None
    try:
        accessors = set()
        for mesh in items(gltf, "meshes"):
            for prim in items(mesh, "primitives"):
                named = [prim.get("indices")] + list((prim.get("attributes") or {}).values())
                for target in items(prim, "targets"):
                    named += list(target.values()) if isinstance(target, dict) else []
                accessors |= {index(n) for n in named}
        primitives = set(accessors)
        for skin in items(gltf, "skins"):
            accessors.add(index(skin.get("inverseBindMatrices")))
        for animation in items(gltf, "animations"):
            for sampler in items(animation, "samplers"):
                accessors |= {index(sampler.get("input")), index(sampler.get("output"))}
        accessors.discard(None)
        views = set()
        listed = items(gltf, "accessors")
        for n in accessors:
            a = listed[n] if 0 <= n < len(listed) and isinstance(listed[n], dict) else {}
            sparse = a.get("sparse") if isinstance(a.get("sparse"), dict) else {}
            for part in (a, sparse.get("indices"), sparse.get("values")):
                if isinstance(part, dict):
                    views.add(index(part.get("bufferView")))
        views.discard(None)
        return {"accessors": accessors, "bufferViews": views, "primitives": primitives}
    except (AttributeError, TypeError):
        return None


# The reader's word for each array a validator's pointer goes through ("/accessors/3/count" is the
# reader's "accessor 3").
PLACE_WORDS = {
    "accessors": "accessor", "bufferViews": "buffer view", "buffers": "buffer", "meshes": "mesh",
    "nodes": "node", "scenes": "scene", "skins": "skin", "animations": "animation",
}


# What a reference names, by the key it is written under ("/nodes/0/mesh": 3 names "mesh 3").
REFERENCE_WORDS = {
    "mesh": "mesh", "skin": "skin", "bufferView": "buffer view", "buffer": "buffer", "indices": "accessor",
    "POSITION": "accessor", "NORMAL": "accessor", "TEXCOORD_0": "accessor", "JOINTS_0": "accessor",
    "WEIGHTS_0": "accessor", "inverseBindMatrices": "accessor", "input": "accessor", "output": "accessor",
    "node": "node", "children": "node", "nodes": "node", "joints": "node", "scene": "scene",
}


def places_of(error):
    """The reader's words for where a validator error lies ("accessor 3"), and for an unresolved
    reference what it names too ("mesh 3"); none for the whole file."""
    out = []
    parts = error["pointer"].split("/")
    if len(parts) >= 3 and parts[1] in PLACE_WORDS and parts[2].isdigit():
        out.append("%s %s" % (PLACE_WORDS[parts[1]], parts[2]))
    value = re.search(r"(\d+)\.?$", error["message"])
    key = [p for p in parts if not p.isdigit()][-1:] or [""]
    if error["code"] == "UNRESOLVED_REFERENCE" and value and key[0] in REFERENCE_WORDS:
        out.append("%s %s" % (REFERENCE_WORDS[key[0]], value.group(1)))
    # A child of two parents: the child ("Value overrides parent of node 2.").
    if error["code"] == "NODE_PARENT_OVERRIDE" and value:
        out.append("node %s" % value.group(1))
    return out


def names_a_place(said, errors):
    """Whether what the reader said names where one of the errors lies (any words, when one of them
    is a fault of the whole file: a required extension, a binary file cut short).
    A buffer may be named by its URI ("its buffer \"x.bin\"")."""
    places = [places_of(e) for e in errors]
    if not all(places):
        return True  # a fault of the whole file: any words name it
    places = {p for ps in places for p in ps}
    if any(p.startswith("buffer ") for p in places) and 'buffer "' in said:
        return True
    return any(re.search(r"\b%s\b" % re.escape(p), said) for p in places)


def fixtures(paths):
    """(root folder, path relative to it) of every model under the paths given, in name order."""
    out = []
    for p in paths:
        p = os.path.abspath(p)
        if os.path.isfile(p):
            out.append((os.path.dirname(p), os.path.basename(p)))
            continue
        for folder, dirs, files in os.walk(p):
            dirs.sort()
            for f in sorted(files):
                if f.endswith((".gltf", ".glb")):
                    out.append((p, os.path.relpath(os.path.join(folder, f), p)))
    return out


def validate(files):
    """({file: the validator's report}, "") for the files; (None, why) when it is not installed. A file
    the validator ends on (it throws on some: "Infinity.toInt()" for 1e400) is reported as
    {"unreadable": its last words}, and the files after it are validated in a process of their own."""
    reports = {}
    deadline = time.monotonic() + VALIDATE_SECONDS
    while files:
        try:
            proc = subprocess.run(["node", VALIDATE] + files, capture_output=True, text=True,
                                  timeout=max(deadline - time.monotonic(), 1))
        except subprocess.TimeoutExpired:
            raise SystemExit("check-gltf-fixtures: the validator did not finish within %d s (a model it does "
                             "not finish belongs in NOT_VALIDATED)" % VALIDATE_SECONDS)
        if proc.returncode == 2:
            return None, proc.stderr.strip()
        lines = [json.loads(line) for line in proc.stdout.splitlines()]
        reports.update({os.path.abspath(r["file"]): r for r in lines})
        if proc.returncode == 0:
            break
        if len(lines) >= len(files):
            raise SystemExit("check-gltf-fixtures: the validator failed:\n" + proc.stderr)
        # It ended on the first file it did not report.
        # node prints where it threw, the line, a "^" under it, then what was thrown.
        words = [w.strip() for w in proc.stderr.splitlines() if w.strip()]
        after = words.index("^") + 1 if "^" in words[:-1] else len(words) - 1
        why = words[after] if words else "no words"
        reports[os.path.abspath(files[len(lines)])] = {"unreadable": "it ended: " + why[:200]}
        files = files[len(lines) + 1:]
    return reports, ""


def read(reader, work, rels):
    """What the reader made of each model rels names, loaded as Data/<rel> from work (a copy of their
    folder as Data/), in one process: {rel: (drawn, what it said)}; drawn is None for a model the reader
    gave no answer on (it crashed, or ran past two minutes)."""
    try:
        proc = subprocess.run([reader] + ["Data/" + rel for rel in rels], cwd=work, capture_output=True,
                              text=True, timeout=120)
        out, why = proc.stdout, "the reader ended with status %d: %s" % (proc.returncode, proc.stderr.strip())
    except subprocess.TimeoutExpired as e:
        out, why = (e.stdout or b"").decode(errors="replace"), "the reader ran past 120 s"
    answers = {}
    for text in out.splitlines():
        line = json.loads(text)
        said = line["said"].strip()
        if not line["drawn"]:
            said = ("refused: " + line["why"] + ("\n" + said if said else "")).strip()
        answers[line["file"][len("Data/"):]] = (line["drawn"], said)
    return {rel: answers.get(rel, (None, why)) for rel in rels}


def judge(report, drawn, said, read=None):
    """(agrees, what the validator found as one line, what was expected). read: what the reader reads
    of the model (read_places)."""
    errors = report["errors"]
    drawing = [e for e in errors if not_drawing_why(e, read) is None]
    skipped = [w for w in report["warnings"] if w["code"] in SKIPPED_PRIMITIVE]
    codes = sorted({e["code"] + (" (not drawing)" if not_drawing_why(e, read) else "") for e in errors} |
                   {w["code"] + " (warning)" for w in skipped})
    found = ", ".join(codes) or "no error"
    if drawing or skipped:
        places = sorted({p for e in drawing + skipped for p in places_of(e)})
        named = ((not drawn) or bool(said)) and names_a_place(said, drawing + skipped)
        return named, found, "a fault named" + (" at one of: " + ", ".join(places) if places else "")
    if errors:
        return drawn, found, "drawn"
    return drawn and not said, found, "drawn, nothing named"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--reader", required=True, help="build/morvane_gltf_read")
    ap.add_argument("paths", nargs="+", help="folders (walked) or files of glTF models")
    args = ap.parse_args()
    args.reader = os.path.abspath(args.reader)
    if shutil.which("node") is None:
        print("check-gltf-fixtures: skipped: node is not installed (the glTF validator runs on it)")
        return SKIP
    models = fixtures(args.paths)
    # Each model by its path in the repository (the lists' names), or as given when outside it.
    name = {m: os.path.relpath(os.path.join(*m), ROOT) for m in models}
    validated = [m for m in models if name[m] not in NOT_VALIDATED]
    passed = failed = 0
    works = {root: tempfile.mkdtemp(prefix="morvane-gltf-check-") for root, _ in models}
    try:
        # The validator (one process over all models) and the reader (a process a model) side by side.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for root, work in works.items():
                shutil.copytree(root, os.path.join(work, "Data"))
            validating = pool.submit(validate, [os.path.join(*m) for m in validated])
            # Sixteen models a reader process.
            reading = []
            for root in sorted(works):
                rels = [rel for r, rel in models if r == root]
                reading += [(root, pool.submit(read, args.reader, works[root], rels[i:i + 16]))
                            for i in range(0, len(rels), 16)]
            reports, why = validating.result()
            answered = {(root, rel): a for root, r in reading for rel, a in r.result().items()}
            answers = [answered[m] for m in models]
        if reports is None:
            print("check-gltf-fixtures: skipped: " + why)
            return SKIP
        for (root, rel), (drawn, said) in zip(models, answers):
            reader_said = said.replace("\n", " | ") if said else "drawn, nothing named"
            file = name[(root, rel)]
            if file in NOT_VALIDATED or drawn is None:
                # Read only: the reader must come back with an answer, whatever it is.
                ok = drawn is not None
                passed += ok
                failed += not ok
                print("%s: %s\n    reader: %s" % (
                    file, "read (not validated: %s)" % NOT_VALIDATED[file] if ok else "FAIL: no answer", reader_said))
                continue
            path = os.path.abspath(os.path.join(root, rel))
            report = reports.get(path)
            if "unreadable" in report:
                # The validator ended on it: the reader must come back with an answer, whatever it is.
                ok = drawn is not None
                passed += ok
                failed += not ok
                print("%s: %s\n    validator: could not read it (%s)\n    reader: %s" % (
                    file, "read (not validated)" if ok else "FAIL: no answer", report["unreadable"], reader_said))
                continue
            model = model_json(path)
            agrees, found, expected = judge(report, drawn, said, read_places(model) if model else None)
            pending = EXPECTED_TO_DISAGREE.get(file)
            if agrees and not pending:
                passed += 1
                verdict = "agree"
            elif not agrees and pending:
                passed += 1
                verdict = "disagree (known: %s)" % pending
            elif agrees:
                failed += 1
                verdict = "FAIL: agrees now; take it out of EXPECTED_TO_DISAGREE"
            else:
                failed += 1
                verdict = "FAIL: expected " + expected
            print("%s: %s\n    validator: %s\n    reader: %s" % (file, verdict, found, reader_said))
    finally:
        for work in works.values():
            shutil.rmtree(work, ignore_errors=True)
    for rel in sorted(set(EXPECTED_TO_DISAGREE) | set(NOT_VALIDATED)):
        if not os.path.isfile(os.path.join(ROOT, rel)):
            failed += 1
            print("%s: FAIL: listed in the check but no such file" % rel)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
