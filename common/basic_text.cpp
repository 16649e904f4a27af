// C64 BASIC V2 text both ways: the editor's tokeniser, and the listing that
// tokenises back to the same bytes.
#include "common/basic_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>

#include "common/petscii_names.h"

namespace basic {
namespace {

constexpr unsigned char kQuote = 0x22;
constexpr unsigned char kColon = 0x3A;
constexpr unsigned char kSpace = 0x20;
constexpr unsigned char kPi = 0xFF;
constexpr unsigned char kFirstToken = 0x80;
constexpr unsigned char kLastToken = 0xCB;
constexpr unsigned char kDataToken = 0x83;
constexpr unsigned char kRemToken = 0x8F;
constexpr unsigned char kPrintToken = 0x99;

// The keywords of BASIC V2 in token order, 0x80 first.
constexpr std::array<std::string_view, kLastToken - kFirstToken + 1> kKeywords = {
    "end",  "for",     "next",   "data",   "input#", "input", "dim",   "read",   "let",  "goto", "run",
    "if",   "restore", "gosub",  "return", "rem",    "stop",  "on",    "wait",   "load", "save", "verify",
    "def",  "poke",    "print#", "print",  "cont",   "list",  "clr",   "cmd",    "sys",  "open", "close",
    "get",  "new",     "tab(",   "to",     "fn",     "spc(",  "then",  "not",    "step", "+",    "-",
    "*",    "/",       "^",      "and",    "or",     ">",     "=",     "<",      "sgn",  "int",  "abs",
    "usr",  "fre",     "pos",    "sqr",    "rnd",    "log",   "exp",   "cos",    "sin",  "tan",  "atn",
    "peek", "len",     "str$",   "val",    "asc",    "chr$",  "left$", "right$", "mid$", "go",
};

// A byte of the editor's input buffer; kRaw marks a "{$xx}" byte.
using BufferByte = std::uint16_t;
constexpr BufferByte kRaw = 0x100;

// The keyword table as the ROM holds it: PETSCII, the last character of each
// keyword with bit 7 set, a zero byte at the end. The tokeniser runs on it
// exactly as the ROM does wherever a shifted character takes part, so its
// quirks come out the same. The tables are made by the compiler: a run
// starts with them in place.
constexpr std::size_t kKeywordCount = kKeywords.size();

constexpr std::size_t keywordTableSize() {
  std::size_t size = 1;  // the zero byte at the end
  for (std::string_view keyword : kKeywords) size += keyword.size();
  return size;
}

constexpr unsigned char petsciiOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 0x41) : byte;
}

struct KeywordTable {
  std::array<unsigned char, keywordTableSize()> bytes{};
  // For each table offset, where the keyword after the one holding it starts.
  std::array<std::size_t, keywordTableSize()> nextStart{};
};

constexpr KeywordTable makeKeywordTable() {
  KeywordTable table;
  std::size_t size = 0;
  for (std::string_view keyword : kKeywords) {
    for (char c : keyword) table.bytes[size++] = petsciiOf(c);
    table.bytes[size - 1] |= 0x80;
  }
  std::size_t next = size;
  for (std::size_t at = size; at-- > 0;) {
    if ((table.bytes[at] & 0x80) != 0) next = at + 1;
    table.nextStart[at] = next;
  }
  return table;
}

constexpr KeywordTable kTable = makeKeywordTable();

// The ROM's search for the keyword at buffer position x, step by step: the
// buffer minus the table byte must be 0 (go on) or 0x80 (a last character,
// or a shifted one that abbreviates the keyword: found); anything else skips
// to the keyword after the failing byte and counts one on. A shifted
// character equal to a last character gives 0, so the ROM reads on into the
// next keyword; that is followed as well. The token, or -1; `after` is the
// position behind it.
int romKeyword(const BufferByte* buffer, std::size_t x, std::size_t& after) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (kTable.bytes[at] != 0) {
    std::size_t i = x;
    for (;;) {
      const unsigned char t = kTable.bytes[at];
      if (t == 0 || (buffer[i] & kRaw) != 0) break;  // the end of the table, or a byte kept as it is
      const unsigned difference = (buffer[i] - t) & 0xFF;
      if (difference == 0x80) {
        after = i + 1;
        return static_cast<int>(0x80 | count);
      }
      if (difference != 0) break;
      ++i;
      ++at;
    }
    if (kTable.bytes[at] == 0) return -1;
    at = kTable.nextStart[at];
    ++count;
  }
  return -1;
}

