#include "platform/line/console_keys.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/names/cp437.h"

namespace console {
namespace {

constexpr char kEsc = 0x1B;
// Sequences longer than this are not keys; whatever they are, they are dropped.
constexpr std::size_t kLongestSequence = 4096;

// Modifier bits as xterm encodes them (parameter value - 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

std::string extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

enum Navigation { up, down, left, right, home, end, pageUp, pageDown, insert, del };

// PC scan codes of the navigation keys: plain, with Ctrl, with Alt.
constexpr std::array<int, 10> kNavigationPlain = {72, 80, 75, 77, 71, 79, 73, 81, 82, 83};
constexpr std::array<int, 10> kNavigationCtrl = {141, 145, 115, 116, 119, 117, 132, 118, 146, 147};
constexpr std::array<int, 10> kNavigationAlt = {152, 160, 155, 157, 151, 159, 153, 161, 162, 163};

std::string navigationKey(Navigation key, int modifiers) {
  if (modifiers & kCtrl) return extended(kNavigationCtrl[key]);
  if (modifiers & kAlt) return extended(kNavigationAlt[key]);
  return extended(kNavigationPlain[key]);
}

// F1-F12: plain, Shift, Ctrl, Alt.
std::string functionKey(int number, int modifiers) {
  if (number < 1 || number > 12) return "";
  if (number <= 10) {
    const int base = (modifiers & kCtrl) ? 94 : (modifiers & kAlt) ? 104 : (modifiers & kShift) ? 84 : 59;
    return extended(base + number - 1);
  }
  const int base = (modifiers & kCtrl) ? 137 : (modifiers & kAlt) ? 139 : (modifiers & kShift) ? 135 : 133;
  return extended(base + number - 11);
}

// Alt with a printable character, as the PC keyboard gives it; "" when the PC has no code.
std::string altKey(unsigned char c) {
  static constexpr std::array<int, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return extended(kLetterScanCodes[c - 'a']);
  if (c >= 'A' && c <= 'Z') return extended(kLetterScanCodes[c - 'A']);
  if (c >= '1' && c <= '9') return extended(120 + c - '1');
  switch (c) {
    case '0': return extended(129);
    case '-': return extended(130);
    case '=': return extended(131);
    case '[': return extended(26);
    case ']': return extended(27);
    case ';': return extended(39);
    case '\'': return extended(40);
    case '`': return extended(41);
    case '\\': return extended(43);
    case ',': return extended(51);
    case '.': return extended(52);
    case '/': return extended(53);
    case '\r': return extended(28);
    case '\t': return extended(165);
    case 0x7F:
    case 0x08: return extended(14);
    default: return "";
  }
}

// Number of bytes of the UTF-8 character a lead byte starts, 0 when it starts none.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A typed character beyond ASCII: its CP437 byte, or swallowed when CP437 has none.
KeyDecoding decodeUtf8(std::string_view bytes, bool complete) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = utf8Length(lead);
  if (length == 0) return {1, ""};
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return complete ? KeyDecoding{i, ""} : KeyDecoding{};
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c & 0xC0) != 0x80) return {i, ""};
    value = (value << 6) | (c & 0x3F);
  }
  static constexpr std::array<char32_t, 5> kMinimum = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {length, ""};
  const int byte = cp437::fromUnicode(value);
  if (byte < 0) return {length, ""};
  return {length, std::string(1, static_cast<char>(byte))};
}

// A key that is one plain byte.
std::string plainKey(unsigned char c) {
  if (c == 0x7F) return "\x08";       // Backspace sends DEL on most terminals
  if (c == 0x00) return extended(3);  // Ctrl+@ / Ctrl+Space
  return std::string(1, static_cast<char>(c));
}

// Parameters of a sequence: numbers separated by ';' (sub-parameters after ':' ignored).
struct Parameters {
  std::vector<int> values;
  bool privateMarker = false;  // '<', '=', '>' or '?': a report, not a key
  int at(std::size_t i, int fallback) const { return i < values.size() && values[i] > 0 ? values[i] : fallback; }
  int modifiers() const { return at(1, 1) - 1; }
};

Parameters parseParameters(std::string_view text) {
  Parameters p;
  bool inSub = false;
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (!inSub && value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      p.values.push_back(any ? value : 0);
      value = 0;
      any = false;
      inSub = false;
    } else if (c == ':') {
      inSub = true;
    } else {
      p.privateMarker = true;
    }
  }
  p.values.push_back(any ? value : 0);
  return p;
}

