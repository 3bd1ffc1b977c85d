#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent; run as root.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  g++-mips-linux-gnu binutils-mips-linux-gnu
  libc6-mips-cross libstdc++6-mips-cross   # real big-endian MIPS code for test payloads
  libunicorn-dev                           # the board simulator's CPU
  liblzma-dev xz-utils                     # payload compression and the decoder's oracle
  googletest libgtest-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev              # the fuzzer (libFuzzer, ASan, UBSan)
  libc6-dev-i386 lib32stdc++-12-dev        # the fuzzer's 32-bit build (clang -m32; not g++-multilib,
                                           # which Debian will not install beside the MIPS cross compiler)
  binutils                                 # readelf for the image checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
