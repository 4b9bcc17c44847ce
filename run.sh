#!/usr/bin/env bash
# BoardInitPei developer entry point.
#   ./run.sh boot [ARGS...]   install what is missing, build, boot the default scenario (or ARGS)
#   ./run.sh test             install what is missing, build everything, run every test
#   ./run.sh bench            build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

# Host programs are i686, so their libraries come from Debian's i386 multiarch.
I386_PACKAGES=(libunicorn-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
               libtomlplusplus-dev:i386 libfmt-dev:i386)
NATIVE_PACKAGES=(g++-multilib clang lld cmake ninja-build clang-format pkg-config
                 nlohmann-json3-dev libcli11-dev python3 chromium)

missing_packages() {
    local pkg
    for pkg in "${NATIVE_PACKAGES[@]}" "${I386_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

install_missing() {
    local missing
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them as root with:" >&2
        echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y" $missing >&2
        exit 1
    fi
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}

# Builds the given targets, or everything.
build() {
    cmake --preset default >/dev/null
    cmake --build --preset default ${1:+--target "$@"}
}

command=${1:-boot}
shift || true
case "$command" in
    boot)
        install_missing
        build boardinit-sim >&2
        exec build/bin/boardinit-sim boot "$@"
        ;;
    test)
        install_missing
        build
        ctest --preset default -j "$(nproc)"
        ;;
    bench)
        install_missing
        build boardinit-bench
        exec build/bin/boardinit-bench "$@"
        ;;
    *)
        echo "usage: $0 boot [SCENARIO.toml] [--json] [--trace FILE] [--html FILE] | test | bench" >&2
        exit 2
        ;;
esac
