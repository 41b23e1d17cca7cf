#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests use.
# Idempotent and non-interactive: packages already present are skipped. Arguments name extra
# packages a script needs for itself (scripts/sanitize.sh: clang and its sanitizer runtimes).
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache mold python3
  # libraries
  libfmt-dev libcli11-dev libsdl2-dev libvulkan-dev libimgui-dev
  libpng-dev libwebp-dev libzstd-dev libsodium-dev libcurl4-openssl-dev
  libabsl-dev libglm-dev libstb-dev libmeshoptimizer-dev
  # interface fonts (embedded at build time)
  fonts-inter fonts-lato fonts-dejavu-core
  # shaders, software GPU, validation
  glslc mesa-vulkan-drivers vulkan-validationlayers
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcpp-httplib-dev
  xvfb xauth
  # the interface walkthrough: pointer and keys sent to the window, screenshots of it
  xdotool x11-apps imagemagick
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
