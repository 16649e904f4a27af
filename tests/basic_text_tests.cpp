// BASIC programs as text and back: a corpus of real programs tokenised and
// checked against a tokeniser of the test's own, the listing compared with
// the spelled-out text, the editor's quirks, every report of both
// directions, and the options of the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/basic_text.h"
#include "common/container.h"
#include "common/petscii_names.h"
#include "oxconv/texts.h"
#include "tests/basic_v2_keywords.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using basic::TextProblem;
using basic::WalkProblem;
using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// Checks the conversion of BASIC text to tokenised programs and back, first through the library
// calls and then by running the built oxconv on a scratch drive. Corpus files go both through
// textToProgram and through a second tokeniser written here, which ends in programOfText, and the
// two results must be the same bytes. The later tests use tables of cases with exact bytes,
// reports and notes. fromText and toText fail the test on an error or report, so cases that expect
// one call the basic functions directly. The command tests use the same helpers to work out what
// files and streams must hold.
const fs::path kCorpus = fs::path(ORVEX_SOURCE_DIR) / "tests" / "basic_corpus";
// Each name stands for two files: .bas as typed and .txt as the listing must spell it. The test of
// joined line numbers expects "entry" to be the one text with blanks inside its numbers, so such
// lines belong in that file alone.
constexpr std::array<std::string_view, 6> kCorpusNames = {"loops", "colours", "data", "remarks", "keywords", "entry"};

// Goes through unsigned char so that "\x99" compares as 0x99 where char is signed. A view made
// from a plain literal ends at its first zero byte, so expected bytes written that way cannot
// contain one.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// ------------------------------------- the test's own tokeniser ---

const auto& kTokens = orvex::test::kBasicV2Keywords;

// The codes of the mnemonics the corpus uses.
const std::map<std::string, unsigned char> kCodes = {
    {"clr", 0x93},   {"wht", 0x05},    {"down", 0x11},    {"red", 0x1C},     {"grn", 0x1E},  {"blu", 0x1F},
    {"yel", 0x9E},   {"rvs on", 0x12}, {"rvs off", 0x92}, {"home", 0x13},    {"rght", 0x1D}, {"cyn", 0x9F},
    {"left", 0x9D},  {"up", 0x91},     {"orng", 0x81},    {"brn", 0x95},     {"lred", 0x96}, {"gry1", 0x97},
    {"gry2", 0x98},  {"lgrn", 0x99},   {"lblu", 0x9A},    {"gry3", 0x9B},    {"pur", 0x9C},  {"blk", 0x90},
    {"CBM-A", 0xB0}, {"CBM-S", 0xAE},  {"CBM-D", 0xAC},   {"SHIFT-*", 0xC0}, {"pi", 0xFF},   {"pound", 0x5C},
    {"f1", 0x85},    {"f3", 0x86},     {"f5", 0x87},      {"f7", 0x88},      {"inst", 0x94}, {"del", 0x14}};

