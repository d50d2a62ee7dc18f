#!/usr/bin/env bash
# Installs every Debian package the build, the data tools and the tests need.
# Idempotent: packages already present are left alone.
#   tools/install-deps.sh --missing   only prints the packages it would install (one line, empty
#                                     when none), so a caller can say what is coming
set -euo pipefail

PACKAGES=(
  # toolchain (clang: the warning check of .ci/run)
  cmake ninja-build g++ clang pkg-config python3
  # libraries
  libglfw3-dev libepoxy-dev libimgui-dev libphysfs-dev libjsoncpp-dev libglm-dev libstb-dev
  libpolyclipping-dev libtinygltf-dev libmuparser-dev libglu1-mesa-dev libsdl2-dev libmpg123-dev
  libkissfft-dev libgtest-dev libgmock-dev libbenchmark-dev
  # OpenGL without a GPU, and a virtual display
  libgl1-mesa-dri mesa-utils xvfb xauth xdotool
  # the player's e2e case that traces which files it opens
  strace
  # data tools: archive, fonts, music, images
  zip unzip hershey-fonts-data fonts-dejavu-core sox lame imagemagick
)

# One query for every package (a query per package takes seconds on a busy machine).
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { printf "%s ", $1 }' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done
if [ "${1:-}" = "--missing" ]; then
  echo "${missing[*]}"
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Khronos glTF validator (npm), at the version tools/gltf-validator/package-lock.json pins, into
# tools/gltf-validator/node_modules: the check of the glTF test fixtures runs it (tools/gltf-validate.js).
# Without node and npm the check skips and says so; a failed install only warns.
VALIDATOR_DIR="$(cd "$(dirname "$0")" && pwd)/gltf-validator"
VALIDATOR_VERSION="$(sed -n 's/.*"gltf-validator": "\(.*\)".*/\1/p' "$VALIDATOR_DIR/package.json")"
installed_version="$(sed -n 's/^ *"version": "\(.*\)".*/\1/p' \
  "$VALIDATOR_DIR/node_modules/gltf-validator/package.json" 2>/dev/null || true)"
if [ "$installed_version" != "$VALIDATOR_VERSION" ]; then
  if command -v npm > /dev/null; then
    echo "installing: gltf-validator $VALIDATOR_VERSION (npm, into tools/gltf-validator)"
    (cd "$VALIDATOR_DIR" && npm ci --no-audit --no-fund --loglevel=error) ||
      echo "warning: the glTF validator could not be installed; the check of the glTF fixtures will skip" >&2
  else
    echo "warning: npm is not installed: the check of the glTF fixtures will skip" >&2
  fi
fi
