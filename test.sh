#!/usr/bin/env bash
# Installs what is needed, builds, packs the data and runs every test under a virtual display.
# MORVANE_JOBS (default: the number of processors) sets the parallel build jobs and test runs.
# Other arguments go to ctest.
# Without arguments each test binary then runs once more whole, in one process, as a developer
# runs it (tools/run-test-binaries.sh): ctest runs every test in a process of its own, which
# hides a test that leaves state to the next.
#   ./test.sh --sanitize [ctest arguments]   the same suite built with AddressSanitizer and
#                                            UndefinedBehaviorSanitizer in build-asan/
#                                            (tools/test-sanitize.sh)
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  exec tools/test-sanitize.sh "$@"
fi
tools/build.sh
BUILD_DIR="${MORVANE_BUILD_DIR:-build}"
status=0
if [ "$#" -eq 0 ]; then tools/run-test-binaries.sh "$BUILD_DIR" || status=$?; fi
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "${MORVANE_JOBS:-$(nproc)}" "$@" || status=$?
exit "$status"
