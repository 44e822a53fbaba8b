#!/usr/bin/env bash
# Installs what the build needs, builds the VST3 plug-in and installs it to ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir="${UNDALOR_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target UndalorRack_VST3 --parallel "$(nproc)"

bundle="$build_dir/UndalorRack_artefacts/Release/VST3/Undalor Rack.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Undalor Rack.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Undalor Rack.vst3"