// The keywords in PETSCII without the ROM's end bit, and for each byte below
// 0x80 the keywords that start with it, in table order.
constexpr std::size_t kLongestKeyword = 8;
struct Keyword {
  std::array<BufferByte, kLongestKeyword> letters{};
  std::uint8_t length = 0;
};

constexpr auto kPlainKeywords = [] {
  std::array<Keyword, kKeywordCount> keywords{};
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    for (char c : kKeywords[k]) keywords[k].letters[keywords[k].length++] = petsciiOf(c);
  }
  return keywords;
}();

struct Candidates {
  std::array<std::uint8_t, 16> keyword{};
  std::uint8_t count = 0;
};

constexpr auto kStartingWith = [] {
  std::array<Candidates, 128> candidates{};
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    Candidates& list = candidates[kPlainKeywords[k].letters[0]];
    list.keyword[list.count++] = static_cast<std::uint8_t>(k);
  }
  return candidates;
}();

// For each byte below 0x80, the bytes below 0x80 that can follow it in a
// keyword of two or more letters, as a bit set.
constexpr auto kSecondLetters = [] {
  std::array<std::array<std::uint64_t, 2>, 128> second{};
  for (const Keyword& keyword : kPlainKeywords) {
    if (keyword.length < 2) continue;
    const unsigned next = keyword.letters[1];
    second[keyword.letters[0]][next / 64] |= std::uint64_t{1} << (next % 64);
  }
  return second;
}();

// Whether the first keyword starting with the byte below 0x80 is that one
// character: the ROM's search finds it there whatever follows.
constexpr auto kOneLetterKeyword = [] {
  std::array<bool, 128> one{};
  for (std::size_t c = 0; c < 128; ++c)
    one[c] = kStartingWith[c].count > 0 && kPlainKeywords[kStartingWith[c].keyword[0]].length == 1;
  return one;
}();

// The token for the keyword at buffer position x (a byte below 0x80), or -1;
// `after` is the position behind it. Among bytes below 0x80 the ROM's search
// finds the first keyword in table order whose letters the buffer holds
// there, so only the keywords starting with that byte are compared, and
// none when the byte after it continues no keyword; where a shifted byte
// would be compared, the ROM's own search decides.
int matchKeyword(const BufferByte* buffer, std::size_t x, std::size_t& after) {
  const BufferByte first = buffer[x];
  const BufferByte next = buffer[x + 1];
  if (kOneLetterKeyword[first]) {
    after = x + 1;
    return 0x80 | kStartingWith[first].keyword[0];
  }
  if (next >= 0x80) return next < kRaw ? romKeyword(buffer, x, after) : -1;
  if ((kSecondLetters[first][next / 64] & (std::uint64_t{1} << (next % 64))) == 0) return -1;
  const Candidates& candidates = kStartingWith[first];
  for (std::size_t n = 0; n < candidates.count; ++n) {
    const Keyword& keyword = kPlainKeywords[candidates.keyword[n]];
    std::size_t i = 1;
    for (; i < keyword.length; ++i) {
      const BufferByte byte = buffer[x + i];
      if (byte == keyword.letters[i]) continue;
      if (byte >= 0x80 && byte < kRaw) return romKeyword(buffer, x, after);
      break;
    }
    if (i == keyword.length) {
      after = x + i;
      return 0x80 | candidates.keyword[n];
    }
  }
  return -1;
}

// Copies a string or REM text from x (after its opening byte) up to the
// zero byte or `end`, which is stored too; gives the position after it.
std::size_t copyVerbatim(const BufferByte* buffer, std::size_t x, unsigned char end, unsigned char*& out) {
  for (;;) {
    const auto byte = static_cast<unsigned char>(buffer[x]);
    if (byte == 0) return x;  // the zero byte ends the line at the main loop
    *out++ = byte;
    ++x;
    if (byte == end) return x;
  }
}

