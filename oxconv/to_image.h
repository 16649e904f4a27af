#pragma once
// `oxconv --to-image IMAGE FILE... [--new] [--name "DISK NAME,ID"] [--force]`:
// containers and raw program files into a D64, D71, D81 or T64 image, all of
// them or none.
#include <string>
#include <string_view>
#include <vector>

#include "common/image_write.h"
#include "platform/program/options.h"

namespace oxconv {

// What one run is asked to do (image and sources as DOS paths).
struct ToImageRequest {
  std::string imageName;
  std::string imageTitle;  // the image's host file name without extension, upper-cased, for a new image
  std::string imageExtension;
  std::vector<std::string> sources;
  std::vector<std::string> sourceTitles;  // each source's host file name without extension, upper-cased
  bool fresh = false;                     // --new
  bool force = false;                     // --force
  bool named = false;                     // --name given
  std::string diskName;                   // PETSCII, up to 16 bytes
  std::string diskId = "00";
};

// The request from the scanned command line; a missing image or file, an
// option of another form or a --name that cannot be a disk name ends with
// the usage error (status 2).
ToImageRequest readToImageRequest(const dos::ScannedArguments& line, char* programName);

// The name the directory gets for a container's 16 name bytes: lower-case
// ASCII as PETSCII letters, the 0x00 fill as 0xA0 padding.
std::string c64NameOfField(std::string_view field);

// One source as a file to write, or the reason it cannot be written
// (`bytes` is the whole source file, `title` its name for a raw file).
struct SourceFile {
  image::write::File file;
  std::string refusal;  // "" when the file can be written
};
SourceFile sourceFile(std::string_view bytes, std::string_view title);

// Runs the request: 0 when every file went in (the image written whole),
// else 1 after a report of each refusal, the image left as it was.
int putIntoImage(const ToImageRequest& request);

// The whole --to-image run from the scanned command line (after dos::initialise).
int toImageMain(const dos::ScannedArguments& line, char* programName);

}  // namespace oxconv
