#pragma once
// C64 BASIC V2 programs as text and back: one text line per program line
// ("10 print "{clr}hello""), keywords in lower case, PETSCII codes as the
// {mnemonic} names of common/petscii_names.h.
//
// Text to program tokenises each line as the C64's own editor does (its
// CRUNCH routine, quirks included): keywords are matched in the order of the
// keyword table, which for BASIC V2 is longest first, abbreviations such as
// "p{SHIFT-O}" for POKE and "?" for PRINT work, nothing inside quotes, after
// REM or inside DATA is tokenised, and shifted characters outside quotes,
// REM and DATA are dropped. One addition: "{$xx}" stores the byte xx as it
// is, never part of a keyword and never dropped.
//
// Program to text writes each line so that tokenising it gives the stored
// line back exactly. A line that the editor could not have produced (a
// hand-made token stream) is written with "{$xx}" for every byte outside
// quotes and REM text, so that it comes back exactly too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace basic {

constexpr std::uint16_t kBasicStart = 0x0801;
constexpr unsigned kHighestLineNumber = 63999;
// The screen editor takes a logical line of two 40-column rows.
constexpr std::size_t kEditorLineLength = 80;

// ------------------------------------------------------- program to text ---

enum class WalkProblem {
  badLink,            // the stored link does not point at the next line; the text goes on
  lineWithoutEnd,     // the data run out before the line's zero byte; the text ends
  programWithoutEnd,  // the data run out before the end-of-program link; the text ends
  linePastTop,        // the line runs on past address 0xFFFF (the file holds more); the text ends
  programPastTop,     // the program runs on past address 0xFFFF before its end link; the text ends
};

struct WalkReport {
  WalkProblem problem;
  long lineNumber;  // the line concerned, or the last whole line (-1: none)
};

struct ProgramText {
  std::string text;                 // UTF-8, one line per program line, each ended by LF
  std::vector<WalkReport> reports;  // in the order of the lines
  std::size_t bytesAfterEnd = 0;    // data after the end-of-program link (not shown)
  std::size_t bytesPastTop = 0;     // data that would load past address 0xFFFF (never looked at)
};

// `program`: a raw program file, its load address and then the bytes loaded
// there. The lines are read one after the other, each to its zero byte, as
// the C64 relinks a program it loads; a link whose high byte is 0 ends the
// program. Data past address 0xFFFF are not looked at, so the walk ends
// on any input, in one pass; they are counted in bytesPastTop (and in
// bytesAfterEnd when they follow the end).
//
// Each line's text reads back as the C64's editor reads a typed line: a
// body whose first byte is a digit or a blank starts with "{$xx}" for it,
// as typed it would join the line number or be skipped.
ProgramText programToText(std::span<const unsigned char> program, bool unicode);

// One line's text without its line end: the number, a blank and the body.
std::string lineText(unsigned lineNumber, std::span<const unsigned char> body, bool unicode);

// A load address where BASIC V2 programs start: the C64's, and those of the
// other machines with BASIC V2 (PET, VIC-20).
bool isBasicStart(unsigned address);

// Whether `program` (load address, then data), read into `text` by
// programToText, is a BASIC program rather than machine code: it loads at a
// BASIC start, or its lines read without a fault.
bool isBasicProgram(std::span<const unsigned char> program, const ProgramText& text);

// ------------------------------------------------------- text to program ---

enum class TextProblem {
  noLineNumber,       // a text line that does not start with a line number
  lineNumberTooHigh,  // above 63999; the detail holds the number as typed
  lineNumberNotAscending,
  unknownMnemonic,  // "{...}" that names no byte, or a "{" without "}"
  noPetsciiForm,    // a character PETSCII does not have
  zeroByte,         // "{$00}": a line cannot hold a zero byte
  invalidUtf8,
  pastEndOfMemory,  // the program would run past address 0xFFFF (text line 0: its end link)
  linkEndsProgram,  // a link below 0x0100 (high byte 0) would end the program there; detail: "$xxxx"
  // Notes, not errors:
  longLine,          // longer than the editor can enter
  joinedLineNumber,  // blanks inside the line number skipped, as the C64 does; detail: the number as typed
  droppedCharacter,  // a shifted character outside quotes dropped, as the C64 does; detail: its name
};

struct TextReport {
  TextProblem problem;
  std::size_t textLine;  // 1-based line of the text, 0 for the text as a whole
  long lineNumber;       // the BASIC line number, -1 when there is none
  std::string detail;    // the mnemonic or character concerned, or the stored length
};

struct TextProgram {
  std::vector<unsigned char> bytes;  // load address, lines, end-of-program link; empty after an error
  std::vector<TextReport> errors;    // every line that cannot be stored
  std::vector<TextReport> notes;     // lines kept but worth knowing about
};

// Tokenises a whole text (LF or CR LF line ends, blank lines skipped) into a
// program loading at `loadAddress`, its links computed from there. A line
// is read as the C64's editor reads a typed one: blanks before the line
// number, between its digits and after it are skipped ("1 0 print" is line
// 10), as are blanks at the end; a tab counts as a blank there. Every link
// must have a high byte above 0 and the program with its end link must end
// by 0xFFFF, or it could not be loaded and listed again.
TextProgram textToProgram(std::string_view text, std::uint16_t loadAddress);

// The stored body of one line's text (after its line number), as the editor
// tokenises it; `report` is set on an error (its problem and detail only).
bool tokeniseBody(std::string_view body, std::vector<unsigned char>& stored, TextReport& report);

// The keyword of a token 0x80-0xCB in lower case ("print#"), or "".
std::string_view keywordOf(unsigned char token);

}  // namespace basic
