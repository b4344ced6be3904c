#!/usr/bin/env bash
# Times, under 64-bit Wine, how long the x86-64 launcher runs against the floor
# (bench/floor.c: the launcher's behaviour in plain C), side by side in
# one hyperfine run. Each run opens the stand-in hl.exe in a sample game folder;
# between runs, untimed, the game of the last run is let finish. Prints the
# spread of each program's runs and the launcher's time over the floor's, by
# median and by mean. A measurement, not a test: Wine's process start is most
# of the time and noisy, so prefer many runs; the launcher's own cost is
# counted by bench/count.sh.
#   bench/startup.sh [RUNS]   RUNS of each program, 60 by default
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/.."
runs=${1:-60}

tools/install-deps.sh release wine bench >/dev/null
tools/build-release.sh >/dev/null
cmake --build --preset release-x64 --target floor stand_in_game >/dev/null

source tools/wine-env.sh
echo "making a Wine prefix"
wine_temporary_prefix
work=$wine_work
game=$work/game
mkdir "$game"
cp dist/x64/tovaldrine.exe build/release-x64/bench/floor.exe build/release-x64/kit/game/hl.exe "$game/"
# One wineserver for every run, so that a run times the start of a process and
# not that of the server.
"$WINESERVER" -p

# Before each run: wait (5 s at most) for the game that the last run opened to
# write its record, give it time to exit, then clear the record.
cat >"$work/settle" <<EOF
#!/bin/sh
if [ -e "$work/ran" ]; then
  for _ in \$(seq 500); do [ -e hl-received.txt ] && break; sleep 0.01; done
  sleep 0.1
fi
rm -f hl-received.txt
touch "$work/ran"
EOF
chmod +x "$work/settle"

# Both open the hl.exe in their own folder; they start there as a player would.
# hyperfine runs one command after the other, and the machine drifts over a
# run, so the order is launcher, floor, floor, launcher and each program's runs
# are pooled.
cd "$game"
launcher="$WINE $game/tovaldrine.exe"
floor="$WINE $game/floor.exe"
hyperfine -N --warmup 3 --runs "$((runs / 2))" --prepare "$work/settle" \
  --export-json "$work/times.json" \
  -n launcher "$launcher" -n floor "$floor" -n "floor again" "$floor" -n "launcher again" "$launcher"

python3 - "$work/times.json" <<'PY'
import json, statistics, sys
times = {"launcher": [], "floor": []}
for result in json.load(open(sys.argv[1]))["results"]:
    times[result["command"].split()[0]] += result["times"]
# The spread of each program's runs: Wine's process start varies far more
# than the launcher's own cost.
for name, runs in times.items():
    quartiles = statistics.quantiles(runs, n=4)
    print("%-8s %d runs: median %6.1f ms, quartiles %6.1f-%6.1f ms, standard deviation %5.1f ms"
          % (name, len(runs), statistics.median(runs) * 1e3, quartiles[0] * 1e3, quartiles[2] * 1e3,
             statistics.stdev(runs) * 1e3))
for name, statistic in (("median", statistics.median), ("mean", statistics.mean)):
    launcher, floor = statistic(times["launcher"]), statistic(times["floor"])
    print("%-6s launcher %6.1f ms, floor %6.1f ms: launcher/floor = %.2f"
          % (name, launcher * 1e3, floor * 1e3, launcher / floor))
PY