// What the tokeniser does with a buffer byte that is not a "{$xx}" byte.
enum class Kind : std::uint8_t {
  end,       // the zero byte
  quote,     // a string follows, stored as it is
  dropped,   // shifted characters outside quotes
  kept,      // pi, blanks, digits and "0" to ";"
  question,  // "?", PRINT outside DATA
  word,      // the start of a keyword, outside DATA
};

constexpr auto kKinds = [] {
  std::array<Kind, 256> kinds{};
  for (unsigned c = 0; c < 256; ++c) {
    kinds[c] = c == 0                                              ? Kind::end
               : c == kQuote                                       ? Kind::quote
               : c >= 0x80 && c != kPi                             ? Kind::dropped
               : c >= 0x80 || c == kSpace || (c >= '0' && c < '<') ? Kind::kept
               : c == '?'                                          ? Kind::question
                                                                   : Kind::word;
  }
  return kinds;
}();

// The editor's tokeniser over a buffer that ends with a zero byte. It stores
// at most one byte for each buffer byte; gives the number stored.
// `dropped` is set to the first byte it dropped, and left as it is when
// none was.
std::size_t crunch(const BufferByte* buffer, unsigned char* stored, int& dropped) {
  unsigned char* out = stored;
  std::size_t x = 0;
  bool data = false;
  for (;;) {
    const BufferByte entry = buffer[x];
    auto byte = static_cast<unsigned char>(entry);
    const Kind kind = entry >= kRaw ? (byte == kQuote ? Kind::quote : Kind::kept) : kKinds[byte];
    switch (kind) {
      case Kind::end: return static_cast<std::size_t>(out - stored);
      case Kind::quote:
        *out++ = byte;
        x = copyVerbatim(buffer, x + 1, kQuote, out);
        continue;
      case Kind::dropped:
        if (dropped < 0) dropped = byte;
        ++x;
        continue;
      case Kind::kept: ++x; break;
      case Kind::question:
        ++x;
        if (!data) byte = kPrintToken;
        break;
      case Kind::word:
        if (data) {
          ++x;
          break;
        }
        {
          std::size_t after = x + 1;
          const int token = matchKeyword(buffer, x, after);
          if (token >= 0) byte = static_cast<unsigned char>(token);
          x = after;
        }
        break;
    }
    *out++ = byte;
    if (byte == kColon) {
      data = false;
    } else if (byte == kDataToken) {
      data = true;
    } else if (byte == kRemToken) {
      x = copyVerbatim(buffer, x, 0, out);
    }
  }
}

// Buffers kept from line to line, so that a line costs no allocation (one
// thread); `room` makes each at least that long.
template <typename T>
T* room(std::vector<T>& buffer, std::size_t length) {
  if (buffer.size() < length) buffer.resize(std::max(length, 2 * buffer.size()));
  return buffer.data();
}

std::vector<BufferByte>& editorBuffer() {
  static std::vector<BufferByte> buffer;
  return buffer;
}

// ------------------------------------------------------------ text side ---

// One UTF-8 character from text[i]; false for a malformed one.
bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& character) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    character = lead;
    ++i;
    return true;
  }
  const int length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead >= 0xF8 || i + static_cast<std::size_t>(length) > text.size()) return false;
  char32_t value = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  character = value;
  i += static_cast<std::size_t>(length);
  return true;
}

// A character for a report: itself when it is printable ASCII, else its
// code point ("U+00E9"), so that a report never carries a control byte.
std::string characterName(char32_t character, std::string_view text) {
  if (character >= 0x20 && character < 0x7F) return "\"" + std::string(text) + "\"";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name = "U+";
  for (int shift = character > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) name += kDigits[(character >> shift) & 15];
  return name;
}

bool fail(TextReport& report, TextProblem problem, std::string_view detail) {
  report.problem = problem;
  report.detail = std::string(detail);
  return false;
}

// byteForCharacter for each byte of text that is a character by itself (an
// ASCII one), -1 for the others.
const std::array<std::int16_t, 256>& asciiBytes() {
  static const std::array<std::int16_t, 256> bytes = [] {
    std::array<std::int16_t, 256> table{};
    table.fill(-1);
    for (char32_t c = 0; c < 128; ++c) table[c] = static_cast<std::int16_t>(petscii::byteForCharacter(c));
    return table;
  }();
  return bytes;
}

