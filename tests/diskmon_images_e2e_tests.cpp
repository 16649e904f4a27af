// The built diskmon on images in a real terminal: entering and leaving each
// kind, the list against oxlist --inside, "C" against oxconv --all-entries,
// the commands an image refuses, and damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diskmon/texts.h"
#include "tests/images_tools.h"
#include "tests/scratch_drive.h"
#include "tests/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using orvex::test::shell;
using orvex::test::shellQuoted;
using orvex::test::TmuxOptions;
using orvex::test::TmuxSession;

// The three program paths must hold from more than one directory: a session starts in "/", while
// run() changes to home_ before it calls a tool.
const std::string kDiskmon = std::string(ORVEX_BINARY_DIR) + "/diskmon/diskmon";
const std::string kOxlist = std::string(ORVEX_BINARY_DIR) + "/oxlist/oxlist";
const std::string kOxconv = std::string(ORVEX_BINARY_DIR) + "/oxconv/oxconv";
// U+2502 in UTF-8, three bytes long. listLine() cuts it off by byte count, so the column offsets
// there start after the edge.
const std::string kVerticalEdge = "\xE2\x94\x82";

// One list line as the terminal shows it: blocks, name, closed mark, type.
struct ListLine {
  // Stays -1 for a screen row that holds no list line; shownLines() drops such rows by this value.
  int blocks = -1;
  std::string name;
  // Carries the marks along with the type, as in "*PRG" or "PRG<", so one string comparison covers
  // both.
  std::string type;
};

// Cuts spaces at both ends. On a text of nothing but spaces find_last_not_of gives npos, and npos
// + 1 wraps to 0, so the whole text goes; the min() then keeps the second erase valid on the empty
// string.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
  return text;
}

// Reads fixed columns, counted after the edge: blocks at 3 to 7, name at 10 to 25, the "*" at 27,
// the type at 28 to 30 and the "<" at 31. A row without the edge or with a blank blocks column
// comes back with blocks still -1.
ListLine listLine(const std::string& row) {
  ListLine line;
  if (row.rfind(kVerticalEdge, 0) != 0) return line;
  std::string rest = row.substr(kVerticalEdge.size());
  // Pads to at least 40 bytes, because substr throws when its start lies beyond the end and a row
  // may arrive without its trailing blanks.
  rest.resize(std::max<std::size_t>(rest.size(), 40), ' ');
  const std::string blocks = trimmed(rest.substr(3, 5));
  if (blocks.empty()) return line;
  line.blocks = std::stoi(blocks);
  line.name = trimmed(rest.substr(10, 16));
  line.type = rest.substr(27, 1) == "*" ? "*" : "";
  line.type += rest.substr(28, 3);
  if (rest.substr(31, 1) == "<") line.type += "<";
  return line;
}

