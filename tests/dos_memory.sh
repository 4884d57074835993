#!/bin/bash
# What memory the DOS programs need, measured in headless DOSBox with
# MEMRUN.COM, which leaves a program no more free conventional memory and
# XMS memory than it is told: for each program and file, the least free
# conventional memory with which the run does its work (with ample XMS
# memory, and in a session without any), and the least XMS memory with
# that conventional memory. The figures of docs/dos.md come from here.
#
# dos_memory.sh [DOS_BUILD_DIR] (default build/dos, after the dos preset's
# build)
set -euo pipefail
dos_build=$(realpath "${1:-build/dos}")
host=$dos_build/build-machine
dosbox=$(command -v dosbox)
work=$(mktemp -d)
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
dir=$work/c
mkdir -p "$dir"
for program in qvlconv qvlinfo qvl2mod qvlsong1 qvlsong2 qvlsong3 qvlsong4; do
  cp "$dos_build/$program.exe" "$dir/${program^^}.EXE"
done
cp "$dos_build/MEMRUN.COM" "$dir/"

# A module of 15 KB: the example with its last sample 7 KB longer.
song=$dir/SONG15.MOD
cp "$(dirname "$0")/../examples/example.mod" "$song"
length_at=$((20 + 30 * 4 + 22))
words=$(od -An -tu1 -j $length_at -N2 "$song" | awk '{ print $1 * 256 + $2 }')
extra=$((15 * 1024 - $(stat -c %s "$song")))
words=$((words + extra / 2))
printf "\\x$(printf %02x $((words >> 8)))\\x$(printf %02x $((words & 255)))" |
  dd of="$song" bs=1 seek=$length_at conv=notrunc status=none
head -c $((extra / 2 * 2)) /dev/zero | tr '\0' '\125' >> "$song"
"$host/make_largest" "$dir/LARGEST.MOD" > /dev/null
"$host/pack_module" ProRunner1 "$song" "$dir/PACKED15.MOD"
"$host/pack_module" ProRunner1 "$dir/LARGEST.MOD" "$dir/PACKEDL.MOD"
"$host/pack_module" MFP "$song" "$dir/MFP.TUN" "$dir/SMP.TUN"
# The Quarvel modules that qvlinfo and qvl2mod read, apart from the
# targets that the conversions make and remove.
(cd "$work" && for module in SONG15 LARGEST; do
  "$host/qvlconv" "$dir/$module.MOD" > /dev/null && mv $module.qvl "$dir/${module:0:1}.QVL"
done)

# name, command, what a successful run leaves (a file, or - for its status
# alone), the status it ends with
cases=(
  "load|QVLCONV.EXE|-|1"
  "conv15|QVLCONV.EXE SONG15.MOD|SONG15.QVL|0"
  "convL|QVLCONV.EXE LARGEST.MOD|LARGEST.QVL|0"
  "pack15|QVLCONV.EXE PACKED15.MOD|PACKED15.QVL|0"
  "packL|QVLCONV.EXE PACKEDL.MOD|PACKEDL.QVL|0"
  "two15|QVLCONV.EXE MFP.TUN|TUN.QVL|0"
  "info15|QVLINFO.EXE S.QVL|-|0"
  "infoL|QVLINFO.EXE L.QVL|-|0"
  "back15|QVL2MOD.EXE S.QVL OUT15.MOD|OUT15.MOD|0"
  "backL|QVL2MOD.EXE L.QVL OUTL.MOD|OUTL.MOD|0"
)

# DOSBox has 32 MB, more XMS memory than any run needs.
source "$(dirname "$0")/dos/dosbox.sh"
session() {  # XMS(true|false): runs RUN.BAT
  dosbox_session "$dosbox" "$work" "$dir" RUN.BAT "$1" 32
}

