#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Works as root or through sudo.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git patch
    juce-modules-source
    libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libasound2-dev
    libexpat1-dev
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth openbox fonts-dseg
    # The sans-serif face that preset names fall back to for characters the LCD face lacks; the
    # reference picture of the open preset menu shows it.
    fonts-dejavu-core
    # Window tests click and type through the X server (XTest).
    libxtst-dev
    # The sanitizer build: clang with libFuzzer (compiler-rt), llvm-symbolizer for readable reports.
    clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "Missing packages (${missing[*]}) and neither root nor sudo is available." >&2
    exit 1
fi

# Passed through env: sudo resets the environment, and a debconf prompt would stall CI.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