// The editor's input buffer for a line body: bytes of the characters and
// mnemonics, trailing blanks removed as the screen editor removes them, and
// the zero byte that ends it. Each character gives at most one byte.
bool fillBuffer(std::string_view body, std::vector<BufferByte>& editor, TextReport& report) {
  const std::array<std::int16_t, 256>& ascii = asciiBytes();
  BufferByte* const buffer = room(editor, body.size() + 1);
  BufferByte* out = buffer;
  std::size_t i = 0;
  while (i < body.size()) {
    const auto lead = static_cast<unsigned char>(body[i]);
    if (const std::int16_t byte = ascii[lead]; byte >= 0) {  // the common case, without decoding
      *out++ = static_cast<BufferByte>(byte);
      ++i;
      continue;
    }
    if (lead == '{') {
      const std::size_t close = body.find('}', i);
      if (close == std::string_view::npos) return fail(report, TextProblem::unknownMnemonic, body.substr(i));
      const std::string_view name = body.substr(i + 1, close - i - 1);
      const int byte = petscii::byteForName(name);
      if (byte < 0) return fail(report, TextProblem::unknownMnemonic, body.substr(i, close - i + 1));
      if (byte == 0) return fail(report, TextProblem::zeroByte, body.substr(i, close - i + 1));
      *out++ = static_cast<BufferByte>(byte | (name.front() == '$' ? kRaw : 0));
      i = close + 1;
      continue;
    }
    const std::size_t start = i;
    char32_t character = 0;
    if (!decodeUtf8(body, i, character)) return fail(report, TextProblem::invalidUtf8, "");
    const int byte = petscii::byteForCharacter(character);
    if (byte < 0)
      return fail(report, TextProblem::noPetsciiForm, characterName(character, body.substr(start, i - start)));
    *out++ = static_cast<BufferByte>(byte);
  }
  while (out != buffer && out[-1] == kSpace) --out;
  *out = 0;
  return true;
}

// The body's stored bytes at `stored`, which has room for one byte per
// character of the body; gives their number, or -1 after a report.
// `dropped`: the first byte the editor dropped, or -1.
long tokeniseInto(std::string_view body, unsigned char* stored, TextReport& report, int& dropped) {
  std::size_t first = 0;
  while (first < body.size() && body[first] == ' ') ++first;  // the editor skips blanks after the number
  std::vector<BufferByte>& buffer = editorBuffer();
  if (!fillBuffer(body.substr(first), buffer, report)) return -1;
  dropped = -1;
  return static_cast<long>(crunch(buffer.data(), stored, dropped));
}

std::size_t digitCount(unsigned number) {
  return number >= 10000 ? 5 : number >= 1000 ? 4 : number >= 100 ? 3 : number >= 10 ? 2 : 1;
}

// Blanks as the line number's reader skips them; a tab counts as one.
constexpr std::string_view kBlanks = " \t";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line number at the start of a text line, read as the C64's editor
// reads a typed one: its reader skips blanks, between the digits as well.
struct TypedNumber {
  std::size_t firstDigit = 0;  // the first digit, the last one and the body's start in the line
  std::size_t lastDigit = 0;
  std::size_t bodyStart = 0;
  std::size_t digits = 0;   // how many digits; 0: no line number
  unsigned long value = 0;  // at most 1000000: above 63999 is too high anyway
  bool joined = false;      // a blank stood between two digits
};

TypedNumber readLineNumber(std::string_view line, std::size_t first) {
  TypedNumber typed;
  typed.firstDigit = first;
  std::size_t i = first;
  while (i < line.size()) {
    const char c = line[i];
    if (c >= '0' && c <= '9') {
      typed.joined = typed.joined || (typed.digits > 0 && i != typed.lastDigit + 1);
      typed.value = std::min<unsigned long>(typed.value * 10 + static_cast<unsigned long>(c - '0'), 1000000);
      typed.lastDigit = i;
      ++typed.digits;
    } else if (!isBlank(c) || typed.digits == 0) {
      break;
    }
    ++i;
  }
  typed.bodyStart = i;
  return typed;
}

