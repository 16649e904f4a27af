#pragma once
// A small JSON writer for the listings made for scripts: string literals
// escaped as RFC 8259 asks (control bytes as \u00XX), only valid UTF-8 inside
// them, and the few values the listings hold.
#include <cstdint>
#include <string>
#include <string_view>

namespace oxlist::json {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The bytes as UTF-8, each byte of a malformed sequence as U+FFFD.
std::string repairedUtf8(std::string_view bytes);

// Two lower-case hex digits per byte.
std::string hexBytes(std::string_view bytes);

// Appends the string literal of text (repaired first should it not be UTF-8):
// '"', '\' and bytes below 0x20 escaped, everything else as it is.
void appendString(std::string& out, std::string_view text);

// Appends `"key":` (the key is the writer's own ASCII).
void appendKey(std::string& out, std::string_view key);

// `"key":"text"`, `"key":123`, `"key":true`, each with a comma before it
// unless it opens its object (`first`).
void appendMember(std::string& out, std::string_view key, std::string_view text, bool first = false);
void appendNumber(std::string& out, std::string_view key, std::int64_t value, bool first = false);
void appendBoolean(std::string& out, std::string_view key, bool value, bool first = false);

}  // namespace oxlist::json
