#!/usr/bin/env bash
# Fuzzes one target for a number of minutes:
#
#   tools/fuzz.sh TARGET MINUTES [JOBS]
#   tools/fuzz.sh --build-all [JOBS]
#
# TARGET is a name of tests/fuzz/CMakeLists.txt (data_file_reader, whole_fit,
# ...). The target is built with clang's libFuzzer under ASan and UBSan in
# build-fuzz/ (the ordinary build/ is not touched) and run on JOBS cores
# (default 1) from its committed corpus and seed folders. Inputs that add
# coverage collect in build-fuzz/corpus/TARGET; a crash, a sanitizer report, a
# floating-point trap or a hang is saved in build-fuzz/findings/TARGET with the
# log of its run. An input that exposed a fault belongs, once the fault is
# mended, in tests/fuzz/corpus/TARGET, which the ordinary tests replay.
#
# --build-all builds every target on JOBS cores and runs none: test.sh does
# that, so that a construct clang refuses stops CI, not the next fuzzing.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$top/build-fuzz
configure() {
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DNIVRA_FUZZ=ON >/dev/null
}
if [[ ${1-} == --build-all ]]; then
  configure
  cmake --build "$build" --target fuzz_targets -j "${2:-1}"
  exit 0
fi
if (($# < 2)); then
  echo "usage: tools/fuzz.sh TARGET MINUTES [JOBS] | tools/fuzz.sh --build-all [JOBS]" >&2
  exit 2
fi
target=$1 minutes=$2 jobs=${3:-1}

configure
cmake --build "$build" --target "fuzz_$target" -j "$jobs"
program=$build/bin/fuzz_$target
mapfile -t seeds <"$build/fuzz/$target.seeds"

corpus=$build/corpus/$target findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
# The figures are this run's.
rm -f "$findings/fits.txt" "$findings/fits.txt.endings"
# The runs' scratch files on a memory file system where there is one: every
# result file is flushed to disk before it takes its name.
scratch=$(mktemp -d "$([[ -d /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/nivra_fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
existing=()
for seed in "${seeds[@]}"; do [[ -d "$seed" ]] && existing+=("$seed"); done

cd "$findings"
# The programs' own texts (the headless twin reports every dialog nobody
# answers) stay out of the log: -close_fd_mask=3; sanitizer reports still
# reach it.
echo "Fuzzing $target for $minutes minutes on $jobs core(s); findings in $findings"
TMPDIR=$scratch NIVRA_FUZZ_STATS=$findings/fits.txt \
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$program" "$corpus" "${existing[@]}" \
    -max_total_time=$((minutes * 60)) -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -timeout=60 -rss_limit_mb=4096 -max_len=16384 -close_fd_mask=3 \
    -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$findings/run.log" 2>&1 || true

# The executions and time, the fits by method and model (whole_fit: each
# forked run adds a line; summed here), and what was found.
grep -E "^#[0-9]+: .*(DONE|exec/s)" "$findings/run.log" | tail -1
grep -E "^(INFO: fuzzed for|stat::)" "$findings/run.log" || true
if [[ -f "$findings/fits.txt" ]]; then
  awk '{ for (i = 3; i <= NF; ++i) { split($i, kv, "="); n = split(kv[2], v, ",");
           for (j = 1; j <= n; ++j) sum[kv[1] "," j] += v[j]; keys[kv[1]] = n } }
       END { for (k in keys) { line = k ":"; for (j = 1; j <= keys[k]; ++j) line = line " " sum[k "," j]
             print line } }' "$findings/fits.txt" | sort
fi
# How they ended, by text: messages and fatal stops of fits, and the reader's
# stops (whole_fit).
if [[ -f "$findings/fits.txt.endings" ]]; then
  awk -F'\t' '{ n[$2 "\t" $3] += $1 } END { for (k in n) print n[k] "\t" k }' \
    "$findings/fits.txt.endings" | sort -t$'\t' -k2,2 -k1,1nr
fi
if ls "$findings" | grep -E "^(crash|timeout|oom|leak|slow-unit)-"; then exit 1; fi
exit 0
