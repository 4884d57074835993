#!/bin/bash
# The DOS programs in DOSBox against the build machine's programs on the same
# cases: the report (its lines in CRLF on DOS), the exit status and every
# file each run leaves must be the same. Where DOS has a form of its own (a
# drive and backslashes, a packed source that only the build machine's
# helper unpacks), the DOS run is compared with the matching run on the
# build machine or with what it must say.
#
# DOSBox runs headless, once for all cases: an empty session takes about
# 0.65 s. Each case runs in a folder of its own on drive C:, its report
# redirected to OUT.TXT; STATUS.BAT recovers the exit status with an
# "if errorlevel" ladder into STATUS.TXT.
#
# dos_test.sh DOSBOX DOS_BUILD_DIR HOST_BUILD_DIR EXAMPLE_MOD WORK_DIR
set -euo pipefail
dosbox=$1
dos_build=$(realpath "$2") host=$(realpath "$3") example=$(realpath "$4")
work=$(realpath -m "$5")

rm -rf "$work"
mkdir -p "$work/dos/BIN" "$work/linux" "$work/stage"
for program in qvlconv qvlinfo qvl2mod qvlsong1 qvlsong2 qvlsong3 qvlsong4; do
  cp "$dos_build/$program.exe" "$work/dos/BIN/${program^^}.EXE"
done
cp "$dos_build/MEMRUN.COM" "$work/dos/BIN/"
printf '%s\r\n' '@echo off' \
  'if errorlevel 255 goto s255' 'if errorlevel 4 goto other' 'if errorlevel 3 goto s3' \
  'if errorlevel 2 goto s2' 'if errorlevel 1 goto s1' 'echo 0> STATUS.TXT' 'goto end' \
  ':s255' 'echo 255> STATUS.TXT' 'goto end' ':other' 'echo other> STATUS.TXT' 'goto end' \
  ':s3' 'echo 3> STATUS.TXT' 'goto end' ':s2' 'echo 2> STATUS.TXT' 'goto end' \
  ':s1' 'echo 1> STATUS.TXT' ':end' > "$work/dos/BIN/STATUS.BAT"

# The modules: the example, the seeds, the largest module, the Quarvel
# modules made from the seeds, and what is no module.
modules=$work/modules
mkdir -p "$modules/seeds" "$modules/qvl" "$modules/songs"
"$host/make_seeds" mod "$modules/seeds" > /dev/null
"$host/make_seeds" qvl "$modules/qvl" > /dev/null
"$host/make_seeds" songs "$modules/songs" > /dev/null
"$host/make_largest" "$modules/LARGEST.MOD" > /dev/null
cp "$example" "$modules/EXAMPLE.MOD"
(cd "$work/linux" && mkdir -p x && cd x && "$host/qvlconv" "$modules/EXAMPLE.MOD" > /dev/null &&
  mv EXAMPLE.qvl "$modules/EXAMPLE.QVL")
gzip -9n < "$example" > "$modules/EXAMPLE.GZ"
printf 'Not a module at all.\n' > "$modules/TEXT.TXT"