// Gives a test its own home directory, in which outside tools build the images, the suite's
// command line tools give reference results, and a diskmon session works on the same files. Tests
// prepare the files first and then start the session, unless a change under the running monitor is
// what they check.
class DiskmonImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body, so no test goes on without a terminal.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux not installed";
    home_ = orvex::test::makeScratchDirectory("diskmon-images-e2e");
    ASSERT_FALSE(home_.empty());
    fs::create_directories(home_ / "C64");
    fs::create_directories(home_ / "tools");
    fs::create_directories(home_ / "REF");
  }
  // Runs after a skip as well, when home_ is still empty.
  void TearDown() override { orvex::test::removeScratchDirectory(home_); }

 public:
  // The image makers, named by the kinds' table.
  void makeD64(const std::string& name);
  void makeD81(const std::string& name);
  void makeT64(const std::string& name);

 protected:
  // HOME and ORVEX_DRIVES are the same as in run(), so the monitor and the command line tools see
  // the same directory and the same drive setting.
  TmuxOptions options() const {
    TmuxOptions o;
    o.workingDirectory = "/";
    o.environment = {{"HOME", home_.string()}, {"ORVEX_DRIVES", ""}};
    return o;
  }

  // Leaves the raw input for the image makers in tools/. The bytes of notes.seq come from
  // noiseBytes(3000, 1), and a later test calls it again with the same arguments to compare, so
  // the two calls must stay alike.
  void writeTools() {
    const auto& programs = orvex::test::c64Programs();
    orvex::test::writeHostFile(home_ / "tools/hello.prg", programs[0]);
    orvex::test::writeHostFile(home_ / "tools/sum.prg", programs[1]);
    orvex::test::writeHostFile(home_ / "tools/big.prg", programs[2]);
    orvex::test::writeHostFile(home_ / "tools/notes.seq", orvex::test::noiseBytes(3000, 1));
  }
  // The command goes to the shell as it is, so callers quote their own paths. A failed ASSERT here
  // leaves this helper and not the test that called it.
  void inTools(const std::string& command) {
    ASSERT_EQ(shell("cd " + shellQuoted(home_ / "tools") + " && " + command + " >/dev/null 2>&1"), 0) << command;
  }
  // A D64 by cc1541 in C64/: HELLO, SUM, BIG (PRG) and NOTES (SEQ).
  void makeD64Here(const std::string& name) {
    writeTools();
    inTools(
        "cc1541 -q -n 'games disk' -i 'ab' -f hello -w hello.prg -f sum -w sum.prg -f big -w big.prg"
        " -T SEQ -f notes -w notes.seq " +
        shellQuoted(home_ / "C64" / name));
  }
  // notes.seq is written to tools/ too but not passed on, so a D81 holds three programs where the
  // D64 holds four files.
  void makeD81Here(const std::string& name) {
    writeTools();
    inTools("cbmconvert -v0 -D8 " + shellQuoted(home_ / "C64" / name) + " hello.prg sum.prg big.prg");
  }
  void makeT64Here(const std::string& name) {
    const auto& programs = orvex::test::c64Programs();
    using orvex::test::tapeFile;
    // The first two bytes of a program are its load address. A tape entry takes that address as a
    // number, so substr(2) passes on the bytes after it.
    orvex::test::writeHostFile(home_ / "C64" / name,
                               orvex::test::makeTape({}, {tapeFile("HELLO", 0x0801, programs[0].substr(2)),
                                                          tapeFile("SUM", 0x0801, programs[1].substr(2))}));
  }

  // Returns standard output and standard error together and drops the exit status, so a caller has
  // to check the result itself, for example that an expected file exists. The next call overwrites
  // out.txt.
  std::string run(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = "cd " + shellQuoted(home_) + " && HOME=" + shellQuoted(home_) + " ORVEX_DRIVES= " + program;
    for (const auto& a : arguments) command += " " + shellQuoted(a);
    command += " >" + shellQuoted(home_ / "out.txt") + " 2>&1";
    shell(command);
    return orvex::test::readHostFile(home_ / "out.txt");
  }

  // The file lines of oxlist --inside as list lines.
  std::vector<ListLine> oxlistLines(const std::string& image) {
    std::istringstream output(run(kOxlist, {"--inside", "C64/" + image}));
    std::vector<ListLine> lines;
    for (std::string text; std::getline(output, text);) {
      // The name lies between the first and the last quote, so a quote inside a name stays part of
      // it. Lines with fewer than two quotes are skipped, and so is the disk's title line, which
      // starts with 0 and a quote.
      const auto open = text.find('"');
      const auto close = text.rfind('"');
      if (open == std::string::npos || close == open || text.rfind("0 \"", 0) == 0) continue;
      ListLine line;
      // stoi stops at the blanks before the quote: a line starting with 12, some spaces and
      // "HELLO" gives 12 blocks.
      line.blocks = std::stoi(text.substr(0, open));
      line.name = text.substr(open + 1, close - open - 1);
      line.type = trimmed(text.substr(close + 1));
      // Without a double space find gives npos, and substr then keeps the whole type.
      line.type = line.type.substr(0, line.type.find("  "));  // a tape's addresses follow
      lines.push_back(line);
    }
    return lines;
  }

  // Reads the 20 screen rows of the list, so it sees what is visible and not entries scrolled
  // away. Rows without a line are left out, so an index into the result is a screen row only while
  // no gap comes before it.
  std::vector<ListLine> shownLines(TmuxSession& session) {
    std::vector<ListLine> lines;
    for (int row = 2; row <= 21; ++row) {
      ListLine line = listLine(session.row(row));
      if (line.blocks >= 0) lines.push_back(line);
    }
    return lines;
  }

  // Compares the end of the row, which tells a directory from an image inside it: a row ending in
  // \C64\GAMES.D64 does not match \C64. The size check comes first because the start position
  // would otherwise wrap below zero.
  bool waitForPath(TmuxSession& session, const std::string& path) {
    return session.waitUntil([&](const auto& rows) {
      const std::string& row = rows[6];
      return row.size() >= path.size() && row.compare(row.size() - path.size(), path.size(), path) == 0;
    });
  }

  // Waits for the menu before it waits for a still screen, since a screen that is blank before the
  // first drawing is still as well. Keys are sent after both.
  void start(TmuxSession& session) {
    ASSERT_TRUE(session.waitForText(diskmon::text::kMenuControl)) << session.screenText();
    ASSERT_TRUE(session.waitStable());
  }

  // Must be called with the list on the screen, in a host directory or in an image: in the viewer
  // ESC goes back to the list and does not end the program. The exit status is read after the
  // program has ended.
  void quit(TmuxSession& session) {
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitExit()) << session.screenText();
    EXPECT_EQ(session.exitStatus(), 0) << session.stderrText();
  }

  // Root of the test's files: C64/ is what the monitor lists, tools/ holds raw input for the image
  // makers, and REF/ takes reference extractions.
  fs::path home_;
};

