#!/usr/bin/env bash
# BoardInitPei developer entry point.
#   ./run.sh boot [ARGS...]   install what is missing, build, boot the default scenario (or ARGS)
#   ./run.sh test             install what is missing, build everything, run every test; then the
#                             same with the host programs under ASan and UBSan (build-sanitized),
#                             and the differential fuzz target under UBSan alone (build-fuzz-emulator)
#   ./run.sh bench            build and run the benchmarks
#   ./run.sh coverage         build with source-based coverage, run every test, print the
#                             module's line and branch coverage file by file, write the HTML report
#                             to build-coverage/html/index.html
#   ./run.sh fuzz [SECONDS] [TARGET[=PROCESSES]...]
#                             build the fuzz targets (sanitized build; the differential target
#                             under UBSan alone, build-fuzz-emulator) and fuzz each for SECONDS
#                             (default 60), one per core, from its work corpus in
#                             <build>/fuzz-work/; print executions, exec/s, coverage and
#                             findings per target. Naming targets runs only those; =PROCESSES runs
#                             one target on that many cores (libFuzzer -fork)
set -euo pipefail
cd "$(dirname "$0")"

# Host programs are i686, so their libraries come from Debian's i386 multiarch. The emulator,
# Unicorn 2.1, is not among them: Debian 12 has 2.0 only, so install_missing unpacks Debian 13's
# build into EMULATOR_DIR.
I386_PACKAGES=(libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386 libtomlplusplus-dev:i386
               libfmt-dev:i386)
EMULATOR_DIR=.deps/unicorn
# libclang-rt-14-dev holds clang's i386 runtimes (ASan, UBSan, profile); llvm the coverage tools.
NATIVE_PACKAGES=(g++-multilib clang lld cmake ninja-build clang-format pkg-config
                 nlohmann-json3-dev libcli11-dev libclang-rt-14-dev llvm python3 chromium)

missing_packages() {
    local pkg
    for pkg in "${NATIVE_PACKAGES[@]}" "${I386_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

install_missing() {
    install_missing_packages
    [ -f "$EMULATOR_DIR/usr/include/unicorn/unicorn.h" ] || tools/fetch-emulator.sh "$EMULATOR_DIR"
}

install_missing_packages() {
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

# Builds the given targets, or everything, of the preset named first.
build() {
    local preset=$1
    shift
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" ${1:+--target "$@"}
}

# The module's line and branch coverage over every test, file by file, and the HTML report.
coverage() {
    local dir=build-coverage status=0
    build coverage
    rm -rf "$dir/profiles" "$dir/html"
    ctest --preset coverage -j "$(nproc)" || status=$?
    llvm-profdata merge -sparse "$dir"/profiles/*.profraw -o "$dir/coverage.profdata"
    # llvm-cov takes the first program alone, every other one after -object. The benchmark and
    # the image tool have no profile: the suite runs neither (the build runs the tool, before
    # LLVM_PROFILE_FILE points anywhere), and each would only add its own main without counts.
    local programs=() program
    for program in "$dir"/bin/*; do
        case "$(basename "$program")" in boardinit-bench | boardinit-pe) continue ;; esac
        programs+=(${programs:+-object} "$program")
    done
    llvm-cov report -instr-profile="$dir/coverage.profdata" "${programs[@]}" \
        -show-region-summary=false BoardInitPei/
    # llvm-cov's "functions have mismatched data" counts clang's placeholder records (hash 0)
    # of the inline functions a file includes and never calls, which it skips by design. Any
    # other mismatch is a function compiled two ways, whose counts would be lost: name it.
    local mismatched
    mismatched=$(llvm-cov report -dump -instr-profile="$dir/coverage.profdata" "${programs[@]}" \
        BoardInitPei/ 2>&1 >/dev/null | grep '^hash-mismatch' | grep -v 'hash = 0x0$' || true)
    if [ -n "$mismatched" ]; then
        echo "Functions whose profile does not match their program:" >&2
        echo "$mismatched" >&2
        status=1
    fi
    llvm-cov show -format=html -output-dir="$dir/html" -show-branches=count \
        -instr-profile="$dir/coverage.profdata" "${programs[@]}" BoardInitPei/ >/dev/null
    echo "HTML report: $dir/html/index.html"
    return "$status"
}

command=${1:-boot}
shift || true
case "$command" in
    boot)
        install_missing
        build default boardinit-sim >&2
        exec build/bin/boardinit-sim boot "$@"
        ;;
    test)
        install_missing
        build default
        ctest --preset default -j "$(nproc)"
        build sanitized
        ctest --preset sanitized -j "$(nproc)"
        # The campaign's differential target without ASan: it must build and fuzz as well.
        build fuzz-emulator boardinit-fuzz-differential
        ctest --test-dir build-fuzz-emulator --output-on-failure --no-tests=error -R '^fuzz\.differential$'
        ;;
    bench)
        install_missing
        build default boardinit-bench
        exec build/bin/boardinit-bench "$@"
        ;;
    coverage)
        install_missing
        coverage
        ;;
    fuzz)
        install_missing
        seconds=60
        if [[ ${1:-} =~ ^[0-9]+$ ]]; then
            seconds=$1
            shift
        fi
        build sanitized boardinit-fuzz-targets
        build fuzz-emulator boardinit-fuzz-differential
        exec python3 fuzz/campaign.py build-sanitized,build-fuzz-emulator . "$seconds" "$@"
        ;;
    *)
        echo "usage: $0 boot [SCENARIO.toml] [--json] [--trace FILE] [--html FILE] | test | bench | coverage" \
         "| fuzz [SECONDS] [TARGET[=PROCESSES]...]" >&2
        exit 2
        ;;
esac