// A text body as PETSCII: letters of either case as 0x41-0x5A, mnemonics by
// the table above, {SHIFT-x} as 0xC1-0xDA.
Bytes petsciiOf(std::string_view body) {
  // Worked example: pr{SHIFT-I} becomes 50 52 C9, the last from 0xC1 + 8. The shifted letter stays
  // one byte with its top bit set, which is what tokenAt looks for in an abbreviation.
  Bytes out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '{') {
      // Each opening brace in the corpus needs its closing one, since the name is cut out between
      // them and the scan goes on from the closing one.
      const std::size_t close = body.find('}', i);
      const std::string name(body.substr(i + 1, close - i - 1));
      // SHIFT-* has seven characters too, but its last is no letter, so it falls through to the
      // table and gets 0xC0 there.
      if (name.size() == 7 && name.starts_with("SHIFT-") && name[6] >= 'A' && name[6] <= 'Z') {
        out.push_back(static_cast<unsigned char>(0xC1 + name[6] - 'A'));
      } else {
        // The expectation names the unknown mnemonic in the test's output before at() throws and
        // ends the test.
        EXPECT_TRUE(kCodes.contains(name)) << name;
        out.push_back(kCodes.at(name));
      }
      i = close;
    } else if (c >= 'a' && c <= 'z') {
      // Both cases meet in 0x41-0x5A: "a" is moved there and "A" is there already, so keywords
      // match however they were typed.
      out.push_back(static_cast<unsigned char>(c - 'a' + 'A'));
    } else {
      out.push_back(static_cast<unsigned char>(c));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The token at `at`: the longest keyword spelled there, or one abbreviated
// by its first letters and a shifted letter (the first such in token order).
int tokenAt(const Bytes& text, std::size_t at, std::size_t& length) {
  // Works in two passes: words spelled in full win over abbreviations wherever they stand in the
  // table. In the first pass length is compared after best is set, so the value the caller passes
  // in does not matter. It has a meaning on return only when the result is not -1.
  int best = -1;
  for (std::size_t k = 0; k < kTokens.size(); ++k) {
    const std::string_view word = kTokens[k];
    // The size test comes first and keeps std::equal from reading past the end of the text. Taking
    // the longer match makes INPUT# win over INPUT at the same place, whichever the table lists
    // first.
    if (text.size() - at >= word.size() && std::equal(word.begin(), word.end(), text.begin() + static_cast<long>(at)) &&
        (best < 0 || word.size() > length)) {
      // A token is its keyword's position in the table plus 0x80, so the table's order is part of
      // what is tested and must not change.
      best = static_cast<int>(0x80 + k);
      length = word.size();
    }
  }
  if (best >= 0) return best;
  for (std::size_t k = 0; k < kTokens.size(); ++k) {
    const std::string_view word = kTokens[k];
    // Starting at 1 asks for at least one plain letter before the shifted one. For "p{SHIFT-O}"
    // the second byte is 0xCF, which equals 'O' | 0x80, so POKE matches with n = 1 and takes two
    // bytes of text.
    for (std::size_t n = 1; n < word.size() && at + n < text.size(); ++n) {
      // If the first n letters differ, any longer beginning differs as well, so the next keyword
      // is tried.
      if (!std::equal(word.begin(), word.begin() + static_cast<long>(n), text.begin() + static_cast<long>(at))) break;
      if (text[at + n] == (static_cast<unsigned char>(word[n]) | 0x80)) {
        length = n + 1;
        return static_cast<int>(0x80 + k);
      }
    }
  }
  return -1;
}

// A body tokenised by the rules of the C64's editor: keywords outside
// quotes, nothing after REM, nothing inside DATA up to the next colon.
Bytes tokeniseIndependently(std::string_view body) {
  // Blanks between the number and the body are not stored. A body of blanks alone has no first
  // non-blank, and taking its size as the start then gives an empty text.
  const Bytes text = petsciiOf(
      body.substr(body.find_first_not_of(' ') == std::string_view::npos ? body.size() : body.find_first_not_of(' ')));
  Bytes out;
  // At most one long-lived state rules a stretch of text: REM lasts to the end of the line, DATA
  // to a colon, a quote to the next quote. All three start afresh for each body, so an open quote
  // does not reach the next line.
  bool quoted = false, remark = false, data = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    // This test stands before the one for DATA so that quotes work inside DATA too: in data
    // "a:b",c the colon is quoted and does not end the DATA state.
    if (quoted || remark || c == '"') {
      // Outside REM a quote flips the state. Inside REM it leaves the state alone, since the rest
      // of the line is copied as it is anyway.
      if (c == '"') quoted = !quoted && !remark ? true : (remark ? quoted : false);
      out.push_back(c);
      ++i;
      continue;
    }
    if (data) {
      // The colon itself is stored unchanged, and the character after it is looked up as a keyword
      // again.
      if (c == ':') data = false;
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The question mark is PRINT's token without a lookup. Digits, colon, semicolon and blank
    // start no keyword and skip the search, which leaves length at 0.
    const int token = c == '?' ? 0x99 : (c >= '0' && c <= ';') || c == ' ' ? -1 : tokenAt(text, i, length);
    if (c == '?') length = 1;
    if (token < 0) {
      // A character that starts no keyword is kept here, shifted ones included. The converter
      // drops some of those, which the tables further down check, so a corpus text with such a
      // character would make the two tokenisers differ.
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(static_cast<unsigned char>(token));
    i += length;
    // 0x8F is REM and 0x83 is DATA. Any other token sets both flags false.
    remark = token == 0x8F;
    data = token == 0x83;
  }
  return out;
}

// The C64's editor taking a typed line: the character fetch it reads the
// line number through skips blanks, before the first digit and between the
// digits alike, so the number ends at the first character that is neither;
// the body starts there. `bodyStart` is set to that position.
unsigned typedLineNumber(std::string_view line, std::size_t& bodyStart) {
  // For "40 12print" the number grows 4, 40, 401, 4012 and bodyStart becomes 5, the place of the
  // p. If the line ends first, bodyStart is its size and the body is empty.
  unsigned number = 0;
  std::size_t at = 0;
  for (; at < line.size(); ++at) {
    if (line[at] == ' ') continue;
    if (line[at] < '0' || line[at] > '9') break;
    number = number * 10 + static_cast<unsigned>(line[at] - '0');
  }
  bodyStart = at;
  return number;
}

// The program a text gives at 0x0801: link, number, body, zero per line.
Bytes programOfText(const std::string& text) {
  Bytes program = {0x01, 0x08};
  std::size_t start = 0;
  while (start < text.size()) {
    // Each line of the text, the last one included, must end in a line feed, because the next
    // start is the position after it.
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::size_t digits = 0;
    const unsigned number = typedLineNumber(line, digits);
    const Bytes body = tokeniseIndependently(std::string_view(line).substr(digits));
    // The link is the address of the next line: the bytes stored so far less the two of the load
    // address, then 4 for link and number, the body and its zero byte. For a first line "10 a"
    // that is 0x0801 + 4 + 1 + 1 = 0x0807.
    const std::size_t next = 0x0801 + program.size() - 2 + 4 + body.size() + 1;
    program.insert(program.end(), {static_cast<unsigned char>(next & 255), static_cast<unsigned char>(next >> 8),
                                   static_cast<unsigned char>(number & 255), static_cast<unsigned char>(number >> 8)});
    program.insert(program.end(), body.begin(), body.end());
    program.push_back(0);
  }
  // A link of zero ends the program. An empty text therefore gives four bytes: the load address
  // and this link.
  program.insert(program.end(), {0, 0});
  return program;
}

std::string corpusFile(std::string_view name, std::string_view extension) {
  return readHostFile(kCorpus / (std::string(name) + std::string(extension)));
}

Bytes fromText(std::string_view text, std::uint16_t load = 0x0801) {
  // For texts that must convert. Notes are not looked at, so a text with a dropped character still
  // passes here. The message calls front() when the expectation has failed, and then there is an
  // error to read.
  const basic::TextProgram result = basic::textToProgram(text, load);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front().textLine;
  return result.bytes;
}

std::string toText(const Bytes& program, bool unicode = false) {
  // For programs that must list without complaint. Bytes after the end are counted elsewhere in
  // the result and do not fail this check.
  const basic::ProgramText result = basic::programToText(program, unicode);
  EXPECT_TRUE(result.reports.empty());
  return result.text;
}

// ---------------------------------------------------------- the corpus ---

TEST(BasicCorpus, FromTextTokenisesAsTheEditorDoes) {
  for (std::string_view name : kCorpusNames) {
    SCOPED_TRACE(name);
    const std::string typed = corpusFile(name, ".bas");
    EXPECT_EQ(fromText(typed), programOfText(typed));
  }
}

// The plain listing must match the .txt file letter by letter, and that file must tokenise to the
// same program as the differently typed .bas. The Unicode listing has no stored text to match; it
// has to give the same program back.
TEST(BasicCorpus, ToTextGivesTheSpelledOutTextAndItsProgramBack) {
  for (std::string_view name : kCorpusNames) {
    SCOPED_TRACE(name);
    const Bytes program = fromText(corpusFile(name, ".bas"));
    const std::string spelled = corpusFile(name, ".txt");
    EXPECT_EQ(toText(program), spelled);
    EXPECT_EQ(fromText(spelled), program);
    EXPECT_EQ(fromText(toText(program, true)), program);
  }
}

// Every typed line whose number holds a blank gets one note, with the
// number the C64's editor reads; the others none.
TEST(BasicCorpus, NumbersTypedWithBlanksAreReadAsTheC64ReadsThemAndNoted) {
  for (std::string_view name : kCorpusNames) {
    SCOPED_TRACE(name);
    const std::string typed = corpusFile(name, ".bas");
    std::map<std::size_t, long> joined;  // text line -> the C64's line number
    std::size_t textLine = 0;
    // At the last line find returns the final line feed, so start becomes the size and the loop
    // ends. This too needs a line feed after the last line.
    for (std::size_t start = 0; start < typed.size(); start = typed.find('\n', start) + 1) {
      const std::string_view line = std::string_view(typed).substr(start, typed.find('\n', start) - start);
      ++textLine;
      std::size_t body = 0;
      const unsigned number = typedLineNumber(line, body);
      const std::size_t firstDigit = line.find_first_not_of(' ');
      // Searching backwards from the body's start finds the last digit of the number and none of
      // the body's own. In "40 12print" the body starts at 5 and the last digit is at 4, so the
      // piece looked at is "40 1", which holds a blank. In "10 print" it is just "1".
      const std::size_t lastDigit = line.find_last_of("0123456789", body);
      if (line.substr(firstDigit, lastDigit - firstDigit).find(' ') != std::string_view::npos)
        joined[textLine] = number;
    }
    // Without this the comparison below could pass with two empty maps for all texts. It also
    // shows when a blank slips into a number in another corpus file.
    EXPECT_EQ(!joined.empty(), name == "entry");
    std::map<std::size_t, long> noted;
    for (const auto& note : basic::textToProgram(typed, 0x0801).notes)
      if (note.problem == TextProblem::joinedLineNumber) noted[note.textLine] = note.lineNumber;
    EXPECT_EQ(noted, joined);
  }
}

TEST(BasicCorpus, HoldsEveryKeyword) {
  // The tokens 0x80 to 0xCB are 76 codes, one for each keyword the names are taken from at the
  // end.
  std::array<bool, 76> seen{};
  for (std::string_view name : kCorpusNames) {
    const Bytes program = fromText(corpusFile(name, ".bas"));
    bool quoted = false;
    // The first body starts at offset 6, after two bytes each of load address, link and line
    // number.
    for (std::size_t i = 6; i < program.size(); ++i) {
      if (program[i] == '"') quoted = !quoted;
      // Bytes from 0x80 inside quotes are colours, cursor moves or graphics with the same codes as
      // tokens, so they must not count as keywords.
      if (!quoted && program[i] >= 0x80 && program[i] <= 0xCB) seen[program[i] - 0x80] = true;
    }
  }
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << kTokens[k];
}

// ------------------------------------------------- the editor's rules ---

Bytes storedBody(std::string_view body) {
  // Runs tokeniseBody alone, without a line number, link or end byte around the result.
  Bytes stored;
  basic::TextReport report{};
  EXPECT_TRUE(basic::tokeniseBody(body, stored, report)) << body;
  return stored;
}

// The pieces are matched from left to right, which decides several cases: in "tand" TAN is found
// at the first letter and leaves a D, so the AND inside it is never seen. In "?#1" the question
// mark is already a whole token, so the # stays a character and does not make PRINT#.
TEST(Tokeniser, WorksAsTheC64Editor) {
  const struct {
    // Some expected strings are split into pieces because a hex escape takes in all hex digits
    // that follow it: "\x8BA" would be read as one escape and not as 0x8B and the letter A.
    std::string_view name, body, stored;
  } cases[] = {
      {"keywords anywhere, in either case", "IFa=1tHeNgoto10",
       "\x8B"
       "A\xB2"
       "1\xA7\x89"
       "10"},
      {"input# before input, goto before go", "input#1:goto1:go 1",
       "\x84"
       "1:\x89"
       "1:\xCB 1"},
      {"question mark is print", "?a",
       "\x99"
       "A"},
      {"question mark stays in data", "data ?,print", "\x83 ?,PRINT"},
      {"colon ends data", "data a:print", "\x83 A:\x99"},
      {"nothing after rem", "rem print \"goto", "\x8F PRINT \"GOTO"},
      {"nothing in quotes", "\"print\"print", "\"PRINT\"\x99"},
      {"an open quote runs to the end", "print \"a:print", "\x99 \"A:PRINT"},
      {"abbreviation", "p{SHIFT-O}1,2",
       "\x97"
       "1,2"},
      {"abbreviation of print#", "p{SHIFT-R}1",
       "\x98"
       "1"},
      {"shifted letter outside quotes dropped", "a{SHIFT-Z}=1",
       "A\xB2"
       "1"},
      {"shifted letter kept in quotes", "\"{SHIFT-Z}\"", "\"\xDA\""},
      {"pi kept outside quotes", "a={pi}", "A\xB2\xFF"},
      {"blanks after the number skipped, at the end removed", "   print   ", "\x99"},
      {"{$xx} kept as it is", "{$54}and{$3f}", "T\xAF?"},
      {"the shortest keyword that matches first in the table", "tand",
       "\xC0"
       "D"},
      {"print then # is print#", "?#1", "\x99#1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(storedBody(c.body), bytesOf(c.stored));
  }
}

// Lines the editor cannot produce come back exactly through the text, and
// typing each text line gives its line number as the C64's editor reads it.
TEST(ToText, HandMadeLinesComeBackExactly) {
  // None of these may hold a zero byte: it would end the literal here, and in a program it ends
  // the line.
  const std::string_view bodies[] = {
      "T\xAF",                // T then AND: re-entered it would be TAN D
      "\x99#1",               // PRINT then #: re-entered it would be PRINT#
      "\xCB\xA4",             // GO TO without the blank
      " \x99 ",               // blanks at both ends
      "PRINT",                // a keyword's letters, not its token
      "\xC1\xD3?",            // shifted letters and a question mark outside quotes
      "\x83\xC1:\x8F\x99\"",  // DATA with a shifted letter, REM with a token
      "\"A \"  ",             // a string, then blanks at the end
      "\xCC\xFE\x60",         // bytes that are no tokens
      "5",                    // a digit first: typed, it would join the line number
      "12\x99",               // digits, then PRINT
      " \x99",                // a blank first: typed, it would be skipped
      "  A",                  // two blanks first
      " ",                    // a blank alone
      "5 ",                   // a digit, then a blank at the end
      "0:\x83 1",             // a digit, then DATA
      "\xC1",                 // a shifted letter alone: typed, it would be dropped
  };
  for (std::string_view body : bodies) {
    // The program is put together by hand because typing a plain text could not give these bodies.
    // With one line numbered 10, the link is 0x0801 plus 4, the body's size and 1.
    Bytes program = {0x01, 0x08};
    const std::size_t next = 0x0801 + 4 + body.size() + 1;
    program.insert(program.end(), {static_cast<unsigned char>(next), static_cast<unsigned char>(next >> 8), 10, 0});
    program.insert(program.end(), body.begin(), body.end());
    // The first zero ends the line and the other two are the end link.
    program.insert(program.end(), {0, 0, 0});
    const std::string text = toText(program);
    SCOPED_TRACE(text);
    EXPECT_EQ(fromText(text), program);
    std::size_t bodyStart = 0;
    EXPECT_EQ(typedLineNumber(text, bodyStart), 10u);
  }
}

// Naming the first byte is enough, since a brace ends the number for the editor. So 12 followed by
// PRINT is listed as {$31}2print with its second digit plain, and of two leading blanks one stays
// a blank. A body such as A5 needs nothing, as its digit comes after a letter.
TEST(ToText, BodiesThatTypedWouldJoinTheNumberStartWithTheirByte) {
  const struct {
    std::string_view body, text;
  } cases[] = {
      {"5", "30 {$35}"},
      {"12\x99", "30 {$31}2print"},
      {" \x99", "30 {$20}print"},
      {"  A", "30 {$20} a"},
      {"9\"A\"", "30 {$39}\"a\""},
      {"", "30"},  // an empty line stays one: the C64's editor would delete line 30 instead
      {"A5", "30 a5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(basic::lineText(30, bytesOf(c.body), false), c.text);
    const Bytes program = fromText(std::string(c.text) + "\n");
    // Cuts off the six bytes of load address, link and number in front, and the line's zero byte
    // and the end link behind.
    EXPECT_EQ(Bytes(program.begin() + 6, program.end() - 3), bytesOf(c.body));
    // The low byte is enough to check, as 30 is below 256.
    EXPECT_EQ(program[4], 30);
  }
}

// An empty third column means that the Unicode spelling of that case is not checked. Where both
// are given they may differ for the same byte: 0x5E is ^ in plain text and an arrow in Unicode.
TEST(ToText, SpellsBytesByTheSharedNames) {
  const struct {
    std::string_view body, text, unicode;
  } cases[] = {
      {"\x99 \"\x93\x12\x1CHI\x92\"", "print \"{clr}{rvs on}{red}hi{rvs off}\"", ""},
      {"\"\xB0\xC1\xFF\x5C\x5E\x5F\xA0\"", "\"{CBM-A}{SHIFT-A}{pi}{pound}^{left arrow}{SHIFT-SPACE}\"",
       "\"\xE2\x94\x8C\xE2\x99\xA0\xCF\x80\xC2\xA3\xE2\x86\x91\xE2\x86\x90{SHIFT-SPACE}\""},
      {"\"\x85\x8C\x01\x60\xE0\"", "\"{f1}{f8}{$01}{$60}{$e0}\"", ""},
      {"\"\xA8\xDF\"", "\"{CBM-POUND}{CBM-*}\"", "\"\xF0\x9F\xAE\x8F\xE2\x97\xA5\""},
  };
  for (const auto& c : cases) {
    const Bytes body = bytesOf(c.body);
    EXPECT_EQ(basic::lineText(10, body, false), "10 " + std::string(c.text));
    if (!c.unicode.empty()) {
      EXPECT_EQ(basic::lineText(10, body, true), "10 " + std::string(c.unicode));
    }
  }
}

// Every byte's text, plain and Unicode, stands for that byte again (the
// listing relies on it to come back exactly).
TEST(PetsciiNames, EveryTextReadsBackAsItsByte) {
  // Zero is left out because it ends a line and has no text that could be typed back.
  for (unsigned byte = 1; byte < 256; ++byte) {
    for (const bool unicode : {false, true}) {
      const std::string text = "10 \"" + std::string(unicode ? petscii::unicodeText(static_cast<unsigned char>(byte))
                                                             : petscii::plainText(static_cast<unsigned char>(byte)));
      SCOPED_TRACE(text);
      // The x keeps a byte of 0x20 from standing at the end of the line, where it would be dropped
      // as a trailing blank.
      const Bytes program = fromText(text + "x");
      // Load address 2, link and number 4, body 3 (quote, byte, X), zero byte 1, end link 2. This
      // stops the test before the index below if a spelling gave more or fewer bytes. Offset 6 is
      // the quote, so the byte is at 7.
      ASSERT_EQ(program.size(), 2u + 4 + 3 + 1 + 2);
      EXPECT_EQ(program[7], byte);
    }
  }
  // Names are found in either case, hex codes need two digits, and a name that fits nothing gives
  // -1 whatever its length.
  EXPECT_EQ(petscii::byteForName("RVS ON"), 0x12);
  EXPECT_EQ(petscii::byteForName("cbm-a"), 0xB0);
  EXPECT_EQ(petscii::byteForName("$Ff"), 0xFF);
  EXPECT_EQ(petscii::byteForName("$f"), -1);
  EXPECT_EQ(petscii::byteForName("a very long name indeed"), -1);
}

// ------------------------------------------------------------ reports ---

TEST(FromText, BadLinesAreReportedWithTheirNumbersAndNothingIsMade) {
  const struct {
    std::string_view name, text;
    TextProblem problem;
    std::size_t textLine;
    // The BASIC line number, or -1 where the text gave none that is allowed. For a number that
    // does not ascend it is the later line's: after "40 12print", read as 4012, the report names
    // 50.
    long lineNumber;
  } cases[] = {
      {"no line number", "10 a\nprint\n", TextProblem::noLineNumber, 2, -1},
      {"line number too high", "64000 a\n", TextProblem::lineNumberTooHigh, 1, -1},
      {"line number far too high", "99999999999 a\n", TextProblem::lineNumberTooHigh, 1, -1},
      {"line number too high with blanks", "6 4 0 0 0 a\n", TextProblem::lineNumberTooHigh, 1, -1},
      {"joined line numbers out of order", "40 12print\n50 a\n", TextProblem::lineNumberNotAscending, 2, 50},
      {"a tab inside the body", "10 print \"a\tb\"\n", TextProblem::noPetsciiForm, 1, 10},
      {"same line number twice", "10 a\n10 b\n", TextProblem::lineNumberNotAscending, 2, 10},
      {"line number going down", "20 a\r\n10 b\r\n", TextProblem::lineNumberNotAscending, 2, 10},
      {"unknown mnemonic", "10 a\n\n30 print \"{bogus}\"\n", TextProblem::unknownMnemonic, 3, 30},
      {"unclosed brace", "10 print \"{clr\n", TextProblem::unknownMnemonic, 1, 10},
      {"character with no PETSCII form", "10 a~b\n", TextProblem::noPetsciiForm, 1, 10},
      {"letter with no PETSCII form", "10 print \"\xC3\xA9\"\n", TextProblem::noPetsciiForm, 1, 10},
      {"zero byte", "10 print \"{$00}\"\n", TextProblem::zeroByte, 1, 10},
      {"broken UTF-8", "10 print \"\xC3\"\n", TextProblem::invalidUtf8, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const basic::TextProgram result = basic::textToProgram(c.text, 0x0801);
    // One bad line gives one error, not a row of errors that follow from it. The entry is read
    // right after, so the test must stop here if there is none.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].problem, c.problem);
    EXPECT_EQ(result.errors[0].textLine, c.textLine);
    EXPECT_EQ(result.errors[0].lineNumber, c.lineNumber);
    // Nothing is made even where other lines of the text were good, as in "10 a" before a bad
    // second line.
    EXPECT_TRUE(result.bytes.empty());
  }
}

// A line number too high is reported as typed, leading zeros and blanks aside.
TEST(FromText, TooHighLineNumbersAreReportedAsTyped) {
  // The last case shows the limit on what is quoted: a number of 100 digits is cut to its first 40
  // and three dots. The 20-digit number is shown in full although it is above what 64 bits hold,
  // so the report has to come from the text and not from a computed value.
  const std::pair<std::string, std::string> cases[] = {
      {"64000 a", "64000"},     {"99999999999999999999 print", "99999999999999999999"}, {"0064000", "64000"},
      {"6 4 0 0 0 a", "64000"}, {std::string(100, '9'), std::string(40, '9') + "..."},
  };
  for (const auto& [text, typed] : cases) {
    const basic::TextProgram result = basic::textToProgram(text, 0x0801);
    ASSERT_EQ(result.errors.size(), 1u) << text;
    EXPECT_EQ(result.errors[0].detail, typed);
  }
}

// Line numbers as the C64's editor reads a typed line: blanks before,
// between and after the digits skipped (a tab as a blank), a note where
// blanks joined digits; blanks and tabs at the end dropped.
TEST(FromText, ReadsLineNumbersAsTheC64Editor) {
  const struct {
    std::string_view text;
    unsigned number;
    std::string_view stored;
    // True where blanks stood between digits of the number. Blanks before or after the number do
    // not count, nor do those in the body, as in "10 goto 1 0".
    bool joined;
  } cases[] = {
      {"1 0 print", 10, "\x99", true},
      {"10 print", 10, "\x99", false},
      {"   10   print", 10, "\x99", false},
      {"\t10\tprint", 10, "\x99", false},
      {"1\t0 a", 10, "A", true},
      {"10 print\t \t", 10, "\x99", false},
      {"007 a", 7, "A", false},
      {"40 12print", 4012, "\x99", true},
      {"10 {$35}", 10, "5", false},
      {"50", 50, "", false},
      {"5 0   ", 50, "", true},
      {"10 goto 1 0", 10, "\x89 1 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const basic::TextProgram result = basic::textToProgram(c.text, 0x0801);
    ASSERT_TRUE(result.errors.empty());
    const Bytes& program = result.bytes;
    // The number is stored low byte first: 4012 is AC 0F.
    EXPECT_EQ(program[4] | (program[5] << 8), static_cast<int>(c.number));
    EXPECT_EQ(Bytes(program.begin() + 6, program.end() - 3), bytesOf(c.stored));
    // The false cases matter as much as the true ones: ordinary lines must stay without a note.
    ASSERT_EQ(result.notes.size(), c.joined ? 1u : 0u);
    if (c.joined) {
      EXPECT_EQ(result.notes[0].problem, TextProblem::joinedLineNumber);
      EXPECT_EQ(result.notes[0].lineNumber, static_cast<long>(c.number));
    }
  }
}

// A shifted character (or any byte from 0x80 but pi) outside quotes, REM
// and the editor's abbreviations is dropped as the C64 drops it, with one
// note per line naming the first.
TEST(FromText, DroppedCharactersAreNoted) {
  // The way a character is spelled decides. {SHIFT-A} outside quotes is dropped, while {$c1}, the
  // same byte given by its code, is kept and not noted.
  const struct {
    std::string_view text;
    std::string_view dropped;  // "" for no note
  } cases[] = {
      {"10 print {SHIFT-A}x", "{SHIFT-A}"},
      {"10 a{yel}={SHIFT-B}1", "{yel}"},
      {"10 data {SHIFT-C}", "{SHIFT-C}"},
      {"10 print \"{SHIFT-A}\"", ""},
      {"10 rem {SHIFT-A}", ""},
      {"10 p{SHIFT-O}1,2", ""},
      {"10 print {$c1}", ""},
      {"10 a={pi}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const basic::TextProgram result = basic::textToProgram(c.text, 0x0801);
    ASSERT_TRUE(result.errors.empty());
    ASSERT_EQ(result.notes.size(), c.dropped.empty() ? 0u : 1u);
    if (!c.dropped.empty()) {
      EXPECT_EQ(result.notes[0].problem, TextProblem::droppedCharacter);
      EXPECT_EQ(result.notes[0].lineNumber, 10);
      // In the second case both {yel} and {SHIFT-B} are dropped, yet the single note names {yel},
      // the first.
      EXPECT_EQ(result.notes[0].detail, c.dropped);
    }
  }
}

// Every program made must list again: no link with a high byte of 0 (it
// ends a program), nothing past 0xFFFF, the end link included.
TEST(FromText, LoadAddressesThatCouldNotComeBackAreRefused) {
  // The line "10 a" takes 6 bytes, so its link is the load address plus 6: 0x00F9 gives $00FF,
  // whose high byte is 0, and 0x00FA gives 0x0100, which is allowed. With the end link it takes 8
  // bytes: from 0xFFF8 the last one lies at 0xFFFF, from 0xFFF9 it no longer fits. An empty text
  // needs just the two bytes of the end link, so 0xFFFE is its last possible address.
  const struct {
    std::string_view text;
    std::uint16_t load;
    // With two lines at address 0 both links would be too low, but the first one alone is
    // reported.
    std::vector<std::pair<TextProblem, std::string>> errors;
  } cases[] = {
      {"10 a\n", 0x0000, {{TextProblem::linkEndsProgram, "$0006"}}},
      {"10 a\n20 b\n", 0x0000, {{TextProblem::linkEndsProgram, "$0006"}}},
      {"10 a\n", 0x00F9, {{TextProblem::linkEndsProgram, "$00FF"}}},
      {"10 a\n", 0x00FA, {}},
      {"", 0x0000, {}},
      {"", 0xFFFE, {}},
      {"", 0xFFFF, {{TextProblem::pastEndOfMemory, ""}}},
      {"10 a\n", 0xFFF8, {}},
      {"10 a\n", 0xFFF9, {{TextProblem::pastEndOfMemory, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.load) + " " + std::string(c.text));
    const basic::TextProgram result = basic::textToProgram(c.text, c.load);
    std::vector<std::pair<TextProblem, std::string>> errors;
    for (const auto& e : result.errors) errors.emplace_back(e.problem, e.detail);
    EXPECT_EQ(errors, c.errors);
    // Bytes are there exactly when no error is. This holds for the empty text as well, whose
    // program still has a load address and an end link.
    EXPECT_EQ(result.bytes.empty(), !c.errors.empty());
    if (c.errors.empty()) {
      EXPECT_EQ(toText(result.bytes), c.text);
    }
  }
}

TEST(FromText, ProgramPastTheEndOfMemoryIsRefused) {
  // 0xFF00 leaves room for 256 bytes: three lines of 76 and the end fit, a fourth does not.
  std::string text;
  // Each line is 4 bytes of link and number, one REM token, 70 letters and a zero byte, which
  // makes 76. Three lines and the end link take 230 bytes; with a fourth it would be 306.
  for (int line = 1; line <= 4; ++line) text += std::to_string(line) + " rem" + std::string(70, 'x') + "\n";
  const basic::TextProgram result = basic::textToProgram(text, 0xFF00);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].problem, TextProblem::pastEndOfMemory);
  EXPECT_EQ(result.errors[0].lineNumber, 4);
  // The same text is accepted at the usual address, so the refusal above comes from the address
  // and not from the lines.
  EXPECT_TRUE(basic::textToProgram(text, 0x0801).errors.empty());
}

TEST(FromText, LineTooLongForMemoryIsRefusedWithoutALongLineNote) {
  // The body alone is larger than the 65536 bytes of memory, so no load address could help. A note
  // that the line was kept would be untrue here, which is why the notes must be empty.
  const auto result = basic::textToProgram("10 rem" + std::string(70000, 'x') + "\n", 0x0801);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].problem, TextProblem::pastEndOfMemory);
  EXPECT_TRUE(result.notes.empty());
}

TEST(FromText, LongLineIsKeptAndNoted) {
  const std::string body(79, 'a');  // with "1": 80 characters, as many as the editor takes
  const auto fits = basic::textToProgram("1 " + body + "\n", 0x0801);
  EXPECT_TRUE(fits.notes.empty());
  // One more digit in the number makes 81 characters and brings the note. The blank after the
  // number is not counted, or the line above would have had one too.
  const auto longer = basic::textToProgram("10 " + body + "\n", 0x0801);
  ASSERT_EQ(longer.notes.size(), 1u);
  EXPECT_EQ(longer.notes[0].problem, TextProblem::longLine);
  EXPECT_EQ(longer.notes[0].lineNumber, 10);
  // The note is no more than a note: all 79 letters of the body are in the program, between link
  // and number in front and the zero byte and end link behind.
  EXPECT_EQ(longer.bytes.size(), 2u + 4 + 79 + 1 + 2);
}

TEST(FromText, LinksFollowTheLoadAddress) {
  const Bytes program = fromText("10 a\n20 b\n", 0x1001);
  // Both lines take 6 bytes, so the links are 0x1007 and 0x100D, stored low byte first.
  EXPECT_EQ(program, (Bytes{0x01, 0x10, 0x07, 0x10, 10, 0, 'A', 0, 0x0D, 0x10, 20, 0, 'B', 0, 0, 0}));
}

// A program at 0x0801: three lines, 10 A, 20 B, 30 C, links right.
Bytes threeLines() { return fromText("10 a\n20 b\n30 c\n"); }

TEST(ToText, FaultyProgramsAreReportedAndNeverReadOutOfBounds) {
  const auto withByte = [](std::size_t at, unsigned char value) {
    Bytes p = threeLines();
    p[at] = value;
    return p;
  };
  const Bytes whole = threeLines();
  const struct {
    std::string_view name;
    Bytes program;
    // The number is that of the last line read before the trouble showed, or -1 if there was none
    // yet.
    std::vector<std::pair<WalkProblem, long>> reports;
    std::string_view text;
  } cases[] = {
      {"link backwards", withByte(2, 0x01), {{WalkProblem::badLink, 10}}, "10 a\n20 b\n30 c\n"},
      {"link at itself", withByte(9, 0x07), {{WalkProblem::badLink, 20}}, "10 a\n20 b\n30 c\n"},
      {"link past the end", withByte(3, 0xF0), {{WalkProblem::badLink, 10}}, "10 a\n20 b\n30 c\n"},
      {"no end marker",
       Bytes(whole.begin(), whole.end() - 2),
       {{WalkProblem::programWithoutEnd, 30}},
       "10 a\n20 b\n30 c\n"},
      {"line without its zero byte",
       Bytes(whole.begin(), whole.end() - 3),
       {{WalkProblem::lineWithoutEnd, 30}},
       "10 a\n20 b\n30 c\n"},
      {"link without a line number",
       Bytes(whole.begin(), whole.begin() + 11),
       {{WalkProblem::programWithoutEnd, 10}},
       "10 a\n"},
      {"nothing but the load address", Bytes{0x01, 0x08}, {{WalkProblem::programWithoutEnd, -1}}, ""},
      {"empty file", Bytes{}, {{WalkProblem::programWithoutEnd, -1}}, ""},
      {"empty program", Bytes{0x01, 0x08, 0, 0}, {}, ""},
      {"link with a zero high byte ends it", withByte(9, 0x00), {}, "10 a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const basic::ProgramText result = basic::programToText(c.program, false);
    std::vector<std::pair<WalkProblem, long>> reports;
    for (const auto& r : result.reports) reports.emplace_back(r.problem, r.lineNumber);
    EXPECT_EQ(reports, c.reports);
    // A bad link does not stop the listing: the following lines still appear, found after the zero
    // byte of the line before. A link with a high byte of 0 does stop it, without a report,
    // because that is how a program ends.
    EXPECT_EQ(result.text, c.text);
  }
}

TEST(ToText, WalkStopsAtTheTopOfMemoryAndCountsWhatFollowsTheEnd) {
  // Loaded at 0xFFF8, the body begins at 0xFFFC after link and number. A to D fill memory up to
  // 0xFFFF, and the four letters E to H are counted as past the top.
  Bytes high = {0xF8, 0xFF, 0x07, 0xFF, 10, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};  // runs past 0xFFFF
  const auto result = basic::programToText(high, false);
  ASSERT_EQ(result.reports.size(), 1u);
  EXPECT_EQ(result.reports[0].problem, WalkProblem::linePastTop);
  EXPECT_EQ(result.text, "10 abcd\n");  // 0xFFFC..0xFFFF only
  EXPECT_EQ(result.bytesPastTop, 4u);
  Bytes trailing = threeLines();
  // These three bytes come after a proper end link, so they are counted and the listing does not
  // change.
  trailing.insert(trailing.end(), {0xA9, 0x00, 0x60});
  EXPECT_EQ(basic::programToText(trailing, false).bytesAfterEnd, 3u);
}

// The data run out below 0xFFFF, or run on past it: each said as it is.
TEST(ToText, DataPastTheTopOfMemoryAreReportedAsSuch) {
  const struct {
    std::string_view name;
    Bytes program;
    std::vector<std::pair<WalkProblem, long>> reports;
    // The second count is a part of the first when the program has ended: loaded at 0xFFFC, the
    // end link is followed by four bytes, of which two fit below the top and two do not, giving 4
    // and 2. Without a proper end the first stays 0.
    std::size_t afterEnd, pastTop;
  } cases[] = {
      {"line ends at 0xFFFF without its zero byte",
       {0xFA, 0xFF, 0x07, 0xFF, 10, 0, 'A', 'B'},
       {{WalkProblem::lineWithoutEnd, 10}},
       0,
       0},
      {"line runs past 0xFFFF", {0xFA, 0xFF, 0x07, 0xFF, 10, 0, 'A', 'B', 'C'}, {{WalkProblem::linePastTop, 10}}, 0, 1},
      {"end link cut at 0xFFFF",
       {0xF9, 0xFF, 0xFF, 0xFF, 10, 0, 'A', 0, 0},
       {{WalkProblem::programWithoutEnd, 10}},
       0,
       0},
      {"end link across 0xFFFF",
       {0xF9, 0xFF, 0xFF, 0xFF, 10, 0, 'A', 0, 0, 0},
       {{WalkProblem::programPastTop, 10}},
       0,
       1},
      {"first link across 0xFFFF", {0xFF, 0xFF, 0x01, 0x08}, {{WalkProblem::programPastTop, -1}}, 0, 1},
      {"bytes after the end, some past 0xFFFF", {0xFC, 0xFF, 0, 0, 1, 2, 3, 4}, {}, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two cases loaded at 0xFFF9 differ by one byte. The end link would start at 0xFFFF; with
    // one byte of it present the data simply stop, with two the second one lies past the top and
    // the report changes from programWithoutEnd to programPastTop.
    const basic::ProgramText result = basic::programToText(c.program, false);
    std::vector<std::pair<WalkProblem, long>> reports;
    for (const auto& r : result.reports) reports.emplace_back(r.problem, r.lineNumber);
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(result.bytesAfterEnd, c.afterEnd);
    EXPECT_EQ(result.bytesPastTop, c.pastTop);
  }
}

// -------------------------------------------------- the built program ---

class BasicTextCommand : public orvex::test::ScratchDrive {
 protected:
  orvex::test::ProgramRun run(const std::vector<std::string>& arguments, std::string_view input = "") {
    // The extra "-io" path lies beside the scratch drive and not inside it, because some tests
    // list or count the files in root_ and must find there just what they put and what the program
    // wrote.
    return orvex::test::runBuiltProgram(fs::path(ORVEX_BINARY_DIR) / "oxconv" / "oxconv", arguments, root_,
                                        root_.parent_path() / (root_.filename().string() + "-io"), input);
  }
  void TearDown() override {
    // The path is built from root_ in the same way as in run, so the two must change together. A
    // test that never ran the program has nothing there, which remove_all accepts.
    fs::remove_all(root_.parent_path() / (root_.filename().string() + "-io"));
    ScratchDrive::TearDown();
  }
  std::string get(std::string_view name) const { return readHostFile(root_ / name); }
  void put(std::string_view name, std::string_view bytes) const { writeHostFile(root_ / name, bytes); }
};

// Takes the length from the vector, so zero bytes in a program survive.
std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(BasicTextCommand, FromTextWritesAContainerNamedAfterTheText) {
  const std::string typed = corpusFile("colours", ".bas");
  put("colours.bas", typed);
  const auto r = run({"--from-text", "colours.bas"});
  EXPECT_EQ(r.status, 0) << r.report;
  const std::string container = get("colours.ovx");
  const Bytes program = programOfText(typed);
  // The header is 254 bytes and the program follows with its load address. The test stops here on
  // a wrong size, as the checks below read from fixed places in the header.
  ASSERT_EQ(container.size(), 254 + program.size());
  const auto* header = reinterpret_cast<const unsigned char*>(container.data());
  EXPECT_TRUE(container::hasMagicAndMarker(header));
  EXPECT_EQ(container::readName(header + container::kNameOffset), "COLOURS");
  EXPECT_EQ(container::readWord(header + container::kLoadAddressOffset), 0x0801);
  // The length in the header leaves out the two bytes of the load address, although those are
  // stored in front of the program.
  EXPECT_EQ(container::readLong(header + container::kLengthOffset), static_cast<std::int32_t>(program.size() - 2));
  EXPECT_EQ(container.substr(254), asText(program));

  const auto back = run({"--to-text", "colours.ovx"});
  EXPECT_EQ(back.status, 0) << back.report;
  EXPECT_EQ(back.output, corpusFile("colours", ".txt"));
}

TEST_F(BasicTextCommand, RawProgramsLoadAddressesAndStandardStreams) {
  // The input has CR LF line ends while the expected bytes come from the same text with LF alone,
  // so the carriage returns must leave no trace.
  const auto r = run({"--from-text", "-", "GAME.PRG", "--raw", "--load", "$1001"}, "10 print \"hi\"\r\n20 end\r\n");
  EXPECT_EQ(r.status, 0) << r.report;
  EXPECT_EQ(get("GAME.PRG"), asText(fromText("10 print \"hi\"\n20 end\n", 0x1001)));
  const auto text = run({"--to-text", "GAME.PRG", "game.txt"});
  EXPECT_EQ(text.status, 0) << text.report;
  EXPECT_EQ(get("game.txt"), "10 print \"hi\"\n20 end\n");
  // 4097 is $1001 in decimal, given in the form with an equals sign. The output on the standard
  // stream must then equal the file made in the first step.
  const auto out = run({"--from-text", "game.txt", "-", "--raw", "--load=4097"});
  EXPECT_EQ(out.output, get("GAME.PRG"));
}

TEST_F(BasicTextCommand, ErrorsWriteNothingAndEndWithStatusOne) {
  put("bad.txt", "10 print\n5 goto 10\n20 print \"{nonsense}\"\n");
  // An output file that is already there shows whether a failed run touches it.
  put("BAD.OVX", "keep");
  const auto r = run({"--from-text", "bad.txt", "BAD.OVX"});
  EXPECT_EQ(r.status, 1);
  // Both bad lines are reported in one run, so the conversion does not stop at the first. The file
  // is named in capitals though it was given in small letters.
  EXPECT_NE(r.report.find("BAD.TXT:2: line 5: "), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("BAD.TXT:3: line 20: unknown mnemonic {nonsense}"), std::string::npos) << r.report;
  EXPECT_EQ(get("BAD.OVX"), "keep");
  // Two entries are the two files put there at the start, so no temporary or half-written file was
  // left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(BasicTextCommand, FaultyProgramGivesItsTextAndReportsOnStandardError) {
  Bytes program = threeLines();
  program[2] = 0x01;  // the first link points backwards
  put("LOOP.PRG", asText(program));
  const auto r = run({"--to-text", "LOOP.PRG"});
  // The status tells of the fault even though the whole text was written.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "10 a\n20 b\n30 c\n");
  EXPECT_NE(r.report.find("LOOP.PRG: line 10: its link does not point at the next line"), std::string::npos)
      << r.report;
}

// Every report names its file by the full DOS path, the aliases of long
// names included, whether the run wrote its output beside the file first or
// failed before writing anything; the runs follow one another on one drive.
TEST_F(BasicTextCommand, ReportsNameFilesByTheirFullDosPaths) {
  Bytes broken = threeLines();
  broken[2] = 0x01;  // the first link points backwards
  Bytes tail = threeLines();
  tail.insert(tail.end(), {'x', 'y', 'z'});
  put("Long Program Broken.prg", asText(broken));
  // This name and the one before shorten to the same letters, so the number tells them apart: the
  // expected reports use LONGPR~1 for the broken program and LONGPR~2 for this one. The two texts
  // below pair up as LONGTE~1 and LONGTE~2.
  put("Long Program Tail.prg", asText(tail));
  put("Long Text Errors.bas", "10 print\n5 goto 10\n");
  // The report counts the stored body: one PRINT token, a blank, two quotes and 100 letters make
  // 104 bytes.
  put("Long Text Notes.bas", "10 print \"" + std::string(100, 'a') + "\"\n");
  const struct {
    std::vector<std::string> words;
    int status;
    std::string_view report;
  } cases[] = {
      {{"--to-text", "Long Program Broken.prg", "Long Program Broken.txt"},
       1,
       "C:\\LONGPR~1.PRG: line 10: its link does not point at the next line\n"},
      {{"--to-text", "Long Program Tail.prg", "Long Program Tail Text.txt"},
       0,
       "C:\\LONGPR~2.PRG: 3 bytes after the end of the program are not part of the text\n"},
      {{"--to-text", "Some Program.prg", "x.txt"}, 1, "oxconv: File not found: C:\\SOME PROGRAM.PRG\n"},
      {{"--to-text", "Long Program Tail.prg", "nodir/out.txt"}, 1, "oxconv: Path not found: C:\\NODIR\\OUT.TXT\n"},
      {{"--to-text", "Long Program Tail.prg", "Long Program Tail.prg"},
       1,
       "oxconv: Source and destination are the same file: C:\\LONGPR~2.PRG\n"},
      {{"--from-text", "Long Text Errors.bas"},
       1,
       "C:\\LONGTE~1.BAS:2: line 5: line number not above the line before, 10\nC:\\LONGTE~1.BAS: nothing written\n"},
      {{"--from-text", "Long Text Notes.bas", "nodir/x.ovx"},
       1,
       "C:\\LONGTE~2.BAS:1: line 10: 104 bytes, longer than the C64's editor can enter (kept)\n"
       "oxconv: Path not found: C:\\NODIR\\X.OVX\n"},
      {{"--from-text", "Some Text.bas"}, 1, "oxconv: File not found: C:\\SOME TEXT.BAS\n"},
  };
  // The drive is not emptied between cases. The first two runs add .txt files whose long names
  // begin with the same letters, and later reports must still give the programs the same aliases
  // as before.
  for (const auto& c : cases) {
    const auto r = run(c.words);
    EXPECT_EQ(r.status, c.status) << c.words[1];
    EXPECT_EQ(r.report, c.report) << c.words[1];
  }
}

TEST_F(BasicTextCommand, MissingFilesAndBadOptionsAreReported) {
  EXPECT_EQ(run({"--to-text", "NONE.PRG"}).status, 1);
  EXPECT_NE(run({"--to-text", "NONE.PRG"}).report.find("File not found"), std::string::npos);
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"--to-text"},
                                             {"--from-text", "a", "b", "c"},
                                             {"--to-text", "a", "--raw"},
                                             {"--from-text", "a", "--unicode"},
                                             {"--from-text", "a", "--load", "70000"},
                                             {"--from-text", "a", "--load"},
                                             {"--to-text", "a", "--bogus"},
                                             {"--from-text", "-"}}) {
    const auto r = run(words);
    // None of the named files exists, and a missing file would end with status 1, so a 2 shows
    // that the options are judged before a file is opened. The last case takes its text from
    // standard input and gives no output name.
    EXPECT_EQ(r.status, 2) << words[0];  // usage errors
    EXPECT_FALSE(r.report.empty());
  }
}

std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared with
  // a list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string containerName(const std::string& container) {
  // A missing or short file gives an empty name, which fails the comparison in the test instead of
  // reading past the end of the string.
  return container.size() < 254
             ? ""
             : container::readName(reinterpret_cast<const unsigned char*>(container.data()) + container::kNameOffset);
}

// "/?" shows the help screen wherever it stands; "/N:name" and "/N" name
// the container --from-text makes, as in the conversion; no switch word is
// ever a file name, and every other one is refused with nothing written.
TEST_F(BasicTextCommand, SwitchWordsNameTheContainerOrShowTheHelpAndAreNeverFiles) {
  // The screen printed for "/?" alone is what the later help cases are measured against.
  const std::string screen = run({"/?"}).output;
  const struct {
    std::vector<std::string> words;
    std::string_view input;
    int status;
    // A name given with /N: is put in capitals, one typed at the prompt keeps its case. An empty
    // name or an empty answer falls back to the output file's name, GAME, and the /N that comes
    // after /N:FOO takes its place.
    std::string_view name;    // the extended name of GAME.OVX, "" when none is written
    // An empty string is found in any report, so for those cases this column checks nothing and
    // the status has to speak.
    std::string_view report;  // a part of standard error
  } cases[] = {
      {{"--from-text", "game.txt", "GAME.OVX", "/N:foo"}, "", 0, "FOO", ""},
      {{"--from-text", "/n:foo", "game.txt", "GAME.OVX"}, "", 0, "FOO", ""},
      {{"--from-text", "game.txt", "GAME.OVX", "/N:MY GAME"}, "", 0, "MY GAME", ""},
      {{"--from-text", "game.txt", "GAME.OVX", "/N:\"quoted\""}, "", 0, "QUOTED", ""},
      {{"--from-text", "game.txt", "GAME.OVX", "/N:"}, "", 0, "GAME", ""},
      {{"--from-text", "game.txt", "GAME.OVX", "/N"}, "Typed Name\n", 0, "Typed Name", ""},
      {{"--from-text", "game.txt", "GAME.OVX", "/N:FOO", "/N"}, "\n", 0, "GAME", ""},
      {{"--from-text", "-", "GAME.OVX", "/N"}, "10 print\n", 2, "", "/N asks for the name"},
      {{"--from-text", "game.txt", "-", "/N"}, "", 2, "", "/N asks for the name"},
      {{"--from-text", "game.txt", "GAME.OVX", "/N:FOO", "--raw"}, "", 2, "", "not with --to-text or --raw"},
      {{"--to-text", "game.txt", "/N:FOO"}, "", 2, "", "not with --to-text or --raw"},
      {{"--from-text", "game.txt", "GAME.OVX", "/X"}, "", 2, "", "Unknown switch"},
      {{"--to-text", "GAME.OVX", "/P"}, "", 2, "", "Unknown switch for --to-text or --from-text"},
      {{"--to-text", "GAME.OVX", "/?"}, "", 0, "", ""},
      {{"--from-text", "game.txt", "/?", "GAME.OVX"}, "", 0, "", ""},
      {{"/?", "--to-text"}, "", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    // Takes away the container of the case before, so one found afterwards was made by this run.
    // Having no such file is no error.
    fs::remove(root_ / "GAME.OVX");
    put("game.txt", "10 print \"hi\"\n");
    const auto r = run(c.words, c.input);
    EXPECT_EQ(r.status, c.status) << r.report;
    EXPECT_NE(r.report.find(c.report), std::string::npos) << r.report;
    if (!c.name.empty()) {
      EXPECT_EQ(containerName(get("GAME.OVX")), c.name);
      // The full list of names also shows that no switch word was used as a file name.
      EXPECT_EQ(namesIn(root_), (std::vector<std::string>{"GAME.OVX", "game.txt"}));
    } else {
      EXPECT_EQ(namesIn(root_), (std::vector<std::string>{"game.txt"}));
    }
    // Success without a container means that help was asked for, and then the output must be the
    // help screen and nothing more, wherever "/?" stood among the words.
    if (c.status == 0 && c.name.empty()) {
      EXPECT_EQ(r.output, screen);
    }
  }
}

// --to-text of a file that is no BASIC program says once what it looks
// like; a BASIC program, at another machine's start or damaged, gets no
// such note.
TEST_F(BasicTextCommand, ToTextSaysWhatAFileThatIsNoBasicProgramLooksLike) {
  // Builds a container whose header is filled up with zeros to 254 bytes. The type byte is set
  // after the built header is copied in, or the copy would overwrite it. The length 4 is the data
  // without the load address: an end link and two further bytes.
  const auto containerOfType = [](unsigned char type) {
    Bytes file(254, 0);
    const container::Header header = container::buildHeader(0x0801, 4, "DATA");
    std::copy(header.begin(), header.end(), file.begin());
    file[container::kTypeOffset] = type;
    const Bytes program = {0x01, 0x08, 0, 0, 'A', 'B'};
    file.insert(file.end(), program.begin(), program.end());
    return asText(file);
  };
  Bytes damaged = threeLines();
  damaged[2] = 0x01;
  // The PC64 header is the signature with its zero byte, then the name from offset 8, filled with
  // zeros to 26 bytes. The program starts right behind it with its load address.
  Bytes pc64 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'G', 'A', 'M', 'E'};
  pc64.resize(26, 0);
  const Bytes basic = threeLines();
  pc64.insert(pc64.end(), basic.begin(), basic.end());
  const struct {
    std::string_view name;
    std::string file;
    std::string_view note;  // "" for none
  } cases[] = {
      {"MC.PRG", std::string("\x00\xC0\xA9\x00\x8D\x20\xD0\x60", 8),
       "C:\\MC.PRG: the load address $C000 is no BASIC start and the data do not read as BASIC lines: this looks like "
       "machine code, not a BASIC program\n"},
      {"SEQ.OVX", containerOfType(0x81), "C:\\SEQ.OVX: the container holds a SEQ file, not a BASIC program\n"},
      {"USR.OVX", containerOfType(0x83), "C:\\USR.OVX: the container holds a USR file, not a BASIC program\n"},
      {"REL.OVX", containerOfType(0x84), "C:\\REL.OVX: the container holds a REL file, not a BASIC program\n"},
      {"ODD.OVX", containerOfType(0x8C), "C:\\ODD.OVX: the container holds a type $8C file, not a BASIC program\n"},
      {"GAME.P00", asText(pc64), "C:\\GAME.P00: the file is a PC64 file, read as a program from its header on"},
      {"VIC.PRG", asText(fromText("10 print\n", 0x1001)), ""},
      {"HIGH.PRG", asText(fromText("10 print\n", 0x4000)), ""},
      {"PRG.OVX", containerOfType(0x82), ""},
      {"BROKEN.PRG", asText(damaged), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, c.file);
    const auto r = run({"--to-text", std::string(c.name)});
    if (c.note.empty()) {
      // These files may still bring other reports, such as the bad link of the damaged program, so
      // the test looks for the two wordings and does not ask for an empty report.
      EXPECT_EQ(r.report.find("not a BASIC program"), std::string::npos) << r.report;
      EXPECT_EQ(r.report.find("PC64"), std::string::npos) << r.report;
    } else {
      // The note must come first, before any report on the lines.
      EXPECT_EQ(r.report.substr(0, c.note.size()), c.note);
      // Searching from position 1 passes over the note at the start, so a hit would be a second
      // copy of it.
      EXPECT_EQ(r.report.find(c.note, 1), std::string::npos) << r.report;
    }
  }
}

TEST_F(BasicTextCommand, ReportsSayTheRealThing) {
  put("high.txt", "99999999999999999999 print\n");
  put("long.txt", "10 rem" + std::string(70000, 'x') + "\n");
  // The explicit length is needed because a string made from a bare literal would stop at its
  // first zero byte. Loaded at 0xFFFC, the end link takes two bytes and three follow, the last of
  // them past 0xFFFF.
  put("tail.prg", std::string("\xFC\xFF\x00\x00\x01\x02\x03", 7));
  put("top.prg", std::string("\xF8\xFF\x07\xFF\x0A\x00", 6) + std::string(20, 'A'));
  put("one.prg", std::string("\x01\x08\x00\x00\x60", 5));
  const struct {
    std::vector<std::string> words;
    int status;
    std::string_view report;
  } cases[] = {
      {{"--from-text", "high.txt"},
       1,
       "C:\\HIGH.TXT:1: line number 99999999999999999999 is above 63999\nC:\\HIGH.TXT: nothing written\n"},
      {{"--from-text", "long.txt"},
       1,
       "C:\\LONG.TXT:1: line 10: the program would run past address $FFFF\nC:\\LONG.TXT: nothing written\n"},
      {{"--to-text", "tail.prg"},
       0,
       "C:\\TAIL.PRG: 3 bytes after the end of the program are not part of the text (1 of them past address $FFFF)\n"},
      {{"--to-text", "one.prg"}, 0, "C:\\ONE.PRG: 1 byte after the end of the program is not part of the text\n"},
      {{"--to-text", "top.prg"}, 1, "C:\\TOP.PRG: line 10: the line runs on past address $FFFF\n"},
      {{"--from-text", "-", "x.prg", "--raw", "--load", "00000002049"}, 0, ""},
      {{"--from-text", "-", "x.prg", "--raw", "--load", "0x00000801"}, 0, ""},
      {{"--from-text", "-", "x.prg", "--raw", "--load", "0x10000"}, 2, "oxconv: Load address must be 0 to 65535"},
      {{"--from-text", "-", "x.prg", "--raw", "--load", "0"},
       1,
       "-:1: line 10: its link would be $0006: a link below $0100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    // All cases get the same input, and it matters for those that name "-" as their source. That
    // lets one file, x.prg, be written and checked for several spellings of the load address.
    const auto r = run(c.words, "10 print\n");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.report.find(c.report), std::string::npos) << r.report;
    // Searching for an empty string always succeeds, so a run that must be silent needs this check
    // of its own.
    if (c.report.empty()) {
      EXPECT_EQ(r.report, "");
    }
  }
  // 00000002049 and 0x00000801 are both 0x0801, so both runs wrote this program. The two refused
  // runs after them named the same file and must have left it alone.
  EXPECT_EQ(get("x.prg"), asText(fromText("10 print\n")));
}

TEST_F(BasicTextCommand, ToTextReadsAProgramFromStandardInput) {
  const Bytes program = fromText("10 print \"hi\"\n20 goto 10\n");
  const auto r = run({"--to-text", "-"}, asText(program));
  EXPECT_EQ(r.status, 0) << r.report;
  EXPECT_EQ(r.output, "10 print \"hi\"\n20 goto 10\n");
  Bytes broken = program;
  broken[2] = 0x01;
  // With an output file named, the text goes there even for a damaged program, and the report
  // calls standard input "-".
  const auto bad = run({"--to-text", "-", "out.txt"}, asText(broken));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.report, "-: line 10: its link does not point at the next line\n");
  EXPECT_EQ(get("out.txt"), "10 print \"hi\"\n20 goto 10\n");
}

TEST_F(BasicTextCommand, NotesOnLinesTheC64ReadsOtherwiseSayTheirLines) {
  put("typed.txt", "1 0 print {SHIFT-A}x\n40 12print\n");
  const auto r = run({"--from-text", "typed.txt", "-", "--raw"});
  EXPECT_EQ(r.status, 0);
  // The output must equal the program of the text as the C64 reads it: the numbers joined to 10
  // and 4012 and the shifted letter gone. Since the comparison is exact, the notes cannot have
  // been mixed into standard output.
  EXPECT_EQ(r.output, asText(fromText("10 print x\n4012 print\n")));
  EXPECT_EQ(r.report,
            "C:\\TYPED.TXT:1: line 10: blanks inside the number \"1 0\" skipped, as the C64's editor skips them (texts "
            "of older oxconv versions wrote bodies starting with a digit so)\n"
            "C:\\TYPED.TXT:1: line 10: {SHIFT-A} outside quotes dropped, as the C64's editor drops it\n"
            "C:\\TYPED.TXT:2: line 4012: blanks inside the number \"40 12\" skipped, as the C64's editor skips them "
            "(texts of older oxconv versions wrote bodies starting with a digit so)\n");
}

TEST_F(BasicTextCommand, HelpShowsTheScreenThenTheOptionsAndSlashQuestionTheScreenAlone) {
  const auto screen = run({"/?"});
  const auto help = run({"--help"});
  // The output of --help must begin with the whole "/?" screen; what follows is checked by
  // searching. The screen alone must not mention the text options, which keeps the two kinds of
  // help apart.
  EXPECT_EQ(help.output.substr(0, screen.output.size()), screen.output);
  EXPECT_NE(help.output.find(oxconv::text::basic::kOptions), std::string::npos);
  EXPECT_EQ(screen.output.find("--to-text"), std::string::npos);
  EXPECT_NE(help.output.find("oxconv --from-text game.txt GAME.OVX"), std::string::npos);
}

}  // namespace