// These forwarders are public because the kinds' table takes their addresses outside the class,
// where the protected makers can't be named.
void DiskmonImages::makeD64(const std::string& name) { makeD64Here(name); }
void DiskmonImages::makeD81(const std::string& name) { makeD81Here(name); }
void DiskmonImages::makeT64(const std::string& name) { makeT64Here(name); }

// The label becomes the end of the test's name, so it must be unique and made of letters, digits
// or underscores. The format is what the image's own line shows in the type column.
struct KindCase {
  const char* label;
  const char* file;
  void (DiskmonImages::*make)(const std::string&);
  const char* format;
};

class EachKind : public DiskmonImages, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EachKind, EntersListsAsOxlistAndLeavesOntoTheImage) {
  const KindCase& c = GetParam();
  (this->*c.make)(c.file);
  // Puts a line between ".." and the image, so the image stands on row 4 and takes two Downs to
  // reach. Coming back onto it later thus differs from coming back to the top of the list.
  orvex::test::writeHostFile(home_ / "C64/A.OVX", orvex::test::containerBytes("FIRST", 0x82, 2, "ab"));
  const std::vector<ListLine> expected = oxlistLines(c.file);
  ASSERT_FALSE(expected.empty());

  TmuxSession session({kDiskmon}, options());
  start(session);
  const ListLine imageLine = listLine(session.row(4));
  EXPECT_EQ(imageLine.name, c.file);
  EXPECT_EQ(imageLine.type, c.format);
  session.sendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, std::string("\\C64\\") + c.file)) << session.screenText();
  ASSERT_TRUE(session.waitStable());
  EXPECT_NE(session.row(23).find(diskmon::text::kMenuImage), std::string::npos) << session.row(23);

  std::vector<ListLine> shown = shownLines(session);
  // One more than oxlist gives, for the ".." line on top.
  ASSERT_EQ(shown.size(), expected.size() + 1) << session.screenText();
  EXPECT_EQ(shown[0].name, "..");
  int used = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i + 1].blocks, expected[i].blocks) << i;
    EXPECT_EQ(shown[i + 1].name, expected[i].name) << i;
    EXPECT_EQ(shown[i + 1].type, expected[i].type) << i;
    used += expected[i].blocks;
  }
  // The image's line in the host directory shows the sum of its files' blocks: files of 2, 5 and
  // 30 blocks would make it 37.
  EXPECT_EQ(imageLine.blocks, used);

  // ".." goes back with the cursor on the image: "N" names it.
  session.sendKeys({"Home", "Up", "Up", "Up", "Up", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64")) << session.screenText();
  session.sendKeys({"N"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kDosNameTitle)) << session.screenText();
  EXPECT_NE(session.row(12).find(c.file), std::string::npos) << session.screenText();
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kDosNameTitle));
  EXPECT_NE(session.row(23).find(diskmon::text::kMenuNormal), std::string::npos) << session.row(23);
  quit(session);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind,
                         ::testing::Values(KindCase{"D64", "GAMES.D64", &DiskmonImages::makeD64, "D64"},
                                           KindCase{"D81", "GAMES.D81", &DiskmonImages::makeD81, "D81"},
                                           KindCase{"T64", "GAMES.T64", &DiskmonImages::makeT64, "T64"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Takes oxconv's extraction of the whole image as the reference and compares the copied containers
// byte for byte. That SUM.OVX is missing shows that entries neither current nor tagged are left
// alone.
TEST_F(DiskmonImages, CopyOutWritesTheContainersAFullExtractionWrites) {
  makeD64("GAMES.D64");
  run(kOxconv, {"--all-entries", "C64/GAMES.D64", "REF"});
  // run() drops the exit status, so this check tells whether the reference was made.
  ASSERT_TRUE(fs::exists(home_ / "REF/NOTES.OVX"));

  TmuxSession session({kDiskmon}, options());
  start(session);
  session.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\GAMES.D64")) << session.screenText();
  // One entry: the current one.
  session.sendKeys({"Down", "C"});
  ASSERT_TRUE(session.waitForText(std::string(diskmon::text::kCopied) + "1")) << session.screenText();
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kCopied));
  // The copies land in the host directory beside the image.
  EXPECT_EQ(orvex::test::readHostFile(home_ / "C64/HELLO.OVX"), orvex::test::readHostFile(home_ / "REF/HELLO.OVX"));
  EXPECT_FALSE(fs::exists(home_ / "C64/SUM.OVX"));
  // Tagged entries: HELLO again (unchanged) and NOTES.
  session.sendKeys({"T", "Down", "Down", "T", "C"});
  ASSERT_TRUE(session.waitForText(std::string(diskmon::text::kUnchangedCount) + "1")) << session.screenText();
  EXPECT_NE(session.screenText().find(std::string(diskmon::text::kCopied) + "1"), std::string::npos);
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kCopied));
  EXPECT_EQ(orvex::test::readHostFile(home_ / "C64/NOTES.OVX"), orvex::test::readHostFile(home_ / "REF/NOTES.OVX"));
  EXPECT_FALSE(fs::exists(home_ / "C64/SUM.OVX"));
  quit(session);
}

