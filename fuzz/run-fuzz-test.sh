#!/bin/sh
# The ctest run of one fuzz target: a fresh scratch directory for the units it adds and the
# findings it leaves, so each run starts from the committed corpus alone.
#   run-fuzz-test.sh SCRATCH_DIR TARGET [LIBFUZZER_OPTIONS...] [COMMITTED_CORPUS]
set -eu
scratch=$1
shift
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/findings"
target=$1
shift
exec "$target" -artifact_prefix="$scratch/findings/" "$@"
