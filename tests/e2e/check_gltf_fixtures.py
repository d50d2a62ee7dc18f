#!/usr/bin/env python3
"""tools/check-gltf-fixtures.py on rules and models of its own: which validator errors it holds to be
outside what the reader draws, and a folder where the validator ends on one model (it throws on
1e400 where it wants an integer) and the check goes on past it.

    check_gltf_fixtures.py build/morvane_gltf_read

Exit status 77 (ctest's skip) when node or the validator is not installed.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.path.join(ROOT, "tools", "check-gltf-fixtures.py")
CASES = os.path.join(ROOT, "tests", "data", "gltf", "cases")
SKIP = 77

found = importlib.util.spec_from_file_location("check_gltf_fixtures", TOOL)
check = importlib.util.module_from_spec(found)
found.loader.exec_module(check)

# A model whose primitive reads accessors 0 and 1 (views 0 and 1; accessor 0 sparse on views 2 and 3),
# whose skin reads accessor 4 by a whole number spelled 4.0, and whose accessor 5 (view 5) and view 6
# nothing reads.
MODEL = {
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
    "skins": [{"joints": [0], "inverseBindMatrices": 4.0}],
    "accessors": [{"bufferView": 0, "sparse": {"indices": {"bufferView": 2}, "values": {"bufferView": 3}}},
                  {"bufferView": 1}, {}, {}, {"bufferView": 4}, {"bufferView": 5}],
    "bufferViews": [{}] * 7,
}

# error (code, pointer), whether it is outside what the reader draws
RULES = [
    (("BUFFER_VIEW_TOO_LONG", "/bufferViews/6"), True),
    (("BUFFER_VIEW_TOO_LONG", "/bufferViews/5"), True),
    (("BUFFER_VIEW_TOO_LONG", "/bufferViews/1"), False),
    (("BUFFER_VIEW_TOO_LONG", "/bufferViews/3"), False),  # a sparse part's values
    (("ACCESSOR_INVALID_FLOAT", "/accessors/5"), True),
    (("ACCESSOR_INVALID_FLOAT", "/accessors/0"), False),
    (("ACCESSOR_TOO_LONG", "/accessors/4"), False),  # a skin's, named by 4.0
    (("ACCESSOR_TOTAL_OFFSET_ALIGNMENT", "/accessors/4"), True),  # read byte by byte
    (("ACCESSOR_TOTAL_OFFSET_ALIGNMENT", "/accessors/1"), False),  # indices, read by GL
    (("TYPE_MISMATCH", "/nodes/0/name"), True),
    (("TYPE_MISMATCH", "/nodes/0/mesh"), False),
    (("TYPE_MISMATCH", "/meshes/0/extras/x"), True),
    (("MESH_PRIMITIVE_INDEXED_SEMANTIC_CONTINUITY", "/meshes/0/primitives/0/attributes"), True),
    (("BUFFER_DATA_URI_MIME_TYPE_INVALID", "/buffers/0/uri"), True),
    (("INVALID_URI", "/buffers/0/uri"), False),
    (("UNRESOLVED_REFERENCE", "/meshes/0/primitives/0/indices"), False),
]


def rules():
    failed = 0
    read = check.read_places(MODEL)
    for (code, pointer), outside in RULES:
        why = check.not_drawing_why({"code": code, "pointer": pointer, "message": ""}, read)
        if (why is not None) != outside:
            failed += 1
            print("FAIL: %s at %s: expected %s, got %r" % (code, pointer, "outside" if outside else "drawing", why))
    # A model whose JSON does not tell what is read: an error at a view or an accessor matters.
    if check.not_drawing_why({"code": "BUFFER_VIEW_TOO_LONG", "pointer": "/bufferViews/6", "message": ""},
                             check.read_places({"meshes": "x"})) is not None:
        failed += 1
        print("FAIL: a model of another shape lets a view's error through")
    return failed


def goes_past_what_the_validator_ends_on(reader):
    """Three models, the middle one a file the validator throws on: the check says so of it, reads
    it, and validates the third."""
    with open(os.path.join(CASES, "ok-indexed.gltf")) as f:
        text = f.read()
    work = tempfile.mkdtemp(prefix="morvane-gltf-check-test-")
    try:
        models = {"a-ok.gltf": text, "b-count-1e400.gltf": text.replace('"count": 3,', '"count": 1e400,', 1),
                  "c-mode-7.gltf": text.replace('"attributes"', '"mode": 7, "attributes"', 1)}
        for name, body in models.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(body)
        proc = subprocess.run([sys.executable, TOOL, "--reader", reader, work], capture_output=True, text=True,
                              timeout=120)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if proc.returncode == SKIP:
        print(proc.stdout.strip())
        return None
    lines = proc.stdout.splitlines()
    expected = [("a-ok.gltf: agree", None), ("b-count-1e400.gltf: read (not validated)",
                                             "validator: could not read it (it ended: "),
                ("c-mode-7.gltf: agree", "validator: VALUE_NOT_IN_RANGE")]
    failed = 0
    for head, then in expected:
        at = [i for i, line in enumerate(lines) if line.endswith(head)]
        if not at or (then and not (at[0] + 1 < len(lines) and then in lines[at[0] + 1])):
            failed += 1
            print("FAIL: expected %r%s" % (head, " then %r" % then if then else ""))
    if proc.returncode != 0 or lines[-1:] != ["3 passed, 0 failed"]:
        failed += 1
        print("FAIL: exit %d, last line %r" % (proc.returncode, lines[-1:]))
    if failed:
        print(proc.stdout + proc.stderr)
    return 1 if failed else 0


def main():
    reader = os.path.abspath(sys.argv[1])
    failed = rules()
    past = goes_past_what_the_validator_ends_on(reader)
    if past is None:
        print("%d passed, %d failed (the validator's run skipped)" % (len(RULES) + 1 - failed, failed))
        return 1 if failed else SKIP
    failed += past
    total = len(RULES) + 2
    print("%d passed, %d failed" % (total - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
