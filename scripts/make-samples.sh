#!/usr/bin/env bash
# Makes the ORVEX sample collection in OUTDIR, every byte written here:
#   OUTDIR/hello.prg     C64 BASIC program (10 PRINT "<white>HELLO", 20 GOTO 10), loads at $0801
#   OUTDIR/colours.prg   C64 BASIC program with a FOR loop and colour codes, loads at $0801
#   OUTDIR/border.prg    machine code at $C000 (clears the border and background colours)
#   OUTDIR/readme.txt    an ordinary PC-DOS text file (CR LF line ends)
#   OUTDIR/games.t64     C64S tape image, first entry HELLO (the hello program)
#   OUTDIR/demo.t64      C64S tape image, first entry named FILE (the colours program)
#   OUTDIR/C64/          containers: notes.ovx (SEQ), locked.ovx (locked PRG),
#                        border.ovx (PRG at $C000), open.ovx (a file never closed)
# Usage: scripts/make-samples.sh OUTDIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
OUT=$1
mkdir -p "$OUT/C64"

# ------------------------------------------------------------ bytes ---
# Byte lists are arrays of numbers; emit writes them out with printf.

emit() {  # file, bytes...
  local file=$1
  shift
  local escaped=""
  local b
  for b in "$@"; do escaped+=$(printf '\\%03o' "$b"); done
  printf "$escaped" >"$file"
}

text_bytes() {  # text -> its byte values on one line
  local text=$1 i
  local out=()
  for ((i = 0; i < ${#text}; i++)); do out+=("$(printf '%d' "'${text:i:1}")"); done
  echo "${out[@]}"
}

word() { echo $(($1 & 0xFF)) $((($1 >> 8) & 0xFF)); }
long() { echo $(($1 & 0xFF)) $((($1 >> 8) & 0xFF)) $((($1 >> 16) & 0xFF)) $((($1 >> 24) & 0xFF)); }
zeros() { local i; for ((i = 0; i < $1; i++)); do printf '0 '; done; }
padded() {  # text, width, fill byte -> the text's bytes cut or filled to width
  local bytes
  read -ra bytes <<<"$(text_bytes "$1")"
  bytes=("${bytes[@]:0:$2}")
  while [ ${#bytes[@]} -lt "$2" ]; do bytes+=("$3"); done
  echo "${bytes[@]}"
}

# ------------------------------------------------- tokenised BASIC ---
# A program is built line by line; each line gets the address of the next.

TOKEN_FOR=129 TOKEN_NEXT=130 TOKEN_GOTO=137 TOKEN_POKE=151
TOKEN_PRINT=153 TOKEN_TO=164 TOKEN_EQUAL=178
COLOUR_WHITE=5 COLOUR_RED=28 COLOUR_CYAN=159 COLOUR_YELLOW=158 CLEAR_SCREEN=147

basic_program=()
basic_address=0

basic_start() { basic_program=(1 8); basic_address=$((0x0801)); }

basic_line() {  # line number, body bytes...
  local number=$1
  shift
  local next=$((basic_address + 2 + 2 + $# + 1))
  basic_program+=($(word "$next") $(word "$number") "$@" 0)
  basic_address=$next
}

basic_end() { basic_program+=(0 0); }

SPACE=32 QUOTE=34 SEMICOLON=59

basic_start
basic_line 10 $TOKEN_PRINT $SPACE $QUOTE $COLOUR_WHITE $(text_bytes "HELLO") $QUOTE
basic_line 20 $TOKEN_GOTO $SPACE $(text_bytes "10")
basic_end
hello=("${basic_program[@]}")
emit "$OUT/hello.prg" "${hello[@]}"

basic_start
basic_line 10 $TOKEN_PRINT $SPACE $QUOTE $CLEAR_SCREEN $QUOTE
basic_line 20 $TOKEN_POKE $SPACE $(text_bytes "53280,0")
basic_line 30 $TOKEN_FOR $SPACE $(text_bytes "I") $TOKEN_EQUAL $(text_bytes "1") $SPACE \
  $TOKEN_TO $SPACE $(text_bytes "5")
basic_line 40 $TOKEN_PRINT $SPACE $QUOTE $COLOUR_RED $(text_bytes "ORVEX ") $COLOUR_CYAN \
  $(text_bytes "FOR ") $COLOUR_YELLOW $(text_bytes "LINUX") $QUOTE $SEMICOLON
basic_line 50 $TOKEN_NEXT $SPACE $(text_bytes "I")
basic_end
colours=("${basic_program[@]}")
emit "$OUT/colours.prg" "${colours[@]}"

# ------------------------------------------------------ machine code ---
# $C000: LDA #$00; STA $D020; STA $D021; RTS
border=($(word 0xC000) 0xA9 0x00 0x8D 0x20 0xD0 0x8D 0x21 0xD0 0x60)
emit "$OUT/border.prg" "${border[@]}"

# --------------------------------------------------- a PC-DOS file ---
printf 'ORVEX sample collection\r\nThese files were written by scripts/make-samples.sh.\r\n' >"$OUT/readme.txt"

# ------------------------------------------------------ tape images ---
# A one-entry C64S tape: 32-byte signature field, version, entry counts and
# tape name, the entry at 64 (type, C64 type, start, end, data offset, name),
# the data at 1024. The end address is the last byte's address.

tape_image() {  # file, tape name, entry name, program bytes (load address first)...
  local file=$1 tape_name=$2 entry_name=$3
  shift 3
  local program=("$@")
  local start=$((program[0] | (program[1] << 8)))
  local data=("${program[@]:2}")
  local end=$((start + ${#data[@]} - 1))
  local image=($(padded "C64S tape file" 32 0) $(word 0x0100) $(word 1) $(word 1) $(zeros 2)
    $(padded "$tape_name" 24 32)
    1 0x82 $(word "$start") $(word "$end") $(zeros 2) $(long 1024) $(zeros 4) $(padded "$entry_name" 16 32))
  image+=($(zeros $((1024 - ${#image[@]}))) "${data[@]}")
  emit "$file" "${image[@]}"
}

tape_image "$OUT/games.t64" "ORVEX SAMPLES" "HELLO" "${hello[@]}"
tape_image "$OUT/demo.t64" "ORVEX DEMO" "FILE" "${colours[@]}"

# ------------------------------------------------------- containers ---
# Header (magic, marker, type byte, load address, data length, name at 31,
# zeros to 254), load address copy, data.

container() {  # file, type byte, extended name, program bytes (load address first)...
  local file=$1 type=$2 name=$3
  shift 3
  local program=("$@")
  local load=$((program[0] | (program[1] << 8)))
  local length=$((${#program[@]} - 2))
  local header=(67 54 52 1 "$type" $(word "$load") $(long "$length") $(zeros 20) $(padded "$name" 16 0))
  header+=($(zeros $((254 - ${#header[@]}))))
  emit "$file" "${header[@]}" "${program[@]}"
}

petscii_text=($(word 0) $(text_bytes "REMEMBER TO BACK UP THE DISKS.") 13)
container "$OUT/C64/notes.ovx" 0x81 "NOTES" "${petscii_text[@]}"
container "$OUT/C64/locked.ovx" 0xC2 "LOCKED HELLO" "${hello[@]}"
container "$OUT/C64/border.ovx" 0x82 "BORDER" "${border[@]}"
container "$OUT/C64/open.ovx" 0x02 "NEVER CLOSED" "${colours[@]}"

echo "samples written to $OUT"
