// The command tail built from the program's arguments.
#include <cstdlib>

#include "platform/dos/dos_internal.h"
#include "platform/names/cp437.h"
#include "platform/program/program.h"

namespace dos {

namespace {

// "~/x" as the shell would have expanded it, had it not been quoted.
std::string expandHome(const std::string& word) {
  const char* home = std::getenv("HOME");
  if (!word.starts_with("~/") || home == nullptr || home[0] != '/') return word;
  return std::string(home) + word.substr(1);
}

// A word that can only mean a host path, whether or not it exists: it starts
// at the root, the working directory or the home directory and goes on below
// it ("/tmp/x", "./a/b", "../a/b", "~/a/b").
bool isSurelyHostPath(const std::string& word) {
  for (const std::string_view start : {"/", "./", "../", "~/"}) {
    if (word.starts_with(start) && word.find('/', start.size()) != std::string::npos) return true;
  }
  return false;
}

// The DOS form of a host path: relative where the path is and may stay so,
// else from the root of the drive that holds it. False when no drive does.
bool dosFormOf(const std::string& hostPath, std::string& dosPath) {
  return detail::relativeDosPath(hostPath, dosPath) || hostToDosPath(hostPath, dosPath);
}

// The DOS form of a word that names a host path; false to keep the word as
// typed. A host path that no drive holds ends the program with "Path not
// found": read below the current drive, it would be another file.
bool pathWord(const std::string& typed, std::string& dosPath) {
  const std::string word = expandHome(typed);
  // A trailing "/" names a directory; the name is looked for without it.
  std::string base = word;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::size_t slash = base.find_last_of('/');
  bool made = false;
  bool hostPath = true;
  if (detail::existsOnHost(word)) {
    made = dosFormOf(word, dosPath);
  } else if (slash != 0 && detail::isDirectory(slash == std::string::npos ? "." : base.substr(0, slash))) {
    made = dosFormOf(slash == std::string::npos ? "." : base.substr(0, slash), dosPath);
    if (made) {
      if (dosPath == ".") dosPath.clear();
      if (!dosPath.empty() && dosPath.back() != '\\') dosPath += '\\';
      dosPath += cp437::fromUtf8(base.substr(slash + 1), '_');
    }
  } else {
    // Missing, but plainly a host path: its DOS path on the drive that holds
    // it, so that it is reported as missing there.
    // (A "~/" left as it was had no home to stand for.)
    hostPath = isSurelyHostPath(typed) && !word.starts_with("~/");
    made = hostPath && dosFormOf(word, dosPath);
  }
  if (!hostPath) return false;
  if (!made) failureReport(pathNotFound, cp437::fromUtf8(typed, '_'));
  // Kept where there is no such directory, so that the path is reported as
  // not found rather than taken for a file name.
  if (base.size() < word.size() && dosPath.back() != '\\' && !detail::isDirectory(word)) dosPath += '\\';
  return true;
}

// Remembers what was typed for a DOS word made from it, for the reports.
void rememberHostWord(const std::string& dosWord, const std::string& typed) {
  auto& words = detail::state().hostWords;
  std::pair<std::string, std::string> entry{detail::upperDos(dosWord), cp437::fromUtf8(typed, '_')};
  for (const auto& known : words)
    if (known == entry) return;
  words.push_back(std::move(entry));
}

// One argument as one DOS word: a word with a space goes in double quotes
// (a switch with its value, "/N:MY GAME", from its ":" on: /N:"MY GAME").
// A word that holds quotes already was quoted the DOS way by the user.
std::string oneWord(const std::string& piece, bool isSwitch) {
  if (piece.find(' ') == std::string::npos || piece.find('"') != std::string::npos) return piece;
  const std::size_t colon = isSwitch ? piece.find(':') : std::string::npos;
  const std::size_t open = colon == std::string::npos ? 0 : colon + 1;
  return piece.substr(0, open) + '"' + piece.substr(open) + '"';
}

}  // namespace

std::string typedWord(std::string_view dosWord) {
  if (dosWord.size() >= 2 && dosWord.front() == '"' && dosWord.back() == '"')
    dosWord = dosWord.substr(1, dosWord.size() - 2);
  const std::string key = detail::upperDos(dosWord);
  for (const auto& [made, typed] : detail::state().hostWords)
    if (made == key) return typed;
  return {};
}

std::string commandTail(int argc, char** argv, bool (*isSwitch)(std::string_view word)) {
  auto& typed = detail::state().typedNames;
  typed.clear();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    const std::string word(argv[i] != nullptr ? argv[i] : "");
    if (i > 1) tail += ' ';
    if (isSwitch != nullptr && isSwitch(word)) {
      tail += oneWord(cp437::fromUtf8(word, '_'), true);
      continue;
    }
    const std::size_t cut = word.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? word : word.substr(cut + 1);
    if (!last.empty()) typed.emplace_back(last, detail::upperDos(cp437::fromUtf8(last, '_')));
    std::string piece;
    // A name with a space would fall apart into two words: it goes in as its DOS name.
    const bool convert =
        word.find('/') != std::string::npos || (word.find(' ') != std::string::npos && detail::existsOnHost(word));
    if (!convert || !pathWord(word, piece))
      piece = cp437::fromUtf8(word, '_');
    else
      rememberHostWord(piece, word);
    tail += oneWord(piece, false);
  }
  return tail;
}

}  // namespace dos
