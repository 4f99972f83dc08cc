#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop need, when any
# is missing and we may (root), and holds the one build configuration the other
# scripts share. Sourced by the other scripts.
ZEL_PACKAGES=(cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev libjpeg-dev
  libx11-dev libffi-dev libpcre2-dev
  xvfb x11-apps x11-utils openbox wmctrl xdotool)

# The build every script uses (start and test share it, so neither rebuilds what
# the other built): zel_configure DIR [extra cmake args...]
ZEL_CMAKE_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_STRICT=ON)
zel_configure() {
  local dir=$1
  shift
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" "${ZEL_CMAKE_ARGS[@]}" "${launcher[@]}" "$@" >/dev/null
}

zel_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The compiler runtime libFuzzer needs (clang's own, named after its version on
# some releases): the first one this machine's package lists have.
zel_fuzz_runtime() {
  local major
  major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  for p in libclang-rt-dev ${major:+libclang-rt-$major-dev}; do
    zel_installed "$p" && { echo "$p"; return 0; }
  done
  for p in libclang-rt-dev ${major:+libclang-rt-$major-dev}; do
    apt-cache show "$p" >/dev/null 2>&1 && { echo "$p"; return 0; }
  done
  return 1
}

zel_install_deps() {
  local missing=()
  for p in "${ZEL_PACKAGES[@]}"; do zel_installed "$p" || missing+=("$p"); done
  if [ ${#missing[@]} -ne 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing Debian packages (install them as root): ${missing[*]}" >&2
      return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update || return 1
    apt-get install -y --no-install-recommends "${missing[@]}" || return 1
  fi
  # Fuzzing is optional: without its runtime the fuzz stage says so and is skipped.
  local rt
  if rt=$(zel_fuzz_runtime) && ! zel_installed "$rt" && [ "$(id -u)" -eq 0 ]; then
    echo "Installing the fuzzing runtime: $rt"
    apt-get install -y --no-install-recommends "$rt" || echo "Could not install $rt: fuzzing will be skipped" >&2
  fi
  return 0
}
