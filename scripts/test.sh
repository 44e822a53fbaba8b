#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in, the tests and the benchmarks, and runs ctest.
#
#   scripts/test.sh [--sanitizers] [--tsan] [ctest arguments...]
#
# --sanitizers then builds the plug-in and the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer (no benchmarks) in a second folder and runs ctest there too. That
# build uses clang, whose libFuzzer the fuzz targets need; ctest runs each of them for a minute.
# --tsan builds the plug-in and the VST3 host tests with ThreadSanitizer in a third folder and
# runs the stress test of the bundle there, on two cores; any report fails it.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizers=false
tsan=false
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitizers) sanitizers=true ;;
        --tsan) tsan=true ;;
        *) break ;;
    esac
    shift
done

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

# The first two CPUs this process may run on (one if it may use only one), e.g. "0,1".
first_two_cpus() {
    local allowed part cpu cpus=()
    allowed=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
    IFS=, read -ra parts <<< "$allowed"
    for part in "${parts[@]}"; do
        for ((cpu = ${part%-*}; cpu <= ${part#*-} && ${#cpus[@]} < 2; ++cpu)); do
            cpus+=("$cpu")
        done
    done
    local IFS=,
    echo "${cpus[*]}"
}

if $tsan; then
    tsan_dir="${UNDALOR_TSAN_BUILD_DIR:-build-tsan}"
    cmake -S . -B "$tsan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DUNDALOR_SANITIZERS=thread -DUNDALOR_BUILD_BENCHMARKS=OFF
    cmake --build "$tsan_dir" --parallel "$(nproc)" --target UndalorRack_VST3 vst3_host_tests
    # The stress test runs on two cores whatever the machine has: threads that share few cores
    # preempt one another at many more points, and races a larger machine hides show up.
    TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/host/tsan-suppressions.txt" UNDALOR_STRESS_SECONDS=25 \
        xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "$(first_two_cpus)" \
        "$tsan_dir/tests/vst3_host_tests" --gtest_filter='StressHost.*'
fi
