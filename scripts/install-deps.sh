#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing, and those named as arguments
# (extra tools of one script). As root it runs apt-get; otherwise it prints the apt-get line to run.
#   bash scripts/install-deps.sh [PACKAGE ...]
set -euo pipefail

packages=(g++ cmake ninja-build ccache pkg-config libeigen3-dev libhdf5-dev hdf5-tools
          libpugixml-dev libzip-dev zlib1g-dev nlohmann-json3-dev libmetis-dev libhypre-dev libopenmpi-dev openmpi-bin libgtest-dev libgmock-dev libbenchmark-dev python3-vtk9
          python3 clang-format python3-opm-common libopm-simulators-bin
          libvtk9-dev qt6-base-dev libqt6opengl6-dev xvfb xauth fonts-dejavu-core chromium
          slurmctld slurmd slurm-client munge slurmdbd mariadb-server "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
