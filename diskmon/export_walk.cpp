// The walk through a stored C64 BASIC program that makes the listing: pure
// byte production, handed to whatever writes it.
#include "diskmon/export_walk.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/program/program.h"

namespace diskmon {
namespace {

constexpr std::int64_t kFirstLineNumber = 258;  // after load address and first link
constexpr unsigned char kQuote = 0x22;
constexpr std::int16_t kKeywordBit = 2;
// A line without an end (data that is no program) is written in pieces of
// this size, so memory stays bounded whatever the container holds.
constexpr std::size_t kLineFlushSize = 16 * 1024;
constexpr std::size_t kReadWindow = 64 * 1024;

// What each byte writes outside quotes (token texts, keywords with their
// blanks) and inside quotes (character fragments), prepared once per export.
// Entry [quoted * 256 + byte]. Each piece also sits in a fixed slot, so the
// walk copies it with one fixed-size move; longer ones come from `whole`.
// Nearly every piece is a few bytes: one 16-byte move is the cheapest slot
// (a wider one costs the walk a third of its time in moves).
constexpr std::size_t kSlot = 16;
struct BytePieces {
  std::array<std::string, 256> keywords;            // token texts with the blanks of keywords
  std::array<std::array<char, kSlot>, 512> slot{};  // the first kSlot bytes of each piece
  std::array<std::uint32_t, 512> length{};          // length of each piece
  std::array<std::string_view, 512> whole;          // each whole piece
};

void setPiece(BytePieces& pieces, std::size_t index, std::string_view text) {
  pieces.whole[index] = text;
  pieces.length[index] = static_cast<std::uint32_t>(text.size());
  std::copy_n(text.begin(), std::min(text.size(), kSlot), pieces.slot[index].begin());
}

void preparePieces(const ListingTables& tables, BytePieces& pieces) {
  for (std::size_t code = 0; code < 256; ++code) {
    const bool keyword = (tables.tokenKind[code] & kKeywordBit) != 0;
    pieces.keywords[code] = keyword ? " " + tables.tokenText[code] + " " : tables.tokenText[code];
    setPiece(pieces, code, pieces.keywords[code]);
    setPiece(pieces, 256 + code, tables.fragment[code]);
  }
}

// The listing being written: bytes [0, used). Below `limit` there is room
// for one more slot; at it, the sink writes the buffer out or lets it grow.
struct OutputBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::size_t used = 0;
  std::size_t limit = 0;
};

void resizeOutput(OutputBuffer& out, std::size_t capacity) {
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (out.used != 0) std::memcpy(bytes.get(), out.bytes.get(), out.used);
  out.bytes = std::move(bytes);
  out.capacity = capacity;
  out.limit = capacity - kSlot;
}

void makeRoom(OutputBuffer& out, std::size_t count) {
  if (out.used + count + kSlot > out.capacity)
    resizeOutput(out, std::max(out.capacity * 2, out.used + count + 2 * kSlot));
}

void appendBytes(OutputBuffer& out, std::string_view text) {
  makeRoom(out, text.size());
  std::memcpy(out.bytes.get() + out.used, text.data(), text.size());
  out.used += text.size();
}

void appendLineNumber(OutputBuffer& out, unsigned number) {
  makeRoom(out, 8);
  char* text = out.bytes.get() + out.used;
  *text++ = ' ';
  text = std::to_chars(text, text + 5, number).ptr;
  *text++ = ' ';
  out.used = static_cast<std::size_t>(text - out.bytes.get());
}

// Converts the bytes of one line up to and including its zero byte, or all
// of `bytes` when it holds none; gives the number of bytes used. Kept tight:
// this loop is the export's cost.
template <class Sink>
std::size_t convertBytes(const BytePieces& pieces, std::span<const unsigned char> bytes, bool& quotedState,
                         bool& lineEnded, Sink& sink) {
  // Locals, not the records: stores through char pointers would otherwise
  // make the compiler reload them for every byte.
  OutputBuffer& out = sink.out;
  char* base = out.bytes.get();
  std::size_t used = out.used;
  std::size_t limit = out.limit;
  bool quoted = quotedState;
  const unsigned char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t k = 0;
  while (k < size) {
    const unsigned char byte = data[k++];
    quoted ^= byte == kQuote;
    const std::size_t index = (quoted ? 256u : 0u) + byte;
    const std::uint32_t length = pieces.length[index];
    if (length <= kSlot) {
      std::memcpy(base + used, pieces.slot[index].data(), kSlot);
      used += length;
    } else {
      out.used = used;
      appendBytes(out, pieces.whole[index]);
      base = out.bytes.get();
      used = out.used;
      limit = out.limit;
    }
    if (used >= limit) {
      out.used = used;
      sink.writePart();
      base = out.bytes.get();
      used = out.used;
      limit = out.limit;
    }
    if (byte == 0) {
      lineEnded = true;
      break;
    }
  }
  out.used = used;
  quotedState = quoted;
  return k;
}

// The walk of the stored program. Links are never followed, only tested for
// zero; every line consumes at least five bytes and reads past the end give
// 0x00, so it ends on any input.
template <class Source, class Sink>
void walkProgram(const ListingTables& tables, Source& source, Sink& sink) {
  const auto pieces = std::make_unique<BytePieces>();
  preparePieces(tables, *pieces);
  static constexpr unsigned char kZeroByte[] = {0};
  std::int64_t offset = kFirstLineNumber;
  for (;;) {
    const unsigned lineNumber = source.at(offset) + 256u * source.at(offset + 1);
    offset += 2;
    appendLineNumber(sink.out, lineNumber);
    sink.showLineNumber(static_cast<std::uint16_t>(lineNumber));
    bool quoted = false;
    bool lineEnded = false;
    while (!lineEnded) {
      std::span<const unsigned char> bytes = source.bytesFrom(offset);
      // Past the end of the container the bytes read as zero, which ends the line.
      if (bytes.empty()) bytes = kZeroByte;
      offset += static_cast<std::int64_t>(convertBytes(*pieces, bytes, quoted, lineEnded, sink));
    }
    sink.endLine();
    const std::int64_t zeroByte = offset - 1;
    if (source.at(zeroByte + 1) == 0 && source.at(zeroByte + 2) == 0) break;
    offset = zeroByte + 3;
  }
  sink.finish();
}

struct SpanSource {
  std::span<const unsigned char> bytes;
  unsigned char at(std::int64_t offset) const {
    return static_cast<std::uint64_t>(offset) < bytes.size() ? bytes[static_cast<std::size_t>(offset)] : 0;
  }
  // The bytes from an offset to the end; empty past the end.
  std::span<const unsigned char> bytesFrom(std::int64_t offset) const {
    if (static_cast<std::uint64_t>(offset) >= bytes.size()) return {};
    return bytes.subspan(static_cast<std::size_t>(offset));
  }
};

// The whole listing in memory.
struct StringSink {
  OutputBuffer out;
  explicit StringSink(std::size_t expected) { resizeOutput(out, std::max(expected, kLineFlushSize) + 2 * kSlot); }
  void showLineNumber(std::uint16_t) {}
  void writePart() { makeRoom(out, out.capacity); }
  void endLine() { appendBytes(out, "\r\n"); }
  void finish() {}
};

// Reads the container through a window of its bytes.
struct FileSource {
  dos::File& file;
  // Only the bytes read are ever looked at: no need to clear the window first.
  std::unique_ptr<unsigned char[]> window = std::make_unique_for_overwrite<unsigned char[]>(kReadWindow);
  std::int64_t windowStart = -1;
  std::size_t windowLength = 0;

