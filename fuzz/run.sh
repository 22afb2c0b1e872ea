#!/bin/sh
# Builds the fuzz targets and runs each one for a bounded time on a copy of its seed corpus.
#
#   fuzz/run.sh [SECONDS] [TARGET...]       SECONDS per target, 60 by default;
#                                           targets: bmp png form events (all by default)
#
# Prints, per target, the executions, the coverage and the corpus reached, and
# any finding (crash, leak, timeout, broken rule) with the input that caused it,
# which is kept under build/fuzz/findings/. Exits 1 when anything was found.
set -u
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-bmp png form events}
build=build/fuzz

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 2
cmake --build "$build" -j "$(nproc)" >/dev/null || { cmake --build "$build" 2>&1 | tail -30; exit 2; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
printf '%-8s %8s %10s %8s %8s %6s %8s  %s\n' target seconds execs exec/s cov ft corpus findings
for t in $targets; do
    work="$build/corpus-work/$t"
    findings="$build/findings/$t"
    log="$build/fuzz_$t.log"
    mkdir -p "$work" "$findings"
    case $t in
        events) extra="-max_len=512" ;;
        *) extra="" ;;
    esac
    # The committed seeds are read, new inputs go to the working corpus only.
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" $extra "$work" "fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    corp=$(echo "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
    found=$(ls "$findings" | wc -l)
    printf '%-8s %8s %10s %8s %8s %6s %8s  %s\n' "$t" "$seconds" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
        "${ft:-?}" "${corp:-?}" "$found"
    if [ $rc -ne 0 ] || [ "$found" -gt 0 ]; then
        status=1
        echo "  $t stopped with status $rc; the report:"
        grep -E 'ERROR|SUMMARY|Broken rule|definition:|Decode|before:|after:|Test unit written' "$log" | head -20 | sed 's/^/    /'
    fi
done
exit $status
