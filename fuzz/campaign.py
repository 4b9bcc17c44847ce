#!/usr/bin/env python3
"""A fuzzing campaign over every libFuzzer target of the fuzz builds.

BUILD_DIRS is a comma-separated list of build directories; a target built in a later one stands
for the same target of an earlier one (the differential target of build-fuzz-emulator, without
ASan, for that of build-sanitized). Each target fuzzes from its work corpus
(<its build>/fuzz-work/<name>/corpus, seeded from the committed fuzz/corpus/<name>/ and kept
between runs), one process per core, for the given seconds.
TARGET=N gives one target N processes (libFuzzer -fork=N). Afterwards the work corpus is
minimised with -merge=1 (the committed corpus is never written). Prints one row per target:
executions, executions per second, libFuzzer's coverage (cov: edges, ft: features), the work
corpus's units and the findings it left (crash, timeout, leak and oom files).

usage: campaign.py BUILD_DIRS SOURCE_DIR SECONDS [TARGET[=PROCESSES]...]
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

FINDING_PREFIXES = ("crash-", "timeout-", "leak-", "oom-")
# Seconds one input may take before libFuzzer reports it as a timeout (as the ctest run does).
INPUT_TIMEOUT_SECONDS = 25


def target_name(program: Path) -> str:
    return program.name.removeprefix("boardinit-fuzz-")


def seed_work_corpus(committed: Path, work: Path) -> None:
    work.mkdir(parents=True, exist_ok=True)
    if committed.is_dir():
        for unit in committed.iterdir():
            if unit.is_file() and not (work / unit.name).exists():
                shutil.copyfile(unit, work / unit.name)


def final_stats(log: str, seconds: int) -> dict:
    stats = {}
    for key, value in re.findall(r"^stat::(\w+):\s+(\d+)", log, re.MULTILINE):
        stats[key] = int(value)
    # Coverage from the last status line: "#123 NEW cov: 4567 ft: 8901 corp: ..." of one process,
    # "#123: cov: 4567 ft: 8901 corp: ..." of the fork mode, which prints no final stats (its
    # exec/s is the last job's, so the rate is its executions over the run's seconds).
    status = re.findall(r"^#(\d+):?\s+(?:\w+\s+)?cov: (\d+) ft: (\d+)", log, re.MULTILINE)
    if status:
        runs, cov, ft = status[-1]
        stats.setdefault("number_of_executed_units", int(runs))
        stats.setdefault("average_exec_per_sec", int(runs) // max(seconds, 1))
        stats["cov"] = int(cov)
        stats["ft"] = int(ft)
    return stats


def campaign_environment() -> dict:
    """ASan keeps no allocation stacks unless asked: recording the stack of every allocation is
    about half of a board's construction, and a finding is replayed with full reports anyway."""
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "malloc_context_size=0")
    return env


def run_target(program: Path, processes: int, source: Path, seconds: int) -> dict:
    name = target_name(program)
    work = program.parent.parent / "fuzz-work" / name
    corpus = work / "corpus"
    findings = work / "findings"
    findings.mkdir(parents=True, exist_ok=True)
    seed_work_corpus(source / "fuzz" / "corpus" / name, corpus)
    options = [f"-max_total_time={seconds}", f"-timeout={INPUT_TIMEOUT_SECONDS}",
               "-print_final_stats=1", f"-artifact_prefix={findings}/"]
    dictionary = source / "fuzz" / "dict" / f"{name}.dict"
    if dictionary.is_file():
        options.append(f"-dict={dictionary}")
    # The target's own options (boardinit_add_fuzz_target's OPTIONS).
    own = program.with_name(program.name + ".options")
    if own.is_file():
        options += own.read_text().split()
    if processes > 1:
        options.append(f"-fork={processes}")
    run = subprocess.run([str(program), *options, str(corpus)], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, errors="replace", cwd=work,
                         env=campaign_environment())
    (work / "last-run.log").write_text(run.stdout)

    # Keep the units that add coverage, in place of the whole grown corpus.
    merged = work / "corpus.merged"
    shutil.rmtree(merged, ignore_errors=True)
    merged.mkdir()
    merge = subprocess.run([str(program), "-merge=1", f"-timeout={INPUT_TIMEOUT_SECONDS}",
                            *(own.read_text().split() if own.is_file() else []),
                            str(merged), str(corpus)], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors="replace")
    if merge.returncode == 0 and any(merged.iterdir()):
        shutil.rmtree(corpus)
        merged.rename(corpus)
    else:
        shutil.rmtree(merged, ignore_errors=True)

    stats = final_stats(run.stdout, seconds)
    stats["name"] = name
    stats["status"] = run.returncode
    stats["units"] = sum(1 for _ in corpus.iterdir())
    stats["findings"] = sorted(str(f) for f in findings.iterdir()
                               if f.name.startswith(FINDING_PREFIXES))
    return stats


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    builds = [Path(build).resolve() for build in sys.argv[1].split(",")]
    source, seconds = Path(sys.argv[2]).resolve(), int(sys.argv[3])
    wanted = {}
    for argument in sys.argv[4:]:
        name, _, processes = argument.partition("=")
        wanted[name] = int(processes or 1)
    by_name = {}
    for build in builds:
        for p in (build / "bin").glob("boardinit-fuzz-*"):
            if p.suffix == "" and os.access(p, os.X_OK) and (not wanted or target_name(p) in wanted):
                by_name[target_name(p)] = p
    programs = [by_name[name] for name in sorted(by_name)]
    missing = set(wanted) - set(by_name)
    if not programs or missing:
        print(f"no fuzz target {', '.join(sorted(missing)) or ''} in "
              f"{', '.join(str(build / 'bin') for build in builds)}", file=sys.stderr)
        return 2
    print(f"fuzzing {len(programs)} target(s) for {seconds} s each, "
          f"{os.cpu_count()} at a time", flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        results = list(pool.map(
            lambda p: run_target(p, wanted.get(target_name(p), 1), source, seconds),
            programs))

    header = f"{'target':<24} {'executions':>12} {'exec/s':>8} {'cov':>6} {'ft':>7} " \
             f"{'corpus':>7}  findings"
    print(header)
    print("-" * len(header))
    found = False
    for r in results:
        print(f"{r['name']:<24} {r.get('number_of_executed_units', 0):>12} "
              f"{r.get('average_exec_per_sec', 0):>8} {r.get('cov', 0):>6} {r.get('ft', 0):>7} "
              f"{r['units']:>7}  {len(r['findings'])}")
        found = found or bool(r["findings"]) or r["status"] != 0
    for r in results:
        for finding in r["findings"]:
            print(f"finding of {r['name']}: {finding}")
        if r["status"] != 0 and not r["findings"]:
            print(f"{r['name']} exited with {r['status']}: see "
                  f"{by_name[r['name']].parent.parent / 'fuzz-work' / r['name'] / 'last-run.log'}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