// Answers the same question twice, first with "n", which must leave the file's bytes alone, then
// with "y", which must replace them.
TEST_F(DiskmonImages, CopyOutOverADifferentFileAsksFirst) {
  makeD64("GAMES.D64");
  run(kOxconv, {"--all-entries", "C64/GAMES.D64", "REF"});
  const std::string mine = orvex::test::containerBytes("MINE", 0x82, 2, "zz");
  orvex::test::writeHostFile(home_ / "C64/HELLO.OVX", mine);

  TmuxSession session({kDiskmon}, options());
  start(session);
  // ".." , HELLO.OVX (a container named MINE), the image.
  session.sendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\GAMES.D64")) << session.screenText();
  const std::string question =
      std::string(diskmon::text::kReplacePrefix) + "HELLO.OVX" + std::string(diskmon::text::kReplaceSuffix);
  session.sendKeys({"Down", "C"});
  ASSERT_TRUE(session.waitForText(question)) << session.screenText();
  session.sendKeys({"n"});
  ASSERT_TRUE(session.waitForText(std::string(diskmon::text::kKeptCount) + "1")) << session.screenText();
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kKeptCount));
  EXPECT_EQ(orvex::test::readHostFile(home_ / "C64/HELLO.OVX"), mine);

  // The cursor is still on HELLO, so "C" alone asks about the same file again.
  session.sendKeys({"C"});
  ASSERT_TRUE(session.waitForText(question)) << session.screenText();
  session.sendKeys({"y"});
  ASSERT_TRUE(session.waitForText(std::string(diskmon::text::kCopied) + "1")) << session.screenText();
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kCopied));
  EXPECT_EQ(orvex::test::readHostFile(home_ / "C64/HELLO.OVX"), orvex::test::readHostFile(home_ / "REF/HELLO.OVX"));
  quit(session);
}