// A report shows this much of a number as typed, and "..." for the rest.
constexpr std::size_t kShownDigits = 40;

std::string shortened(std::string text) {
  if (text.size() > kShownDigits) text = text.substr(0, kShownDigits) + "...";
  return text;
}

// The digits as typed, blanks and leading zeros left out ("0064000" is 64000).
std::string numberAsTyped(std::string_view line, const TypedNumber& typed) {
  std::string digits;
  for (const char c : line.substr(typed.firstDigit, typed.lastDigit + 1 - typed.firstDigit)) {
    if (!isBlank(c) && (c != '0' || !digits.empty())) digits += c;
    if (digits.size() > kShownDigits) break;
  }
  return digits.empty() ? "0" : shortened(digits);
}

// The number's text from its first digit to its last, a tab shown as a blank.
std::string spanAsTyped(std::string_view line, const TypedNumber& typed) {
  std::string span(line.substr(typed.firstDigit, std::min(typed.lastDigit + 1 - typed.firstDigit, kShownDigits + 1)));
  std::replace(span.begin(), span.end(), '\t', ' ');
  return shortened(span);
}

// A link below this has a high byte of 0, which marks the end of a program.
constexpr std::size_t kLowestLink = 0x0100;

std::string hexAddress(std::size_t address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "$0000";
  for (std::size_t k = 0; k < 4; ++k) text[4 - k] = kDigits[(address >> (4 * k)) & 15];
  return text;
}

// --------------------------------------------------------- program side ---

// What each byte writes, outside quotes and REM text (index byte) and inside
// them (256 + byte), each in a fixed slot so that the listing copies it with
// one fixed-size move: this loop is the cost of --to-text.
constexpr std::size_t kSlot = 16;  // longer than any keyword or name
struct Pieces {
  std::array<std::array<char, kSlot>, 512> slot{};
  std::array<std::uint8_t, 512> length{};
};

Pieces makePieces(const std::array<std::string_view, 256>& texts) {
  Pieces pieces;
  const auto set = [&pieces](std::size_t index, std::string_view text) {
    std::copy(text.begin(), text.end(), pieces.slot[index].begin());
    pieces.length[index] = static_cast<std::uint8_t>(text.size());
  };
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const bool token = byte >= kFirstToken && byte <= kLastToken;
    set(byte, token ? kKeywords[byte - kFirstToken] : texts[byte]);
    set(256 + byte, texts[byte]);
  }
  return pieces;
}

const Pieces& plainPieces() {
  static const Pieces made = makePieces(petscii::plainTexts());
  return made;
}

const Pieces& unicodePieces() {
  static const Pieces made = makePieces(petscii::unicodeTexts());
  return made;
}

const Pieces& pieces(bool unicode) { return unicode ? unicodePieces() : plainPieces(); }

// Room at the end of the text for a line of `bodyBytes` bytes: kSlot bytes
// for each, its number, a blank, a line end and the kSlot bytes a last slot
// copy may touch. The text is cut back to what the line used by `keepTo`.
char* roomForLine(std::string& text, std::size_t bodyBytes) {
  const std::size_t used = text.size();
  text.resize(used + (bodyBytes + 2) * kSlot);
  return text.data() + used;
}

void keepTo(std::string& text, const char* end) { text.resize(static_cast<std::size_t>(end - text.data())); }

char* putSlot(char* at, const Pieces& table, std::size_t index) {
  std::memcpy(at, table.slot[index].data(), kSlot);
  return at + table.length[index];
}

// The body's text: tokens as keywords outside quotes and REM text, every
// other byte by the character table.
char* appendBody(char* at, std::span<const unsigned char> body, bool unicode) {
  const Pieces& table = pieces(unicode);
  const unsigned char* byte = body.data();
  const unsigned char* const end = byte + body.size();
  while (byte != end) {
    // Outside quotes up to a quote or REM, each written as itself.
    while (byte != end && *byte != kQuote && *byte != kRemToken) at = putSlot(at, table, *byte++);
    if (byte == end) break;
    const unsigned char opening = *byte++;
    at = putSlot(at, table, opening);
    // The string to its closing quote, or the REM text to the end.
    const unsigned char closing = opening == kQuote ? kQuote : 0;
    while (byte != end) {
      const unsigned char literal = *byte++;
      at = putSlot(at, table, 256u + literal);
      if (literal == closing) break;
    }
  }
  return at;
}

