// C64 BASIC V2 text both ways: the editor's tokeniser, and the listing that
// tokenises back to the same bytes.
#include "oxconv/basic_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>

#include "oxconv/petscii_names.h"

namespace oxconv::basic {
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
// exactly as the ROM does, so its quirks come out the same. It and the
// tables that speed the search up are made by the compiler, each on its own
// (so that each stays within the compiler's evaluation limits): a run starts
// with them in place.
constexpr std::size_t kKeywordCount = kKeywords.size();

constexpr std::size_t keywordTableSize() {
  std::size_t size = 1;  // the zero byte at the end
  for (std::string_view keyword : kKeywords) size += keyword.size();
  return size;
}

struct KeywordTable {
  std::array<unsigned char, keywordTableSize()> bytes{};
  std::array<std::size_t, kKeywordCount> start{};
  // For each table offset, where the keyword after the one holding it starts.
  std::array<std::size_t, keywordTableSize()> nextStart{};
};

constexpr KeywordTable makeKeywordTable() {
  KeywordTable table;
  std::size_t size = 0;
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    table.start[k] = size;
    for (char c : kKeywords[k]) {
      const auto byte = static_cast<unsigned char>(c);
      table.bytes[size++] = byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 0x41) : byte;
    }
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

// Whether buffer byte c passes the first comparison with keyword k.
constexpr bool firstPossible(unsigned c, std::size_t k) {
  const unsigned difference = (c - kTable.bytes[kTable.start[k]]) & 0xFF;
  return difference == 0 || difference == 0x80;
}

constexpr bool oneCharacter(std::size_t k) { return (kTable.bytes[kTable.start[k]] & 0x80) != 0; }

// For each keyword and buffer byte after the first, whether the keyword's
// second comparison can pass (always, for a keyword of one character).
constexpr auto kSecondPossible = [] {
  std::array<std::array<bool, 256>, kKeywordCount> possible{};
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    const unsigned char second = kTable.bytes[kTable.start[k] + 1];
    for (unsigned c = 0; c < 256; ++c) {
      const unsigned difference = (c - second) & 0xFF;
      possible[k][c] = oneCharacter(k) || difference == 0 || difference == 0x80;
    }
  }
  return possible;
}();

// For a first buffer byte and the one after it (256: a byte kept as it is),
// whether any keyword passes both first comparisons: when none does, every
// keyword fails within its first two bytes and nothing matches.
constexpr auto kAnyPossible = [] {
  std::array<std::array<bool, 257>, 128> possible{};
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    const unsigned first = kTable.bytes[kTable.start[k]] & 0x7F;  // the one byte below 0x80 that passes
    for (unsigned next = 0; next < 256; ++next)
      possible[first][next] = possible[first][next] || kSecondPossible[k][next];
    possible[first][256] = possible[first][256] || oneCharacter(k);
  }
  return possible;
}();

// For each buffer byte below 0x80 and each keyword k, the first keyword from
// k on whose first comparison does not fail at once (or the number of
// keywords): the others fail on their first byte.
constexpr auto kNextCandidate = [] {
  std::array<std::array<std::uint8_t, kKeywordCount + 1>, 128> next{};
  for (unsigned c = 0; c < 128; ++c) {
    next[c][kKeywordCount] = static_cast<std::uint8_t>(kKeywordCount);
    for (std::size_t k = kKeywordCount; k-- > 0;)
      next[c][k] = firstPossible(c, k) ? static_cast<std::uint8_t>(k) : next[c][k + 1];
  }
  return next;
}();

