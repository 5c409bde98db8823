#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 and LV2 bundles where Linux hosts look (~/.vst3, ~/.lv2), and
# renders a short demo riff through the installed VST3 into out/demo-out.wav (the dry riff goes to
# out/demo-in.wav). Parameters may be given as --param ID=VALUE (plain values: dB, Hz, 0/1); with none,
# a moderate crunch setting is used.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HLD_BUILD_DIR:-build}
jobs=${HLD_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target HLD720_VST3 HLD720_LV2 HLD720_Standalone hld720_render

artefacts="$build/src/HLD720_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/HLD-720.vst3" "$HOME/.lv2/HLD-720.lv2"
cp -r "$artefacts/VST3/HLD-720.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/HLD-720.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/HLD-720.vst3 and $HOME/.lv2/HLD-720.lv2"

params=("$@")
if [ ${#params[@]} -eq 0 ]; then
  params=(--param driveKnob=-6 --param outputKnob=6)
fi
mkdir -p out
"$build/tools/render/hld720_render" --plugin "$HOME/.vst3/HLD-720.vst3" "${params[@]}" \
  --in out/demo-in.wav --out out/demo-out.wav
