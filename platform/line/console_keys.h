#pragma once
// Terminal bytes to PC key texts. The one place that knows the escape
// sequences of the common terminals (xterm, tmux/screen, the Linux console,
// rxvt); the terminal and the pause key feed it raw bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// How the front of a buffer of terminal bytes reads as one key.
struct KeyDecoding {
  std::size_t length = 0;  // bytes taken; 0 while the bytes may still grow into a longer key
  std::string key;         // the key text; empty when the bytes were swallowed (length > 0)
};

// Decodes the key at the front of `bytes`. With `complete` false, a prefix
// that more bytes could extend (a lone ESC, half a sequence or a UTF-8
// character) gives length 0; with `complete` true no more bytes are coming
// soon, so such a prefix is decided now: a lone ESC is Escape, half a
// sequence is swallowed. An unknown sequence is always swallowed whole.
KeyDecoding decodeKey(std::string_view bytes, bool complete);

// Every key of a buffer in order, as if nothing more follows (a burst or a paste).
std::vector<std::string> decodeKeys(std::string_view bytes);

// True when the buffer starts with a sequence begun but not finished
// ("ESC [", "ESC O 1 ;"): worth waiting a little longer for its end than
// after a lone ESC.
bool sequenceStarted(std::string_view bytes);

// How long to wait after a lone ESC for the rest of a sequence, in
// milliseconds, from the value of ESCDELAY read as ncurses reads it (a
// non-negative whole number in C notation: "25", "0x19"); 50 when it is unset
// or holds anything else.
int escapeDelayMs(const char* escDelaySetting);
constexpr int kDefaultEscapeDelayMs = 50;

}  // namespace console
