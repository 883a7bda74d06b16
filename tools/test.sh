#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build and the tests need, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y cmake ninja-build g++ qt6-base-dev qt6-svg-dev qt6-tools-dev \
        qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n \
        libxkbcommon-dev qt6-wayland weston \
        libgtest-dev libgmock-dev fonts-dejavu-core xvfb xauth fuse3 fusefat exfat-fuse \
        dosfstools exfatprogs ntfs-3g btrfs-progs xfsprogs e2fsprogs mount util-linux \
        desktop-file-utils appstream dpkg-dev file groff-base bsdextrautils gzip git \
        libxml2-utils libglib2.0-bin build-essential debhelper lintian
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOMTIDE_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2