batch=("@echo off" "set PATH=C:\\BIN")
# The cases for a machine without XMS memory, in a session of their own.
conventional_batch=("${batch[@]}")
session=batch
cases=() host_commands=()
# add_case NAME DOS_COMMAND HOST_COMMAND [FILE=SOURCE | FOLDER/]...: a folder
# NAME (a DOS name: 8 characters at most) holding the files, run once by
# each side. Files that the programs would replace are named as the build
# machine's programs name them (SONG.qvl, SONG.mod), as its names are
# case-sensitive; DOS finds them whatever their case. A DOS_COMMAND that
# starts with "D: " runs from drive D:, where nothing can be written. A HOST_COMMAND of "-" compares
# with the files expect/OUT.TXT and expect/STATUS.TXT that the caller writes.
add_case() {
  local name=$1 dos_command=$2 host_command=$3
  shift 3
  ((${#name} <= 8)) || { echo "case name $name is no DOS name"; exit 1; }
  mkdir -p "$work/stage/$name"
  local file
  for file in "$@"; do
    if [[ $file == */ ]]; then
      mkdir -p "$work/stage/$name/${file%/}"
    else
      cp "${file#*=}" "$work/stage/$name/${file%%=*}"
    fi
  done
  cp -r "$work/stage/$name" "$work/dos/$name"
  cp -r "$work/stage/$name" "$work/linux/$name"
  local -n lines=$session
  if [[ $dos_command == "D: "* ]]; then
    # Run from drive D:, the report still going to the case's folder.
    lines+=("cd \\$name" "D:" "${dos_command#D: } > C:OUT.TXT" "C:")
  else
    lines+=("cd \\$name" "$dos_command > OUT.TXT")
  fi
  lines+=("call C:\\BIN\\STATUS.BAT" "cd \\")
  cases+=("$name")
  host_commands+=("$host_command")
}
host_run() { echo "\"$host/$1\" ${*:2}"; }

add_case USAGE "QVLCONV" "$(host_run qvlconv)"
add_case TWOARGS "QVLCONV A.MOD B.MOD" "$(host_run qvlconv A.MOD B.MOD)"
# The command line is split at spaces; a part in double quotes stays whole.
add_case QUOTED 'QVLCONV "EXAMPLE.MOD"' "$(host_run qvlconv EXAMPLE.MOD)" EXAMPLE.MOD="$modules/EXAMPLE.MOD"
add_case EXAMPLE "QVLCONV EXAMPLE.MOD" "$(host_run qvlconv EXAMPLE.MOD)" EXAMPLE.MOD="$modules/EXAMPLE.MOD"
add_case NOEXT "QVLCONV EXAMPLE" "$(host_run qvlconv EXAMPLE)" EXAMPLE.mod="$modules/EXAMPLE.MOD"
add_case LARGEST "QVLCONV LARGEST.MOD" "$(host_run qvlconv LARGEST.MOD)" LARGEST.MOD="$modules/LARGEST.MOD"
number=0
for seed in "$modules"/seeds/*.mod; do
  number=$((number + 1))
  add_case "SEED$number" "QVLCONV SEED.MOD" "$(host_run qvlconv SEED.MOD)" SEED.MOD="$seed"
done
# Every module packer's layout, whole and cut: qvlconv asks the helper
# programs, and converts and refuses as the build machine's program does.
number=0
for song in "$modules"/songs/*; do
  number=$((number + 1))
  add_case "SONG$number" "QVLCONV SONG.MOD" "$(host_run qvlconv SONG.MOD)" SONG.MOD="$song"
done
# Songs of two files, whose samples QVLSONG4.EXE reads from their sample
# files: a Magnetic Fields Packer song and a The Player 6.1A song, the
# prefix in front of the name and behind it, in a folder; a song without
# its sample file; a sample file beside its song, and alone.
"$host/pack_module" MFP "$example" "$modules/MFP.TUN" "$modules/MFPSMP.TUN"
"$host/pack_module" P61A_two_files "$example" "$modules/P61.TUN" "$modules/P61SMP.TUN"
add_case TWOMFP "QVLCONV MFP.TUN" "$(host_run qvlconv MFP.TUN)" MFP.TUN="$modules/MFP.TUN" \
  SMP.TUN="$modules/MFPSMP.TUN"
add_case TWOP61 "QVLCONV P61.TUN" "$(host_run qvlconv P61.TUN)" P61.TUN="$modules/P61.TUN" \
  SMP.TUN="$modules/P61SMP.TUN"
add_case TWOBEHND "QVLCONV TUN.P61" "$(host_run qvlconv TUN.P61)" TUN.P61="$modules/P61.TUN" \
  TUN.SMP="$modules/P61SMP.TUN"
add_case TWODIR "QVLCONV IN/P61.TUN" "$(host_run qvlconv IN/P61.TUN)" IN/ \
  IN/P61.TUN="$modules/P61.TUN" IN/SMP.TUN="$modules/P61SMP.TUN"
add_case TWOMISS "QVLCONV P61.TUN" "$(host_run qvlconv P61.TUN)" P61.TUN="$modules/P61.TUN"
add_case TWOSMP "QVLCONV SMP.TUN" "$(host_run qvlconv SMP.TUN)" P61.TUN="$modules/P61.TUN" \
  SMP.TUN="$modules/P61SMP.TUN"
add_case TWOSMPX "QVLCONV SMP.TUN" "$(host_run qvlconv SMP.TUN)" SMP.TUN="$modules/P61SMP.TUN"
# qvlconv without its helper programs beside it (a copy of it alone, which
# DOS runs from the current folder): a module with a known signature needs
# none of them; a file without one needs QVLSONG2.EXE, and the run ends,
# leaving nothing.
add_case NOHELPER "QVLCONV EXAMPLE.MOD" "$(host_run qvlconv EXAMPLE.MOD)" \
  EXAMPLE.MOD="$modules/EXAMPLE.MOD" QVLCONV.EXE="$dos_build/qvlconv.exe"
add_case NOHELPR2 "QVLCONV TEXT.TXT" - TEXT.TXT="$modules/TEXT.TXT" \
  QVLCONV.EXE="$dos_build/qvlconv.exe"
mkdir -p "$work/expect/NOHELPR2"
printf '%s\n' "ProTracker 1.1B module to Quarvel module 1.0 compiler" \
  "Version 1.1 (c) 2026 the qvlconv developers" \
  "The helper QVLSONG2.EXE is missing: it belongs beside QVLCONV.EXE!" \
  > "$work/expect/NOHELPR2/OUT.TXT"
echo 3 > "$work/expect/NOHELPR2/STATUS.TXT"
# Where DOS has too little memory to load qvlconv at all, it says so on the
# console and leaves ERRORLEVEL as it was (here 252, MEMRUN's for a wrong
# command line); no target is made, which is how a batch tells. The run is
# a shell of its own in 150 KB (MEMRUN.COM).
printf '%s\r\n' '@echo off' 'MEMRUN' 'QVLCONV SONG.MOD > RUN.TXT' 'if errorlevel 253 goto other' \
  'if errorlevel 252 goto same' ':other' 'echo other> EL.TXT' 'goto end' ':same' \
  'echo unchanged> EL.TXT' ':end' > "$modules/LOW.BAT"
add_case NOLOAD "MEMRUN 150 60000 Z:\\COMMAND.COM /C LOW.BAT" - LOW.BAT="$modules/LOW.BAT" \
  SONG.MOD="$modules/EXAMPLE.MOD"
mkdir -p "$work/expect/NOLOAD"
: > "$work/expect/NOLOAD/OUT.TXT"
echo 0 > "$work/expect/NOLOAD/STATUS.TXT"
: > "$work/expect/NOLOAD/RUN.TXT"
printf 'unchanged\r\n' > "$work/expect/NOLOAD/EL.TXT"
printf '150 60000 0\r\n' > "$work/expect/NOLOAD/MEMRUN.LOG"
# A drive and backslashes: the target is made in the current folder, as the
# build machine makes it from a name with '/'.
add_case DRIVE "QVLCONV C:\\DRIVE\\IN\\EXAMPLE.MOD" "$(host_run qvlconv IN/EXAMPLE.MOD)" IN/
cp "$modules/EXAMPLE.MOD" "$work/dos/DRIVE/IN/"
cp "$modules/EXAMPLE.MOD" "$work/linux/DRIVE/IN/"
add_case DRIVECUR "QVLCONV C:EXAMPLE" "$(host_run qvlconv EXAMPLE)" EXAMPLE.mod="$modules/EXAMPLE.MOD"
# Refusals, and files that are not there or can't be replaced.
add_case MISSING "QVLCONV NOSUCH" "$(host_run qvlconv NOSUCH)"
add_case TEXT "QVLCONV TEXT.TXT" "$(host_run qvlconv TEXT.TXT)" TEXT.TXT="$modules/TEXT.TXT"
add_case QUARVEL "QVLCONV SONG.Q" "$(host_run qvlconv SONG.Q)" SONG.Q="$modules/EXAMPLE.QVL"
# DOS names are not case-sensitive: SONG.QVL is the target SONG.qvl.
add_case SAMEFILE "QVLCONV SONG.QVL" "$(host_run qvlconv SONG.qvl)" SONG.qvl="$modules/EXAMPLE.MOD"
add_case EXISTING "QVLCONV EXAMPLE.MOD" "$(host_run qvlconv EXAMPLE.MOD)" \
  EXAMPLE.MOD="$modules/EXAMPLE.MOD" EXAMPLE.qvl="$modules/TEXT.TXT"
add_case TARGDIR "QVLCONV EXAMPLE.MOD" "$(host_run qvlconv EXAMPLE.MOD)" \
  EXAMPLE.MOD="$modules/EXAMPLE.MOD" EXAMPLE.qvl/
add_case SRCDIR "QVLCONV SONG.MOD" "$(host_run qvlconv SONG.MOD)" SONG.MOD/
add_case NODIR "QVLCONV NODIR\\EXAMPLE.MOD" "$(host_run qvlconv "'NODIR\\EXAMPLE.MOD'")"
# The build machine unpacks a packed module; DOS refuses it by its packer.
add_case PACKED "QVLCONV EXAMPLE.GZ" - EXAMPLE.GZ="$modules/EXAMPLE.GZ"
mkdir -p "$work/expect/PACKED"
printf '%s\n' "ProTracker 1.1B module to Quarvel module 1.0 compiler" \
  "Version 1.1 (c) 2026 the qvlconv developers" \
  "EXAMPLE.GZ is packed with gzip, which this build of qvlconv cannot unpack!" \
  > "$work/expect/PACKED/OUT.TXT"
echo 1 > "$work/expect/PACKED/STATUS.TXT"
# Devices: the null device, whatever its extension, is a target that
# qvlconv refuses and that qvl2mod writes into when it is named.
add_case NULSRC "QVLCONV NUL.MOD" -
add_case NULDEST "QVL2MOD EXAMPLE.QVL NUL" - EXAMPLE.QVL="$modules/EXAMPLE.QVL"
mkdir -p "$work/expect/NULSRC" "$work/expect/NULDEST"
printf '%s\n' "ProTracker 1.1B module to Quarvel module 1.0 compiler" \
  "Version 1.1 (c) 2026 the qvlconv developers" "Can't open NUL.qvl!" \
  > "$work/expect/NULSRC/OUT.TXT"
echo 1 > "$work/expect/NULSRC/STATUS.TXT"
(cd "$work/linux/NULDEST" && "$host/qvl2mod" EXAMPLE.QVL /dev/null | sed 's|/dev/null|NUL|' \
  > "$work/expect/NULDEST/OUT.TXT")
echo 0 > "$work/expect/NULDEST/STATUS.TXT"
# DOSBox's null device reads as endless zero bytes (DOS's ends at once), as
# /dev/zero does: qvlinfo reads no further than the largest module.
add_case NULINFO "QVLINFO NUL" -
mkdir -p "$work/expect/NULINFO"
(cd "$work/linux/NULINFO" && "$host/qvlinfo" /dev/zero | sed 's|/dev/zero|NUL|' \
  > "$work/expect/NULINFO/OUT.TXT") || true
echo 1 > "$work/expect/NULINFO/STATUS.TXT"
# A folder where nothing can be created (DOSBox's CD-ROM drive D:): the
# target can't be opened, and nothing is touched.
add_case NOWRITE "D: QVLCONV C:EXAMPLE.MOD" - EXAMPLE.MOD="$modules/EXAMPLE.MOD"
mkdir -p "$work/expect/NOWRITE" "$work/readonly"
printf '%s\n' "ProTracker 1.1B module to Quarvel module 1.0 compiler" \
  "Version 1.1 (c) 2026 the qvlconv developers" "Can't open EXAMPLE.qvl!" \
  "(the reason)" > "$work/expect/NOWRITE/OUT.TXT"
echo 1 > "$work/expect/NOWRITE/STATUS.TXT"
# The companions on every Quarvel seed, on one cut short, and on a
# ProTracker module.
number=0
for module in "$modules"/qvl/*; do
  number=$((number + 1))
  add_case "INFO$number" "QVLINFO SONG.QVL" "$(host_run qvlinfo SONG.QVL)" SONG.QVL="$module"
  add_case "BACK$number" "QVL2MOD SONG.QVL" "$(host_run qvl2mod SONG.QVL)" SONG.QVL="$module"
done
# Modules cut short, as the Windows programs are tested: a ProTracker
# module, and the Quarvel example without its last bytes and beyond its
# header.
head -c 3000 "$modules/EXAMPLE.MOD" > "$modules/CUT.MOD"
head -c 500 "$modules/EXAMPLE.MOD" > "$modules/SHORT.MOD"
size=$(stat -c %s "$modules/EXAMPLE.QVL")
head -c $((size - 7)) "$modules/EXAMPLE.QVL" > "$modules/CUT.QVL"
head -c 600 "$modules/EXAMPLE.QVL" > "$modules/SHORT.QVL"
add_case CUT "QVLCONV CUT.MOD" "$(host_run qvlconv CUT.MOD)" CUT.MOD="$modules/CUT.MOD"
add_case SHORT "QVLCONV SHORT.MOD" "$(host_run qvlconv SHORT.MOD)" SHORT.MOD="$modules/SHORT.MOD"
for cut in CUT SHORT; do
  add_case "I$cut" "QVLINFO SONG.QVL" "$(host_run qvlinfo SONG.QVL)" SONG.QVL="$modules/$cut.QVL"
  add_case "B$cut" "QVL2MOD SONG.QVL" "$(host_run qvl2mod SONG.QVL)" SONG.QVL="$modules/$cut.QVL"
done
# Letter case does not count: SONG.MOD is the SONG.mod that qvl2mod keeps.
add_case LETTERS "QVL2MOD SONG.QVL" - SONG.QVL="$modules/EXAMPLE.QVL" SONG.MOD="$modules/TEXT.TXT"
mkdir -p "$work/expect/LETTERS"
printf '%s\n' "SONG.mod exists; name it as OUT to replace it!" > "$work/expect/LETTERS/OUT.TXT"
echo 1 > "$work/expect/LETTERS/STATUS.TXT"
add_case INFOMOD "QVLINFO EXAMPLE.MOD" "$(host_run qvlinfo EXAMPLE.MOD)" EXAMPLE.MOD="$modules/EXAMPLE.MOD"
add_case INFONONE "QVLINFO NOSUCH.QVL" "$(host_run qvlinfo NOSUCH.QVL)"
add_case BACKKEEP "QVL2MOD EXAMPLE.QVL" "$(host_run qvl2mod EXAMPLE.QVL)" \
  EXAMPLE.QVL="$modules/EXAMPLE.QVL" EXAMPLE.mod="$modules/TEXT.TXT"
add_case BACKNAME "QVL2MOD EXAMPLE.QVL OUT.MOD" "$(host_run qvl2mod EXAMPLE.QVL OUT.MOD)" \
  EXAMPLE.QVL="$modules/EXAMPLE.QVL"

# Without XMS memory any module converts in conventional memory, through
# the helper programs too, and the companions take what a module needs: all
# as with XMS memory. A packed source is refused as it is with XMS memory.
session=conventional_batch
add_case SMALLMEM "QVLCONV EXAMPLE.MOD" "$(host_run qvlconv EXAMPLE.MOD)" EXAMPLE.MOD="$modules/EXAMPLE.MOD"
add_case SMALLBIG "QVLCONV LARGEST.MOD" "$(host_run qvlconv LARGEST.MOD)" LARGEST.MOD="$modules/LARGEST.MOD"
add_case NOXMS "QVLINFO EXAMPLE.QVL" "$(host_run qvlinfo EXAMPLE.QVL)" EXAMPLE.QVL="$modules/EXAMPLE.QVL"
add_case NOXMSBK "QVL2MOD EXAMPLE.QVL" "$(host_run qvl2mod EXAMPLE.QVL)" EXAMPLE.QVL="$modules/EXAMPLE.QVL"
add_case NOXMSTXT "QVLCONV TEXT.TXT" "$(host_run qvlconv TEXT.TXT)" TEXT.TXT="$modules/TEXT.TXT"
# A song in a layout of each helper program's, and one cut short.
number=0
for song in noiserunner.song hornet-packer.song the-player-61a.p61 cut-zen-packer.song; do
  number=$((number + 1))
  add_case "NOXMSSG$number" "QVLCONV SONG.MOD" "$(host_run qvlconv SONG.MOD)" \
    SONG.MOD="$modules/songs/$song"
done
add_case NOXMSTWO "QVLCONV MFP.TUN" "$(host_run qvlconv MFP.TUN)" MFP.TUN="$modules/MFP.TUN" \
  SMP.TUN="$modules/MFPSMP.TUN"
# With room to load qvlconv but not the helper it runs for a file without
# a known signature: the run ends with "Not enough memory!", and neither a
# target nor a temporary file is left.
add_case NOXMSLOW "MEMRUN 300 0 C:\\BIN\\QVLCONV.EXE TEXT.TXT" - TEXT.TXT="$modules/TEXT.TXT"
mkdir -p "$work/expect/NOXMSLOW"
printf '%s\n' "ProTracker 1.1B module to Quarvel module 1.0 compiler" \
  "Version 1.1 (c) 2026 the qvlconv developers" "Not enough memory!" \
  > "$work/expect/NOXMSLOW/OUT.TXT"
echo 3 > "$work/expect/NOXMSLOW/STATUS.TXT"
printf '300 0 3\r\n' > "$work/expect/NOXMSLOW/MEMRUN.LOG"
add_case NOXMSPK "QVLCONV EXAMPLE.GZ" - EXAMPLE.GZ="$modules/EXAMPLE.GZ"
mkdir -p "$work/expect/NOXMSPK"
cp "$work/expect/PACKED/OUT.TXT" "$work/expect/PACKED/STATUS.TXT" "$work/expect/NOXMSPK/"

# DOSBox has 16 MB, about 15 MB of it XMS memory.
source "$(dirname "$0")/dos/dosbox.sh"
run_dosbox() {  # BATCH_FILE_NAME [XMS: true or false]
  dosbox_session "$dosbox" "$work" "$work/dos" "$1" "${2:-true}" 16 "$work/readonly"
}
seconds() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }

for i in "${!cases[@]}"; do
  [[ ${host_commands[i]} == - ]] && continue
  (cd "$work/linux/${cases[i]}" && set +e && eval "${host_commands[i]}" > OUT.TXT
    echo $? > STATUS.TXT)
done
printf '%s\r\n' "${batch[@]}" > "$work/dos/RUN.BAT"
start=$(seconds)
run_dosbox RUN.BAT
all=$(minus "$(seconds)" "$start")
printf '%s\r\n' "${conventional_batch[@]}" > "$work/dos/SMALLMEM.BAT"
run_dosbox SMALLMEM.BAT false

# The line after a failure gives the system's reason, in each system's
# words: compared as one, and checked where DOS's words are known.
reasons_as_one() {
  sed -E 's/^(No such file or directory|Is a directory|Permission denied|Read-only file system|File not found|Path not found|Access denied)$/(the reason)/'
}
declare -A dos_reason=([MISSING]="File not found" [INFONONE]="File not found"
  [NODIR]="Path not found" [SRCDIR]="Access denied" [TARGDIR]="Access denied")

# Every file as the build machine left it, names in capitals as DOS makes them.
failures=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
for name in "${cases[@]}"; do
  dos=$work/dos/$name linux=$work/linux/$name
  [[ -d $work/expect/$name ]] && cp "$work/expect/$name"/* "$linux/"
  if [[ ! -f $dos/OUT.TXT || ! -f $dos/STATUS.TXT ]]; then
    fail "$name" "the DOS run left no report or status"
    continue
  fi
  if tr -d '\r' < "$dos/OUT.TXT" | cmp -s - "$dos/OUT.TXT" && [[ -s $dos/OUT.TXT ]]; then
    fail "$name" "the report's lines do not end in CRLF"
  fi
  if ! tr -d '\r' < "$dos/OUT.TXT" | reasons_as_one | cmp -s - <(reasons_as_one < "$linux/OUT.TXT")
  then
    fail "$name" "reports differ:"
    diff <(tr -d '\r' < "$dos/OUT.TXT" | reasons_as_one) <(reasons_as_one < "$linux/OUT.TXT") || true
  fi
  if [[ -n ${dos_reason[$name]:-} ]] && ! grep -qxF "${dos_reason[$name]}"$'\r' "$dos/OUT.TXT"; then
    fail "$name" "DOS does not give the reason \"${dos_reason[$name]}\""
  fi
  dos_status=$(tr -d '\r ' < "$dos/STATUS.TXT")
  linux_status=$(cat "$linux/STATUS.TXT")
  [[ $dos_status == "$linux_status" ]] || fail "$name" "status $dos_status on DOS, $linux_status here"
  dos_files=$(cd "$dos" && find . -type f ! -name OUT.TXT ! -name STATUS.TXT | tr a-z A-Z | sort)
  linux_files=$(cd "$linux" && find . -type f ! -name OUT.TXT ! -name STATUS.TXT | tr a-z A-Z | sort)
  if [[ $dos_files != "$linux_files" ]]; then
    fail "$name" "files differ: DOS [$(echo $dos_files)], here [$(echo $linux_files)]"
    continue
  fi
  while read -r dos_file; do
    [[ -z $dos_file || $dos_file == ./OUT.TXT || $dos_file == ./STATUS.TXT ]] && continue
    host_file=$(cd "$linux" && find . -type f -ipath "$dos_file")
    cmp -s "$dos/$dos_file" "$linux/$host_file" || fail "$name" "$dos_file differs"
  done <<< "$(cd "$dos" && find . -type f)"
done

# What the largest module costs inside DOSBox: its run alone, less an
# empty session.
printf '%s\r\n' "@echo off" > "$work/dos/EMPTY.BAT"
printf '%s\r\n' "@echo off" "cd \\LARGEST" "\\BIN\\QVLCONV LARGEST.MOD > NUL" \
  "cd \\" > "$work/dos/LARGEST.BAT"
start=$(seconds); run_dosbox EMPTY.BAT; empty=$(minus "$(seconds)" "$start")
start=$(seconds); run_dosbox LARGEST.BAT; largest=$(minus "$(seconds)" "$start")
printf 'DOSBox: %d cases in %.2f s; an empty session %.2f s; the largest module %.2f s\n' \
  "${#cases[@]}" "$all" "$empty" "$(minus "$largest" "$empty")"
# The zip's README.TXT: text that DOS shows as it is (ASCII, CRLF, 78
# columns), every line of its template filled, and no pointer to a page of
# the manual, which the zip does not hold.
readme=$dos_build/zip/README.TXT
if [[ ! -s $readme ]]; then
  fail README.TXT "not made"
elif LC_ALL=C grep -q $'[^\t\r -~]' "$readme" || LC_ALL=C grep -qv $'\r$' "$readme"; then
  fail README.TXT "not ASCII with CRLF line ends"
elif tr -d '\r' < "$readme" | awk 'length($0) > 78 { found = 1 } END { exit !found }'; then
  fail README.TXT "a line is longer than 78 columns"
elif grep -q '@[A-Z]*@\|\.md\b\|](' "$readme"; then
  fail README.TXT "a placeholder or a pointer to the manual is left: $(grep -m1 '@[A-Z]*@\|\.md\b\|](' "$readme")"
fi

if ((failures != 0)); then
  echo "$failures of ${#cases[@]} cases failed"
  exit 1
fi
echo "All ${#cases[@]} cases as on the build machine"
