#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into its own build
# directory, packs the data and runs the test suite there under a virtual display.
#   MORVANE_SANITIZE_BUILD_DIR  build directory (default build-asan)
#   MORVANE_JOBS                parallel build jobs and test runs (default: the number of processors)
# Extra arguments go to ctest (e.g. -R SvgParser, -L unit).
#
# A memory error, a leak or undefined behaviour fails the test that shows it: LeakSanitizer
# checks every process at exit, undefined behaviour stops the process at its first report.
# tests/lsan.supp names the leaks of third-party libraries that are let through, each with its
# reason; nothing of the project's own code is suppressed.
#
# The test that plays the whole demo with a fixed step (DemoTimelineTest.PlaysTheDemoWithAFixedStep)
# runs in the ordinary suite only: under the sanitizers it takes several times its usual minutes.
# The program's own run of the demo's first bars (DemoProgramTest) does run here.
#
# Without extra arguments each test binary first runs once whole, in one process
# (tools/run-test-binaries.sh, as ./test.sh does): there AddressSanitizer also sees what one test
# leaves to the next (a block one test frees and a later one still reaches), which ctest's process
# per test cannot show. About 20 s of wall time on 8 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
export MORVANE_BUILD_DIR="${MORVANE_SANITIZE_BUILD_DIR:-build-asan}"
export MORVANE_CMAKE_ARGS="-DMORVANE_ASAN=ON"
tools/build.sh

# Every process the tests start (the program, Python's children, the fuzz replays) inherits these.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

WHOLE=0
if [ "$#" -eq 0 ]; then "$ROOT/tools/run-test-binaries.sh" "$MORVANE_BUILD_DIR" || WHOLE=1; fi

LONG_TESTS='^DemoTimelineTest\.PlaysTheDemoWithAFixedStep$'
cd "$MORVANE_BUILD_DIR"
LOG="ctest-sanitize.log"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure -j "${MORVANE_JOBS:-$(nproc)}" -E "$LONG_TESTS" "$@" 2>&1 | tee "$LOG" || status=$?
[ "$status" -eq 0 ] && exit "$WHOLE"
# LeakSanitizer's own tracer (the thread that stops every other one to look for leaks at exit)
# crashed now and then on a bogus record of dynamic thread-local blocks kept by the sanitizer's
# __tls_get_addr hook, which intercept_tls_get_addr=0 above turns off (docs/sanitizers.md). Should
# "Tracer caught signal 11" still end a test that passed, no leak was looked for, so such a test is
# run once more; any other failure stands.
CRASHES_ONLY=0
VERDICT="$("$ROOT/tools/lsan-tracer-crashes-only.py" "$LOG")" && CRASHES_ONLY=1
echo "$VERDICT"
[ "$CRASHES_ONLY" -eq 1 ] || exit "$status"
echo "morvane: warning: LeakSanitizer's tracer crashed in the tests above; running them once more" >&2
# By name: the tests' numbers are not kept from one ctest run to the next (the gtest lists are read
# again), so --rerun-failed would run other tests under the same numbers.
NAMES="$(printf '%s\n' "$VERDICT" | sed -n "s/: LeakSanitizer's tracer crashed\$//p" |
  sed 's/[][\\.*^$+?(){}|]/\\&/g' | paste -sd'|')"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --no-tests=error -j 2 -R "^($NAMES)\$" || exit
exit "$WHOLE"