TEST_F(DiskmonImages, AReadOnlyImageRefusesDeleteRenameAndFileType) {
  makeD64("GAMES.D64");
  // Takes the write permission from the image file alone; the directory around it stays writable,
  // so a refusal has to come from the file's own mode.
  fs::permissions(home_ / "C64/GAMES.D64", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = orvex::test::readHostFile(home_ / "C64/GAMES.D64");
  TmuxSession session({kDiskmon}, options());
  start(session);
  // In the host directory the image itself is not deleted.
  session.sendKeys({"Down", "D"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kOpenImage)) << session.screenText();
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kOpenImage));
  session.sendKeys({"Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\GAMES.D64")) << session.screenText();
  session.sendKeys({"Down"});
  for (const char* key : {"D", "R", "F", "C-d"}) {
    session.sendKeys({key});
    ASSERT_TRUE(session.waitForText(diskmon::text::kReadOnly)) << key << "\n" << session.screenText();
    // The box must be gone before the next key is sent. The four commands show the same text, so a
    // box left open would satisfy the next wait without that command having answered.
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitForNoText(diskmon::text::kReadOnly)) << key;
  }
  EXPECT_EQ(orvex::test::readHostFile(home_ / "C64/GAMES.D64"), before);
  // One entry means that no refused command left a second file beside the image.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "C64"), fs::directory_iterator()), 1);
  quit(session);
}