// A key of the form CSI number ~ (with rxvt's ^, $ and @ for Ctrl, Shift, Ctrl+Shift).
std::string tildeKey(const Parameters& p, char final) {
  int modifiers = p.modifiers();
  if (final == '^') modifiers |= kCtrl;
  if (final == '$') modifiers |= kShift;
  if (final == '@') modifiers |= kCtrl | kShift;
  switch (p.at(0, 0)) {
    case 1:
    case 7: return navigationKey(home, modifiers);
    case 2: return navigationKey(insert, modifiers);
    case 3: return navigationKey(del, modifiers);
    case 4:
    case 8: return navigationKey(end, modifiers);
    case 5: return navigationKey(pageUp, modifiers);
    case 6: return navigationKey(pageDown, modifiers);
    case 11: return functionKey(1, modifiers);
    case 12: return functionKey(2, modifiers);
    case 13: return functionKey(3, modifiers);
    case 14: return functionKey(4, modifiers);
    case 15: return functionKey(5, modifiers);
    case 17: return functionKey(6, modifiers);
    case 18: return functionKey(7, modifiers);
    case 19: return functionKey(8, modifiers);
    case 20: return functionKey(9, modifiers);
    case 21: return functionKey(10, modifiers);
    case 23: return functionKey(11, modifiers);
    case 24: return functionKey(12, modifiers);
    default: return "";  // F13 and up, bracketed paste marks, ...: dropped
  }
}

// A key whose sequence ends in a letter (CSI or SS3), such as "A" for cursor up.
std::string letterKey(char final, int modifiers, bool ss3) {
  switch (final) {
    case 'A': return navigationKey(up, modifiers);
    case 'B': return navigationKey(down, modifiers);
    case 'C': return navigationKey(right, modifiers);
    case 'D': return navigationKey(left, modifiers);
    case 'H': return navigationKey(home, modifiers);
    case 'F': return navigationKey(end, modifiers);
    case 'P': return functionKey(1, modifiers);
    case 'Q': return functionKey(2, modifiers);
    case 'R': return functionKey(3, modifiers);
    case 'S': return functionKey(4, modifiers);
    case 'Z':
      return ss3 ? "" : extended(15);  // Shift+Tab
    // rxvt: Shift+arrow as CSI a-d, Ctrl+arrow as SS3 a-d.
    case 'a': return navigationKey(up, ss3 ? modifiers | kCtrl : modifiers);
    case 'b': return navigationKey(down, ss3 ? modifiers | kCtrl : modifiers);
    case 'c': return navigationKey(right, ss3 ? modifiers | kCtrl : modifiers);
    case 'd': return navigationKey(left, ss3 ? modifiers | kCtrl : modifiers);
    default: break;
  }
  if (!ss3) return "";
  // The keypad in application mode.
  switch (final) {
    case 'M': return "\r";
    case 'j': return "*";
    case 'k': return "+";
    case 'l': return ",";
    case 'm': return "-";
    case 'n': return ".";
    case 'o': return "/";
    case 'X': return "=";
    default: break;
  }
  if (final >= 'p' && final <= 'y') return std::string(1, static_cast<char>('0' + (final - 'p')));
  return "";
}

// CSI code-point ; modifiers u: the kitty and xterm form for keys with modifiers.
std::string unicodeKey(const Parameters& p) {
  const int codePoint = p.at(0, 0);
  const int modifiers = p.modifiers();
  if (codePoint <= 0 || codePoint > 0x10FFFF) return "";
  const bool letter = (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z');
  if ((modifiers & kCtrl) && letter) return std::string(1, static_cast<char>(codePoint & 0x1F));
  if ((modifiers & kAlt) && codePoint < 0x80) return altKey(static_cast<unsigned char>(codePoint));
  if (codePoint < 0x80) return plainKey(static_cast<unsigned char>(codePoint));
  const int byte = cp437::fromUnicode(static_cast<char32_t>(codePoint));
  return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}

bool isParameterByte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The end of a CSI sequence that starts at `start` (just after "ESC ["): the
// index of its final byte, bytes.size() when it is not finished yet, or the
// index of a byte that cannot belong to it (the sequence is broken there).
std::size_t csiEnd(std::string_view bytes, std::size_t start, bool& broken) {
  broken = false;
  std::size_t i = start;
  while (i < bytes.size() && isParameterByte(static_cast<unsigned char>(bytes[i]))) ++i;
  // rxvt ends modified keys with '$' (Shift), which the grammar calls intermediate.
  if (i < bytes.size() && bytes[i] == '$' && i > start) return i;
  while (i < bytes.size() && isIntermediateByte(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i >= bytes.size()) return i;
  if (!isFinalByte(static_cast<unsigned char>(bytes[i]))) broken = true;
  return i;
}

// A CSI sequence: `offset` is where "ESC [" starts (1 when Alt prefixes it).
KeyDecoding decodeCsi(std::string_view bytes, std::size_t offset, bool complete, int extraModifiers) {
  const std::size_t start = offset + 2;
  if (bytes.size() <= start) return complete ? KeyDecoding{bytes.size(), ""} : KeyDecoding{};
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (bytes[start] == '[') {
    if (bytes.size() <= start + 1) return complete ? KeyDecoding{bytes.size(), ""} : KeyDecoding{};
    const char c = bytes[start + 1];
    if (c >= 'A' && c <= 'E') return {start + 2, functionKey(c - 'A' + 1, extraModifiers)};
    return isFinalByte(static_cast<unsigned char>(c)) ? KeyDecoding{start + 2, ""} : KeyDecoding{start + 1, ""};
  }
  // A mouse report (X10 form) carries three raw bytes after "M".
  if (bytes[start] == 'M') {
    if (bytes.size() < start + 4) return complete ? KeyDecoding{bytes.size(), ""} : KeyDecoding{};
    return {start + 4, ""};
  }
  bool broken = false;
  const std::size_t end = csiEnd(bytes, start, broken);
  if (end >= bytes.size()) {
    if (complete || end - offset > kLongestSequence) return {bytes.size(), ""};
    return {};
  }
  if (broken) return {end, ""};
  const char final = bytes[end];
  const std::size_t length = end + 1;
  const std::string_view body = bytes.substr(start, end - start);
  if (body.find_first_of(" !\"#%&'()*+,-./") != std::string_view::npos) return {length, ""};
  Parameters p = parseParameters(body);
  if (p.privateMarker) return {length, ""};
  const int modifiers = p.modifiers() | extraModifiers;
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      Parameters q = p;
      if (q.values.size() < 2) q.values.resize(2, 0);
      q.values[1] = modifiers + 1;
      return {length, tildeKey(q, final)};
    }
    case 'u': return {length, unicodeKey(p)};
    default: return {length, letterKey(final, modifiers, false)};
  }
}

