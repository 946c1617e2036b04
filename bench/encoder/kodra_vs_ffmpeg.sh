#!/usr/bin/env bash
# Compares kodra with the same conversion run by ffmpeg directly, for a 60 s
# 640x480 clip to the default MP4 profile (MPEG-4 320x240), to the handheld's
# H.264 (480x272) at the same bitrate, and to MP3 (goal: a CPU ratio of at
# most 1.03). Then compares the two video types with each other: encode
# time and file size.
#
# The commands alternate run by run (kodra, ffmpeg, kodra, ffmpeg, ...),
# never in blocks, so a change in the machine's load during the bench
# weighs on all alike. Each run's wall time and CPU time (user + system of
# the command and its children) are taken; the CPU ratio is the steadier
# figure on a shared machine, and the median of the runs' own ratios the
# steadiest.
#
# The direct ffmpeg lines are the very ones kodra runs: kodra is started
# once per type with a stand-in for ffmpeg that writes down its arguments
# (the conversion's, then the thumbnail's), and the bench replays them
# without kodra's progress pipe. For the video types kodra also asks
# ffprobe whether the source has sound and takes a thumbnail; the bench
# gives two baselines: the conversion alone, and the same work as kodra
# (ffprobe, the conversion and the thumbnail).
#
#   bench/encoder/kodra_vs_ffmpeg.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-5}
kodra=$(cd "$build" && pwd)/app/kodra
[ -x "$kodra" ] || { echo "no kodra in $build/app" >&2; exit 1; }
ffmpeg=$(command -v ffmpeg) || { echo "ffmpeg is missing" >&2; exit 1; }
ffprobe=$(command -v ffprobe) || { echo "ffprobe is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=60
"$ffmpeg" -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=640x480:rate=25:duration=$seconds \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=$seconds \
  -ac 2 -c:v libx264 -preset veryfast -c:a aac -b:a 128k "$work/clip.mp4"

kinds=(mp4 h264 mp3)
declare -A opts ext
opts[mp4]="-vcodec mpeg4 -acodec aac -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 2 -ar 44100"
opts[h264]="-vcodec h264 -acodec aac -b 768 -s 480x272 -r 25 -aspect 16:9 -ab 128 -vol 200 -ac 2 -ar 44100"
opts[mp3]="-acodec mp3 -vn -ab 128 -vol 200 -ac 2 -ar 44100"
ext=([mp4]=mp4 [h264]=mp4 [mp3]=mp3)

# The stand-in writes each call's arguments, NUL-separated, into the next
# numbered file of ARGS_DIR, leaves a byte in its output and reports the
# whole clip as converted, so kodra goes on to its thumbnail.
cat > "$work/record-args" <<EOF
#!/bin/sh
n=1
while [ -e "\$ARGS_DIR/\$n" ]; do n=\$((n + 1)); done
printf '%s\0' "\$@" > "\$ARGS_DIR/\$n"
for a; do out=\$a; done
printf x > "\${out#file:}"
printf 'frame=1\nout_time_us=${seconds}000000\nprogress=end\n' >&3
EOF
chmod +x "$work/record-args"

# replay FILE OUTPUT: the recorded arguments, without the progress pipe,
# writing to OUTPUT, into the array "direct".
replay() {
  local recorded=() i
  mapfile -d '' recorded < "$1"
  direct=()
  for ((i = 0; i < ${#recorded[@]}; i++)); do
    if [ "${recorded[i]}" = -progress ]; then
      i=$((i + 1))
      continue
    fi
    direct+=("${recorded[i]}")
  done
  direct[${#direct[@]} - 1]="file:$2"
}

declare -A convert_line thumb_line
for kind in "${kinds[@]}"; do
  mkdir "$work/args-$kind"
  # shellcheck disable=SC2086 # the options are words
  ARGS_DIR="$work/args-$kind" KODRA_FFMPEG="$work/record-args" \
    "$kodra" -y -i "$work/clip.mp4" ${opts[$kind]} "$work/r-$kind.${ext[$kind]}" >/dev/null
  replay "$work/args-$kind/1" "$work/f-$kind.${ext[$kind]}"
  convert_line[$kind]=$(printf '%q ' "${direct[@]}")
  if [ -e "$work/args-$kind/2" ]; then
    replay "$work/args-$kind/2" "$work/f-$kind.THM"
    thumb_line[$kind]=$(printf '%q ' "${direct[@]}")
  fi
done

# The work of kodra without kodra: the probe, the conversion, the thumbnail.
same_work() {
  local kind=$1
  "$ffprobe" -v error -select_streams a -show_entries stream=index -of csv=p=0 \
    "file:$work/clip.mp4" >/dev/null
  eval "\"$ffmpeg\" ${convert_line[$kind]}"
  eval "\"$ffmpeg\" ${thumb_line[$kind]}"
}

# measure NAME COMMAND...: appends "NAME wall user system" to the log.
TIMEFORMAT='%3R %3U %3S'
measure() {
  local name=$1 t
  shift
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "$name failed" >&2; exit 1; }
  echo "$name $t" >> "$work/times"
}

for ((run = 0; run <= runs; run++)); do
  # Run 0 warms the caches and is not counted.
  prefix=$([ "$run" -eq 0 ] && echo warmup || echo run)
  for kind in "${kinds[@]}"; do
    # shellcheck disable=SC2086
    measure "$prefix-kodra-$kind" "$kodra" -y -i "$work/clip.mp4" ${opts[$kind]} \
      "$work/k-$kind.${ext[$kind]}"
    measure "$prefix-ffmpeg-$kind" eval "\"$ffmpeg\" ${convert_line[$kind]}"
    if [ -n "${thumb_line[$kind]:-}" ]; then
      measure "$prefix-same-$kind" same_work "$kind"
    fi
  done
done

size() { stat -c %s "$1"; }
# Each line: the means of both commands and the ratio of the sums, and the
# median of the runs' own CPU ratios (each run's pair ran back to back, so
# a load that changes between runs does not enter it).
awk -v runs="$runs" -v h264="$(size "$work/k-h264.mp4")" -v mp4="$(size "$work/k-mp4.mp4")" \
  -v thumbs="$(size "$work/k-h264.THM") $(size "$work/k-mp4.THM")" '$1 ~ /^run-/ {
    name = substr($1, 5); n = ++count[name]
    wall[name] += $2; cpu[name] += $3 + $4; each[name, n] = $3 + $4
  }
  function median(a, b,   i, j, k, r, t) {
    for (i = 1; i <= runs; i++) r[i] = each[a, i] / each[b, i]
    for (i = 2; i <= runs; i++)
      for (j = i; j > 1 && r[j - 1] > r[j]; j--) { t = r[j]; r[j] = r[j - 1]; r[j - 1] = t }
    k = int((runs + 1) / 2)
    return runs % 2 ? r[k] : (r[k] + r[k + 1]) / 2
  }
  function line(label, a, b) {
    printf "%s: wall %.3f / %.3f s, ratio %.3f; CPU %.3f / %.3f s, ratio %.3f, median of the runs %.3f\n",
      label, wall[a] / runs, wall[b] / runs, wall[a] / wall[b], cpu[a] / runs, cpu[b] / runs,
      cpu[a] / cpu[b], median(a, b)
  }
  END {
    printf "%d alternating runs each (kodra, ffmpeg, kodra, ffmpeg, ...)\n", runs
    line("mp4, kodra / ffmpeg converting only", "kodra-mp4", "ffmpeg-mp4")
    line("mp4, kodra / ffprobe + ffmpeg converting + ffmpeg thumbnail", "kodra-mp4", "same-mp4")
    line("h264, kodra / ffmpeg converting only", "kodra-h264", "ffmpeg-h264")
    line("h264, kodra / ffprobe + ffmpeg converting + ffmpeg thumbnail", "kodra-h264", "same-h264")
    line("mp3, kodra / ffmpeg", "kodra-mp3", "ffmpeg-mp3")
    line("ffmpeg converting, H.264 480x272 / MPEG-4 320x240 at 768 kbit/s", "ffmpeg-h264", "ffmpeg-mp4")
    split(thumbs, t, " ")
    printf "file size, H.264 480x272 / MPEG-4 320x240: %d / %d bytes, ratio %.3f (thumbnails %d and %d bytes)\n",
      h264, mp4, h264 / mp4, t[1], t[2]
  }' "$work/times"
