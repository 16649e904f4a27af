// The command tail built from the program's arguments.
#include "platform/cp437.h"
#include "platform/dos_internal.h"

namespace dos {

namespace {

// The DOS form of a word that names a host path; false to keep the word as typed.
bool pathWord(const std::string& word, std::string& dosPath) {
  if (detail::existsOnHost(word)) return hostToDosPath(word, dosPath);
  const std::size_t slash = word.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == word.size()) return false;
  const std::string parent = slash == 0 ? "/" : word.substr(0, slash);
  if (!detail::isDirectory(parent) || !hostToDosPath(parent, dosPath)) return false;
  if (dosPath.back() != '\\') dosPath += '\\';
  dosPath += cp437::fromUtf8(word.substr(slash + 1), '_');
  return true;
}

}  // namespace

std::string commandTail(int argc, char** argv, bool (*isSwitch)(std::string_view word)) {
  auto& typed = detail::state().typedNames;
  typed.clear();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    const std::string word(argv[i] != nullptr ? argv[i] : "");
    if (i > 1) tail += ' ';
    if (isSwitch != nullptr && isSwitch(word)) {
      tail += cp437::fromUtf8(word, '_');
      continue;
    }
    const std::size_t cut = word.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? word : word.substr(cut + 1);
    if (!last.empty()) typed.emplace_back(last, detail::upperDos(cp437::fromUtf8(last, '_')));
    std::string piece;
    // A name with a space would fall apart into two words: it goes in as its DOS name.
    const bool convert = word.find('/') != std::string::npos ||
                         (word.find(' ') != std::string::npos && detail::existsOnHost(word));
    if (!convert || !pathWord(word, piece)) piece = cp437::fromUtf8(word, '_');
    // Still holding a space (a name still to be created): quoted, so it stays one word.
    if (piece.find(' ') != std::string::npos && piece.find('"') == std::string::npos) piece = '"' + piece + '"';
    tail += piece;
  }
  return tail;
}

}  // namespace dos