  void load(std::int64_t offset) {
    windowStart = offset;
    windowLength =
        static_cast<std::size_t>(std::min<std::int64_t>(kReadWindow, std::max<std::int64_t>(0, file.size() - offset)));
    dos::check(dos::readAt(file, offset + 1, window.get(), windowLength), file.dosPath());
  }
  bool holds(std::int64_t offset) const {
    return windowStart >= 0 && offset >= windowStart && offset < windowStart + static_cast<std::int64_t>(windowLength);
  }
  unsigned char at(std::int64_t offset) {
    if (offset >= file.size()) return 0;
    if (!holds(offset)) load(offset);
    return window[static_cast<std::size_t>(offset - windowStart)];
  }
  std::span<const unsigned char> bytesFrom(std::int64_t offset) {
    if (offset >= file.size()) return {};
    if (!holds(offset)) load(offset);
    const auto from = static_cast<std::size_t>(offset - windowStart);
    return std::span<const unsigned char>(window.get() + from, windowLength - from);
  }
};

// The listing handed out in blocks of whole lines; a line longer than a block
// goes out in parts.
struct OutputSink {
  const ListingOutput& output;
  OutputBuffer out;

  explicit OutputSink(const ListingOutput& listingOutput) : output(listingOutput) {
    resizeOutput(out, kLineFlushSize + kSlot);
  }
  void showLineNumber(std::uint16_t lineNumber) {
    if (output.showLineNumber) output.showLineNumber(lineNumber);
  }
  void writePart() {
    if (out.used != 0) output.write(std::string_view(out.bytes.get(), out.used));
    out.used = 0;
  }
  void endLine() {
    appendBytes(out, "\r\n");
    if (out.used >= out.limit) writePart();
  }
  void finish() { writePart(); }
};

}  // namespace

std::string exportProgram(const ListingTables& tables, std::span<const unsigned char> container) {
  SpanSource source{container};
  // Listings run to about five times the program with colour codes.
  StringSink sink(std::min<std::size_t>(container.size(), std::size_t{1} << 20) * 5);
  walkProgram(tables, source, sink);
  return std::string(sink.out.bytes.get(), sink.out.used);
}

std::string progressNumber(std::uint16_t lineNumber) {
  // A blank and the number, padded on the left and cut to its last five
  // cells: at most five digits, so the digits end the five cells.
  char digits[8];
  char* end = std::to_chars(digits, digits + sizeof digits, lineNumber).ptr;
  std::string cells(5, ' ');
  std::copy(digits, end, cells.end() - (end - digits));
  return cells;
}

void exportContainerFile(const ListingTables& tables, dos::File& container, const ListingOutput& output) {
  FileSource source{container};
  OutputSink sink(output);
  walkProgram(tables, source, sink);
}

}  // namespace diskmon