// The token for the keyword at buffer position x (a byte below 0x80), or -1;
// `after` is the position behind it. This is the ROM's search step by step:
// the buffer minus the table byte must be 0 (go on) or 0x80 (a last
// character, or a shifted one that abbreviates the keyword: found); anything
// else skips to the keyword after the failing byte and counts one on. A
// shifted character equal to a last character gives 0, so the ROM reads on
// into the next keyword; that is followed as well.
int matchKeyword(const std::vector<BufferByte>& buffer, std::size_t x, std::size_t& after) {
  const KeywordTable& table = kTable;
  const BufferByte following = buffer[x + 1];
  if (!kAnyPossible[buffer[x]][(following & kRaw) != 0 ? 256 : following]) return -1;
  std::size_t count = 0;
  std::size_t at = 0;
  while (table.bytes[at] != 0) {
    // On a keyword's first byte, skip straight to the next keyword that does
    // not fail there: the ROM would count past the others one by one.
    if (count < kKeywords.size() && at == table.start[count]) {
      const BufferByte second = buffer[x + 1];
      for (;; ++count) {
        count = kNextCandidate[buffer[x]][count];
        if (count == kKeywordCount) return -1;
        if ((second & kRaw) == 0 && kSecondPossible[count][second]) break;
        if (oneCharacter(count)) break;  // decided by the first comparison
      }
      at = table.start[count];
    }
    std::size_t i = x;
    for (;;) {
      const unsigned char t = table.bytes[at];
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
    if (table.bytes[at] == 0) return -1;
    at = table.nextStart[at];
    ++count;
  }
  return -1;
}

// Copies a string or REM text from x (after its opening byte) up to the
// zero byte or `end`, which is stored too; gives the position after it.
std::size_t copyVerbatim(const std::vector<BufferByte>& buffer, std::size_t x, unsigned char end,
                         std::vector<unsigned char>& stored) {
  for (;;) {
    const auto byte = static_cast<unsigned char>(buffer[x]);
    if (byte == 0) return x;  // the zero byte ends the line at the main loop
    stored.push_back(byte);
    ++x;
    if (byte == end) return x;
  }
}

// The editor's tokeniser over a buffer that ends with a zero byte.
void crunch(const std::vector<BufferByte>& buffer, std::vector<unsigned char>& stored) {
  std::size_t x = 0;
  bool data = false;
  for (;;) {
    const BufferByte entry = buffer[x];
    const auto c = static_cast<unsigned char>(entry);
    const bool raw = (entry & kRaw) != 0;
    if (c == 0 && !raw) return;
    if (c == kQuote) {
      stored.push_back(c);
      x = copyVerbatim(buffer, x + 1, kQuote, stored);
      continue;
    }
    unsigned char byte = c;
    if (raw) {
      ++x;
    } else if (c >= 0x80 && c != kPi) {
      ++x;  // shifted characters outside quotes are dropped
      continue;
    } else if (c >= 0x80 || c == kSpace || data || (c >= '0' && c < '<')) {
      ++x;
    } else if (c == '?') {
      byte = kPrintToken;
      ++x;
    } else {
      std::size_t after = x + 1;
      const int token = matchKeyword(buffer, x, after);
      if (token >= 0) byte = static_cast<unsigned char>(token);
      x = after;
    }
    stored.push_back(byte);
    if (byte == kColon) data = false;
    if (byte == kDataToken) data = true;
    if (byte == kRemToken) x = copyVerbatim(buffer, x, 0, stored);
  }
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

// byteForCharacter for the ASCII characters.
const std::array<int, 128>& asciiBytes() {
  static const std::array<int, 128> bytes = [] {
    std::array<int, 128> table{};
    for (char32_t c = 0; c < 128; ++c) table[c] = petscii::byteForCharacter(c);
    return table;
  }();
  return bytes;
}

// The editor's input buffer for a line body: bytes of the characters and
// mnemonics, trailing blanks removed as the screen editor removes them.
bool fillBuffer(std::string_view body, std::vector<BufferByte>& buffer, TextReport& report) {
  const std::array<int, 128>& ascii = asciiBytes();
  buffer.clear();
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] == '{') {
      const std::size_t close = body.find('}', i);
      if (close == std::string_view::npos) return fail(report, TextProblem::unknownMnemonic, body.substr(i));
      const std::string_view name = body.substr(i + 1, close - i - 1);
      const int byte = petscii::byteForName(name);
      if (byte < 0) return fail(report, TextProblem::unknownMnemonic, body.substr(i, close - i + 1));
      if (byte == 0) return fail(report, TextProblem::zeroByte, body.substr(i, close - i + 1));
      buffer.push_back(static_cast<BufferByte>(byte | (name.front() == '$' ? kRaw : 0)));
      i = close + 1;
      continue;
    }
    const std::size_t start = i;
    const auto lead = static_cast<unsigned char>(body[i]);
    if (lead < 0x80 && ascii[lead] >= 0) {  // the common case, without decoding
      buffer.push_back(static_cast<BufferByte>(ascii[lead]));
      ++i;
      continue;
    }
    char32_t character = 0;
    if (!decodeUtf8(body, i, character)) return fail(report, TextProblem::invalidUtf8, "");
    const int byte = petscii::byteForCharacter(character);
    if (byte < 0)
      return fail(report, TextProblem::noPetsciiForm, characterName(character, body.substr(start, i - start)));
    buffer.push_back(static_cast<BufferByte>(byte));
  }
  while (!buffer.empty() && buffer.back() == kSpace) buffer.pop_back();
  buffer.push_back(0);
  return true;
}

