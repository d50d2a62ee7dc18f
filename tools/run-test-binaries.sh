#!/usr/bin/env bash
# Runs each test binary of a build folder whole, in one process, from that folder (where ctest
# runs them), as a developer runs it: every test must pass after whatever the tests before it
# did (ctest runs each test in a process of its own and cannot see that). The long tests that
# play the whole demo or every class at its extreme values are left to ctest, and the frames of
# the rehearsal check are made by that check, in processes of their own.
#   tools/run-test-binaries.sh [BUILD_DIR]   (default build)
# The three binaries run side by side (gl_tests under Xvfb); each one's output goes to
# BUILD_DIR/whole-<binary>.log, and the end of a failing one's is shown. The exit status is
# non-zero when any of them fails.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(cd "${1:-build}" && pwd)"
LONG_TESTS='Shard/ExtremeValues.*:DemoTimelineTest.PlaysTheDemoWithAFixedStep:DemoProgramTest.*:DemoTimelineTest.FramesForTheRehearsalCheck'
cd "$BUILD_DIR"
pids=()
for binary in core_tests unit_tests gl_tests; do
  display=()
  [ "$binary" = gl_tests ] && display=(xvfb-run -a -s "-screen 0 1920x1080x24")
  "${display[@]}" "./$binary" --gtest_filter="-$LONG_TESTS" >"whole-$binary.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for binary in core_tests unit_tests gl_tests; do
  if wait "${pids[$i]}"; then
    echo "morvane: $binary whole: $(grep -E '^\[  PASSED  \]' "whole-$binary.log")"
  else
    status=1
    tail -n 80 "whole-$binary.log"
    echo "morvane: error: $binary run whole failed (all of it in $BUILD_DIR/whole-$binary.log)" >&2
  fi
  i=$((i + 1))
done
exit "$status"
