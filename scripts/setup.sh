#!/usr/bin/env bash
# Installs the Debian packages the build needs (once; skipped when present).
# libcups2-dev and openprinting-ppds serve only the peer benchmark
# (bench/peer); nothing of them is linked into the product.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang lld libclang-rt-14-dev libgtest-dev libgmock-dev
      googletest libbenchmark-dev python3 binutils
      libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-ipafont-gothic libpng-dev liblcms2-dev pkg-config
      libxxhash-dev libcups2-dev openprinting-ppds)
missing=()
for p in "${pkgs[@]}"; do
  # Installed means "install ok installed": a removed package whose
  # configuration files remain is still known to dpkg -s.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