std::size_t digitCount(unsigned number) {
  return number >= 10000 ? 5 : number >= 1000 ? 4 : number >= 100 ? 3 : number >= 10 ? 2 : 1;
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

// The body's text: tokens as keywords outside quotes and REM text, every
// other byte by the character table.
// Where the text is written: a buffer that is not cleared first (the
// listing's cost is writing it once) and grows line by line, so that only
// the pages the text needs are touched.
struct Cursor {
  std::unique_ptr<char[]> buffer;
  char* at = nullptr;
  char* end = nullptr;

  explicit Cursor(std::size_t capacity)
      : buffer(std::make_unique_for_overwrite<char[]>(capacity)), at(buffer.get()), end(at + capacity) {}
  // Room for a line of `bodyBytes` bytes: kSlot bytes for each, its number,
  // a blank, a line end and the kSlot bytes a last slot copy may touch.
  void makeRoom(std::size_t bodyBytes) {
    const std::size_t need = (bodyBytes + 2) * kSlot;
    if (static_cast<std::size_t>(end - at) >= need) return;
    const std::size_t used = static_cast<std::size_t>(at - buffer.get());
    const std::size_t capacity = std::max(2 * static_cast<std::size_t>(end - buffer.get()), used + need);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(bigger.get(), buffer.get(), used);
    buffer = std::move(bigger);
    at = buffer.get() + used;
    end = buffer.get() + capacity;
  }
  std::string text() const { return std::string(buffer.get(), at); }
};

void put(Cursor& out, std::string_view text) {
  std::memcpy(out.at, text.data(), text.size());
  out.at += text.size();
}

void appendBody(Cursor& out, std::span<const unsigned char> body, bool unicode) {
  const Pieces& table = pieces(unicode);
  char* at = out.at;
  bool quoted = false;
  bool remark = false;
  for (const unsigned char byte : body) {
    const bool literal = quoted || remark;
    quoted ^= byte == kQuote && !remark;
    const std::size_t index = (literal ? 256u : 0u) + byte;
    std::memcpy(at, table.slot[index].data(), kSlot);
    at += table.length[index];
    remark |= !literal && byte == kRemToken;
  }
  out.at = at;
}

// The body's text with each byte outside quotes and REM text, and the blanks
// that end the line, as "{$xx}": read back, each such byte is kept as it is.
void appendEscapedBody(Cursor& out, std::span<const unsigned char> body, bool unicode) {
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
      static constexpr char kDigits[] = "0123456789abcdef";
      const char name[] = {'{', '$', kDigits[byte >> 4], kDigits[byte & 15], '}'};
      put(out, std::string_view(name, sizeof name));
    } else {
      put(out, texts[byte]);
    }
    if (!literal && byte == kRemToken) remark = true;
  }
}

void appendLineNumber(Cursor& out, unsigned lineNumber) { out.at = std::to_chars(out.at, out.at + 5, lineNumber).ptr; }

// True when the body's plain text tokenises back to the body. Every byte's
// text stands for that byte again, and a token's for the letters of its
// keyword, so the editor's buffer for the text is made from the bytes
// directly, without writing and reading the text.
bool tokenisesBack(std::span<const unsigned char> body) {
  static std::vector<BufferByte> buffer;  // kept between lines: no allocation per line (one thread)
  static std::vector<unsigned char> stored;
  buffer.clear();
  stored.clear();
  bool quoted = false;
  bool remark = false;
  for (const unsigned char byte : body) {
    const bool literal = quoted || remark;
    if (byte == kQuote && !remark) quoted = !quoted;
    if (!literal && byte >= kFirstToken && byte <= kLastToken) {
      for (const char c : kKeywords[byte - kFirstToken])
        buffer.push_back(
            static_cast<BufferByte>(c >= 'a' && c <= 'z' ? c - 'a' + 0x41 : static_cast<unsigned char>(c)));
    } else {
      buffer.push_back(byte);
    }
    if (!literal && byte == kRemToken) remark = true;
  }
  // As the text is read: blanks after the line number skipped, at the end removed.
  std::size_t first = 0;
  while (first < buffer.size() && buffer[first] == kSpace) ++first;
  while (buffer.size() > first && buffer.back() == kSpace) buffer.pop_back();
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(first));
  buffer.push_back(0);
  crunch(buffer, stored);
  return std::equal(stored.begin(), stored.end(), body.begin(), body.end());
}

void appendLine(Cursor& out, unsigned lineNumber, std::span<const unsigned char> body, bool unicode) {
  out.makeRoom(body.size());
  appendLineNumber(out, lineNumber);
  if (body.empty()) return;
  *out.at++ = ' ';
  if (tokenisesBack(body)) {
    appendBody(out, body, unicode);
  } else {
    appendEscapedBody(out, body, unicode);
  }
}

}  // namespace

std::string_view keywordOf(unsigned char token) {
  return token >= kFirstToken && token <= kLastToken ? kKeywords[token - kFirstToken] : std::string_view();
}

std::string lineText(unsigned lineNumber, std::span<const unsigned char> body, bool unicode) {
  Cursor out(64);
  appendLine(out, lineNumber, body, unicode);
  return out.text();
}

