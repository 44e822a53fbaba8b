#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in, the tests and the benchmarks, and runs ctest.
#
#   scripts/test.sh [--sanitizers] [ctest arguments...]
#
# --sanitizers then builds the plug-in and the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer (no benchmarks) in a second folder and runs ctest there too. That
# build uses clang, whose libFuzzer the fuzz targets need; ctest runs each of them for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizers=false
if [ "${1:-}" = "--sanitizers" ]; then
    sanitizers=true
    shift
fi

scripts/install-deps.sh

build_dir="${UNDALOR_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure --timeout 900 "$@"

if $sanitizers; then
    sanitizer_dir="${UNDALOR_SANITIZER_BUILD_DIR:-build-asan}"
    cmake -S . -B "$sanitizer_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DUNDALOR_SANITIZERS=address,undefined -DUNDALOR_BUILD_BENCHMARKS=OFF
    cmake --build "$sanitizer_dir" --parallel "$(nproc)"
    ctest --test-dir "$sanitizer_dir" --output-on-failure --timeout 1800 "$@"
fi