// "{$xx}" for the byte.
char* appendRawByte(char* at, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const char name[] = {'{', '$', kDigits[byte >> 4], kDigits[byte & 15], '}'};
  return std::copy(std::begin(name), std::end(name), at);
}

// The body's text with each byte outside quotes and REM text, and the blanks
// that end the line, as "{$xx}": read back, each such byte is kept as it is.
char* appendEscapedBody(char* at, std::span<const unsigned char> body, bool unicode) {
  const std::array<std::string_view, 256>& texts = unicode ? petscii::unicodeTexts() : petscii::plainTexts();
  bool quoted = false;
  bool remark = false;
  std::size_t trailingBlanks = 0;
  while (trailingBlanks < body.size() && body[body.size() - 1 - trailingBlanks] == kSpace) ++trailingBlanks;
  for (std::size_t k = 0; k < body.size(); ++k) {
    const unsigned char byte = body[k];
    const bool literal = quoted || remark;
    if (byte == kQuote && !remark) quoted = !quoted;
    const bool blankAtEnd = byte == kSpace && k >= body.size() - trailingBlanks;
    if ((!literal && byte != kQuote) || blankAtEnd) {
      at = appendRawByte(at, byte);
    } else {
      at = std::copy(texts[byte].begin(), texts[byte].end(), at);
    }
    if (!literal && byte == kRemToken) remark = true;
  }
  return at;
}

// The PETSCII letters of each keyword, as the editor's buffer holds them.
constexpr auto kSpelledTokens = [] {
  std::array<std::array<BufferByte, kLongestKeyword>, 256> spelled{};
  std::array<std::uint8_t, 256> length{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    spelled[byte][0] = static_cast<BufferByte>(byte);
    length[byte] = 1;
  }
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    spelled[kFirstToken + k] = kPlainKeywords[k].letters;
    length[kFirstToken + k] = kPlainKeywords[k].length;
  }
  return std::pair(spelled, length);
}();

// True when the body's plain text tokenises back to the body. Every byte's
// text stands for that byte again, and a token's for the letters of its
// keyword, so the editor's buffer for the text is made from the bytes
// directly, without writing and reading the text. `afterNumber`: the text
// follows the line number, whose reader skips the blanks at its start.
bool tokenisesBack(std::span<const unsigned char> body, bool afterNumber = true) {
  const auto& [spelled, spelledLength] = kSpelledTokens;
  BufferByte* const buffer = room(editorBuffer(), body.size() * kLongestKeyword + 1);
  BufferByte* out = buffer;
  const unsigned char* byte = body.data();
  const unsigned char* const end = byte + body.size();
  while (byte != end) {
    while (byte != end && *byte != kQuote && *byte != kRemToken) {
      std::memcpy(out, spelled[*byte].data(), sizeof spelled[*byte]);
      out += spelledLength[*byte++];
    }
    if (byte == end) break;
    const unsigned char opening = *byte;
    std::memcpy(out, spelled[*byte].data(), sizeof spelled[*byte]);
    out += spelledLength[*byte++];
    const unsigned char closing = opening == kQuote ? kQuote : 0;
    while (byte != end) {
      const unsigned char literal = *byte++;
      *out++ = literal;
      if (literal == closing) break;
    }
  }
  // As the text is read: blanks after the line number skipped, at the end removed.
  BufferByte* first = buffer;
  while (afterNumber && first != out && *first == kSpace) ++first;
  while (out != first && out[-1] == kSpace) --out;
  *out = 0;
  static std::vector<unsigned char> stored;  // kept between lines, as the buffer
  int dropped = -1;
  const std::size_t length = crunch(first, room(stored, static_cast<std::size_t>(out - first) + 1), dropped);
  return length == body.size() && std::memcmp(stored.data(), body.data(), length) == 0;
}

