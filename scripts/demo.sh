#!/usr/bin/env bash
# Runs diskcat on five sample diskettes that it makes afresh in demo/ at the repository top.
# Usage: scripts/demo.sh [BUILD_DIR]   (default: build; `make demo` passes $(BUILD))
# The samples are 1.44 MB FAT images made with mtools; drive A: is the symbolic link
# demo/drive-a.img, which scripts/demo-insert.sh re-points while diskcat runs.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
demo="$repo/demo"
samples="$demo/samples"

for program in diskcat diskcat-cmd; do
  if [ ! -x "$build/$program" ]; then
    echo "demo: $build/$program is missing; build first (make)" >&2
    exit 1
  fi
done
for tool in mformat mcopy mmd; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing (apt-get install mtools)" >&2; exit 1; }
done

# The command the operator types in a second terminal, spelt so that it works from here.
if [ "$PWD" = "$repo" ]; then insert="scripts/demo-insert.sh"; else insert="$repo/scripts/demo-insert.sh"; fi

# 1234567 -> 1,234,567, as the directory listing writes sizes.
commas() {
  local n="$1" out=""
  while [ ${#n} -gt 3 ]; do out=",${n: -3}$out"; n="${n:0:${#n}-3}"; done
  echo "$n$out"
}

# A staged file of SIZE bytes of text, dated DATE (touch -d form), copied to PATH on IMAGE
# with its date kept. PATH may hold a long name ("Holiday plans.txt").
add_file() {
  local image="$1" path="$2" size="$3" date="$4" staged
  staged="$demo/stage/$(basename "$path")"
  head -c "$size" < <(yes "$(basename "$path") - diskcat demo sample") >"$staged"
  touch -d "$date" "$staged"
  mcopy -m -i "$image" "$staged" "::$path"
  rm -f "$staged"
}

# A subdirectory PATH on IMAGE, dated DATE: mtools takes SOURCE_DATE_EPOCH as the time of day.
add_dir() {
  SOURCE_DATE_EPOCH="$(date -d "$3" +%s)" mmd -i "$1" "::$2"
}

# A 1.44 MB diskette image; LABEL empty means unlabelled.
new_diskette() {
  local image="$1" label="$2" serial="$3" about="$4"
  if [ -n "$label" ]; then
    mformat -C -f 1440 -N "$serial" -v "$label" -i "$image" ::
  else
    mformat -C -f 1440 -N "$serial" -i "$image" ::
  fi
  echo "$about" >"${image%.img}.about"
}

make_samples() {
  local d
  mkdir -p "$samples" "$demo/stage"
  d="$samples/disk1.img"
  new_diskette "$d" MYDISK 1a2b3c4d "labelled MYDISK"
  add_file "$d" README.TXT 1234 "1995-01-05 09:03"
  add_file "$d" BUDGET.WK1 18944 "1995-03-31 17:40"
  add_file "$d" "Holiday plans.txt" 2210 "1995-06-12 21:15"
  add_dir "$d" LETTERS "1995-02-14 09:58"
  add_file "$d" LETTERS/MUM.TXT 3100 "1995-02-14 10:00"
  add_file "$d" LETTERS/BANK.TXT 1650 "1995-04-02 11:30"

  d="$samples/disk2.img"
  new_diskette "$d" ARCHIVE 2b3c4d5e "labelled ARCHIVE, already in MASTER.CAT"
  add_file "$d" TAXES94.XLS 23552 "1995-04-15 11:20"
  add_file "$d" TAXES95.XLS 24064 "1996-04-12 09:45"
  add_file "$d" TAXES96.XLS 25600 "1997-04-10 14:05"
  add_dir "$d" RECEIPTS "1996-01-03 20:30"
  add_file "$d" RECEIPTS/1996.TXT 5120 "1996-12-31 23:10"

  d="$samples/disk3.img"
  new_diskette "$d" "" 3c4d5e6f "unlabelled"
  add_file "$d" SCAN0001.TIF 40960 "1996-08-20 15:02"
  add_file "$d" SCAN0002.TIF 38912 "1996-08-20 15:04"
  add_dir "$d" OCR "1996-08-21 09:10"
  add_file "$d" OCR/SCAN0001.TXT 2048 "1996-08-21 09:12"

  d="$samples/disk4.img"
  new_diskette "$d" GAMES 4d5e6f70 "labelled GAMES"
  add_file "$d" TETRIS.EXE 51200 "1993-11-02 12:00"
  add_file "$d" CHESS.EXE 88320 "1994-05-17 12:00"
  add_file "$d" CHESS.CFG 128 "1996-01-09 20:41"
  add_dir "$d" SAVES "1996-01-09 22:57"
  add_file "$d" SAVES/GAME1.SAV 4096 "1996-01-09 22:58"

  d="$samples/disk5.img"
  new_diskette "$d" "PHOTOS 96" 5e6f7081 "labelled PHOTOS 96"
  add_file "$d" BEACH01.GIF 61440 "1996-07-28 18:30"
  add_file "$d" BEACH02.GIF 59392 "1996-07-28 18:32"
  add_file "$d" "Grandma's birthday.gif" 70656 "1996-09-03 16:45"
  add_dir "$d" THUMBS "1996-09-04 10:08"
  add_file "$d" THUMBS/INDEX.HTM 900 "1996-09-04 10:10"

  rmdir "$demo/stage"
}

# One file line of a catalogue listing: name, extension, size (or DIR), date, time.
listing_line() {
  local field
  if [ "$3" = DIR ]; then field="    <DIR>     "; else field="$(printf '%14s' "$(commas "$3")")"; fi
  printf '%-8s %-3s%s %s  %6s\r\n' "$1" "$2" "$field" "$4" "$5"
}

summary_lines() {
  printf '%9s file(s)%15s bytes\r\n' "$1" "$(commas "$2")"
  printf '%23s%9s bytes free\r\n' "" "$(commas "$3")"
}

# A catalogue built earlier: bracketed names, each followed by its listing, CR LF line ends.
make_master_catalogue() {
  {
    printf '[ARCHIVE]\r\n'
    listing_line TAXES94 XLS 23552 04-15-95 11:20a
    listing_line TAXES95 XLS 24064 04-12-96 9:45a
    listing_line RECEIPTS "" DIR 01-03-96 8:30p
    summary_lines 3 47616 1402880
    printf '[OLDMAIL]\r\n'
    listing_line INBOX MBX 102400 11-30-94 6:12p
    listing_line OUTBOX MBX 20480 11-30-94 6:13p
    summary_lines 2 122880 1334272
  } >"$demo/MASTER.CAT"
}

guide() {
  cat <<EOF

diskcat demo: five sample diskettes in demo/samples, made afresh on every run.
  1  MYDISK      letters and a budget      (in drive A: now)
  2  ARCHIVE     tax files: its name is already in the master catalogue
  3  (no label)  scanned pages, unlabelled
  4  GAMES       two games and a saved game
  5  PHOTOS 96   holiday photos

To put another diskette in drive A:, type in a second terminal:
  $insert 2
(any of 1 to 5; "eject" instead of a number empties the drive)

Keys:  C continue, E exit                  at the "Insert ... diskette" prompts
       R rename, C continue                "already been processed"
       O overwrite, S skip, R rename       "MASTER.CAT Already contains ..."
       A assign a label, S skip            "This Disk has no label"
A tour (README.md has it step by step): C; C again, C; insert 2, C, O;
insert 3, C, A, type SPARE and Enter; insert 4, C; E.
The catalogue ends up in demo/dirz.udt; the master catalogue is demo/MASTER.CAT.

EOF
}

rm -rf "$demo"
mkdir -p "$demo"
make_samples
make_master_catalogue
ln -sfn samples/disk1.img "$demo/drive-a.img"

guide
printf 'Press Enter to start '
read -r _ || true

cd "$demo"
status=0
env -u COMSPEC DISKCAT_DRIVE_A="$demo/drive-a.img" "$build/diskcat" MASTER.CAT || status=$?

echo
if [ -s "$demo/dirz.udt" ]; then
  echo "The catalogue of this run, demo/dirz.udt (its CR LF line ends shown as lines):"
  echo "----------------------------------------------------------------------"
  sed 's/\r$//' "$demo/dirz.udt"
  echo "----------------------------------------------------------------------"
elif [ -e "$demo/dirz.udt" ]; then
  echo "The catalogue of this run, demo/dirz.udt, is empty: no diskette was accepted."
else
  echo "diskcat made no catalogue (demo/dirz.udt does not exist)."
fi

# The collection programs take it from here: which diskette holds a file, and the run carried
# into the master catalogue.
if [ -s "$demo/dirz.udt" ] && [ -x "$build/diskcat-find" ] && [ -x "$build/diskcat-merge" ]; then
  cd "$demo"
  echo
  echo "Which diskette holds which text file, in this run and in the master catalogue:"
  echo "  \$ diskcat-find '*.TXT' dirz.udt MASTER.CAT"
  "$build/diskcat-find" '*.TXT' dirz.udt MASTER.CAT || true
  echo
  echo "What carrying this run into the master catalogue would do:"
  echo "  \$ diskcat-merge --dry-run MASTER.CAT dirz.udt"
  "$build/diskcat-merge" --dry-run MASTER.CAT dirz.udt || true
  echo
  echo "To do it (the old master stays as MASTER.CAT.bak), in demo/:"
  echo "  \$ $build/diskcat-merge MASTER.CAT dirz.udt"
  echo "and then list the whole collection with:"
  echo "  \$ $build/diskcat-find '*' MASTER.CAT"
  echo "or as one page to browse and search:"
  echo "  \$ $build/diskcat-report -o collection.html MASTER.CAT"
fi
exit "$status"