// An SS3 sequence: ESC O, optional parameters, a final byte.
KeyDecoding decodeSs3(std::string_view bytes, std::size_t offset, bool complete, int extraModifiers) {
  const std::size_t start = offset + 2;
  if (bytes.size() <= start) {
    // ESC O and nothing more: Alt+Shift+O.
    if (complete) return {bytes.size(), offset == 0 ? altKey('O') : ""};
    return {};
  }
  std::size_t i = start;
  while (i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) ++i;
  if (i >= bytes.size()) return complete ? KeyDecoding{bytes.size(), ""} : KeyDecoding{};
  const auto final = static_cast<unsigned char>(bytes[i]);
  if (!isFinalByte(final)) {
    // Not a sequence after all: Alt+Shift+O, then whatever follows.
    if (i == start && offset == 0) return {start, altKey('O')};
    return {i, ""};
  }
  const Parameters p = parseParameters(bytes.substr(start, i - start));
  // Old xterms send the modifier as the only parameter (ESC O 5 A).
  int modifiers = p.values.size() >= 2 ? p.modifiers() : (p.at(0, 1) - 1);
  modifiers |= extraModifiers;
  return {i + 1, letterKey(static_cast<char>(final), modifiers, true)};
}

// ESC and what follows it.
KeyDecoding decodeEscape(std::string_view bytes, bool complete) {
  if (bytes.size() == 1) return complete ? KeyDecoding{1, "\x1b"} : KeyDecoding{};
  const auto next = static_cast<unsigned char>(bytes[1]);
  if (next == '[') return decodeCsi(bytes, 0, complete, 0);
  if (next == 'O') return decodeSs3(bytes, 0, complete, 0);
  if (next == kEsc) {
    // ESC ESC [ ...: rxvt's Alt with a cursor or function key. Otherwise two Escapes.
    if (bytes.size() == 2) return complete ? KeyDecoding{1, "\x1b"} : KeyDecoding{};
    if (bytes[2] == '[') return decodeCsi(bytes, 1, complete, kAlt);
    if (bytes[2] == 'O') return decodeSs3(bytes, 1, complete, kAlt);
    return {1, "\x1b"};
  }
  if (next >= 0x80) {
    // Alt with a character beyond ASCII: no PC code; drop the whole character.
    const KeyDecoding character = decodeUtf8(bytes.substr(1), complete);
    if (character.length == 0) return {};
    return {1 + character.length, ""};
  }
  return {2, altKey(next)};  // Alt+key (the terminal sends ESC first); "" when the PC has no code
}

}  // namespace

KeyDecoding decodeKey(std::string_view bytes, bool complete) {
  if (bytes.empty()) return {};
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == kEsc) return decodeEscape(bytes, complete);
  if (first >= 0x80) return decodeUtf8(bytes, complete);
  return {1, plainKey(first)};
}

std::vector<std::string> decodeKeys(std::string_view bytes) {
  std::vector<std::string> keys;
  while (!bytes.empty()) {
    const KeyDecoding d = decodeKey(bytes, true);
    if (!d.key.empty()) keys.push_back(d.key);
    bytes.remove_prefix(d.length);
  }
  return keys;
}

bool sequenceStarted(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return false;
  const std::size_t at = bytes[1] == kEsc ? 2 : 1;
  return bytes.size() > at && (bytes[at] == '[' || bytes[at] == 'O');
}

int escapeDelayMs(const char* escDelaySetting) {
  if (escDelaySetting == nullptr || *escDelaySetting == '\0') return kDefaultEscapeDelayMs;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(escDelaySetting, &end, 0);
  if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return kDefaultEscapeDelayMs;
  return static_cast<int>(value);
}

}  // namespace console