// The viewer's rows 2 on, right-trimmed, as many as `expected` has.
std::vector<std::string> viewerRows(TmuxSession& session, std::size_t count) {
  std::vector<std::string> rows;
  for (std::size_t k = 0; k < count; ++k) {
    std::string row = session.row(static_cast<int>(k) + 2);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// "V" of a BASIC program made by oxconv --from-text, as a container and
// inside a D64 by cc1541: its listing is oxconv --to-text's in capitals, a
// long line wrapped at the screen's edge; ESC goes back onto the same entry.
TEST_F(DiskmonImages, ViewListsABasicProgramInADirectoryAndInsideAnImage) {
  orvex::test::writeHostFile(home_ / "tools/demo.txt",
                             "10 print \"{clr}hello\"\n"
                             "20 for i=1 to 10:print i;:next\n"
                             "30 poke 53280,0:poke 53281,0:print \"a line of text that runs past the eighty columns "
                             "of the screen\";:goto 10\n");
  run(kOxconv, {"--from-text", "tools/demo.txt", "C64/DEMO.OVX"});
  run(kOxconv, {"--from-text", "--raw", "tools/demo.txt", "tools/demo.prg"});
  ASSERT_TRUE(fs::exists(home_ / "C64/DEMO.OVX"));
  inTools("cc1541 -q -f demo -w demo.prg " + shellQuoted(home_ / "C64/GAMES.D64"));
  std::vector<std::string> expected;
  {
    std::istringstream text(run(kOxconv, {"--to-text", "tools/demo.prg"}));
    for (std::string line; std::getline(text, line);) {
      // Raises ASCII letters only; digits, signs and the quotes stay as oxconv wrote them.
      for (char& c : line)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      for (std::size_t at = 0; at < line.size(); at += 80) expected.push_back(line.substr(at, 80));
    }
  }
  ASSERT_EQ(expected.size(), 4u);
  // viewerRows() cuts trailing spaces from the screen's rows, so the last expected row is cut in
  // the same way.
  expected.back().erase(expected.back().find_last_not_of(' ') + 1);

  TmuxSession session({kDiskmon}, options());
  // "V" on the entry under the cursor shows the listing, and ESC the list.
  const auto viewShowsTheListing = [&](std::string_view list) {
    session.sendKeys({"V"});
    ASSERT_TRUE(session.waitForText(diskmon::text::kMenuViewer)) << session.screenText();
    ASSERT_TRUE(session.waitStable());
    EXPECT_NE(session.row(1).find("\"DEMO\" PRG  load $0801"), std::string::npos) << session.row(1);
    EXPECT_EQ(viewerRows(session, expected.size()), expected) << session.screenText();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(list)) << session.screenText();
  };
  start(session);
  session.sendKeys({"Down"});
  viewShowsTheListing(diskmon::text::kMenuControl);
  viewShowsTheListing(diskmon::text::kMenuControl);  // the cursor is still on the container

  session.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\GAMES.D64")) << session.screenText();
  session.sendKeys({"Down"});
  viewShowsTheListing(diskmon::text::kMenuImage);
  session.sendKeys({"Up", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64")) << session.screenText();
  quit(session);
}

// cbmconvert's extraction of a disk image (-d) or tape (-t): "name.type" to bytes.
std::map<std::string, std::string> cbmconvertFiles(const fs::path& image, const fs::path& into) {
  // Empties the target first, since whatever lies in it is read into the map as if it had been
  // extracted. Anything needed from that directory must be read before the call.
  fs::remove_all(into);
  fs::create_directories(into);
  // Matches the extension in capitals, as the tests name their images; a lower-case .t64 would be
  // taken for a disk.
  const std::string flag = image.extension() == ".T64" ? "-t" : "-d";
  EXPECT_EQ(shell("cd " + shellQuoted(into) + " && cbmconvert -v0 -N " + flag + " " + shellQuoted(image) +
                  " >/dev/null 2>&1"),
            0);
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(into))
    files[e.path().filename().string()] = orvex::test::readHostFile(e.path());
  return files;
}

bool showsName(const std::vector<ListLine>& lines, const std::string& name) {
  return std::any_of(lines.begin(), lines.end(), [&](const ListLine& line) { return line.name == name; });
}

// Changes one image by four commands in one session and then has cbmconvert and oxlist read it, so
// the result on disk is judged apart from what the monitor shows.
TEST_F(DiskmonImages, DeleteRenameFileTypeAndDeleteTaggedChangeTheImage) {
  makeD64("GAMES.D64");
  const auto& programs = orvex::test::c64Programs();
  TmuxSession session({kDiskmon}, options());
  start(session);
  session.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\GAMES.D64")) << session.screenText();
  session.sendKeys({"Down", "D"});
  ASSERT_TRUE(session.waitUntil([&](const auto&) { return !showsName(shownLines(session), "HELLO"); }))
      << session.screenText();
  // The cursor stays in its line: on SUM now.
  session.sendKeys({"R"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kRenameLabel)) << session.screenText();
  session.sendKeys({"t", "o", "t", "a", "l", "Enter"});
  ASSERT_TRUE(session.waitUntil([&](const auto&) { return showsName(shownLines(session), "TOTAL"); }))
      << session.screenText();
  // The cursor is on TOTAL, so Down reaches BIG; "T" tags it and moves on to NOTES, which "F" then
  // works on. BIG stays tagged for the Ctrl-D below.
  session.sendKeys({"Down", "T", "F"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kFileTypeLabel)) << session.screenText();
  // Space changes the offered type and Enter takes it: NOTES goes from SEQ to PRG.
  session.sendKeys({"Space", "Enter"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kFileTypeLabel)) << session.screenText();
  session.sendKeys({"C-d"});
  ASSERT_TRUE(session.waitUntil([&](const auto&) { return !showsName(shownLines(session), "BIG"); }))
      << session.screenText();
  ASSERT_TRUE(session.waitStable());
  const std::vector<ListLine> shown = shownLines(session);
  ASSERT_EQ(shown.size(), 3u) << session.screenText();  // "..", TOTAL, NOTES
  EXPECT_EQ(shown[2].name, "NOTES");
  EXPECT_EQ(shown[2].type, "PRG");
  quit(session);

  const auto files = cbmconvertFiles(home_ / "C64/GAMES.D64", home_ / "REF");
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(files.contains("total.prg"));
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print the files' binary content.
  EXPECT_TRUE(files.at("total.prg") == programs[1]);
  ASSERT_TRUE(files.contains("notes.prg"));
  EXPECT_TRUE(files.at("notes.prg") == orvex::test::noiseBytes(3000, 1));
  // The suite's own lister agrees, and the image stands alone in its directory.
  const std::vector<ListLine> listed = oxlistLines("GAMES.D64");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "TOTAL");
  EXPECT_EQ(listed[1].type, "PRG");
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "C64"), fs::directory_iterator()), 1);
}

