#!/usr/bin/env bash
# Usage: apt_closure_test.sh PACKAGE_FOLDER VERSION
#
# What apt would install with each package on a system that has nothing installed yet (its
# status file empty; Recommends taken, as apt takes them by default): kintrace must bring no
# Open MPI, and kintrace-mpi must bring Open MPI's library (so the check does see MPI where it
# is). Exits 77 (skipped) when apt knows no package lists (apt-get update has not run).
set -euo pipefail
folder=$1 version=$2
arch=$(dpkg --print-architecture)
if ! apt-cache show libc6 >/dev/null 2>&1; then
  echo "apt has no package lists: run apt-get update"
  exit 77
fi
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT

# The packages apt would unpack to install DEB, one a line.
closure() {
  apt-get --simulate -o Debug::NoLocking=true -o Dir::State::status="$status_file" \
    -o APT::Install-Recommends=true \
    install "$1" | awk '$1 == "Inst" { print $2 }'
}

status=0
desktop=$(closure "$folder/kintrace_${version}_$arch.deb")
echo "kintrace brings $(echo "$desktop" | wc -l) packages"
if echo "$desktop" | grep -E 'mpi'; then
  echo "installing kintrace brings the packages above"
  status=1
fi
if [ -f "$folder/kintrace-mpi_${version}_$arch.deb" ]; then
  cluster=$(closure "$folder/kintrace-mpi_${version}_$arch.deb")
  if ! echo "$cluster" | grep -qx 'libopenmpi3'; then
    echo "installing kintrace-mpi brings no libopenmpi3: $cluster"
    status=1
  fi
fi
exit $status
