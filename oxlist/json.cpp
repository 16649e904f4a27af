/*
 * Appends pieces of JSON to a string the caller owns, checking and mending UTF-8 on the way. Keys
 * and text values go through appendString, which quotes and escapes them, while numbers and
 * booleans are written bare. No braces are written and no position is remembered, so the caller
 * adds the braces and says through first whether a member opens its object.
 */
#include "oxlist/json.h"

namespace oxlist::json {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed sequence at `at`, or 0.
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead: E0 80 80 fails because 0x80 is below 0xA0.
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Continuation bytes 80-BF, and C0, C1 and F5-FF, cannot begin a sequence.
    return 0;
  }
  // Has to come before the later bytes are read, or a sequence cut off at the end would be read
  // past the view.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

void appendComma(std::string& out, bool first) {
  if (!first) out += ',';
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = sequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string repairedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = sequenceLength(bytes, at);
    if (length == 0) {
      out += kReplacement;
      // Skips one byte only, so a good byte after a broken lead survives: E2 41 gives U+FFFD and
      // then "A".
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string hexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

void appendString(std::string& out, std::string_view text) {
  // The view may be pointed at this string, so it must live until the loop ends. It is empty only
  // when nothing needed repair, since a bad byte adds three bytes.
  const std::string repaired = isValidUtf8(text) ? std::string() : repairedUtf8(text);
  if (!repaired.empty()) text = repaired;
  static constexpr char kDigits[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void appendKey(std::string& out, std::string_view key) {
  appendString(out, key);
  out += ':';
}

void appendMember(std::string& out, std::string_view key, std::string_view text, bool first) {
  // With first false, key "id" and text "A" append ,"id":"A" to the output.
  appendComma(out, first);
  appendKey(out, key);
  appendString(out, text);
}

void appendNumber(std::string& out, std::string_view key, std::int64_t value, bool first) {
  appendComma(out, first);
  appendKey(out, key);
  out += std::to_string(value);
}

void appendBoolean(std::string& out, std::string_view key, bool value, bool first) {
  appendComma(out, first);
  appendKey(out, key);
  out += value ? "true" : "false";
}

}  // namespace oxlist::json