// The monitor must have read the image before it changes, hence the wait for a still screen first.
// Its delete then meets a file that differs from what it listed, and has to give way.
TEST_F(DiskmonImages, AnImageChangedMeanwhileShowsTheBoxAndIsNotWritten) {
  makeD64("GAMES.D64");
  TmuxSession session({kDiskmon}, options());
  start(session);
  session.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\GAMES.D64")) << session.screenText();
  ASSERT_TRUE(session.waitStable());
  // Another program adds a file meanwhile (cc1541 writes the image in place).
  inTools("cc1541 -q -f extra -w hello.prg " + shellQuoted(home_ / "C64/GAMES.D64"));
  // Taken after cc1541 has finished, so any write by the monitor would show as a difference from
  // these bytes.
  const std::string theirs = orvex::test::readHostFile(home_ / "C64/GAMES.D64");
  // Two Downs from ".." pass HELLO and reach SUM, the entry whose deletion must not happen.
  session.sendKeys({"Down", "Down", "D"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kChangedOne)) << session.screenText();
  EXPECT_TRUE(orvex::test::readHostFile(home_ / "C64/GAMES.D64") == theirs);
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kChangedOne));
  // The list shows the image as it is now, SUM still there, and the monitor goes on.
  ASSERT_TRUE(session.waitUntil([&](const auto&) { return showsName(shownLines(session), "EXTRA"); }))
      << session.screenText();
  EXPECT_TRUE(showsName(shownLines(session), "SUM"));
  quit(session);
}

// No image exists at the start: the name typed at the prompt makes a new one, and its lower-case
// letters appear as NEW.D64 on disk and in the list.
TEST_F(DiskmonImages, CopyInAHostDirectoryPutsTheTaggedContainersIntoAnImage) {
  const std::string one = orvex::test::noiseBytes(700, 8);
  const std::string two = orvex::test::noiseBytes(5000, 9);
  orvex::test::writeHostFile(home_ / "C64/ONE.OVX", orvex::test::containerBytes("game one", 0x82, 700, one));
  orvex::test::writeHostFile(home_ / "C64/TWO.OVX", orvex::test::containerBytes("notes", 0x81, 5000, two));
  TmuxSession session({kDiskmon}, options());
  start(session);
  // "T" moves down after tagging, so pressing it twice tags ONE and TWO without a Down between.
  session.sendKeys({"Down", "T", "T", "C"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kIntoImageLabel)) << session.screenText();
  session.sendText("new.d64");
  session.sendKeys({"Enter"});
  ASSERT_TRUE(session.waitForText(diskmon::text::kWrittenInto)) << session.screenText();
  session.sendKeys({"Space"});
  ASSERT_TRUE(session.waitForNoText(diskmon::text::kWrittenInto));
  ASSERT_TRUE(session.waitUntil([&](const auto&) { return showsName(shownLines(session), "NEW.D64"); }))
      << session.screenText();
  quit(session);
  const auto files = cbmconvertFiles(home_ / "C64/NEW.D64", home_ / "REF");
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(files.contains("game one.prg"));
  // The two bytes in front are the load address $0801, low byte first, so the 700 bytes come out
  // as 702. The SEQ file carries them too and comes out as 5002.
  EXPECT_TRUE(files.at("game one.prg") == std::string("\x01\x08", 2) + one);
  ASSERT_TRUE(files.contains("notes.seq"));
  EXPECT_TRUE(files.at("notes.seq") == std::string("\x01\x08", 2) + two);
  // cc1541's listing of a copy (it writes the image back) names both files.
  fs::copy_file(home_ / "C64/NEW.D64", home_ / "REF/COPY.D64");
  ASSERT_EQ(shell("cc1541 " + shellQuoted(home_ / "REF/COPY.D64") + " >" + shellQuoted(home_ / "listing") + " 2>&1"),
            0);
  const std::string listing = orvex::test::readHostFile(home_ / "listing");
  EXPECT_NE(listing.find("\"game one\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("\"notes\""), std::string::npos) << listing;
}