ProgramText programToText(std::span<const unsigned char> program, bool unicode) {
  ProgramText result;
  if (program.size() < 2) {
    result.reports.push_back({WalkProblem::programWithoutEnd, -1});
    return result;
  }
  const unsigned load = program[0] | (program[1] << 8);
  // Nothing loads past 0xFFFF.
  const std::span<const unsigned char> data =
      program.subspan(2, std::min<std::size_t>(program.size() - 2, 0x10000 - load));
  Cursor out(data.size() * 2 + 4096);  // listings run a little longer than programs
  long lastLine = -1;
  std::size_t at = 0;
  for (;;) {
    if (at + 2 > data.size()) {
      result.reports.push_back({WalkProblem::programWithoutEnd, lastLine});
      break;
    }
    const unsigned link = data[at] | (data[at + 1] << 8);
    if ((link >> 8) == 0) {
      result.bytesAfterEnd = data.size() - at - 2;
      break;
    }
    if (at + 4 > data.size()) {
      result.reports.push_back({WalkProblem::programWithoutEnd, lastLine});
      break;
    }
    const unsigned lineNumber = data[at + 2] | (data[at + 3] << 8);
    const auto bodyStart = data.begin() + static_cast<std::ptrdiff_t>(at + 4);
    const auto zero = std::find(bodyStart, data.end(), 0);
    appendLine(out, lineNumber, std::span<const unsigned char>(bodyStart, zero), unicode);
    *out.at++ = '\n';
    if (zero == data.end()) {
      result.reports.push_back({WalkProblem::lineWithoutEnd, lineNumber});
      break;
    }
    const std::size_t next = static_cast<std::size_t>(zero - data.begin()) + 1;
    if (link != load + next) result.reports.push_back({WalkProblem::badLink, lineNumber});
    lastLine = lineNumber;
    at = next;
  }
  result.text = out.text();
  return result;
}

bool tokeniseBody(std::string_view body, std::vector<unsigned char>& stored, TextReport& report) {
  std::size_t first = 0;
  while (first < body.size() && body[first] == ' ') ++first;  // the editor skips blanks after the number
  static std::vector<BufferByte> buffer;                      // kept between lines: no allocation per line (one thread)
  if (!fillBuffer(body.substr(first), buffer, report)) return false;
  stored.clear();
  crunch(buffer, stored);
  return true;
}

TextProgram textToProgram(std::string_view text, std::uint16_t loadAddress) {
  TextProgram result;
  std::vector<unsigned char>& bytes = result.bytes;
  bytes = {static_cast<unsigned char>(loadAddress & 0xFF), static_cast<unsigned char>(loadAddress >> 8)};
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark some editors write
  long previous = -1;
  bool full = false;
  std::vector<unsigned char> stored;
  std::size_t textLine = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++textLine;
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos) continue;  // blank lines carry nothing
    TextReport report{TextProblem::noLineNumber, textLine, -1, ""};
    const std::size_t digits = i;
    unsigned long number = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      number = std::min<unsigned long>(number * 10 + static_cast<unsigned long>(line[i] - '0'), 1000000);
      ++i;
    }
    if (i == digits) {
      for (const char c : line.substr(digits, 20)) report.detail += c >= 0x20 && c < 0x7F ? c : '?';
      result.errors.push_back(report);
      continue;
    }
    report.lineNumber = static_cast<long>(number);
    if (number > kHighestLineNumber) {
      report.problem = TextProblem::lineNumberTooHigh;
      result.errors.push_back(report);
      continue;
    }
    if (static_cast<long>(number) <= previous) {
      report.problem = TextProblem::lineNumberNotAscending;
      report.detail = std::to_string(previous);
      result.errors.push_back(report);
      continue;
    }
    previous = static_cast<long>(number);
    if (!tokeniseBody(line.substr(i), stored, report)) {
      result.errors.push_back(report);
      continue;
    }
    if (stored.size() + digitCount(static_cast<unsigned>(number)) > kEditorLineLength)
      result.notes.push_back({TextProblem::longLine, textLine, report.lineNumber, std::to_string(stored.size())});
    // Link, number, body, zero byte; the end-of-program link must fit too.
    const std::size_t lineSize = 4 + stored.size() + 1;
    if (full || loadAddress + (bytes.size() - 2) + lineSize + 2 > 0x10000) {
      if (!full) result.errors.push_back({TextProblem::pastEndOfMemory, textLine, report.lineNumber, ""});
      full = true;
      continue;
    }
    const std::size_t next = loadAddress + (bytes.size() - 2) + lineSize;
    bytes.push_back(static_cast<unsigned char>(next & 0xFF));
    bytes.push_back(static_cast<unsigned char>(next >> 8));
    bytes.push_back(static_cast<unsigned char>(number & 0xFF));
    bytes.push_back(static_cast<unsigned char>(number >> 8));
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  if (!result.errors.empty()) bytes.clear();
  return result;
}

}  // namespace oxconv::basic
