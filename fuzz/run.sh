#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given time.
#   fuzz/run.sh SECONDS [TARGET...]      e.g. fuzz/run.sh 60, fuzz/run.sh 3600 detect_run
#   fuzz/run.sh 0 [TARGET...]            runs every input of the corpora once
# KV_FUZZ_PRESET: "fuzz" (AddressSanitizer and UBSan, the default) or
# "fuzz-long" (UBSan only, several times faster, for long runs).
# KV_FUZZ_JOBS=N runs N targets side by side.
# KV_FUZZ_RUNS=N stops each target after N executions, if that comes first.
# Inputs that find new paths go to build/fuzz-work/corpus/TARGET, shared by
# both presets (the seeds in fuzz/corpus/TARGET are only read); a crash is
# saved in build/fuzz-work/findings/, the logs in build/fuzz-work/logs/.
# Each target's executions and last libFuzzer status line are printed. Exit
# status 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
all=(recode_pairs utf8_roundtrip settings_read cli_args detect_run recogniser)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

preset=${KV_FUZZ_PRESET:-fuzz}
# ccache speeds up a rebuild where it is installed; the build needs none.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER+set}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
work=build/fuzz-work

# Longest input per target: the detection run and the recogniser cost grows
# with the text, and short texts reach their paths as well.
max_len() {
  case $1 in
    detect_run) echo 512 ;;
    *) echo 256 ;;
  esac
}

mkdir -p $work/findings $work/logs
# Leaks are checked as in the unit tests; the settings reader's toolkit keeps
# caches alive on purpose, which LeakSanitizer would report at exit only.
export ASAN_OPTIONS=${ASAN_OPTIONS-detect_leaks=1}
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t=$1
  local corpus=$work/corpus/$t
  local log=$work/logs/$t-$preset.log
  mkdir -p "$corpus"
  local how=(-max_total_time="$seconds")
  [[ -z ${KV_FUZZ_RUNS:-} ]] || how+=(-runs="$KV_FUZZ_RUNS")
  ((seconds > 0)) || how=(-runs=0)
  local status=0
  build/"$preset"/fuzz/fuzz_"$t" "${how[@]}" -max_len="$(max_len "$t")" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=$work/findings/"$t"- \
    "$corpus" fuzz/corpus/"$t" >"$log" 2>&1 || status=$?
  local done_line
  done_line=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 || true)
  local execs
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  printf '%-16s status %d  executions %s  %s\n' "$t" "$status" "${execs:-?}" "$done_line"
  if ((status != 0)); then
    grep -E 'ERROR|property failed|SUMMARY|Test unit written' "$log" | head -5
    return 1
  fi
}

jobs=${KV_FUZZ_JOBS:-1}
failed=0
pids=()
for t in "${targets[@]}"; do
  if ((jobs > 1)); then
    run_one "$t" &
    pids+=($!)
    if ((${#pids[@]} >= jobs)); then
      wait "${pids[0]}" || failed=1
      pids=("${pids[@]:1}")
    fi
  else
    run_one "$t" || failed=1
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