// The patches are written before the cut, and their offsets are not checked, so they must lie
// inside the full image. With filesListed set, the test also expects HELLO in the list and opens
// an entry in the viewer.
struct DamageCase {
  const char* label;
  std::vector<std::pair<std::size_t, char>> patches;  // bytes of the image set anew
  std::size_t keptLength;                             // the image cut to this length (0: whole)
  std::string_view note;
  bool filesListed;
};

class DamagedImage : public DiskmonImages, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImage, OpensWithANoteAndTheProgramGoesOn) {
  const DamageCase& c = GetParam();
  makeD64("BAD.D64");
  std::string bytes = orvex::test::readHostFile(home_ / "C64/BAD.D64");
  for (const auto& [offset, value] : c.patches) bytes[offset] = value;
  if (c.keptLength != 0) bytes.resize(c.keptLength);
  // Written back before the session starts, so the monitor meets the damage when it first reads
  // the image.
  orvex::test::writeHostFile(home_ / "C64/BAD.D64", bytes);

  TmuxSession session({kDiskmon}, options());
  start(session);
  session.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64\\BAD.D64")) << session.screenText();
  ASSERT_TRUE(session.waitForText(c.note)) << session.screenText();
  EXPECT_NE(session.row(25).find(c.note), std::string::npos) << session.screenText();
  if (c.filesListed) {
    EXPECT_EQ(listLine(session.row(3)).name, "HELLO");
    session.sendKeys({"Down", "V"});
    ASSERT_TRUE(session.waitForText(diskmon::text::kMenuViewer)) << session.screenText();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(diskmon::text::kMenuImage)) << session.screenText();
  }
  // Leaving the image and a clean exit afterwards show that the damage stops neither the list nor
  // the program.
  session.sendKeys({"Home", "Up", "Up", "Enter"});
  ASSERT_TRUE(waitForPath(session, "\\C64")) << session.screenText();
  quit(session);
}

// Tracks 1 to 17 of a D64 have 21 sectors of 256 bytes, so 17 * 21 = 357 sectors come before track
// 18. Its sector 0 starts at byte 91392 and its sector 1 at 91648.
constexpr std::size_t kDirectorySector = 357 * 256 + 256;  // track 18, sector 1
// A directory sector begins with the track and sector of the next one. Writing 18 and 1 there
// makes the sector point to itself, and 60 is beyond a D64's 35 tracks; the entries in that sector
// stay readable in both cases. The third case cuts the image at 91648 - 200 = 91448, 56 bytes into
// track 18 sector 0, so the directory sector is gone and no files are expected.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedImage,
    ::testing::Values(DamageCase{"DirectoryLoop",
                                 {{kDirectorySector, 18}, {kDirectorySector + 1, 1}},
                                 0,
                                 "the directory loops back to track 18 sector 1",
                                 true},
                      DamageCase{"DirectoryOutOfTheDisk",
                                 {{kDirectorySector, 60}},
                                 0,
                                 "the directory leads past the disk, to track 60",
                                 true},
                      DamageCase{"Truncated", {}, kDirectorySector - 200, "the image ends before", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
