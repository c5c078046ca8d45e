#!/usr/bin/env bash
# Installs the Debian packages Orvane needs. `install-deps.sh main`: what building and running the
# effect module and the command line need; `install-deps.sh` (or `all`): that and what the tests,
# the benchmarks and the CI stages need.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

what=${1:-all}
case "$what" in main|all) ;; *) echo "usage: install-deps.sh [main|all]" >&2; exit 2 ;; esac

main=(
  build-essential
  cmake
  libopencv-core-dev
  # the command line's image files
  pkg-config
  libspng-dev
  zlib1g-dev
  libtiff-dev
  libopenexr-dev
  libjpeg62-turbo-dev
)
rest=(
  libopencv-imgproc-dev
  libgtest-dev
  libbenchmark-dev
  # the sanitizer stages: Ninja for both; Clang, its sanitizer runtimes and LLVM's OpenMP
  # runtime with Archer for the ThreadSanitizer stage; libFuzzer (in libclang-rt-dev, which
  # brings libclang-rt-14-dev) for the fuzzing stage
  ninja-build
  clang
  libclang-rt-dev
  libomp-dev
  # the instruction-set level check under emulated processors
  qemu-user
)
packages=("${main[@]}")
[ "$what" = all ] && packages+=("${rest[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
