/*
 * Reads a whole image into memory through the DOS services and takes paths and extensions out of
 * names and arguments. Results of the DOS calls go through dos::check with the reported path.
 */
#include "common/image_load.h"

#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace image {

std::string loadImage(std::string_view dosName) {
  const std::string path = dos::reportPath(dosName);
  dos::File file;
  dos::check(dos::open(file, dosName, dos::OpenMode::readOnly), path);
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (file.size() > kLargestImage) throw dos::ProgramExit{1, std::string(kImageTooLarge) + ": " + path};
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  if (!bytes.empty())
    dos::check(dos::readAt(file, 1, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()), path);
  dos::check(dos::close(file), path);
  return bytes;
}

std::string extensionOf(std::string_view dosName) {
  // Cutting at the last separator first keeps directory dots out: A.B\GAME gives "".
  const std::size_t cut = dosName.find_last_of("\\/:");
  const std::string_view last = cut == std::string_view::npos ? dosName : dosName.substr(cut + 1);
  const std::size_t dot = last.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot + 1));
}

std::string dosPathOfArgument(char* programName, char* argument) {
  char* words[] = {programName, argument};
  std::string path = dos::commandTail(2, words, nullptr);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace image