bool isDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// A first body byte that is a digit or a blank goes as "{$xx}": typed after
// the number, a digit would join it and a blank would be skipped. Kept as
// it is, that byte changes nothing for the bytes after it, which are
// written as they tokenise back there.
char* appendLine(char* at, unsigned lineNumber, std::span<const unsigned char> body, bool unicode) {
  at = std::to_chars(at, at + 5, lineNumber).ptr;
  if (body.empty()) return at;
  *at++ = ' ';
  const unsigned char first = body.front();
  if (!isDigit(first) && first != kSpace)
    return tokenisesBack(body) ? appendBody(at, body, unicode) : appendEscapedBody(at, body, unicode);
  const std::span<const unsigned char> rest = body.subspan(1);
  if (!tokenisesBack(rest, false)) return appendEscapedBody(at, body, unicode);
  return appendBody(appendRawByte(at, first), rest, unicode);
}

}  // namespace

std::string_view keywordOf(unsigned char token) {
  return token >= kFirstToken && token <= kLastToken ? kKeywords[token - kFirstToken] : std::string_view();
}

std::string lineText(unsigned lineNumber, std::span<const unsigned char> body, bool unicode) {
  std::string text;
  keepTo(text, appendLine(roomForLine(text, body.size()), lineNumber, body, unicode));
  return text;
}

bool isBasicStart(unsigned address) {
  return address == 0x0801 || address == 0x0401 || address == 0x1001 || address == 0x1201;
}

bool isBasicProgram(std::span<const unsigned char> program, const ProgramText& text) {
  if (program.size() < 2) return false;
  return isBasicStart(program[0] | (program[1] << 8)) || (!text.text.empty() && text.reports.empty());
}

ProgramText programToText(std::span<const unsigned char> program, bool unicode) {
  ProgramText result;
  if (program.size() < 2) {
    result.reports.push_back({WalkProblem::programWithoutEnd, -1});
    return result;
  }
  const unsigned load = program[0] | (program[1] << 8);
  // Nothing loads past 0xFFFF.
  const std::size_t below = std::min<std::size_t>(program.size() - 2, 0x10000 - load);
  const std::span<const unsigned char> data = program.subspan(2, below);
  result.bytesPastTop = program.size() - 2 - below;
  const WalkProblem lineCut = result.bytesPastTop != 0 ? WalkProblem::linePastTop : WalkProblem::lineWithoutEnd;
  const WalkProblem programCut =
      result.bytesPastTop != 0 ? WalkProblem::programPastTop : WalkProblem::programWithoutEnd;
  std::string& text = result.text;
  text.reserve(data.size() * 2 + 4096);  // listings run a little longer than programs
  long lastLine = -1;
  std::size_t at = 0;
  for (;;) {
    if (at + 2 > data.size()) {
      result.reports.push_back({programCut, lastLine});
      break;
    }
    const unsigned link = data[at] | (data[at + 1] << 8);
    if ((link >> 8) == 0) {
      result.bytesAfterEnd = data.size() - at - 2 + result.bytesPastTop;
      break;
    }
    if (at + 4 > data.size()) {
      result.reports.push_back({programCut, lastLine});
      break;
    }
    const unsigned lineNumber = data[at + 2] | (data[at + 3] << 8);
    const unsigned char* const bodyStart = data.data() + at + 4;
    const std::size_t left = data.size() - at - 4;
    const void* const found = std::memchr(bodyStart, 0, left);
    const std::size_t bodyLength =
        found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bodyStart) : left;
    char* line = roomForLine(text, bodyLength);
    line = appendLine(line, lineNumber, std::span(bodyStart, bodyLength), unicode);
    *line++ = '\n';
    keepTo(text, line);
    if (found == nullptr) {
      result.reports.push_back({lineCut, lineNumber});
      break;
    }
    const std::size_t next = at + 4 + bodyLength + 1;
    if (link != load + next) result.reports.push_back({WalkProblem::badLink, lineNumber});
    lastLine = lineNumber;
    at = next;
  }
  return result;
}

bool tokeniseBody(std::string_view body, std::vector<unsigned char>& stored, TextReport& report) {
  stored.resize(body.size());
  int dropped = -1;
  const long length = tokeniseInto(body, stored.data(), report, dropped);
  stored.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return length >= 0;
}

