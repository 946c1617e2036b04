#!/usr/bin/env bash
# Compares kodra with the same conversion run by ffmpeg directly, for a 60 s
# 640x480 clip to the default MP4 profile and to MP3 (goal: a ratio of at
# most 1.03).
#
# The two commands alternate run by run (kodra, ffmpeg, kodra, ffmpeg, ...),
# never in blocks, so a change in the machine's load during the bench
# weighs on both alike. Each run's wall time and CPU time (user + system of
# the command and its children) are taken; the CPU ratio is the steadier
# figure on a shared machine.
#
# The direct ffmpeg line is the very one kodra runs: kodra is started once
# with a stand-in for ffmpeg that writes down its arguments, and the bench
# replays them without kodra's progress pipe.
#
#   bench/encoder/kodra_vs_ffmpeg.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-5}
kodra=$(cd "$build" && pwd)/app/kodra
[ -x "$kodra" ] || { echo "no kodra in $build/app" >&2; exit 1; }
ffmpeg=$(command -v ffmpeg) || { echo "ffmpeg is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ffmpeg" -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=640x480:rate=25:duration=60 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 \
  -ac 2 -c:v libx264 -preset veryfast -c:a aac -b:a 128k "$work/clip.mp4"

mp4_opts=(-vcodec mpeg4 -acodec aac -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 2 -ar 44100)
mp3_opts=(-acodec mp3 -vn -ab 128 -vol 200 -ac 2 -ar 44100)

# The stand-in writes its arguments, NUL-separated, where ARGS_FILE says.
cat > "$work/record-args" <<'EOF'
#!/bin/sh
printf '%s\0' "$@" > "$ARGS_FILE"
EOF
chmod +x "$work/record-args"

# direct_args KIND OUTPUT OPTIONS...: the ffmpeg arguments kodra uses for
# the options, into the array "direct", writing to OUTPUT.
direct_args() {
  local kind=$1 output=$2
  shift 2
  ARGS_FILE="$work/args-$kind" KODRA_FFMPEG="$work/record-args" \
    "$kodra" -y -i "$work/clip.mp4" "$@" "$work/k-$kind" >/dev/null 2>&1 || true
  local recorded=()
  mapfile -d '' recorded < "$work/args-$kind"
  direct=()
  local i
  for ((i = 0; i < ${#recorded[@]}; i++)); do
    if [ "${recorded[i]}" = -progress ]; then
      i=$((i + 1))
      continue
    fi
    direct+=("${recorded[i]}")
  done
  direct[${#direct[@]} - 1]="file:$output"
}

direct_args mp4 "$work/f.mp4" "${mp4_opts[@]}"
direct_mp4=("${direct[@]}")
direct_args mp3 "$work/f.mp3" "${mp3_opts[@]}"
direct_mp3=("${direct[@]}")

# measure NAME COMMAND...: appends "NAME wall user system" to the log.
TIMEFORMAT='%3R %3U %3S'
measure() {
  local name=$1 t
  shift
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "$name failed" >&2; exit 1; }
  echo "$name $t" >> "$work/times"
}

for ((run = 0; run <= runs; run++)); do
  for kind in mp4 mp3; do
    if [ "$kind" = mp4 ]; then
      opts=("${mp4_opts[@]}")
      line=("${direct_mp4[@]}")
    else
      opts=("${mp3_opts[@]}")
      line=("${direct_mp3[@]}")
    fi
    # Run 0 warms the caches and is not counted.
    prefix=$([ "$run" -eq 0 ] && echo warmup || echo run)
    measure "$prefix-kodra-$kind" "$kodra" -y -i "$work/clip.mp4" "${opts[@]}" "$work/k.$kind"
    measure "$prefix-ffmpeg-$kind" "$ffmpeg" "${line[@]}"
  done
done

awk -v runs="$runs" '$1 ~ /^run-/ {
    name = substr($1, 5); wall[name] += $2; cpu[name] += $3 + $4
  }
  END {
    printf "%d alternating runs each (kodra, ffmpeg, kodra, ffmpeg, ...)\n", runs
    n = split("mp4 mp3", kinds, " ")
    for (i = 1; i <= n; i++) {
      k = "kodra-" kinds[i]; f = "ffmpeg-" kinds[i]
      printf "%s: wall kodra %.3f s, ffmpeg %.3f s, ratio %.3f; CPU kodra %.3f s, ffmpeg %.3f s, ratio %.3f\n",
        kinds[i], wall[k] / runs, wall[f] / runs, wall[k] / wall[f],
        cpu[k] / runs, cpu[f] / runs, cpu[k] / cpu[f]
    }
  }' "$work/times"