# One MEMRUN line a value, each run's log under its case's name; the
# least value of those whose run did its work.
ladder() {  # CASE CONVENTIONAL|- XMS|- VALUES...
  local name=$1 conventional=$2 xms=$3
  shift 3
  local command=${cases_command[$name]} leaves=${cases_leaves[$name]} value
  for value in "$@"; do
    local c=${conventional/-/$value} x=${xms/-/$value}
    [[ $leaves != - ]] && echo "if exist $leaves del $leaves"
    echo "MEMRUN $c $x $command > NUL"
    if [[ $leaves != - ]]; then
      echo "if not exist $leaves echo $c $x gone>> MEMRUN.LOG"
    fi
    echo "echo $name>> CASES.LOG"
  done
}
least() {  # CASE: the least value of the varied kind that worked
  paste -d' ' <(tr -d '\r' < "$dir/CASES.LOG") "$dir/MEMRUN.LOG.clean" |
    awk -v name="$1" -v column="$2" -v status="${cases_status[$1]}" '
    $1 == name && $4 == status { if (best == "" || $column + 0 < best + 0) best = $column }
    END { print best }'
}
declare -A cases_command cases_leaves cases_status
for entry in "${cases[@]}"; do
  IFS='|' read -r name command leaves status <<< "$entry"
  cases_command[$name]=$command
  cases_leaves[$name]=$leaves
  cases_status[$name]=$status
done

# The log gets one line a run, and a "gone" line behind a run that left no
# file: that run did not do its work.
clean_log() {
  tr -d '\r' < "$dir/MEMRUN.LOG" | awk '
    $3 == "gone" { lines[n - 1] = $1 " " $2 " gone"; next }
    { lines[n++] = $0 }
    END { for (i = 0; i < n; ++i) print lines[i] }' > "$dir/MEMRUN.LOG.clean"
}
run_ladders() {  # XMS BATCH_LINES...: one session
  rm -f "$dir/MEMRUN.LOG" "$dir/CASES.LOG"
  { echo "@echo off"; printf '%s\n' "${@:2}"; } | sed 's/$/\r/' > "$dir/RUN.BAT"
  session "$1"
  clean_log
}

report() {
  local xms=$1 conventional_from=$2
  local lines=()
  # Conventional memory in steps of 8 KB, then of 1 KB below the least.
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    mapfile -t -O ${#lines[@]} lines < <(ladder "$name" - 60000 $(seq 640 -8 "$conventional_from"))
  done
  run_ladders "$xms" "${lines[@]}"
  declare -A coarse
  lines=()
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    coarse[$name]=$(least "$name" 2)
    [[ -z ${coarse[$name]} ]] && continue
    mapfile -t -O ${#lines[@]} lines < <(ladder "$name" - 60000 $(seq "${coarse[$name]}" -1 $((coarse[$name] - 8))))
  done
  run_ladders "$xms" "${lines[@]}"
  declare -A conventional
  lines=()
  local steps=(0 64 128 192 256 320 384 448 512 640 768 1024 1536 2048 3072 4096 5120 6144
               8192 10240 12288 16384)
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    conventional[$name]=$(least "$name" 2)
    [[ $xms == false || -z ${conventional[$name]} ]] && continue
    mapfile -t -O ${#lines[@]} lines < <(ladder "$name" "${conventional[$name]}" - "${steps[@]}")
  done
  # XMS memory in those steps, then in steps of 16 KB below the least.
  declare -A xms_kb
  if [[ $xms == true ]]; then
    run_ladders "$xms" "${lines[@]}"
    lines=()
    for entry in "${cases[@]}"; do
      name=${entry%%|*}
      local found
      found=$(least "$name" 3)
      xms_kb[$name]=$found
      [[ -z $found || $found == 0 ]] && continue
      local below=0 step
      for step in "${steps[@]}"; do
        ((step < found)) && below=$step
      done
      mapfile -t -O ${#lines[@]} lines < <(ladder "$name" "${conventional[$name]}" - \
        $(seq "$found" -16 "$below"))
    done
    run_ladders "$xms" "${lines[@]}"
    for entry in "${cases[@]}"; do
      name=${entry%%|*}
      found=$(least "$name" 3)
      [[ -n $found ]] && xms_kb[$name]=$found
    done
  fi
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    if [[ $xms == true ]]; then
      printf '%-8s with XMS: %4s KB conventional, %6s KB XMS  (%s)\n' "$name" \
        "${conventional[$name]:-?}" "${xms_kb[$name]:-?}" "${cases_command[$name]}"
    else
      printf '%-8s without XMS: %4s KB conventional  (%s)\n' "$name" \
        "${conventional[$name]:-none}" "${cases_command[$name]}"
    fi
  done
}

report true 96
report false 96