TextProgram textToProgram(std::string_view text, std::uint16_t loadAddress) {
  TextProgram result;
  std::vector<unsigned char>& bytes = result.bytes;
  // No program holds more than the memory from its load address to 0xFFFF.
  bytes.reserve(std::min<std::size_t>(text.size() * 3, 0x10000 - loadAddress) + 8);
  bytes = {static_cast<unsigned char>(loadAddress & 0xFF), static_cast<unsigned char>(loadAddress >> 8)};
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark some editors write
  long previous = -1;
  bool full = false;
  bool linkReported = false;
  std::size_t textLine = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++textLine;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) continue;              // blank lines carry nothing
    line = line.substr(0, line.find_last_not_of(kBlanks) + 1);  // the screen editor keeps no blanks at the end
    TextReport report{TextProblem::noLineNumber, textLine, -1, ""};
    const TypedNumber typed = readLineNumber(line, first);
    if (typed.digits == 0) {
      for (const char c : line.substr(first, 20)) report.detail += c >= 0x20 && c < 0x7F ? c : '?';
      result.errors.push_back(report);
      continue;
    }
    const unsigned long number = typed.value;
    if (number > kHighestLineNumber) {
      report.problem = TextProblem::lineNumberTooHigh;
      report.detail = numberAsTyped(line, typed);
      result.errors.push_back(report);
      continue;
    }
    report.lineNumber = static_cast<long>(number);
    if (typed.joined)
      result.notes.push_back({TextProblem::joinedLineNumber, textLine, report.lineNumber, spanAsTyped(line, typed)});
    if (static_cast<long>(number) <= previous) {
      report.problem = TextProblem::lineNumberNotAscending;
      report.detail = std::to_string(previous);
      result.errors.push_back(report);
      continue;
    }
    previous = static_cast<long>(number);
    // The line goes in place: link, number, body (at most a byte per
    // character), zero byte; it is taken out again if it cannot be stored.
    const std::size_t lineStart = bytes.size();
    const std::string_view body = line.substr(typed.bodyStart);
    bytes.resize(lineStart + 4 + body.size() + 1);
    int dropped = -1;
    const long stored = tokeniseInto(body, bytes.data() + lineStart + 4, report, dropped);
    if (stored < 0) {
      bytes.resize(lineStart);
      result.errors.push_back(report);
      continue;
    }
    if (dropped >= 0)
      result.notes.push_back({TextProblem::droppedCharacter, textLine, report.lineNumber,
                              std::string(petscii::plainText(static_cast<unsigned char>(dropped)))});
    const auto storedSize = static_cast<std::size_t>(stored);
    // The end-of-program link must fit too.
    const std::size_t lineSize = 4 + storedSize + 1;
    if (full || loadAddress + (lineStart - 2) + lineSize + 2 > 0x10000) {
      if (!full) result.errors.push_back({TextProblem::pastEndOfMemory, textLine, report.lineNumber, ""});
      full = true;
      bytes.resize(lineStart);
      continue;
    }
    if (storedSize + digitCount(static_cast<unsigned>(number)) > kEditorLineLength)
      result.notes.push_back({TextProblem::longLine, textLine, report.lineNumber, std::to_string(storedSize)});
    const std::size_t next = loadAddress + (lineStart - 2) + lineSize;
    if (next < kLowestLink && !linkReported) {
      result.errors.push_back({TextProblem::linkEndsProgram, textLine, report.lineNumber, hexAddress(next)});
      linkReported = true;
    }
    unsigned char* const stored4 = bytes.data() + lineStart;
    stored4[0] = static_cast<unsigned char>(next & 0xFF);
    stored4[1] = static_cast<unsigned char>(next >> 8);
    stored4[2] = static_cast<unsigned char>(number & 0xFF);
    stored4[3] = static_cast<unsigned char>(number >> 8);
    stored4[4 + storedSize] = 0;
    bytes.resize(lineStart + lineSize);
  }
  if (!full && loadAddress + bytes.size() > 0x10000)  // the end link alone: nothing else was stored
    result.errors.push_back({TextProblem::pastEndOfMemory, 0, -1, ""});
  bytes.push_back(0);
  bytes.push_back(0);
  if (!result.errors.empty()) bytes.clear();
  return result;
}

}  // namespace basic
