#!/usr/bin/env bash
# Installs what is missing, checks the layout of the C++ files, builds, and runs
# the whole test suite: once as built for use, once more with AddressSanitizer
# and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing
check_layout
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

build "$root/build" -DTARNWICK_TESTS=ON -DTARNWICK_BENCHMARKS=ON -DTARNWICK_WARNINGS_AS_ERRORS=ON # the benchmarks are built, not run
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build "$root/build-sanitize" -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCHMARKS=OFF -DTARNWICK_WARNINGS_AS_ERRORS=ON
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
