#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop need, when any
# is missing and we may (root). Sourced by the other scripts.
ZEL_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev libjpeg-dev
  libx11-dev libffi-dev libpcre2-dev xvfb x11-apps)

zel_install_deps() {
  local missing=()
  for p in "${ZEL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages (install them as root): ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}
