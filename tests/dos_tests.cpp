// The DOS file, drive and command-line services on a scratch directory tree
// mounted as drives C: and D:.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_testing.h"
#include "platform/program/program.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty string when getcwd fails. The fixture later passes the stored value to chdir, and
// chdir on an empty path fails, so a failed lookup shows up as a test failure at tear-down instead
// of passing silently.
std::string workingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// An environment variable put back as it was.
struct SavedVariable {
  std::string name;
  // Empty optional means the variable was unset, which differs from being set to an empty string.
  // restore() relies on this: the first case calls unsetenv, the second calls setenv with "".
  std::optional<std::string> value;
  explicit SavedVariable(std::string n) : name(std::move(n)) {
    // The value is copied here because the pointer from getenv may stop being valid once the
    // environment is changed by setenv.
    if (const char* v = std::getenv(name.c_str())) value = v;
  }
  // Leaves the saved value in place, so it may be called again. Changing TZ this way has no effect
  // on the C library's conversions until tzset runs, which the caller has to do itself.
  void restore() const {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// Gives each test a directory tree of its own with C: and D: inside it, and puts the process-wide
// state back afterwards: working directory, environment, time zone and mount table. GoogleTest
// builds a new fixture object per test, so the member initialisers run before SetUp and capture
// the state as the test found it. Tests that need another mount table call mountDrives or
// initialise again themselves.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the chdir below, since TearDown returns to this directory before it
    // removes the tree.
    savedCwd = workingDirectory();
    // A valid 8.3 name, so its DOS name is itself: an alias would depend on
    // what other tests create in /tmp at the same moment.
    char pattern[] = "/tmp/DXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Resolves links in the path of the temporary directory, so that paths built from it compare
    // equal to what getcwd reports. With a null second argument realpath allocates the result with
    // malloc, hence the free.
    char* real = realpath(pattern, nullptr);
    scratch = real;
    std::free(real);
    // c() and d() are built from scratch, so they may be used only from this point on; with
    // scratch empty they would name /c and /d.
    fs::create_directories(c());
    fs::create_directories(d());
    // Pins local time to UTC so that the packed DOS times expected by the tests don't depend on
    // the machine. tzset makes the C library take the new value up.
    setenv("TZ", "UTC", 1);
    tzset();
    // Comes before the mounting because the current drive and its directory are derived from the
    // working directory at that moment. From inside the C: tree, drive C: becomes current with its
    // root as the current directory.
    ASSERT_EQ(chdir(c().c_str()), 0);
    // Builds a mount table from HOME and ORVEX_DRIVES as the environment has them; mountScratch
    // then replaces that table with the scratch drives. The other order would leave the test
    // running on the user's own drives.
    dos::initialise();
    mountScratch();
  }

  void TearDown() override {
    // Leaves the tree before it is removed. EXPECT is used instead of ASSERT so that a failure
    // here doesn't skip the rest of the clean-up.
    EXPECT_EQ(chdir(savedCwd.c_str()), 0);
    // The variables go back first, because tzset and initialise below both read the environment
    // and must see the original values.
    for (const auto& v : saved) v.restore();
    tzset();
    std::error_code ignored;
    // The overload with an error code doesn't throw, so a tree that can't be removed completely
    // doesn't turn into a failure of the test.
    fs::remove_all(scratch, ignored);
    dos::initialise();
  }

  // Z: on the root covers every absolute host path, which gives paths outside C: and D: a DOS form
  // too. The scratch directories lie under C: or D: as well as under Z:, and the tests expect the
  // narrower drive to be chosen for them.
  void mountScratch() { dos::mountDrives({{'C', c()}, {'D', d()}, {'Z', "/"}}); }

  std::string c() const { return scratch + "/c"; }
  std::string d() const { return scratch + "/d"; }

  // A host file with its directories made first.
  static void put(const std::string& hostPath, std::string_view bytes) {
    // Existing directories are accepted, so several files can be put into one directory. A file
    // already at the path is given the new bytes.
    fs::create_directories(fs::path(hostPath).parent_path());
    orvex::test::writeHostFile(hostPath, bytes);
  }

  static std::string slurp(const std::string& hostPath) { return orvex::test::readHostFile(hostPath); }

  // The names a search gives, in order; the error that ended it in `end`.
  static std::vector<std::string> search(std::string_view pattern, int mask, int* end = nullptr) {
    // Follows the protocol of a DOS program: findFirst starts the search and yields the first
    // entry, findNext advances the same area until it returns something other than ok. A failing
    // findFirst gives an empty list, so a caller that has to tell "no match" from "bad path" must
    // ask for the end code.
    std::vector<std::string> names;
    dos::TransferArea area;
    int e = dos::findFirst(area, pattern, mask);
    while (e == dos::ok) {
      names.push_back(area.name());
      e = dos::findNext(area);
    }
    if (end != nullptr) *end = e;
    return names;
  }

  // Looks at the first match alone, so it is meant for patterns without wildcards. The default
  // mask 0x17 is 0x10 + 0x04 + 0x02 + 0x01: it includes directories (0x10) and hidden entries
  // (0x02), so a lookup isn't lost for its attributes.
  static std::optional<dos::TransferArea> entry(std::string_view pattern, int mask = 0x17) {
    dos::TransferArea area;
    if (dos::findFirst(area, pattern, mask) != dos::ok) return std::nullopt;
    return area;
  }

  // Lists what is on the host, hidden names included, so a leftover temporary file would show up
  // in a comparison. The iterator's order is unspecified, so the names are sorted by bytes: upper
  // case comes before lower case.
  static std::vector<std::string> hostNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void saveVariable(const std::string& name) { saved.emplace_back(name); }

  std::string scratch;
  std::string savedCwd;
  // Initialised when the fixture object is constructed, before SetUp overwrites TZ. A variable
  // changed by a test must be in this list, or its new value leaks into later tests.
  std::vector<SavedVariable> saved{SavedVariable("HOME"), SavedVariable("ORVEX_DRIVES"), SavedVariable("TZ")};
};

std::vector<unsigned char> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// The files of one directory and their bytes.
std::map<std::string, std::string> directorySnapshot(const std::string& dir) {
  // Two snapshots compare equal when the same names hold the same bytes, so files created, removed
  // or rewritten are noticed. Times and permissions are not part of it, and subdirectories are not
  // descended into.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    // For an empty file this inserts nothing and sets the fail bit on the string stream; str()
    // still gives the empty string, which is the right content.
    bytes << in.rdbuf();
    files[e.path().filename().string()] = bytes.str();
  }
  return files;
}

// ------------------------------------------------------------------ names ---

TEST(DosNames, ShortNamesAndAliases) {
  struct Case {
    const char* what;
    std::vector<std::string> hostNames;  // any order: the directory is sorted first
    std::vector<std::string> dosNames;   // in byte order of the host names
  };
  // An alias is the cleaned base cut so that it fits eight characters together with "~n", plus the
  // first three characters of the extension. "greatgame.prg" keeps six letters and becomes
  // GREATG~1.PRG; the tenth name of a family keeps five, as in LONGN~10.TXT. Spaces and dots
  // inside the base are dropped, while forbidden or unrepresentable characters become "_", so
  // "a+b,c;d=e[f]" starts A_B_C_.
  const std::vector<Case> cases = {
      {"valid 8.3 upper case", {"GAME.PRG"}, {"GAME.PRG"}},
      {"valid 8.3 lower case", {"game.prg"}, {"GAME.PRG"}},
      {"no extension", {"readme"}, {"README"}},
      {"punctuation DOS allows", {"a-b_c!{}.$$$"}, {"A-B_C!{}.$$$"}},
      {"long base", {"greatgame.prg"}, {"GREATG~1.PRG"}},
      {"long extension", {"page.html"}, {"PAGE~1.HTM"}},
      {"several dots: extension after the last", {"a.b.c"}, {"AB~1.C"}},
      {"spaces", {"my game.prg"}, {"MYGAME~1.PRG"}},
      {"forbidden characters", {"a+b,c;d=e[f].prg"}, {"A_B_C_~1.PRG"}},
      {"control byte",
       {"a\x01"
        "b.txt"},
       {"A_B~1.TXT"}},
      {"hidden dot name", {".profile"}, {"PROFIL~1"}},
      {"trailing dot", {"a."}, {"A~1"}},
      {"only dots", {"..."}, {"_~1"}},
      {"CP437 letter kept, upper-cased", {"caf\xC3\xA9.prg"}, {"CAF\x90~1.PRG"}},
      {"no CP437 form", {"\xE6\x97\xA5\xE6\x9C\xAC.prg"}, {"__~1.PRG"}},
      {"invalid UTF-8", {"\xFF\xFE.prg"}, {"__~1.PRG"}},
      {"case clash: both get aliases, byte order", {"game.prg", "GAME.PRG"}, {"GAME~1.PRG", "GAME~2.PRG"}},
      {"same prefix numbered on", {"greatgame.prg", "greatgatsby.prg"}, {"GREATG~1.PRG", "GREATG~2.PRG"}},
      {"different extension, own numbers", {"greatgame.prg", "greatgame.seq"}, {"GREATG~1.PRG", "GREATG~1.SEQ"}},
      {"real 8.3 name never shadowed (before)", {"greatgame.prg", "GREATG~1.PRG"}, {"GREATG~1.PRG", "GREATG~2.PRG"}},
      {"real 8.3 name never shadowed (after)", {"AAAAAA~1.PRG", "AAAAAAAAA.PRG"}, {"AAAAAA~2.PRG", "AAAAAA~1.PRG"}},
      {"~9 then ~10 with a shorter prefix",
       {"longname1.txt", "longname2.txt", "longname3.txt", "longname4.txt", "longname5.txt", "longname6.txt",
        "longname7.txt", "longname8.txt", "longname9.txt", "longnamea.txt"},
       {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT", "LONGNA~5.TXT", "LONGNA~6.TXT", "LONGNA~7.TXT",
        "LONGNA~8.TXT", "LONGNA~9.TXT", "LONGN~10.TXT"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto sorted = k.hostNames;
    // assignShortNames takes its names in byte order and numbers them in that order. "GAME.PRG"
    // sorts before "game.prg" because 'G' is 0x47 and 'g' is 0x67, so the upper-case file gets ~1.
    // Likewise AAAAAAAAA.PRG comes before AAAAAA~1.PRG, yet it takes ~2 because ~1 is already a
    // real name in the directory.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(dos::detail::assignShortNames(sorted), k.dosNames);
  }
}

TEST(DosNames, AliasesDependOnlyOnTheSetOfNames) {
  std::vector<std::string> names;
  // 101 is prime and does not divide 7919, so i * 7919 % 101 gives 40 different numbers for i
  // below 40, in scrambled order: 0, 41, 82, 22 and so on. No name occurs twice, which the
  // uniqueness check below depends on.
  for (int i = 0; i < 40; ++i) names.push_back("Long File Name " + std::to_string(i * 7919 % 101) + ".prg");
  // A real 8.3 name in the middle of the range the long names are numbered through: they all clean
  // up to the prefix LONGFI, so an alias ~3 would collide with this file.
  names.push_back("LONGFI~3.PRG");
  std::sort(names.begin(), names.end());
  const auto first = dos::detail::assignShortNames(names);
  EXPECT_EQ(dos::detail::assignShortNames(names), first);
  // A DOS name must lead to one file, so the set has to be as large as the input: 40 long names
  // and the real one.
  std::set<std::string> unique(first.begin(), first.end());
  EXPECT_EQ(unique.size(), names.size());
  // The result runs parallel to the input, so the position of the host name is also the position
  // of its DOS name.
  EXPECT_EQ(first[static_cast<std::size_t>(std::find(names.begin(), names.end(), "LONGFI~3.PRG") - names.begin())],
            "LONGFI~3.PRG");
}

// The alias rules across reads of one directory in a run: each case is a
// sequence of reads (the names the directory holds then) and removals by the
// program, and the DOS names of the last read.
TEST(AliasRules, NamesHoldForTheRun) {
  // One step is either a read or a removal. With `removed` set, `read` is ignored; with both empty
  // the step is a read that finds an empty directory.
  struct Step {
    std::vector<std::string> read;  // the directory now holds these
    std::string removed = {};       // or: the program removed this name
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // Holds just the names that matter to the case; other names in the table are not checked.
    std::map<std::string, std::string> dosNames;  // host name -> DOS name after the last step
  };
  // Already in byte order, as a read has to be. Their spaces drop out, so the four share the
  // prefix LONGGA and are numbered ~1 to ~4 on the first read.
  const std::vector<std::string> games = {"Long Game A.ovx", "Long Game B.ovx", "Long Game C.ovx", "Long Game D.ovx"};
  // Numbers are tied to the run, not to what the directory holds now. After A, B, C and D took ~1
  // to ~4 and A was removed, a new E gets ~5: ~1 is retired and the others are held. Reusing ~1
  // would let a DOS name the program still remembers lead to a different file.
  const std::vector<Case> cases = {
      {"first read: byte order",
       {{games}},
       {{"Long Game A.ovx", "LONGGA~1.OVX"}, {"Long Game B.ovx", "LONGGA~2.OVX"}, {"Long Game D.ovx", "LONGGA~4.OVX"}}},
      {"a removal shifts no later alias",
       {{games}, {{}, "Long Game A.ovx"}, {{"Long Game B.ovx", "Long Game C.ovx", "Long Game D.ovx"}}},
       {{"Long Game B.ovx", "LONGGA~2.OVX"}, {"Long Game C.ovx", "LONGGA~3.OVX"}, {"Long Game D.ovx", "LONGGA~4.OVX"}}},
      {"a name deleted elsewhere shifts no later alias",
       {{games}, {{"Long Game B.ovx", "Long Game C.ovx", "Long Game D.ovx"}}},
       {{"Long Game C.ovx", "LONGGA~3.OVX"}}},
      {"a new name gets the lowest number not handed out, never a retired one",
       {{games},
        {{}, "Long Game A.ovx"},
        {{"Long Game B.ovx", "Long Game C.ovx", "Long Game D.ovx", "Long Game E.ovx"}}},
       {{"Long Game E.ovx", "LONGGA~5.OVX"}, {"Long Game B.ovx", "LONGGA~2.OVX"}}},
      {"a new name sorting first takes no held alias",
       {{{"Long Game B.ovx", "Long Game C.ovx"}}, {{"Long Game 0.ovx", "Long Game B.ovx", "Long Game C.ovx"}}},
       {{"Long Game 0.ovx", "LONGGA~3.OVX"}, {"Long Game B.ovx", "LONGGA~1.OVX"}, {"Long Game C.ovx", "LONGGA~2.OVX"}}},
      {"a real 8.3 name equal to a held alias gets an alias of its own",
       {{{"Long Game A.ovx"}}, {{"LONGGA~1.OVX", "Long Game A.ovx"}}},
       {{"Long Game A.ovx", "LONGGA~1.OVX"}, {"LONGGA~1.OVX", "LONGGA~2.OVX"}}},
      {"a real 8.3 name equal to a retired alias gets an alias of its own",
       {{{"Long Game A.ovx"}}, {{}, "Long Game A.ovx"}, {{"LONGGA~1.OVX"}}},
       {{"LONGGA~1.OVX", "LONGGA~2.OVX"}}},
      {"an own name is kept when a case twin appears",
       {{{"game.prg"}}, {{"GAME.PRG", "game.prg"}}},
       {{"game.prg", "GAME.PRG"}, {"GAME.PRG", "GAME~1.PRG"}}},
      {"an own name comes back with its name",
       {{{"GAME.PRG"}}, {{}, "GAME.PRG"}, {{"game.prg"}}},
       {{"game.prg", "GAME.PRG"}}},
      {"~9 then ~10 across reads",
       {{{"longname1.txt", "longname2.txt", "longname3.txt", "longname4.txt", "longname5.txt", "longname6.txt",
          "longname7.txt", "longname8.txt", "longname9.txt"}},
        {{"longname0.txt", "longname1.txt", "longname2.txt", "longname3.txt", "longname4.txt", "longname5.txt",
          "longname6.txt", "longname7.txt", "longname8.txt", "longname9.txt"}}},
       {{"longname0.txt", "LONGN~10.TXT"}, {"longname1.txt", "LONGNA~1.TXT"}, {"longname9.txt", "LONGNA~9.TXT"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new table stands for a new run. It carries held and retired names from step to step, so
    // the steps of a case must go through the same table.
    dos::detail::NameTable table;
    for (const Step& step : k.steps) {
      // An empty `removed` marks a read. A removal is given by position, which is looked up anew
      // each time because earlier steps may have shifted the entries.
      if (step.removed.empty())
        dos::detail::assignNames(table, step.read);
      else
        dos::detail::removeName(table, dos::detail::findHostName(table, step.removed));
    }
    for (const auto& [host, dosName] : k.dosNames) {
      const std::size_t i = dos::detail::findHostName(table, host);
      // Stops before the index is used: with `none` the access to dosNames below would run out of
      // bounds.
      ASSERT_NE(i, dos::detail::NameIndex::none) << host;
      EXPECT_EQ(table.dosNames[i], dosName) << host;
      // The reverse lookup has to agree with the table, or a search would hand out a name that
      // opens another file.
      EXPECT_EQ(dos::detail::findDosName(table, dosName), i) << dosName;
    }
  }
}

// The program's own create is followed in place (addName): each case is the
// run so far (reads and removals) and the names then created one by one; after
// each create the table must be what a read of the same names would give.
TEST(AliasRules, AnOwnCreateGivesWhatAReadGives) {
  // Same two kinds of step as in the reads above, except that the names may come in any order
  // here; they are sorted before the table sees them.
  struct Step {
    std::vector<std::string> read;  // the directory now holds these (any order)
    std::string removed = {};       // or: the program removed this name
  };
  struct Case {
    const char* what;
    std::vector<Step> before;
    // Created one after another in this order, each on top of the table the previous one left, so
    // a later name also tests the state behind it.
    std::vector<std::string> created;
  };
  const std::vector<std::string> games = {"Long Game A.ovx", "Long Game B.ovx", "Long Game C.ovx"};
  const std::vector<Case> cases = {
      {"first of a family, then more, sorting first, between and last",
       {{{"readme"}}},
       {"Long Game B.ovx", "Long Game A.ovx", "Long Game AB.ovx", "Long Game Z.ovx"}},
      {"a real 8.3 name equal to a held alias", {{games}}, {"LONGGA~2.OVX", "LONGGA~4.OVX", "Long Game D.ovx"}},
      {"a real 8.3 name equal to a retired alias",
       {{games}, {{}, "Long Game B.ovx"}, {{"Long Game A.ovx", "Long Game C.ovx"}}},
       {"LONGGA~2.OVX", "Long Game B.ovx"}},
      {"an own name retired comes back", {{{"GAME.PRG"}}, {{}, "GAME.PRG"}, {{}}}, {"game.prg"}},
      {"case twin of an own name", {{{"game.prg"}}}, {"GAME.PRG", "Game.Prg"}},
      {"case twin of names with aliases", {{{"game.prg", "GAME.PRG"}}}, {"Game.prg", "GAME~1.PRG", "gAME~3.PRG"}},
      {"a new name taking no held own name", {{{"GAME~1.PRG"}}}, {"game.prg", "GAME.PRG", "greatgame.prg"}},
      {"~9 then ~10",
       {{{"longname1.txt", "longname2.txt", "longname3.txt", "longname4.txt", "longname5.txt", "longname6.txt",
          "longname7.txt", "longname8.txt"}}},
       {"longname9.txt", "longname0.txt", "LONGN~11.TXT", "longnamex.txt"}},
      {"names no CP437 spells and names without a base", {{{}}}, {"\xE6\x97\xA5.prg", ".profile", "...", "a."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Goes through the history by reads and removals first and is then changed by addName alone. A
    // mistake in one create therefore carries over to the comparisons of the following ones.
    dos::detail::NameTable inPlace;
    for (const Step& step : k.before) {
      std::vector<std::string> sorted = step.read;
      std::sort(sorted.begin(), sorted.end());
      if (step.removed.empty())
        dos::detail::assignNames(inPlace, sorted);
      else
        dos::detail::removeName(inPlace, dos::detail::findHostName(inPlace, step.removed));
    }
    for (const std::string& name : k.created) {
      SCOPED_TRACE(name);
      // The precondition of addName. It is checked before each create because the previous one may
      // have changed the answer.
      ASSERT_TRUE(dos::detail::canAddName(inPlace));
      // The copy is taken before addName, so both ways start from the same state, retired names
      // and counters included. A fresh table would know nothing of numbers handed out earlier and
      // would give different aliases.
      dos::detail::NameTable read = inPlace;
      std::vector<std::string> names = read.hostNames;
      // Inserts at the sorted position, since assignNames expects byte order. "Long Game AB.ovx",
      // for example, goes behind "Long Game A.ovx" because a space is followed by 'A' in both and
      // '.' sorts before 'B'.
      names.insert(std::lower_bound(names.begin(), names.end(), name), name);
      dos::detail::assignNames(read, names);
      const std::size_t i = dos::detail::addName(inPlace, name);
      // addName returns the position at which it inserted the name, and that must be valid in the
      // table as it is after the insertion.
      EXPECT_EQ(inPlace.hostNames[i], name);
      EXPECT_EQ(inPlace.hostNames, read.hostNames);
      EXPECT_EQ(inPlace.dosNames, read.dosNames);
      // The bookkeeping is compared as well as the visible names. A difference in retired names or
      // in the next number would not show now, but would give a wrong alias at some later create.
      EXPECT_EQ(inPlace.aliased, read.aliased);
      EXPECT_EQ(inPlace.gone, read.gone);
      EXPECT_EQ(inPlace.retired, read.retired);
      EXPECT_EQ(inPlace.nextNumber, read.nextNumber);
      // An insertion moves the entries behind it, so the lookup by DOS name has to follow for the
      // old entries too, not just for the new one.
      for (std::size_t j = 0; j < inPlace.dosNames.size(); ++j)
        EXPECT_EQ(dos::detail::findDosName(inPlace, inPlace.dosNames[j]), j) << inPlace.dosNames[j];
    }
  }
}

// A read that finds a new case twin of names that hold aliases: no own name for it either.
TEST(AliasRules, ACaseTwinOfAliasedNamesGetsAnAlias) {
  dos::detail::NameTable table;
  dos::detail::assignNames(table, {"GAME.PRG", "game.prg"});
  dos::detail::assignNames(table, {"GAME.PRG", "Game.prg", "game.prg"});
  // In byte order Game.prg stands between the two older names. They keep ~1 and ~2 from the first
  // read, and the newcomer takes ~3 although it isn't last. The plain name GAME.PRG stays unused,
  // since it would fit three files equally well.
  EXPECT_EQ(table.dosNames, (std::vector<std::string>{"GAME~1.PRG", "GAME~3.PRG", "GAME~2.PRG"}));
}

// The program's own creates, followed in place in the directory cache: every
// DOS name finds its entry, and every long name the first entry it names.
TEST_F(DosTest, OwnCreatesFollowedInPlaceAreFoundByEveryName) {
  namespace d = dos::detail;
  const std::string dir = c();
  // Two of these differ in case alone, so they share a long name once it is upper-cased, while
  // GAME.PRG and readme have DOS names of their own. The creates below add twins to both kinds.
  for (const char* name : {"Long Game B.prg", "long game b.PRG", "GAME.PRG", "readme"}) put(dir + "/" + name, "x");
  // Reads the directory into the cache before the creates, so that noteCreated has a listing to
  // extend. The result is kept to show that later creates don't alter what a caller already holds.
  const auto first = d::directoryNames(dir);
  ASSERT_NE(first, nullptr);
  for (const char* name :
       {"Long Game A.prg", "LONG GAME B.PRG", "game.prg", "Long Game C.prg", "caf\xC3\xA9 au lait"}) {
    put(dir + "/" + name, "y");
    // Called after the file exists, as the layer would after its own create. Leaving it out would
    // make the next directoryNames depend on a fresh read, which is not the path tried here.
    d::noteCreated(dir, name, DT_REG);
  }
  const auto names = d::directoryNames(dir);
  ASSERT_EQ(names->size(), 9U);
  EXPECT_EQ(first->size(), 4U);  // a holder keeps what it holds
  for (std::size_t i = 0; i < names->size(); ++i) {
    SCOPED_TRACE(names->hostName(i));
    // DOS names are unique, so each has to lead back to its own entry even though the creates were
    // inserted between older ones.
    EXPECT_EQ(d::dosNameIndex(*names, names->dosName(i)), i);
    const std::string longName = d::upperDos(d::hostNameToCp437(names->hostName(i)));
    // Works out the answer by a plain scan: an aliased entry is matched by its upper-cased CP437
    // long name, an entry with an own name by that DOS name, and the first match wins. "Long Game
    // B.prg", "long game b.PRG" and "LONG GAME B.PRG" all spell the same, so for each of them the
    // expected entry is the one that sorts first.
    std::size_t expected = d::NameIndex::none;
    for (std::size_t j = 0; j < names->size() && expected == d::NameIndex::none; ++j)
      if (names->table.aliased[j] != 0 ? d::upperDos(d::hostNameToCp437(names->hostName(j))) == longName
                                       : names->dosName(j) == longName)
        expected = j;
    EXPECT_EQ(d::longNameIndex(*names, longName), expected);
  }
}

TEST_F(DosTest, AliasesHoldForTheRunWhateverChangesBesideThem) {
  // Nine letters before the dot, so the file has no 8.3 name and gets GREATG~1.PRG. The search
  // below is what hands that alias out for the run.
  put(c() + "/greatgame.prg", "x");
  EXPECT_EQ(search("C:\\*.*", 0x17), (std::vector<std::string>{"GREATG~1.PRG"}));

  // A name made through the layer gets the name asked for; ~1 stays.
  dos::File f;
  // This open mode creates a missing file. GREATGAM has eight letters, so it is a valid name of
  // its own and isn't mistaken for the longer greatgame.prg.
  ASSERT_EQ(dos::open(f, "C:\\GREATGAM.PRG", dos::OpenMode::binaryAccess), dos::ok);
  EXPECT_EQ(dos::close(f), dos::ok);
  EXPECT_EQ(search("C:\\*.*", 0x17), (std::vector<std::string>{"GREATGAM.PRG", "GREATG~1.PRG"}));

  // A name made by someone else is new to the run: the next number, though it sorts first.
  put(c() + "/GREATGAME2.PRG", "y");
  // Results come in byte order of the host names, not of the DOS names: GREATGAM.PRG,
  // GREATGAME2.PRG, greatgame.prg. That is why ~2 is listed before ~1.
  EXPECT_EQ(search("C:\\*.*", 0x17), (std::vector<std::string>{"GREATGAM.PRG", "GREATG~2.PRG", "GREATG~1.PRG"}));
  std::string host;
  ASSERT_EQ(dos::dosToHostPath("C:\\GREATG~1.PRG", host), dos::ok);
  EXPECT_EQ(host, c() + "/greatgame.prg");

  // Deleting ~1 deletes the file it names, and ~1 names no file afterwards.
  ASSERT_EQ(dos::deleteFile("C:\\GREATG~1.PRG"), dos::ok);
  EXPECT_FALSE(fs::exists(c() + "/greatgame.prg"));
  EXPECT_TRUE(fs::exists(c() + "/GREATGAME2.PRG"));
  EXPECT_EQ(search("C:\\*.*", 0x17), (std::vector<std::string>{"GREATGAM.PRG", "GREATG~2.PRG"}));
  // ~1 is retired and not passed on to the remaining GREATGAME2.PRG. Otherwise a program that
  // repeats a delete would remove a second, unrelated file.
  EXPECT_EQ(dos::deleteFile("C:\\GREATG~1.PRG"), dos::fileNotFound);
  EXPECT_TRUE(fs::exists(c() + "/GREATGAME2.PRG"));

  // The same long name made again elsewhere is a new file: a new number.
  put(c() + "/greatgame.prg", "z");
  // ~1 is retired and ~2 is held, so the file gets ~3 although its host name is the one that had
  // ~1 before.
  EXPECT_EQ(search("C:\\*.*", 0x17), (std::vector<std::string>{"GREATGAM.PRG", "GREATG~2.PRG", "GREATG~3.PRG"}));
}

TEST_F(DosTest, NamesMadeElsewhereRightAfterALookupAreFound) {
  // Names read within the directory's timestamp tick: a name made now may
  // leave the directory's times as they were.
  put(c() + "/young/greatgame.prg", "x");
  std::string host;
  // Makes the layer read and remember the new directory, so that the files put there afterwards
  // are missing from what it knows.
  ASSERT_EQ(dos::dosToHostPath("C:\\YOUNG\\GREATG~1.PRG", host), dos::ok);
  EXPECT_EQ(host, c() + "/young/greatgame.prg");

  put(c() + "/young/new.prg", "new");  // by someone else
  dos::File f;
  // Read-only mode creates nothing, so success means the file made elsewhere was found. The size
  // of 3 confirms that it is the one with "new" in it.
  ASSERT_EQ(dos::open(f, "C:\\YOUNG\\NEW.PRG", dos::OpenMode::readOnly), dos::ok);
  EXPECT_EQ(f.size(), 3);
  EXPECT_EQ(dos::close(f), dos::ok);

  // A search sees every name at once; the held alias stays with its file.
  put(c() + "/young/greatgamb.prg", "y");
  // greatgamb.prg sorts before greatgame.prg but arrived later, so it is listed first and carries
  // ~2. Numbering by position alone would have swapped the two aliases.
  EXPECT_EQ(search("C:\\YOUNG\\*.*", 0), (std::vector<std::string>{"GREATG~2.PRG", "GREATG~1.PRG", "NEW.PRG"}));
  ASSERT_EQ(dos::dosToHostPath("C:\\YOUNG\\GREATG~1.PRG", host), dos::ok);
  EXPECT_EQ(host, c() + "/young/greatgame.prg");
  ASSERT_EQ(dos::dosToHostPath("C:\\YOUNG\\GREATG~2.PRG", host), dos::ok);
  EXPECT_EQ(host, c() + "/young/greatgamb.prg");
}

TEST_F(DosTest, OwnDeletionsReadTheDirectoryNoMore) {
  // Starting at 1000 keeps the numbers at four digits, so byte order equals numeric order and the
  // aliases run from ~1 to ~200 in the order of i. The prefix shrinks with the digits: LONGFI~9,
  // LONGF~10, LONG~100.
  for (int i = 0; i < 200; ++i) put(c() + "/many/Long File " + std::to_string(1000 + i) + ".prg", "x");
  const auto listed = search("C:\\MANY\\*.*", 0);
  ASSERT_EQ(listed.size(), 200u);
  // Taken after the search, so the reads needed for the listing itself don't count.
  const std::uint64_t before = dos::detail::directoryReads();
  // Deletes every second entry, 100 in all. The layer has to update its own listing for each of
  // them; rereading each time would make the work grow with the square of the number of files.
  for (std::size_t i = 0; i < listed.size(); i += 2) ASSERT_EQ(dos::deleteFile("C:\\MANY\\" + listed[i]), dos::ok);
  EXPECT_EQ(dos::detail::directoryReads() - before, 0u);
  // What is left keeps its aliases.
  std::vector<std::string> left;
  for (std::size_t i = 1; i < listed.size(); i += 2) left.push_back(listed[i]);
  EXPECT_EQ(search("C:\\MANY\\*.*", 0), left);
  EXPECT_EQ(hostNames(c() + "/many").size(), 100u);
  // A name made elsewhere right after the program's own deletion, within the
  // same tick of the directory's times, is seen by the next search all the same.
  ASSERT_EQ(dos::deleteFile("C:\\MANY\\" + left.back()), dos::ok);
  put(c() + "/many/Long File 0999.prg", "made elsewhere");
  const auto after = search("C:\\MANY\\*.*", 0);
  // 100 files were left, one more was deleted and one was made elsewhere, so the count is 100
  // again. The name at the front shows that it isn't just the old listing.
  ASSERT_EQ(after.size(), 100u);
  EXPECT_EQ(after.front(), "LONG~201.PRG");  // new to the run: after the 200 handed out
}

// A directory the program fills file by file, each new name a lookup that
// finds nothing: read a few times in all, not once per file, and what was made
// or deleted elsewhere in between, within the same tick of the directory's
// times, is seen by the next lookup all the same.
TEST_F(DosTest, FilesWrittenOneByOneReadTheDirectoryAFewTimesAndMissNothingMadeElsewhere) {
  // Writes a file the way the programs do: a temporary, its bytes from position 1, then the commit
  // that puts it in place. A failing ASSERT in here leaves the lambda alone and the test goes on,
  // so the path is added to the message.
  const auto write = [](const std::string& dosPath, std::string_view bytes) {
    dos::File f;
    ASSERT_EQ(dos::createTemporary(f, dosPath, ""), dos::ok) << dosPath;
    ASSERT_EQ(dos::writeAt(f, 1, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), dos::ok);
    ASSERT_EQ(dos::commitTemporary(f), dos::ok) << dosPath;
  };
  put(c() + "/out/Long Game A.ovx", "a");
  ASSERT_EQ(search("C:\\OUT\\*.*", 0), std::vector<std::string>{"LONGGA~1.OVX"});
  // Counts from after the first search. The limit of 3 for 60 files allows a few refreshes while
  // the directory is young, but not one read for each new name.
  const std::uint64_t before = dos::detail::directoryReads();
  for (int i = 0; i < 60; ++i) write("C:\\OUT\\F" + std::to_string(i) + ".OVX", "own");
  EXPECT_LE(dos::detail::directoryReads() - before, 3u);

  // Made elsewhere right after the program's own file: the DOS name the
  // program writes next leads to it, and no second file appears beside it.
  write("C:\\OUT\\G1.OVX", "own");
  put(c() + "/out/g2.ovx", "elsewhere");
  write("C:\\OUT\\G2.OVX", "own again");
  // The create had to find g2.ovx under the DOS name G2.OVX. Had the layer trusted its older
  // listing, a G2.OVX would now stand beside it, and both would claim the same DOS name.
  EXPECT_EQ(slurp(c() + "/out/g2.ovx"), "own again");
  EXPECT_FALSE(fs::exists(c() + "/out/G2.OVX"));

  // A long name made elsewhere takes the next number of its family, one
  // deleted elsewhere leaves its DOS name free, and the program's own files
  // keep theirs.
  write("C:\\OUT\\G3.OVX", "own");
  put(c() + "/out/Long Game B.ovx", "b");
  fs::remove(c() + "/out/F0.OVX");
  // One more create of the program's own between the foreign changes and the searches, so that
  // following it in place can't hide what changed in the meantime.
  write("C:\\OUT\\G4.OVX", "own");
  EXPECT_EQ(search("C:\\OUT\\LONG*.*", 0), (std::vector<std::string>{"LONGGA~1.OVX", "LONGGA~2.OVX"}));
  std::string host;
  ASSERT_EQ(dos::dosToHostPath("C:\\OUT\\LONGGA~2.OVX", host), dos::ok);
  EXPECT_EQ(host, c() + "/out/Long Game B.ovx");
  EXPECT_TRUE(search("C:\\OUT\\F0.OVX", 0).empty());
  dos::File f;
  EXPECT_EQ(dos::open(f, "C:\\OUT\\F0.OVX", dos::OpenMode::readOnly), dos::fileNotFound);
  // The pattern is matched against DOS names, but the order is that of the host names. g2.ovx is
  // in lower case and so comes after G4.OVX.
  EXPECT_EQ(search("C:\\OUT\\G?.OVX", 0), (std::vector<std::string>{"G1.OVX", "G3.OVX", "G4.OVX", "G2.OVX"}));
}

// The same, with the directory renamed away and another made in its place
// between two of the program's files: the next file goes into the new one,
// whose names are its own.
TEST_F(DosTest, FilesWrittenOneByOneFollowTheDirectoryThatHasThePath) {
  // Commits without writing, so the destination ends up empty. That lets an overwritten file be
  // told from an untouched one by its content.
  const auto write = [](const std::string& dosPath) {
    dos::File f;
    ASSERT_EQ(dos::createTemporary(f, dosPath, ""), dos::ok) << dosPath;
    ASSERT_EQ(dos::commitTemporary(f), dos::ok) << dosPath;
  };
  fs::create_directories(c() + "/out");
  for (int i = 0; i < 5; ++i) write("C:\\OUT\\F" + std::to_string(i) + ".OVX");
  // The path now leads to another directory than the one the cached listing was read from.
  // Trusting the path alone would apply the old names to the new directory.
  fs::rename(c() + "/out", c() + "/old");
  put(c() + "/out/f5.ovx", "elsewhere");
  write("C:\\OUT\\F5.OVX");
  EXPECT_EQ(hostNames(c() + "/out"), std::vector<std::string>{"f5.ovx"});
  // Empty, where it held "elsewhere" before: the program's F5.OVX replaced the content of the
  // existing f5.ovx in the new directory. The five files in the old one show that nothing was
  // written there.
  EXPECT_EQ(slurp(c() + "/out/f5.ovx"), "");
  EXPECT_EQ(hostNames(c() + "/old").size(), 5u);
}

// Operations on a file the program listed: they touch the file the search
// handed out, or nothing.
TEST_F(DosTest, ListedFilesOnlyAreChangedOrDeleted) {
  // `expected` covers both opens and the delete, since the guard has to give the same answer for
  // each of them.
  struct Case {
    const char* what;
    std::function<void(const std::string& host)> meanwhile;  // after the search, by someone else
    int expected;                                            // of the open and the delete
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const std::string&) {}, dos::ok},
      {"rewritten in place", [](const std::string& host) { put(host, "rewritten"); }, dos::ok},
      {"replaced by another file",
       [](const std::string& host) {
         // The new file is made while the listed one still exists, so the two can't share an inode
         // number. The rename then puts a different file under the same name.
         put(host + ".new", "other");
         fs::rename(host + ".new", host);
       },
       dos::fileNotFound},
      {"deleted", [](const std::string& host) { fs::remove(host); }, dos::fileNotFound},
  };
  int number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A directory of its own: in one run, a directory keeps the aliases it handed out.
    const std::string dir = "G" + std::to_string(++number);
    const std::string host = c() + "/" + dir + "/Long Game A.ovx";
    const std::string dosPath = "C:\\" + dir + "\\LONGGA~1.OVX";
    put(host, "listed");
    ASSERT_EQ(search("C:\\" + dir + "\\*.*", 0), std::vector<std::string>{"LONGGA~1.OVX"});
    k.meanwhile(host);
    // Taken after the change from outside, so a later difference can come from the layer's own
    // calls only.
    const auto before = directorySnapshot(c() + "/" + dir);
    dos::File f;
    // With Listed::same the name alone isn't enough: the file under it must still be the one the
    // search handed out. When it isn't, the result is fileNotFound, even if some file of that name
    // exists.
    EXPECT_EQ(dos::open(f, dosPath, dos::OpenMode::existing, dos::Listed::same), k.expected);
    if (k.expected == dos::ok) {
      EXPECT_EQ(dos::close(f), dos::ok);
    }
    EXPECT_EQ(dos::open(f, dosPath, dos::OpenMode::readOnly, dos::Listed::same), k.expected);
    if (k.expected == dos::ok) {
      EXPECT_EQ(dos::close(f), dos::ok);
    }
    EXPECT_EQ(directorySnapshot(c() + "/" + dir), before) << "nothing is created or changed by the opens";
    EXPECT_EQ(dos::deleteFile(dosPath, dos::Listed::same), k.expected);
    if (k.expected == dos::ok) {
      EXPECT_FALSE(fs::exists(host));
    } else {
      EXPECT_EQ(directorySnapshot(c() + "/" + dir), before) << "nothing deleted";
    }
    fs::remove_all(c() + "/" + dir);
  }
}

// Removes the file at `host` and makes another thing there with `make` until
// the file system hands it the removed file's inode number (at most 1,000
// tries); false when it never did.
bool madeAgainUnderItsNumber(const std::string& host, const std::function<void()>& make) {
  // Remembers the identity of the original file. An inode number is unique within one device only,
  // so the device is compared as well.
  struct stat listed {};
  if (::stat(host.c_str(), &listed) != 0) {
    // A missing file here is a mistake in the calling test and is reported as a failure. Running
    // out of tries is left to the caller, because whether numbers are reused depends on the file
    // system.
    ADD_FAILURE() << "no listed file at " << host;
    return false;
  }
  for (int tries = 0; tries < 1000; ++tries) {
    // remove_all also copes with a directory that `make` left there in an earlier round.
    fs::remove_all(host);
    make();
    struct stat now {};
    if (::stat(host.c_str(), &now) != 0) {
      ADD_FAILURE() << "nothing was made at " << host;
      return false;
    }
    if (now.st_ino == listed.st_ino && now.st_dev == listed.st_dev) return true;
  }
  return false;
}

// Every guarded open and the guarded delete find the listed file gone.
void expectNotTheListedFile(const std::string& dosPath) {
  // A failed open leaves the handle free, so the same File serves for the three attempts. The one
  // with binaryAccess matters most, since without the guard that mode accepts or creates whatever
  // is needed under the name.
  dos::File f;
  EXPECT_EQ(dos::open(f, dosPath, dos::OpenMode::existing, dos::Listed::same), dos::fileNotFound);
  EXPECT_EQ(dos::open(f, dosPath, dos::OpenMode::readOnly, dos::Listed::same), dos::fileNotFound);
  EXPECT_EQ(dos::open(f, dosPath, dos::OpenMode::binaryAccess, dos::Listed::same), dos::fileNotFound);
  EXPECT_EQ(dos::deleteFile(dosPath, dos::Listed::same), dos::fileNotFound);
}

// Another program deletes a listed file and writes a new one under its name,
// which the file system hands the freed inode number (ext4 mostly does).
TEST_F(DosTest, ANewFileUnderTheListedInodeNumberIsNotTheListedOne) {
  // Collects the variants for which the file system never reused the number. They are reported at
  // the end as skipped, after the others have been checked.
  std::string notRun;
  // Runs once with the file just listed and once with its bytes read through the search as well,
  // as the layer may have learnt more about a file it has opened.
  for (const bool headerRead : {false, true}) {
    SCOPED_TRACE(headerRead ? "listed and read through the search" : "listed only");
    // Another program making files meanwhile may take the number for good:
    // a few listed files in turn, each in a directory of its own.
    bool reused = false;
    for (int attempt = 0; attempt < 10 && !reused; ++attempt) {
      const std::string dir = (headerRead ? "READ" : "SEEN") + std::to_string(attempt);
      const std::string host = c() + "/" + dir + "/GAME.OVX";
      const std::string dosPath = "C:\\" + dir + "\\GAME.OVX";
      put(host, "listed");
      dos::TransferArea area;
      // Starts a search, which is what makes the file a listed one. The attempt number is part of
      // the directory name, so no alias or listing of an earlier attempt is involved.
      ASSERT_EQ(dos::findFirst(area, "C:\\" + dir + "\\*.*", 0), dos::ok);
      if (headerRead) {
        // Six bytes is the length of "listed", the whole content of the file.
        unsigned char bytes[6];
        ASSERT_EQ(dos::readFound(area, bytes, sizeof bytes, dos::Listed::same), dos::ok);
      }
      // Deleted and written again until the number comes back.
      reused = madeAgainUnderItsNumber(host, [&] { put(host, "new file"); });
      // Without the same inode number the case would be the simpler one of a replaced file, so
      // nothing is checked and the next directory is tried.
      if (!reused) continue;
      expectNotTheListedFile(dosPath);
      // The guarded delete and the three opens must have left the newcomer's bytes as they were.
      EXPECT_EQ(slurp(host), "new file");
    }
    if (!reused) notRun += headerRead ? " (read through the search)" : " (listed only)";
  }
  if (!notRun.empty()) GTEST_SKIP() << "the file system handed out no inode number again in 1000 tries" << notRun;
}

// As above, with a fifo or a directory put under the listed file's name and
// number: never opened as a file, never deleted, the command's file is gone.
TEST_F(DosTest, AFifoOrDirectoryUnderTheListedInodeNumberIsNotTheListedOne) {
  std::string notRun;
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a fifo" : "a directory");
    bool reused = false;
    for (int attempt = 0; attempt < 10 && !reused; ++attempt) {
      const std::string dir = (fifo ? "FIFO" : "DIR") + std::to_string(attempt);
      const std::string host = c() + "/" + dir + "/GAME.OVX";
      const std::string dosPath = "C:\\" + dir + "\\GAME.OVX";
      put(host, "listed");
      dos::TransferArea area;
      ASSERT_EQ(dos::findFirst(area, "C:\\" + dir + "\\*.*", 0), dos::ok);
      unsigned char bytes[6];
      // Reading through the search succeeds while the regular file is still there, so the refusals
      // below are due to the replacement alone.
      ASSERT_EQ(dos::readFound(area, bytes, sizeof bytes, dos::Listed::same), dos::ok);
      reused = madeAgainUnderItsNumber(host, [&] {
        // A plain open of a fifo for reading waits until a writer appears. If the layer opened it
        // without care, the test would hang here instead of failing.
        if (fifo) {
          EXPECT_EQ(::mkfifo(host.c_str(), 0644), 0);
        } else {
          fs::create_directory(host);
        }
      });
      if (!reused) continue;
      expectNotTheListedFile(dosPath);
      // lstat looks at the entry itself, without following a link, and shows that the delete left
      // the fifo or directory where it was.
      struct stat after {};
      ASSERT_EQ(::lstat(host.c_str(), &after), 0) << "still there";
      EXPECT_EQ(fifo ? S_ISFIFO(after.st_mode) : S_ISDIR(after.st_mode), true);
    }
    if (!reused) notRun += fifo ? " (fifo)" : " (directory)";
  }
  if (!notRun.empty()) GTEST_SKIP() << "the file system handed out no inode number again in 1000 tries" << notRun;
}

// The program's own writes into a listed file leave it the listed file.
TEST_F(DosTest, AListedFileStaysListedAfterTheProgramsOwnWrites) {
  put(c() + "/GAME.OVX", "listed");
  ASSERT_EQ(search("C:\\*.*", 0), std::vector<std::string>{"GAME.OVX"});
  // Each write moves the change time of the file, and the next round opens it with the guard
  // again. The layer has to recognise its own change, or the second round would already fail.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    dos::File f;
    ASSERT_EQ(dos::open(f, "C:\\GAME.OVX", dos::OpenMode::existing, dos::Listed::same), dos::ok);
    const unsigned char byte = static_cast<unsigned char>('A' + round);
    ASSERT_EQ(dos::writeAt(f, 1, &byte, 1), dos::ok);
    ASSERT_EQ(dos::close(f), dos::ok);
  }
  // Position 1 was overwritten with 'A', 'B' and 'C' in turn, and the other five letters of
  // "listed" stayed.
  EXPECT_EQ(slurp(c() + "/GAME.OVX"), "Cisted");
  EXPECT_EQ(dos::deleteFile("C:\\GAME.OVX", dos::Listed::same), dos::ok);
}

// Where the file system gives neither a generation nor a birth time, the
// change time tells: the program's own writes move it along with the file,
// another program's change (here a chmod) does not.
TEST_F(DosTest, WithOnlyTheChangeTimeTheProgramsOwnWritesKeepTheFileListed) {
  put(c() + "/GAME.OVX", "listed");
  ASSERT_EQ(search("C:\\*.*", 0), std::vector<std::string>{"GAME.OVX"});
  const auto names = dos::detail::directoryNames(c());
  ASSERT_NE(names, nullptr);
  // Points at the record kept in the directory listing itself. `names` must stay alive as long as
  // the pointer is used.
  const dos::detail::ListedFile* kept = dos::detail::listedFile(*names, dos::detail::dosNameIndex(*names, "GAME.OVX"));
  ASSERT_NE(kept, nullptr);
  // As such a file system would have listed it.
  auto& only = const_cast<dos::detail::ListedFile&>(*kept);
  only.hasGeneration = false;
  only.hasBirth = false;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    dos::File f;
    ASSERT_EQ(dos::open(f, "C:\\GAME.OVX", dos::OpenMode::existing, dos::Listed::same), dos::ok);
    const unsigned char byte = static_cast<unsigned char>('A' + round);
    ASSERT_EQ(dos::writeAt(f, 1, &byte, 1), dos::ok);
    ASSERT_EQ(dos::close(f), dos::ok);
    // If the layer filled the fields in again after a write, the later rounds would compare by
    // generation or birth time, and the change time would no longer be put to the test.
    ASSERT_FALSE(only.hasGeneration || only.hasBirth);
  }
  // Past the clock tick of the last write, for file systems with coarse times.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Removing a permission bit changes the change time but neither the bytes nor the name. With
  // nothing else to go by, the layer can't tell this from a new file and has to refuse.
  fs::permissions(c() + "/GAME.OVX", fs::perms::others_read, fs::perm_options::remove);
  dos::File f;
  EXPECT_EQ(dos::open(f, "C:\\GAME.OVX", dos::OpenMode::existing, dos::Listed::same), dos::fileNotFound);
  EXPECT_EQ(dos::deleteFile("C:\\GAME.OVX", dos::Listed::same), dos::fileNotFound);
  EXPECT_EQ(slurp(c() + "/GAME.OVX"), "Cisted");
}

// What tells a listed file from a later one of its number, on file systems
// that give a generation, a birth time, both or neither.
TEST(DosListedFiles, TheGenerationOrBirthTellsElseTheChangeTime) {
  using dos::detail::ListedFile;
  // Builds a record in which a negative generation or birth time means that the file system gives
  // none. The flag is then false and the value zero. The identity is the same for all of them, so
  // just these three properties decide.
  const auto look = [](int generation, std::int64_t birth, std::int64_t change) {
    ListedFile f;
    f.id = {7, 42};
    f.hasGeneration = generation >= 0;
    f.generation = static_cast<std::uint32_t>(generation >= 0 ? generation : 0);
    f.hasBirth = birth >= 0;
    f.birthNs = birth >= 0 ? birth : 0;
    f.changeNs = change;
    return f;
  };
  // When a generation or birth time is available on both sides, the change time doesn't count:
  // with 5 and 100 alike, 200 against 300 is still the same file. It decides only when neither can
  // be compared. A generation known on one side alone is passed over, so the birth times 100 and
  // 150 tell the files apart.
  const struct {
    const char* what;
    ListedFile listed, now;
    bool same;
  } cases[] = {
      {"all alike", look(5, 100, 200), look(5, 100, 200), true},
      {"written since: only the change time moved", look(5, 100, 200), look(5, 100, 300), true},
      {"another generation", look(5, 100, 200), look(6, 100, 200), false},
      {"born later", look(5, 100, 200), look(5, 150, 200), false},
      {"birth only, written since", look(-1, 100, 200), look(-1, 100, 300), true},
      {"birth only, born later", look(-1, 100, 200), look(-1, 150, 200), false},
      {"generation only, another", look(5, -1, 200), look(6, -1, 200), false},
      {"the generation unread now: the birth tells", look(5, 100, 200), look(-1, 150, 200), false},
      {"neither: the change time", look(-1, -1, 200), look(-1, -1, 200), true},
      {"neither, changed", look(-1, -1, 200), look(-1, -1, 300), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(dos::detail::isSameListedFile(k.listed, k.now), k.same);
  }
  // Equal in all three properties, but with inode 43 instead of 42. The identity must be compared
  // first, as two files may well agree in the rest.
  ListedFile other = look(5, 100, 200);
  other.id.inode = 43;
  EXPECT_FALSE(dos::detail::isSameListedFile(look(5, 100, 200), other));
}

TEST_F(DosTest, AFileNoSearchHandedOutIsNotListed) {
  put(c() + "/GAME.OVX", "x");
  dos::File f;
  // The file exists and could be opened by name, but no search has handed it out in this run, so
  // the guard has nothing to compare it with.
  EXPECT_EQ(dos::open(f, "C:\\GAME.OVX", dos::OpenMode::existing, dos::Listed::same), dos::fileNotFound);
  EXPECT_EQ(dos::open(f, "C:\\NEW.OVX", dos::OpenMode::binaryAccess, dos::Listed::same), dos::fileNotFound);
  EXPECT_FALSE(fs::exists(c() + "/NEW.OVX")) << "nothing is created";
  EXPECT_EQ(dos::deleteFile("C:\\GAME.OVX", dos::Listed::same), dos::fileNotFound);
  EXPECT_TRUE(fs::exists(c() + "/GAME.OVX"));
  // The same delete that was refused above succeeds after this search, which shows that the
  // listing alone makes the difference.
  ASSERT_EQ(search("C:\\*.*", 0), std::vector<std::string>{"GAME.OVX"});
  EXPECT_EQ(dos::deleteFile("C:\\GAME.OVX", dos::Listed::same), dos::ok);
}

TEST_F(DosTest, AListingOfAYoungDirectoryReadsItAFewTimesNotOncePerFile) {
  // The sizes run from 0 to 6 in turn, so comparing the open file's size with that of the search
  // entry would reveal a mix-up of neighbouring files.
  for (int i = 0; i < 300; ++i) put(c() + "/many/file" + std::to_string(i) + ".prg", std::string(i % 7, 'x'));
  const std::uint64_t before = dos::detail::directoryReads();
  dos::TransferArea area;
  int listed = 0;
  // The file is opened while the search is still going on, as a program does that lists headers.
  // The open has to use the names already read without disturbing the position of the search.
  for (int e = dos::findFirst(area, "C:\\MANY\\*.*", 0); e == dos::ok; e = dos::findNext(area), ++listed) {
    dos::File f;
    ASSERT_EQ(dos::open(f, "C:\\MANY\\" + area.name(), dos::OpenMode::readOnly), dos::ok) << area.name();
    EXPECT_EQ(f.size(), area.size());
    EXPECT_EQ(dos::close(f), dos::ok);
  }
  EXPECT_EQ(listed, 300);
  EXPECT_LE(dos::detail::directoryReads() - before, 4u);
}

TEST_F(DosTest, LongNamesWrittenOut) {
  // In byte order these are GAME_.PRG, the one with 0xFF, Great Game.prg and greatgame.prg. 0xFF
  // is not valid UTF-8 and becomes "_", so two of the names read GAME_.PRG after conversion.
  for (const char* name : {"GAME_.PRG", "GAME\xFF.PRG", "Great Game.prg", "greatgame.prg"}) put(c() + "/" + name, "x");
  struct Case {
    const char* path;
    std::vector<std::string> found;  // by a search for the path
    const char* host;                // what the path stands for
  };
  // GREATGAME.PRG is too long for a DOS name, so it is looked up as a long name and leads to
  // greatgame.prg. Searches still return the alias, here ~2, because Great Game.prg sorts first
  // and holds ~1.
  const std::vector<Case> cases = {
      {"C:\\GREATGAME.PRG", {"GREATG~2.PRG"}, "greatgame.prg"},
      {"C:\\great game.prg", {"GREATG~1.PRG"}, "Great Game.prg"},
      // An own name, though another long name reads the same once made CP437.
      {"C:\\GAME_.PRG", {"GAME_.PRG"}, "GAME_.PRG"},
      {"C:\\GAME_~1.PRG", {"GAME_~1.PRG"}, "GAME\xFF.PRG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(search(k.path, 0), k.found);
    std::string host;
    ASSERT_EQ(dos::dosToHostPath(k.path, host), dos::ok);
    EXPECT_EQ(host, c() + "/" + k.host);
  }
}

TEST_F(DosTest, AliasesDoNotDependOnTheOrderNamesWereMade) {
  // Mixes long names, a real 8.3 name that looks like an alias, and case twins, so that each rule
  // by which a number could depend on the order of creation is involved.
  const std::vector<std::string> names = {"zebra game.prg", "Alpha Game.prg", "alpha game.prg", "ALPHAG~1.PRG",
                                          "alphagame.prg",  "beta.prg",       "BETA.prg"};
  for (auto it = names.begin(); it != names.end(); ++it) put(c() + "/one/" + *it, "x");
  for (auto it = names.rbegin(); it != names.rend(); ++it) put(d() + "/two/" + *it, "x");
  const auto first = search("C:\\ONE\\*.*", 0);
  EXPECT_EQ(first, search("D:\\TWO\\*.*", 0));
  // In byte order the host names are ALPHAG~1.PRG, Alpha Game.prg, BETA.prg, alpha game.prg,
  // alphagame.prg, beta.prg, zebra game.prg. The first keeps its name, the next three of the
  // family take ~2 to ~4, and the two spellings of beta get ~1 and ~2.
  EXPECT_EQ(first, (std::vector<std::string>{"ALPHAG~1.PRG", "ALPHAG~2.PRG", "BETA~1.PRG", "ALPHAG~3.PRG",
                                             "ALPHAG~4.PRG", "BETA~2.PRG", "ZEBRAG~1.PRG"}));
}

TEST_F(DosTest, DosPathsToHostPaths) {
  put(c() + "/greatgame.prg", "x");
  put(c() + "/My Games/Level One.seq", "x");
  put(c() + "/Mixed.Txt", "x");
  put(d() + "/data.bin", "x");
  // A link to a directory on another drive. It shows that a linked directory can be walked through
  // and that ".." behind it is worked out on the DOS path.
  fs::create_directory_symlink(d(), c() + "/link");
  struct Case {
    const char* dosPath;
    int error;
    std::string host;
  };
  const std::vector<Case> cases = {
      {"C:\\GREATG~1.PRG", dos::ok, c() + "/greatgame.prg"},
      {"c:/greatg~1.prg", dos::ok, c() + "/greatgame.prg"},
      {"C:\\GREATGAME.PRG", dos::ok, c() + "/greatgame.prg"},  // the long name written out
      {"GREATG~1.PRG", dos::ok, c() + "/greatgame.prg"},       // relative to C:\ (current)
      {"C:MIXED.TXT", dos::ok, c() + "/Mixed.Txt"},
      {"C:\\MYGAME~1\\LEVELO~1.SEQ", dos::ok, c() + "/My Games/Level One.seq"},
      {"C:\\MYGAME~1\\.\\..\\MYGAME~1\\NEW.OVX", dos::ok, c() + "/My Games/NEW.OVX"},
      {"C:\\..\\..\\..\\ETC", dos::ok, c() + "/ETC"},  // ".." stays in the drive root
      {"C:\\LINK\\DATA.BIN", dos::ok, c() + "/link/data.bin"},
      {"C:\\LINK\\..\\MIXED.TXT", dos::ok, c() + "/Mixed.Txt"},
      {"D:\\DATA.BIN", dos::ok, d() + "/data.bin"},
      {"D:", dos::ok, d()},
      {"C:\\NODIR\\X.PRG", dos::pathNotFound, ""},
      {"C:\\GREATG~1.PRG\\X", dos::pathNotFound, ""},
      {"Q:\\X", dos::invalidDrive, ""},
      {"1:\\X", dos::invalidDrive, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dosPath);
    std::string host;
    EXPECT_EQ(dos::dosToHostPath(k.dosPath, host), k.error);
    // The host path is compared for successful calls only; what it holds after an error isn't part
    // of the contract checked here.
    if (k.error == dos::ok) {
      EXPECT_EQ(host, k.host);
    }
  }
}

TEST_F(DosTest, HostPathsToDosPaths) {
  put(c() + "/My Games/greatgame.prg", "x");
  put(d() + "/sub/file.txt", "x");
  struct Case {
    std::string host;
    std::string dos;
  };
  // Existing parts come out as their DOS names, aliases included. A last part that doesn't exist
  // has no alias yet and is upper-cased as it stands, which is why "new file.ovx" keeps its space.
  // Paths below the C: directory would fit Z: as well, but C: is chosen.
  const std::vector<Case> cases = {
      {c(), "C:\\"},
      {c() + "/My Games/greatgame.prg", "C:\\MYGAME~1\\GREATG~1.PRG"},
      {c() + "/My Games/new file.ovx", "C:\\MYGAME~1\\NEW FILE.OVX"},
      {c() + "/./My Games//", "C:\\MYGAME~1"},
      {d() + "/sub/file.txt", "D:\\SUB\\FILE.TXT"},
      {"/etc", "Z:\\ETC"},
      {"My Games", "C:\\MYGAME~1"},  // relative to the working directory
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.host);
    std::string dosPath;
    ASSERT_TRUE(dos::hostToDosPath(k.host, dosPath));
    EXPECT_EQ(dosPath, k.dos);
  }
  // Without Z: there is no drive that contains /etc, so the conversion has to report failure
  // instead of inventing a path.
  dos::mountDrives({{'C', c()}});
  std::string dosPath;
  EXPECT_FALSE(dos::hostToDosPath("/etc", dosPath));
}

TEST_F(DosTest, FullDosPaths) {
  fs::create_directories(c() + "/games/c64");
  // Gives C: a current directory two levels deep, against which the relative paths below are
  // resolved. D: keeps its root.
  ASSERT_EQ(dos::changeDirectory("GAMES\\C64"), dos::ok);
  struct Case {
    const char* path;
    const char* full;
  };
  // Works on the text of the path: NODIR need not exist, and "sub\.." cancels out. From
  // C:\GAMES\C64, four times ".." is two more than there are levels, and the surplus stops at the
  // root, giving C:\Z. "D:x" is resolved in the current directory of D:, not in that of C:.
  const std::vector<Case> cases = {
      {"X.OVX", "C:\\GAMES\\C64\\X.OVX"},
      {"..\\Y", "C:\\GAMES\\Y"},
      {"..\\..\\..\\..\\Z", "C:\\Z"},
      {"\\", "C:\\"},
      {"nodir\\sub\\..\\f", "C:\\GAMES\\C64\\NODIR\\F"},
      {"D:x", "D:\\X"},
      {"c:/games/./c64", "C:\\GAMES\\C64"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    std::string full;
    ASSERT_EQ(dos::fullDosPath(k.path, full), dos::ok);
    EXPECT_EQ(full, k.full);
  }
  std::string full;
  EXPECT_EQ(dos::fullDosPath("Q:X", full), dos::invalidDrive);
}

// ----------------------------------------------------------------- search ---

TEST(DosSearch, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Base and extension are matched separately, in eight and three places. "?" also accepts a
  // missing character at the end, so GAME?.PRG matches GAME.PRG. "*" fills the rest of its part,
  // so whatever follows it is ignored and A*B.* matches AZZZ.X. Characters beyond the eighth are
  // cut, which makes GREATGAMES.PRG match GREATGAM.PRG. A pattern without a dot asks for an empty
  // extension.
  const std::vector<Case> cases = {
      {"*.*", "GAME.PRG", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "GAME.PRG", false},
      {"*.", "README", true},
      {"*.PRG", "GAME.PRG", true},
      {"*.prg", "GAME.PRG", true},
      {"*.PRG", "GAME.SEQ", false},
      {"G*.P*", "GAME.PRG", true},
      {"GAME?.PRG", "GAME.PRG", true},
      {"GAME?.PRG", "GAMES.PRG", true},
      {"GAME?.PRG", "GAMEST.PRG", false},
      {"????????.???", "X.Y", true},
      {"*.?", "X.Y", true},
      {"*.?", "X.YZ", false},
      {"GAME.*", "GAME", true},
      {"GAME", "GAME.PRG", false},
      {"GAME.", "GAME", true},
      {"A*B.*", "AZZZ.X", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.PRG", "..", false},
      {"GREATGAMES.PRG", "GREATGAM.PRG", true},
      {"GAME.PRG", "GAME.PRG", true},
      {"GAME.PR", "GAME.PRG", false},
      {"", "GAME", false},
      {"?", "A", true},
      {"?", "AB", false},
      {"*.*", "GREATG~1.PRG", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.pattern) + " ~ " + k.name);
    EXPECT_EQ(dos::matchesWildcard(k.pattern, k.name), k.match);
  }
}

TEST_F(DosTest, SearchOrderAndMasks) {
  put(c() + "/sub/b.txt", "1");
  put(c() + "/sub/a.txt", "22");
  put(c() + "/sub/C.TXT", "333");
  put(c() + "/sub/ro.txt", "4");
  chmod((c() + "/sub/ro.txt").c_str(), 0444);
  put(c() + "/sub/.hid", "5");
  fs::create_directories(c() + "/sub/dir");
  fs::create_directories(c() + "/sub/.hdir");
  // The fifo, like the broken link below, is missing from every expected list: a search passes
  // over entries that are neither a file nor a directory once links are followed. The link to
  // a.txt is listed like a file.
  ASSERT_EQ(mkfifo((c() + "/sub/fifo").c_str(), 0644), 0);
  fs::create_symlink(c() + "/nowhere", c() + "/sub/broken");
  fs::create_symlink(c() + "/sub/a.txt", c() + "/sub/alink");
  put(c() + "/top.txt", "x");
  fs::create_directories(c() + "/topdir");

  struct Case {
    const char* pattern;
    int mask;
    std::vector<std::string> names;
  };
  // Mask bits add entries to the plain files and don't filter: 0x02 adds hidden files, 0x10 adds
  // directories, and a hidden directory needs both. 0x01 changes nothing, as the read-only file is
  // listed with mask 0 already. Hidden names come first because '.' sorts before letters.
  const std::vector<Case> cases = {
      {"C:\\SUB\\*.*", 0, {"C.TXT", "A.TXT", "ALINK", "B.TXT", "RO.TXT"}},
      {"C:\\SUB\\*.*", 0x01, {"C.TXT", "A.TXT", "ALINK", "B.TXT", "RO.TXT"}},
      {"C:\\SUB\\*.*", 0x02, {"HID~1", "C.TXT", "A.TXT", "ALINK", "B.TXT", "RO.TXT"}},
      {"C:\\SUB\\*.*", 0x10, {".", "..", "C.TXT", "A.TXT", "ALINK", "B.TXT", "DIR", "RO.TXT"}},
      {"C:\\SUB\\*.*", 0x17, {".", "..", "HDIR~1", "HID~1", "C.TXT", "A.TXT", "ALINK", "B.TXT", "DIR", "RO.TXT"}},
      {"C:\\SUB\\*.TXT", 0x17, {"C.TXT", "A.TXT", "B.TXT", "RO.TXT"}},
      {"C:\\SUB\\*", 0x17, {".", "..", "HDIR~1", "HID~1", "ALINK", "DIR"}},
      {"C:\\*.*", 0x17, {"SUB", "TOP.TXT", "TOPDIR"}},  // a root has no "." and ".."
      {"C:\\*.*", 0x10, {"SUB", "TOP.TXT", "TOPDIR"}},
      {"C:\\SUB\\A.TXT", 0x17, {"A.TXT"}},
      {"SUB\\*.*", 0, {"C.TXT", "A.TXT", "ALINK", "B.TXT", "RO.TXT"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.pattern) + " mask " + std::to_string(k.mask));
    EXPECT_EQ(search(k.pattern, k.mask), k.names);
  }

  // Mask 8 alone asks for the volume label and nothing else.
  dos::TransferArea area;
  // Whether the file system under the test has a label isn't known, so both outcomes are accepted.
  // What must not happen is that an ordinary file is returned.
  const int e = dos::findFirst(area, "C:\\SUB\\*.*", 8);
  if (e == dos::ok) {
    EXPECT_EQ(area.attribute(), dos::attrVolumeLabel);
  } else {
    EXPECT_EQ(e, dos::noMoreFiles);
  }
}

TEST_F(DosTest, SearchFailures) {
  put(c() + "/file.txt", "x");
  struct Case {
    const char* pattern;
    int error;
  };
  const std::vector<Case> cases = {
      {"C:\\*.PRG", dos::noMoreFiles},
      {"C:\\NODIR\\*.*", dos::pathNotFound},
      {"C:\\FILE.TXT\\*.*", dos::pathNotFound},
      {"Q:\\*.*", dos::invalidDrive},
      {"C:\\", dos::noMoreFiles},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pattern);
    dos::TransferArea area;
    EXPECT_EQ(dos::findFirst(area, k.pattern, 0x17), k.error);
    // A failed findFirst has to leave the area in a state where findNext ends at once, since a
    // program may call it without looking at the first result.
    EXPECT_EQ(dos::findNext(area), dos::noMoreFiles);
  }
  // An area that was never used for a search must behave like one whose search has ended.
  dos::TransferArea fresh;
  EXPECT_EQ(dos::findNext(fresh), dos::noMoreFiles);
}

TEST_F(DosTest, SearchIsOneDirectoryRead) {
  for (int i = 0; i < 5; ++i) put(c() + "/f" + std::to_string(i) + ".txt", "x");
  dos::TransferArea area;
  ASSERT_EQ(dos::findFirst(area, "C:\\*.*", 0), dos::ok);
  // The first entry comes from findFirst itself and would be missing from the list if the loop
  // below were all that collected names.
  std::vector<std::string> names{area.name()};
  // Entries made after find first are not part of its search; removed ones are skipped.
  put(c() + "/a0.txt", "x");
  fs::remove(c() + "/f3.txt");
  while (dos::findNext(area) == dos::ok) names.push_back(area.name());
  EXPECT_EQ(names, (std::vector<std::string>{"F0.TXT", "F1.TXT", "F2.TXT", "F4.TXT"}));
}

TEST_F(DosTest, AttributesTimesAndSizes) {
  put(c() + "/plain.txt", "hello");
  put(c() + "/ro.txt", "");
  chmod((c() + "/ro.txt").c_str(), 0444);
  put(c() + "/.hidden", "abc");
  fs::create_directories(c() + "/dir");
  fs::create_directories(c() + "/rodir");
  // Without write permission, the directory gets the read-only attribute beside that of a
  // directory, just as a file does.
  chmod((c() + "/rodir").c_str(), 0555);
  put(c() + "/old.txt", "x");
  put(c() + "/big.bin", "");
  // Sets the length to 4,294,967,297 without writing data, so it takes hardly any space. A file
  // system that doesn't support such sizes refuses, and the case is then left out. The DOS size
  // field has 32 bits, so the expected value is its maximum and not the 1 that cutting off the
  // upper bits would give.
  const bool sparse = truncate((c() + "/big.bin").c_str(), (std::int64_t{1} << 32) + 1) == 0;
  put(c() + "/edge.bin", "");
  // 0xFFFFFFFF is the largest size the field can hold, so it must come through unchanged.
  const bool edge = truncate((c() + "/edge.bin").c_str(), 0xFFFFFFFFll) == 0;

  auto setTime = [](const std::string& path, std::time_t t) {
    // The first entry is the access time and the second the modification time; both are set to
    // whole seconds.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  setTime(c() + "/plain.txt", 1614834368);  // 2021-03-04 05:06:08 UTC
  setTime(c() + "/old.txt", 86400 * 365);   // 1971

  struct Case {
    const char* pattern;
    unsigned char attribute;
    std::uint32_t size;
  };
  std::vector<Case> cases = {
      {"C:\\PLAIN.TXT", dos::attrArchive, 5},
      {"C:\\RO.TXT", dos::attrArchive | dos::attrReadOnly, 0},
      {"C:\\HIDDEN~1", dos::attrArchive | dos::attrHidden, 3},
      {"C:\\DIR", dos::attrDirectory, 0},
      {"C:\\RODIR", dos::attrDirectory | dos::attrReadOnly, 0},
  };
  // Added only if the file really got its length; otherwise an empty file would be compared with
  // the maximum size.
  if (sparse) cases.push_back({"C:\\BIG.BIN", dos::attrArchive, 0xFFFFFFFFu});
  if (edge) cases.push_back({"C:\\EDGE.BIN", dos::attrArchive, 0xFFFFFFFFu});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pattern);
    const auto area = entry(k.pattern);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->attribute(), k.attribute);
    EXPECT_EQ(area->size(), k.size);
  }
  const auto plain = entry("C:\\PLAIN.TXT");
  ASSERT_TRUE(plain.has_value());
  // Hours, minutes and half seconds packed into one word. 05:06:08 gives 5 << 11 = 10240, 6 << 5 =
  // 192 and 8 / 2 = 4, together 10436.
  EXPECT_EQ(plain->time(), (5 << 11) | (6 << 5) | 4);
  // Years count from 1980, so 2021 is 41. With month 3 and day 4 this is 20992 + 96 + 4 = 21092.
  EXPECT_EQ(plain->date(), (41 << 9) | (3 << 5) | 4);
  // The time word is 0x28C4, and its low byte 0xC4 has to be at offset 22. The value read back by
  // time() alone wouldn't show in which order the bytes are stored.
  EXPECT_EQ(dos::testing::bytesOf(*plain)[22], ((6 << 5) | 4) & 0xFF);  // little-endian words in the area
  const auto old = entry("C:\\OLD.TXT");
  ASSERT_TRUE(old.has_value());
  // DOS dates begin with 1980. The file is from 1971, so it is given the earliest one, 1 January
  // 1980 at midnight, which packs to 0 and 33. Without this limit the year would become negative.
  EXPECT_EQ(old->time(), 0);
  EXPECT_EQ(old->date(), (1 << 5) | 1);

  std::uint16_t time = 0, date = 0;
  // Converted while the zone is still UTC, one hour ahead. This is what the original moment must
  // give once the zone lies an hour east.
  dos::detail::dosTimeDate(1614834368 + 3600, time, date);
  // In this notation the sign counts westwards, so CET-1 is one hour ahead of UTC.
  setenv("TZ", "CET-1", 1);
  tzset();
  std::uint16_t localTime = 0, localDate = 0;
  dos::detail::dosTimeDate(1614834368, localTime, localDate);
  EXPECT_EQ(localTime, time);  // local time, not UTC
  EXPECT_EQ(localDate, date);
}

TEST_F(DosTest, OneTimeInTwoZonesGivesTwoLocalTimes) {
  // The same host time converted again after the zone changed.
  constexpr std::int64_t seconds = 1614834368;  // 2021-03-04 05:06:08 UTC
  std::uint16_t utcTime = 0, utcDate = 0, cetTime = 0, cetDate = 0, again = 0, againDate = 0;
  dos::detail::dosTimeDate(seconds, utcTime, utcDate);
  setenv("TZ", "CET-1", 1);
  tzset();
  // The same number of seconds as just before. A conversion that remembers its last result must
  // notice the new zone, or it would return 05:06:08 again instead of 06:06:08.
  dos::detail::dosTimeDate(seconds, cetTime, cetDate);
  setenv("TZ", "UTC", 1);
  tzset();
  // Going back to the first zone has to give the first result, so nothing of the second may stick.
  dos::detail::dosTimeDate(seconds, again, againDate);
  EXPECT_EQ(utcTime, (5 << 11) | (6 << 5) | 4);
  EXPECT_EQ(cetTime, (6 << 11) | (6 << 5) | 4);
  EXPECT_EQ(cetDate, utcDate);
  EXPECT_EQ(again, utcTime);
  EXPECT_EQ(againDate, utcDate);
}

TEST(DosLabels, LabelAsSearchName) {
  struct Case {
    const char* label;
    const char* name;
  };
  // A label is shown in the form of a file name: upper-cased, with a dot after the eighth
  // character and cut after eleven. "mygames123" becomes MYGAMES1.23. A dot in the label itself
  // turns into "_", since the one dot belongs to the form, and trailing spaces are dropped.
  const std::vector<Case> cases = {
      {"GAMES", "GAMES"},
      {"mygames123", "MYGAMES1.23"},
      {"averyverylonglabel", "AVERYVER.YLO"},
      {"v1.2", "V1_2"},
      {"DISK  ", "DISK"},
      {"", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    EXPECT_EQ(dos::detail::labelAsName(k.label), k.name);
  }
}

TEST_F(DosTest, LabelFromByLabelLinks) {
  // Any block device will do to stand for the file system's device.
  std::string device;
  std::error_code ec;
  // Takes the error-code overload, so a missing or unreadable /dev leads to the skip below and not
  // to an exception.
  for (const auto& e : fs::directory_iterator("/dev", ec)) {
    struct stat st {};
    if (stat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      device = e.path();
      break;
    }
  }
  if (device.empty()) GTEST_SKIP() << "no block device to link to";
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  const std::string byLabel = scratch + "/by-label";
  fs::create_directories(byLabel);
  // The links in such a directory spell a space as the four characters \x20, because the name is
  // escaped. The label returned must have the space back.
  fs::create_symlink(device, byLabel + "/GAMES\\x20DISK1");
  // The link is recognised by the device number of its target, st_rdev, and not by the name of the
  // target.
  EXPECT_EQ(dos::detail::volumeLabelOf(st.st_rdev, byLabel), "GAMES DISK1");
  // A number that no link in the directory leads to gives an empty label, and so does a directory
  // that doesn't exist.
  EXPECT_EQ(dos::detail::volumeLabelOf(st.st_rdev + 1, byLabel), "");
  EXPECT_EQ(dos::detail::volumeLabelOf(st.st_rdev, scratch + "/none"), "");
}

// ------------------------------------------------------------------ files ---

TEST_F(DosTest, OpenOutcomes) {
  put(c() + "/file.txt", "abc");
  fs::create_directories(c() + "/dir");
  ASSERT_EQ(mkfifo((c() + "/fifo").c_str(), 0644), 0);
  struct Case {
    const char* path;
    dos::OpenMode mode;
    int error;
    bool writable;
  };
  // Just one of the modes creates a file, and even that one refuses when the directory is missing
  // or the name holds a wildcard. Directories and fifos are denied in either direction; the fifo
  // has no other end, so an ordinary open for reading would wait without end.
  const std::vector<Case> cases = {
      {"C:\\FILE.TXT", dos::OpenMode::binaryAccess, dos::ok, true},
      {"C:\\FILE.TXT", dos::OpenMode::existing, dos::ok, true},
      {"C:\\FILE.TXT", dos::OpenMode::readOnly, dos::ok, false},
      {"C:\\NEW.BIN", dos::OpenMode::existing, dos::fileNotFound, false},
      {"C:\\NEW.BIN", dos::OpenMode::readOnly, dos::fileNotFound, false},
      {"C:\\NODIR\\NEW.BIN", dos::OpenMode::binaryAccess, dos::pathNotFound, false},
      {"C:\\DIR", dos::OpenMode::binaryAccess, dos::accessDenied, false},
      {"C:\\DIR", dos::OpenMode::readOnly, dos::accessDenied, false},
      {"C:\\FIFO", dos::OpenMode::binaryAccess, dos::accessDenied, false},
      {"C:\\FIFO", dos::OpenMode::readOnly, dos::accessDenied, false},
      {"C:\\*.TXT", dos::OpenMode::binaryAccess, dos::fileNotFound, false},
      {"Q:\\FILE.TXT", dos::OpenMode::binaryAccess, dos::invalidDrive, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    dos::File f;
    EXPECT_EQ(dos::open(f, k.path, k.mode), k.error);
    if (k.error == dos::ok) {
      // Each case that succeeds opens file.txt, so the size of 3 and the full DOS path can be
      // fixed values here.
      EXPECT_EQ(dos::testing::isWritable(f), k.writable);
      EXPECT_EQ(f.size(), 3);
      EXPECT_EQ(f.dosPath(), "C:\\FILE.TXT");
      EXPECT_EQ(dos::close(f), dos::ok);
    }
  }
  // Neither the failed opens of NEW.BIN nor the one with a wildcard may have left an empty file
  // behind.
  EXPECT_FALSE(fs::exists(c() + "/NEW.BIN"));
  EXPECT_FALSE(fs::exists(c() + "/*.TXT"));

  // A device opens without blocking, then reads and writes block as usual.
  {
    dos::File device;
    ASSERT_EQ(dos::open(device, "Z:\\DEV\\NULL", dos::OpenMode::readOnly), dos::ok);
    // A descriptor still marked non-blocking would make later reads return early with an error
    // when data isn't there yet, so the flag has to be gone after the open.
    EXPECT_EQ(fcntl(dos::testing::descriptorOf(device), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(dos::close(device), dos::ok);
  }

  // A missing file is created empty, under the name asked for.
  dos::File f;
  ASSERT_EQ(dos::open(f, "c:\\new.bin", dos::OpenMode::binaryAccess), dos::ok);
  EXPECT_EQ(dos::close(f), dos::ok);
  EXPECT_EQ(fs::file_size(c() + "/new.bin"), 0u);
  // The first close releases the handle, so a second one and any read after it get invalidHandle.
  // A closed File can be opened again.
  EXPECT_EQ(dos::close(f), dos::invalidHandle);
  unsigned char byte = 0;
  EXPECT_EQ(dos::readAt(f, 1, &byte, 1), dos::invalidHandle);
}

TEST_F(DosTest, OpeningWhatASearchHandsOut) {
  // A fixed seed gives the same contents in each run, so a failure can be repeated.
  std::mt19937 random(5);
  auto bytes = [&](std::size_t n) {
    std::string b(n, '\0');
    for (char& ch : b) ch = static_cast<char>(random());
    return b;
  };
  // The sizes cover an empty file, one byte, less than a page, a page of 4096 exactly and many
  // pages, because reads are likely to go wrong at such borders.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.bin", ""},         {"one.bin", "1"},          {"header.ovx", bytes(300)},
      {"page.bin", bytes(4096)}, {"big.bin", bytes(70000)}, {"ro.bin", bytes(17)},
  };
  for (const auto& [name, contents] : files) put(c() + "/walk/" + name, contents);
  chmod((c() + "/walk/ro.bin").c_str(), 0444);
  fs::create_directories(c() + "/walk/sub");
  fs::create_symlink(c() + "/walk/big.bin", c() + "/walk/link.bin");
  std::map<std::string, std::string> expected;  // DOS name -> contents
  // The files were made in lower case, and their upper-cased names are valid DOS names, so these
  // are the names the search will give.
  for (const auto& [name, contents] : files) expected[dos::detail::upperDos(name)] = contents;
  expected["LINK.BIN"] = expected["BIG.BIN"];

  dos::TransferArea area;
  std::set<std::string> opened;
  // Mask 0x10 brings in "sub" and also "." and "..". These three have the directory attribute, and
  // opening them as files must be denied.
  for (int e = dos::findFirst(area, "C:\\WALK\\*.*", 0x10); e == dos::ok; e = dos::findNext(area)) {
    const std::string name = area.name();
    SCOPED_TRACE(name);
    dos::File f;
    const int result = dos::open(f, "C:\\WALK\\" + name, dos::OpenMode::readOnly);
    if ((area.attribute() & dos::attrDirectory) != 0) {
      EXPECT_EQ(result, dos::accessDenied);
      continue;
    }
    ASSERT_EQ(result, dos::ok);
    // at() throws for a name that isn't in the map, so an unexpected entry can't pass unnoticed.
    const std::string& want = expected.at(name);
    EXPECT_EQ(f.size(), static_cast<std::int64_t>(want.size()));
    // A header first, then the rest in order, then past the end.
    std::string got;
    std::vector<unsigned char> chunk(48);
    // Reads go on for 300 bytes past the end. The first takes 48 bytes and the later ones 254, so
    // the borders of the chunks fall at changing places in the files. DOS positions start at 1,
    // hence the + 1.
    while (static_cast<std::int64_t>(got.size()) < f.size() + 300) {
      ASSERT_EQ(dos::readAt(f, static_cast<std::int64_t>(got.size()) + 1, chunk.data(), chunk.size()), dos::ok);
      got.append(chunk.begin(), chunk.end());
      chunk.resize(254);
    }
    // Compares over the length of the expected contents. `got` is longer by at least 300 bytes, so
    // the comparison can't run past its end.
    const auto differ = std::mismatch(want.begin(), want.end(), got.begin());
    EXPECT_EQ(differ.first - want.begin(), static_cast<std::ptrdiff_t>(want.size())) << "first differing byte";
    // Beyond the end of the file a read succeeds and delivers zero bytes, so nothing else may
    // follow the contents.
    EXPECT_EQ(got.find_first_not_of('\0', want.size()), std::string::npos);
    EXPECT_EQ(dos::close(f), dos::ok);
    opened.insert(name);
  }
  // Guards against a search that ends early: the six files and the link must each have been
  // opened.
  EXPECT_EQ(opened.size(), expected.size());

  // A file gone between the search step and the open is not found.
  ASSERT_EQ(dos::findFirst(area, "C:\\WALK\\*.BIN", 0), dos::ok);
  // Moves to the second match, so the file removed next is the one the search stands on.
  ASSERT_EQ(dos::findNext(area), dos::ok);
  std::string host;
  ASSERT_EQ(dos::dosToHostPath("C:\\WALK\\" + area.name(), host), dos::ok);
  fs::remove(host);
  dos::File f;
  EXPECT_EQ(dos::open(f, "C:\\WALK\\" + area.name(), dos::OpenMode::readOnly), dos::fileNotFound);
}

TEST_F(DosTest, ReadingWhatASearchFound) {
  // Headers of files of every length around the 47 bytes a lister reads,
  // reached through a search of a few entries and of many (its own handle).
  for (const int extra : {0, 40}) {
    SCOPED_TRACE(extra);
    const std::string dir = c() + "/found" + std::to_string(extra);
    std::map<std::string, std::string> expected;  // DOS name -> contents
    // 46, 47 and 48 lie just below, at and just above the length read, and each size has a filler
    // letter of its own.
    for (std::size_t n : {0, 1, 5, 46, 47, 48, 300}) {
      const std::string name = "F" + std::to_string(n) + ".BIN";
      expected[name] = std::string(n, static_cast<char>('a' + n % 26));
      put(dir + "/" + name, expected[name]);
    }
    for (int i = 0; i < extra; ++i) put(dir + "/X" + std::to_string(i) + ".TXT", "x");
    fs::create_directories(dir + "/SUB");
    const auto before = directorySnapshot(dir);

    dos::TransferArea area;
    std::size_t read = 0;
    const std::string pattern = "C:\\" + dos::detail::upperDos(fs::path(dir).filename().string()) + "\\*.*";
    for (int e = dos::findFirst(area, pattern, 0x10); e == dos::ok; e = dos::findNext(area)) {
      const std::string name = area.name();
      SCOPED_TRACE(name);
      std::array<unsigned char, 47> header{};
      // Filled with a value that is neither expected text nor zero, so bytes the read leaves
      // untouched are noticed.
      header.fill(0xEE);
      const int result = dos::readFound(area, header.data(), header.size());
      if ((area.attribute() & dos::attrDirectory) != 0) {
        // A directory entry has no bytes to read; the answer is fileNotFound here, where an open
        // would say accessDenied.
        EXPECT_EQ(result, dos::fileNotFound);
        continue;
      }
      ASSERT_EQ(result, dos::ok);
      if (!expected.contains(name)) continue;
      // A shorter file is padded with zeros to the full 47 bytes. The five letters of F5.BIN, for
      // example, are followed by 42 zeros. A longer one is cut.
      std::string want = expected[name].substr(0, header.size());
      want.resize(header.size(), '\0');
      EXPECT_EQ(std::string(header.begin(), header.end()), want);
      ++read;
    }
    EXPECT_EQ(read, expected.size());
    // The search has ended: nothing is found any more.
    unsigned char byte = 0;
    // After the last entry the area no longer stands on a file, so reading through it must fail
    // instead of giving the last file again.
    EXPECT_EQ(dos::readFound(area, &byte, 1), dos::fileNotFound);
    EXPECT_TRUE(directorySnapshot(dir) == before);
  }

  // A file gone between the search step and the read is not found.
  dos::TransferArea area;
  ASSERT_EQ(dos::findFirst(area, "C:\\FOUND0\\F5.BIN", 0), dos::ok);
  fs::remove(c() + "/found0/F5.BIN");
  unsigned char byte = 0;
  EXPECT_EQ(dos::readFound(area, &byte, 1), dos::fileNotFound);
  EXPECT_FALSE(fs::exists(c() + "/found0/F5.BIN"));
}

TEST_F(DosTest, ReadOnlyIsHonouredEvenForRoot) {
  put(c() + "/ro.prg", "C64data");
  // Root may write to a file whatever its permission bits say, so the host's answer to an open
  // isn't enough. The layer has to look at the bits itself for the results below to hold under any
  // user.
  chmod((c() + "/ro.prg").c_str(), 0444);
  dos::File f;
  // The open succeeds although the mode asks for writing, and gives a handle for reading. The
  // refusal comes with the first write.
  ASSERT_EQ(dos::open(f, "C:\\RO.PRG", dos::OpenMode::binaryAccess), dos::ok);
  EXPECT_FALSE(dos::testing::isWritable(f));
  unsigned char data[3] = {};
  EXPECT_EQ(dos::readAt(f, 1, data, 3), dos::ok);
  EXPECT_EQ(std::string(data, data + 3), "C64");
  EXPECT_EQ(dos::writeAt(f, 1, data, 3), dos::accessDenied);
  EXPECT_EQ(dos::close(f), dos::ok);
  EXPECT_EQ(dos::deleteFile("C:\\RO.PRG"), dos::accessDenied);
  EXPECT_EQ(dos::createText(f, "C:\\RO.PRG"), dos::accessDenied);
  EXPECT_EQ(dos::createTemporary(f, "C:\\RO.PRG", ""), dos::accessDenied);
  EXPECT_EQ(slurp(c() + "/ro.prg"), "C64data");
  // A refused createTemporary must not leave a temporary file beside the destination.
  EXPECT_EQ(hostNames(c()), (std::vector<std::string>{"ro.prg"}));
}

TEST_F(DosTest, DeleteOutcomes) {
  put(c() + "/a.txt", "x");
  fs::create_directories(c() + "/dir");
  struct Case {
    const char* path;
    int error;
  };
  // The cases run in order on one directory: the first removes A.TXT, so the second finds nothing.
  // A wildcard isn't expanded, so *.* deletes no file.
  const std::vector<Case> cases = {
      {"C:\\A.TXT", dos::ok},         {"C:\\A.TXT", dos::fileNotFound},
      {"C:\\DIR", dos::accessDenied}, {"C:\\NODIR\\A.TXT", dos::pathNotFound},
      {"C:\\*.*", dos::fileNotFound}, {"Q:\\A.TXT", dos::invalidDrive},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(dos::deleteFile(k.path), k.error);
  }
  EXPECT_TRUE(fs::is_directory(c() + "/dir"));
}

TEST_F(DosTest, PositionedReadsAndWrites) {
  put(c() + "/f.bin", "0123456789");
  dos::File f;
  ASSERT_EQ(dos::open(f, "F.BIN", dos::OpenMode::binaryAccess), dos::ok);
  unsigned char data[8];
  std::memset(data, 0xAA, sizeof data);
  // Positions start at 1, so 8 is the byte '7'. Three bytes remain in the file, and the other
  // three of the six are zeros.
  ASSERT_EQ(dos::readAt(f, 8, data, 6), dos::ok);  // straddles the end
  EXPECT_EQ(std::vector<unsigned char>(data, data + 6), (std::vector<unsigned char>{'7', '8', '9', 0, 0, 0}));
  ASSERT_EQ(dos::readAt(f, 1000, data, 4), dos::ok);  // wholly past the end
  EXPECT_EQ(std::vector<unsigned char>(data, data + 4), (std::vector<unsigned char>{0, 0, 0, 0}));

  // A write beyond the end grows the file; the gap reads 0x00, before and after the flush.
  const auto tail = bytesOf("END");
  // Position 21 is offset 20, so the file becomes 20 + 3 = 23 bytes long, with ten zeros between
  // the old end at 10 and the new data.
  ASSERT_EQ(dos::writeAt(f, 21, tail.data(), tail.size()), dos::ok);
  EXPECT_EQ(f.size(), 23);
  std::vector<unsigned char> all(23);
  ASSERT_EQ(dos::readAt(f, 1, all.data(), all.size()), dos::ok);
  std::string expected = std::string("0123456789") + std::string(10, '\0') + "END";
  EXPECT_EQ(std::string(all.begin(), all.end()), expected);

  // Written data are seen by the next read of the same handle.
  const auto mid = bytesOf("ab");
  // Position 5 replaces "45" by "ab". The read from position 4 starts one byte earlier and ends
  // one later, so it joins old and newly written bytes: "3ab6".
  ASSERT_EQ(dos::writeAt(f, 5, mid.data(), mid.size()), dos::ok);
  ASSERT_EQ(dos::readAt(f, 4, data, 4), dos::ok);
  EXPECT_EQ(std::string(data, data + 4), "3ab6");
  EXPECT_EQ(dos::close(f), dos::ok);
  // replace counts from 0, so position 5 of the DOS call is index 4 here.
  expected.replace(4, 2, "ab");
  EXPECT_EQ(slurp(c() + "/f.bin"), expected);

  // Opening never shortens.
  ASSERT_EQ(dos::open(f, "F.BIN", dos::OpenMode::binaryAccess), dos::ok);
  ASSERT_EQ(dos::writeAt(f, 1, mid.data(), mid.size()), dos::ok);
  EXPECT_EQ(dos::close(f), dos::ok);
  EXPECT_EQ(fs::file_size(c() + "/f.bin"), 23u);
  // The handle was closed, so the write is refused and the file keeps its 23 bytes.
  EXPECT_EQ(dos::writeAt(f, 1, mid.data(), mid.size()), dos::invalidHandle);
}

TEST_F(DosTest, BufferedIoMatchesAPlainModel) {
  // Random reads and writes of every size through one handle, checked
  // against a byte vector, then the file on disk against the same vector.
  std::mt19937 random(1234);
  std::vector<unsigned char> model;
  dos::File f;
  ASSERT_EQ(dos::open(f, "C:\\MODEL.BIN", dos::OpenMode::binaryAccess), dos::ok);
  std::vector<unsigned char> data, got;
  // From single bytes to more than a megabyte, so that requests are smaller than, about as large
  // as and larger than a buffer may be.
  const std::size_t sizes[] = {1, 2, 254, 255, 4096, 5000, 70000, 600000, 1100000};
  for (int step = 0; step < 300; ++step) {
    const std::size_t n = sizes[random() % std::size(sizes)];
    // Offsets may lie up to 8999 bytes beyond the end. A write there has to leave a gap of zeros,
    // and a read there has to give zeros.
    const std::size_t limit = model.size() + 9000;
    // Mostly in order, as the programs work, sometimes anywhere.
    const std::size_t offset = random() % 3 != 0 ? model.size() : random() % limit;
    if (random() % 2 == 0) {
      data.resize(n);
      for (auto& b : data) b = static_cast<unsigned char>(random());
      ASSERT_EQ(dos::writeAt(f, static_cast<std::int64_t>(offset) + 1, data.data(), n), dos::ok);
      // resize fills the gap with zeros, which is the rule the file has to follow when a write
      // starts beyond its end.
      if (model.size() < offset + n) model.resize(offset + n, 0);
      std::copy(data.begin(), data.end(), model.begin() + static_cast<std::ptrdiff_t>(offset));
      // The size must include data that are still in the buffer, since nothing has been closed
      // yet.
      ASSERT_EQ(f.size(), static_cast<std::int64_t>(model.size()));
    } else {
      got.assign(n, 0xEE);
      ASSERT_EQ(dos::readAt(f, static_cast<std::int64_t>(offset) + 1, got.data(), n), dos::ok);
      for (std::size_t i = 0; i < n; ++i) {
        // Bytes beyond the end of the model are expected to be zero, as reads past the end
        // succeed.
        const unsigned char want = offset + i < model.size() ? model[offset + i] : 0;
        ASSERT_EQ(got[i], want) << "step " << step << " at " << offset + i;
      }
    }
  }
  ASSERT_EQ(dos::close(f), dos::ok);
  const std::string disk = slurp(c() + "/MODEL.BIN");
  // Checked before the contents, because std::equal with one end only would read past a shorter
  // string.
  ASSERT_EQ(disk.size(), model.size());
  EXPECT_TRUE(std::equal(model.begin(), model.end(), reinterpret_cast<const unsigned char*>(disk.data())));
}

TEST_F(DosTest, ChunkedCopyAsTheConverterDoesIt) {
  std::string source(3 * 1024 * 1024 + 77, '\0');
  std::mt19937 random(99);
  for (char& ch : source) ch = static_cast<char>(random());
  put(c() + "/src.bin", source);
  dos::File in, out;
  ASSERT_EQ(dos::open(in, "SRC.BIN", dos::OpenMode::binaryAccess), dos::ok);
  // The third argument names the source, so that a destination which is the same file can be
  // refused before anything is written.
  ASSERT_EQ(dos::createTemporary(out, "DST.OVX", "SRC.BIN"), dos::ok);
  std::vector<unsigned char> header(254, 0x11);
  ASSERT_EQ(dos::writeAt(out, 1, header.data(), header.size()), dos::ok);
  const unsigned char address[2] = {0x01, 0x08};
  ASSERT_EQ(dos::writeAt(out, 255, address, 2), dos::ok);
  const auto n = static_cast<std::int64_t>(source.size());
  unsigned char chunk[254];
  std::int64_t i = 1;
  while (i <= n) {
    // Copies blocks of 254 bytes while more than 256 bytes are left, and the rest byte by byte.
    // This mixes two request sizes, and single-byte calls must work as reliably as whole blocks.
    const std::size_t size = n - i > 255 ? 254 : 1;
    ASSERT_EQ(dos::readAt(in, i, chunk, size), dos::ok);
    // The header fills positions 1 to 254 and the address 255 and 256, so source byte i goes to
    // 256 + i and the first lands at 257. The result is 256 bytes longer than the source.
    ASSERT_EQ(dos::writeAt(out, 256 + i, chunk, size), dos::ok);
    i += static_cast<std::int64_t>(size);
  }
  ASSERT_EQ(dos::close(in), dos::ok);
  ASSERT_EQ(dos::commitTemporary(out), dos::ok);
  const std::string result = slurp(c() + "/DST.OVX");
  ASSERT_EQ(result.size(), source.size() + 256);
  EXPECT_EQ(result.substr(0, 254), std::string(254, '\x11'));
  EXPECT_EQ(result.substr(254, 2), "\x01\x08");
  EXPECT_TRUE(result.compare(256, std::string::npos, source) == 0);
}

TEST_F(DosTest, AFileShortenedWhileReadFailsInsteadOfCrashing) {
  put(c() + "/long.bin", std::string(4 << 20, 'x'));
  dos::File f;
  ASSERT_EQ(dos::open(f, "LONG.BIN", dos::OpenMode::readOnly), dos::ok);
  unsigned char chunk[254];
  std::int64_t position = 1;
  // Reads the first half of the 4 MiB in order, which gives the layer every reason to have read or
  // mapped data ahead when the file shrinks.
  for (; position < (2 << 20); position += 254) ASSERT_EQ(dos::readAt(f, position, chunk, 254), dos::ok);
  ASSERT_EQ(truncate((c() + "/long.bin").c_str(), 0), 0);
  int e = dos::ok;
  // The first reads after the cut may still be served from data already fetched, so up to 2000 of
  // them are allowed before the fault has to appear. A crash by signal would end the whole test
  // program.
  for (int i = 0; i < 2000 && e == dos::ok; ++i, position += 254) e = dos::readAt(f, position, chunk, 254);
  EXPECT_EQ(e, dos::readFault);
  // Afterwards the file reads as what it is now: empty.
  chunk[0] = 1;
  // The fault is reported once. After it the file has length 0, so the same position lies past the
  // end and reads as zeros.
  EXPECT_EQ(dos::readAt(f, position, chunk, 254), dos::ok);
  EXPECT_EQ(chunk[0], 0);
  EXPECT_EQ(dos::close(f), dos::ok);
}

TEST_F(DosTest, TwoHandlesOnOneFileSeeEachOther) {
  put(c() + "/shared.bin", std::string(100000, 'a'));
  dos::File reader, writer;
  ASSERT_EQ(dos::open(reader, "SHARED.BIN", dos::OpenMode::readOnly), dos::ok);
  unsigned char byte = 0;
  ASSERT_EQ(dos::readAt(reader, 50000, &byte, 1), dos::ok);  // fills its read-ahead
  ASSERT_EQ(dos::open(writer, "C:\\SHARED.BIN", dos::OpenMode::binaryAccess), dos::ok);
  const unsigned char b = 'b';
  // Twenty single bytes from position 49990 to 50009, likely to stay in the writer's buffer. The
  // writer isn't closed before the next read.
  for (std::int64_t p = 49990; p < 50010; ++p) ASSERT_EQ(dos::writeAt(writer, p, &b, 1), dos::ok);
  // The reader had this byte in its read-ahead as 'a'. It has to drop that and also see what the
  // other handle hasn't yet passed to the host.
  ASSERT_EQ(dos::readAt(reader, 50000, &byte, 1), dos::ok);
  EXPECT_EQ(byte, 'b');
  EXPECT_EQ(dos::close(writer), dos::ok);
  EXPECT_EQ(dos::close(reader), dos::ok);
}

TEST_F(DosTest, TextFiles) {
  put(c() + "/list.txt", "old contents that are longer");
  dos::File f;
  // Unlike the binary open, this empties an existing file; otherwise the tail of the longer old
  // text would remain.
  ASSERT_EQ(dos::createText(f, "LIST.TXT"), dos::ok);
  EXPECT_EQ(dos::writeText(f, "10 PRINT \"A\"", true), dos::ok);
  EXPECT_EQ(dos::writeText(f, "", true), dos::ok);
  // Built with an explicit length because of the zero byte inside. The bytes go out as they are,
  // 0xC4 included, with no conversion to UTF-8.
  EXPECT_EQ(dos::writeText(f, std::string("C\0\xC4", 3), false), dos::ok);
  EXPECT_EQ(dos::close(f), dos::ok);
  // The flag adds CR and LF after the text: 12 + 2 bytes for the first line, 2 for the empty one
  // and 3 for the last without an end, 19 in all.
  EXPECT_EQ(slurp(c() + "/list.txt"), std::string("10 PRINT \"A\"\r\n\r\nC\0\xC4", 19));
  ASSERT_EQ(dos::createText(f, "C:\\NEW.BAS"), dos::ok);
  EXPECT_EQ(dos::close(f), dos::ok);
  EXPECT_TRUE(fs::exists(c() + "/NEW.BAS"));
  EXPECT_EQ(dos::createText(f, "C:\\NODIR\\X.BAS"), dos::pathNotFound);
}

TEST_F(DosTest, WriteFailuresAreDiskFull) {
  // /dev/full: the buffered write is accepted, close reports the failure.
  dos::File f;
  // This device accepts an open, but each write to it fails for lack of space. Since the data are
  // buffered, the error can surface only when they are flushed, so callers must check the result
  // of close.
  ASSERT_EQ(dos::open(f, "Z:\\DEV\\FULL", dos::OpenMode::binaryAccess), dos::ok);
  const auto data = bytesOf("data");
  EXPECT_EQ(dos::writeAt(f, 1, data.data(), data.size()), dos::ok);
  EXPECT_EQ(dos::close(f), dos::diskFull);
  // A device is written in place, never replaced.
  ASSERT_EQ(dos::createTemporary(f, "Z:\\DEV\\FULL", ""), dos::ok);
  EXPECT_EQ(dos::writeAt(f, 1, data.data(), data.size()), dos::ok);
  EXPECT_EQ(dos::commitTemporary(f), dos::diskFull);
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  // Still a character device: the commit wrote to it and did not rename a regular file over it.
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A file size limit gives EFBIG, which must not kill the program.
  put(c() + "/keep.ovx", "old");
  // The limit can't be raised again once the hard value is lowered, so it is set in a child
  // process and leaves the test program alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Soft and hard limit of 64 KiB. The host sends SIGXFSZ when a write goes beyond it, which by
    // default kills the process, so the layer must have that signal under control for EFBIG to be
    // seen.
    const rlimit limit{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    dos::File big, temporary;
    std::vector<unsigned char> block(254, 7);
    int e = dos::open(big, "C:\\BIG.BIN", dos::OpenMode::binaryAccess);
    // Up to 5000 blocks of 254 bytes are 1,270,000 bytes, far beyond the limit, so the failure
    // appears even when the layer buffers a good deal first.
    for (int i = 0; e == dos::ok && i < 5000; ++i) e = dos::writeAt(big, 1 + i * 254, block.data(), block.size());
    const int closed = dos::close(big);
    int committed = dos::createTemporary(temporary, "C:\\KEEP.OVX", "");
    for (int i = 0; committed == dos::ok && i < 5000; ++i)
      committed = dos::writeAt(temporary, 1 + i * 254, block.data(), block.size());
    if (committed == dos::ok)
      committed = dos::commitTemporary(temporary);
    else
      dos::discardTemporary(temporary);
    // _exit ends the child without running destructors, the fixture's tear-down or the test
    // framework, which would otherwise remove the scratch tree under the parent. The three results
    // are folded into the exit status.
    _exit(e == dos::diskFull && closed == dos::diskFull && committed == dos::diskFull ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal hasn't exited in this sense, and the message then names the signal.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The failed temporary must not have touched the file it was to replace, and no temporary may be
  // left over. BIG.BIN stays, as it was written in place.
  EXPECT_EQ(slurp(c() + "/keep.ovx"), "old");
  EXPECT_EQ(hostNames(c()), (std::vector<std::string>{"BIG.BIN", "keep.ovx"}));
}

TEST_F(DosTest, TemporaryFiles) {
  put(c() + "/dest.ovx", "old");
  // An unusual mode, so that it can be recognised after the commit: the new contents must take
  // over the permissions of the file they replace.
  chmod((c() + "/dest.ovx").c_str(), 0640);
  dos::File f;
  ASSERT_EQ(dos::createTemporary(f, "DEST.OVX", ""), dos::ok);
  EXPECT_EQ(dos::testing::temporaryDestinationOf(f), c() + "/dest.ovx");
  EXPECT_EQ(f.dosPath(), "C:\\DEST.OVX");
  const auto data = bytesOf("new data");
  ASSERT_EQ(dos::writeAt(f, 1, data.data(), data.size()), dos::ok);
  EXPECT_EQ(slurp(c() + "/dest.ovx"), "old");  // untouched until commit
  // Until commit the temporary has no name, or where the host cannot make
  // such a file, a hidden one.
  EXPECT_EQ(search("C:\\*.*", 0x02).size(), dos::testing::isUnnamed(f) ? 1u : 2u);
  EXPECT_EQ(search("C:\\*.*", 0), (std::vector<std::string>{"DEST.OVX"}));
  ASSERT_EQ(dos::commitTemporary(f), dos::ok);
  EXPECT_EQ(slurp(c() + "/dest.ovx"), "new data");
  struct stat st {};
  ASSERT_EQ(stat((c() + "/dest.ovx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(hostNames(c()), (std::vector<std::string>{"dest.ovx"}));

  // A new destination gets the usual permission bits.
  const mode_t mask = umask(022);
  ASSERT_EQ(dos::createTemporary(f, "FRESH.OVX", ""), dos::ok);
  ASSERT_EQ(dos::commitTemporary(f), dos::ok);
  umask(mask);
  ASSERT_EQ(stat((c() + "/FRESH.OVX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // Discarded, or dropped without commit: the destination is as it was.
  ASSERT_EQ(dos::createTemporary(f, "DEST.OVX", ""), dos::ok);
  ASSERT_EQ(dos::writeAt(f, 1, data.data(), 3), dos::ok);
  dos::discardTemporary(f);
  {
    // Goes out of scope without commit or discard, so its destructor has to do the clean-up.
    dos::File dropped;
    ASSERT_EQ(dos::createTemporary(dropped, "DEST.OVX", ""), dos::ok);
    ASSERT_EQ(dos::writeAt(dropped, 1, data.data(), 3), dos::ok);
  }
  EXPECT_EQ(slurp(c() + "/dest.ovx"), "new data");
  EXPECT_EQ(hostNames(c()), (std::vector<std::string>{"FRESH.OVX", "dest.ovx"}));

  // A link stays a link; the file it points at gets the new contents.
  put(d() + "/target.ovx", "target");
  fs::create_symlink(d() + "/target.ovx", c() + "/link.ovx");
  // The contents must go to the link's target. A rename onto the name in C: would replace the link
  // and leave target.ovx with its old text.
  ASSERT_EQ(dos::createTemporary(f, "LINK.OVX", ""), dos::ok);
  ASSERT_EQ(dos::writeAt(f, 1, data.data(), data.size()), dos::ok);
  ASSERT_EQ(dos::commitTemporary(f), dos::ok);
  EXPECT_TRUE(fs::is_symlink(c() + "/link.ovx"));
  EXPECT_EQ(slurp(d() + "/target.ovx"), "new data");

  fs::create_directories(c() + "/dir");
  EXPECT_EQ(dos::createTemporary(f, "DIR", ""), dos::accessDenied);
  EXPECT_EQ(dos::createTemporary(f, "NODIR\\X.OVX", ""), dos::pathNotFound);
  // The two failed creates left no temporary open, so there is nothing to commit.
  EXPECT_EQ(dos::commitTemporary(f), dos::invalidHandle);
}

TEST_F(DosTest, SameFileThroughAnySpelling) {
  put(c() + "/greatgame.prg", "data");
  put(c() + "/Single.Prg", "data");
  fs::create_symlink(c() + "/greatgame.prg", d() + "/link.prg");
  fs::create_directories(c() + "/sub");
  struct Case {
    const char* source;
    const char* destination;
  };
  const std::vector<Case> cases = {
      {"GREATGAME.PRG", "C:\\GREATG~1.PRG"},    {"D:\\LINK.PRG", "C:\\GREATG~1.PRG"},
      {"C:\\GREATG~1.PRG", "D:\\LINK.PRG"},     {"single.prg", "C:\\SINGLE.PRG"},
      {"SUB\\..\\SINGLE.PRG", "c:/single.prg"},
  };
  // Taken before the refused calls, so that a temporary created and then forgotten would show up.
  const auto before = hostNames(c());
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.source) + " -> " + k.destination);
    // The pairs differ in case, alias, drive, link and path, so comparing the text isn't enough.
    // Writing to such a destination would destroy the source while it is being read.
    EXPECT_TRUE(dos::isSameFile(k.source, k.destination));
    dos::File f;
    EXPECT_EQ(dos::createTemporary(f, k.destination, k.source), dos::sameFile);
    // -1 means the handle stayed closed: the refusal comes before any file is opened.
    EXPECT_EQ(dos::testing::descriptorOf(f), -1);
  }
  EXPECT_EQ(hostNames(c()), before);
  EXPECT_FALSE(dos::isSameFile("C:\\GREATG~1.PRG", "C:\\SINGLE.PRG"));
  EXPECT_FALSE(dos::isSameFile("C:\\GREATG~1.PRG", "C:\\MISSING.PRG"));
  EXPECT_EQ(std::string(dos::errorText(dos::sameFile)), "Source and destination are the same file");
}

// ----------------------------------------------------------- command line ---

bool testSwitch(std::string_view word) {
  // Decides for commandTail which words are switches and not host paths. /N: counts by its first
  // three characters, since its value follows directly.
  return word == "/P" || word == "/p" || word == "/?" || word.substr(0, 3) == "/N:" || word.substr(0, 3) == "/n:";
}

TEST_F(DosTest, CommandTail) {
  // commandTail resolves "~" by HOME, and as that is the root of C: the words beginning with it
  // come out on C:.
  setenv("HOME", c().c_str(), 1);
  std::string dosScratch = scratch;  // a valid 8.3 name below /tmp, its own DOS name
  // Turns the host path into the DOS path below Z:. The cast keeps toupper within the range it is
  // defined for.
  for (char& ch : dosScratch) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  put(c() + "/dl/game.t64", "x");
  put(c() + "/My Games/level.prg", "x");
  put(c() + "/my game.prg", "x");
  struct Case {
    std::vector<std::string> words;
    std::string tail;
  };
  // An existing host path becomes its DOS name, while the last part of one still to be created
  // keeps the typed case. A word such as "nodir/x.prg" is ambiguous when nothing of that name
  // exists and is passed on unchanged. Characters without a CP437 form become "_", and words that
  // still hold a space are quoted.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"game.prg", "game.ovx"}, "game.prg game.ovx"},
      {{c() + "/dl/game.t64", "g.ovx"}, "C:\\DL\\GAME.T64 g.ovx"},
      {{c() + "/My Games/level.prg"}, "C:\\MYGAME~1\\LEVEL.PRG"},
      {{c() + "/dl/New.ovx"}, "C:\\DL\\New.ovx"},
      {{"dl/"}, "DL"},
      {{"./dl/game.t64"}, "DL\\GAME.T64"},
      {{"nodir/x.prg"}, "nodir/x.prg"},
      // A switch with a space stays one word, quoted from its ":" on; "/x" is no
      // path while nothing of that name exists.
      {{"/P", "/n:My Name", "/x"}, "/P /n:\"My Name\" /x"},
      {{"/n:\"My Name\""}, "/n:\"My Name\""},  // quoted the DOS way already
      {{"\xC3\x84.prg", "\xE2\x82\xAC"}, "\x8E.prg _"},
      {{"my game.prg"}, "MYGAME~1.PRG"},
      // Still to be created: quoted, so the program's word split keeps it whole.
      {{"not here.prg"}, "\"not here.prg\""},
      {{c() + "/dl/new game.ovx"}, "\"C:\\DL\\new game.ovx\""},
      // Plainly host paths, missing or not: on the drive that holds them.
      {{scratch + "/nope/dir"}, "Z:" + dosScratch + "\\NOPE\\DIR"},
      {{c() + "/nope/x.prg", "o.ovx"}, "C:\\NOPE\\X.PRG o.ovx"},
      {{d() + "/no pe/x.prg"}, "\"D:\\NO PE\\X.PRG\""},
      {{"./nope/x"}, "NOPE\\X"},
      {{"../nope/x"}, "Z:" + dosScratch + "\\NOPE\\X"},
      {{"~/nope/x"}, "C:\\NOPE\\X"},
      {{"~/dl/game.t64"}, "C:\\DL\\GAME.T64"},
      {{"nope/x"}, "nope/x"},  // could be a DOS path: left to the program
  };
  for (const Case& k : cases) {
    // The first element stands for the program name and doesn't appear in the tail. The pointers
    // lead into the words of the case, which outlive the call.
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (const auto& w : k.words) argv.push_back(const_cast<char*>(w.c_str()));
    SCOPED_TRACE(k.tail);
    EXPECT_EQ(dos::commandTail(static_cast<int>(argv.size()), argv.data(), testSwitch), k.tail);
  }
}

TEST_F(DosTest, TypedSpellingIsKeptOnCreate) {
  put(c() + "/game.prg", "x");
  fs::create_directories(c() + "/dl");
  const std::string path = c() + "/dl/Other.Ovx";
  char* argv[] = {const_cast<char*>("oxconv"), const_cast<char*>("game.prg"), const_cast<char*>("Game.Ovx"),
                  const_cast<char*>(path.c_str())};
  // The call does more than build the text: it also remembers how the names were typed, which the
  // creates below depend on.
  const std::string tail = dos::commandTail(4, argv, testSwitch);
  EXPECT_EQ(tail, "game.prg Game.Ovx C:\\DL\\Other.Ovx");

  // The program upper-cases its command text; the files still get the typed names.
  dos::File f;
  // The program asks in upper case and the file isn't there yet, so the remembered spelling
  // Game.Ovx is used for it. An existing file would keep its own name.
  ASSERT_EQ(dos::createTemporary(f, "GAME.OVX", "GAME.PRG"), dos::ok);
  ASSERT_EQ(dos::commitTemporary(f), dos::ok);
  EXPECT_TRUE(fs::exists(c() + "/Game.Ovx"));
  ASSERT_EQ(dos::open(f, "C:\\DL\\OTHER.OVX", dos::OpenMode::binaryAccess), dos::ok);
  EXPECT_EQ(dos::testing::hostPathOf(f), c() + "/dl/Other.Ovx");
  EXPECT_EQ(dos::close(f), dos::ok);
  // An existing file is found as it is; a name nobody typed keeps the program's spelling.
  std::string host;
  // Reading and existing files aren't affected: the name on disk decides. OTHER.PRG was never
  // typed, since the typed one ended in .Ovx, and it stays in upper case.
  ASSERT_EQ(dos::dosToHostPath("GAME.PRG", host), dos::ok);
  EXPECT_EQ(host, c() + "/game.prg");
  ASSERT_EQ(dos::dosToHostPath("OTHER.PRG", host), dos::ok);
  EXPECT_EQ(host, c() + "/OTHER.PRG");
}

TEST_F(DosTest, QuotedNameWithASpaceIsCreatedAsTyped) {
  char* argv[] = {const_cast<char*>("oxconv"), const_cast<char*>("my game.ovx")};
  ASSERT_EQ(dos::commandTail(2, argv, testSwitch), "\"my game.ovx\"");
  // The converter upper-cases its command text and keeps the quotes in the name.
  dos::File f;
  // The quotes arrive as part of the name and must not end up on disk. Without them the
  // upper-cased name matches the typed "my game.ovx", whose spelling is used.
  ASSERT_EQ(dos::createTemporary(f, "\"MY GAME.OVX\"", ""), dos::ok);
  ASSERT_EQ(dos::commitTemporary(f), dos::ok);
  EXPECT_TRUE(fs::exists(c() + "/my game.ovx"));
  std::string host;
  // The same quoted name has to find the file again once it exists.
  ASSERT_EQ(dos::dosToHostPath("\"MY GAME.OVX\"", host), dos::ok);
  EXPECT_EQ(host, c() + "/my game.ovx");
}

// ----------------------------------------------------------------- drives ---

TEST_F(DosTest, MountTableFromTheEnvironment) {
  fs::create_directories(scratch + "/e");
  struct Case {
    const char* what;
    // Empty means HOME is unset, which differs from a home that can't be used.
    std::optional<std::string> home;
    std::string drives;
    std::vector<std::pair<char, std::string>> mounts;
  };
  // C: comes from HOME and Z: is the root; ORVEX_DRIVES adds entries separated by ":" and may
  // replace C:. A slash at the end of a directory is dropped and letters are upper-cased. A home
  // that is the root or relative gives no C:, but "C=/" written out does. The table is in the
  // order of the letters.
  const std::vector<Case> cases = {
      {"home and Z", c(), "", {{'C', c()}, {'Z', "/"}}},
      {"extra drives, lower case letter, empty items skipped",
       c() + "/",
       "D=" + d() + "::e=" + scratch + "/e/:",
       {{'C', c()}, {'D', d()}, {'E', scratch + "/e"}, {'Z', "/"}}},
      {"C replaced", c(), "C=" + d(), {{'C', d()}, {'Z', "/"}}},
      {"C on the root, given", c(), "C=/", {{'C', "/"}, {'Z', "/"}}},
      {"home unset", std::nullopt, "", {{'Z', "/"}}},
      {"home is the root", "/", "", {{'Z', "/"}}},
      {"home relative", "relative/home", "", {{'Z', "/"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.home)
      setenv("HOME", k.home->c_str(), 1);
    else
      unsetenv("HOME");
    setenv("ORVEX_DRIVES", k.drives.c_str(), 1);
    // Reads both variables again, so each case starts from its own settings and not from the table
    // of the previous one.
    dos::initialise();
    std::vector<std::pair<char, std::string>> got;
    for (const auto& m : dos::mounts()) got.emplace_back(m.letter, m.root);
    EXPECT_EQ(got, k.mounts);
  }
}

TEST_F(DosTest, DriveSettingsThatCannotBeRightEndTheProgram) {
  setenv("HOME", c().c_str(), 1);
  put(scratch + "/file", "x");
  struct Case {
    std::string drives;
    std::string entry;  // the entry the report names
    std::string why;
  };
  // Each entry has one fault, and the report has to quote that entry as typed. In the second and
  // fifth case the entry before it is valid, so the check must not stop at the first one, and what
  // was valid must not be mounted either.
  const std::vector<Case> cases = {
      {"C=relative", "C=relative", "absolute path"},
      {"D=" + d() + ":E=" + scratch + "/file", "E=" + scratch + "/file", "not an existing directory"},
      {"D=/etc/passwd", "D=/etc/passwd", "not an existing directory"},
      {"D=" + scratch + "/missing", "D=" + scratch + "/missing", "not an existing directory"},
      {"D=" + d() + ":d=" + c(), "d=" + c(), "drive given twice"},
      {"bad", "bad", "absolute path"},
      {"=/x", "=/x", "absolute path"},
      {"DD=/", "DD=/", "absolute path"},
      {"1=/", "1=/", "absolute path"},
      {"D=", "D=", "absolute path"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.drives);
    setenv("ORVEX_DRIVES", k.drives.c_str(), 1);
    // Sets a known table before the call that fails, so the check at the end can show that it was
    // left as it was.
    mountScratch();
    try {
      dos::initialise();
      ADD_FAILURE() << "no failure report";
    } catch (const dos::ProgramExit& exit) {
      EXPECT_EQ(exit.status, 1);
      // A result of 0 means the report begins with this text; the reason follows in brackets.
      EXPECT_EQ(exit.report.find("Invalid ORVEX_DRIVES entry: " + k.entry + " ("), 0u) << exit.report;
      EXPECT_NE(exit.report.find(k.why), std::string::npos) << exit.report;
    }
    // Nothing of the settings was mounted.
    std::vector<char> letters;
    for (const auto& m : dos::mounts()) letters.push_back(m.letter);
    EXPECT_EQ(letters, (std::vector<char>{'C', 'D', 'Z'}));
  }
}

TEST_F(DosTest, CurrentDriveFromTheWorkingDirectory) {
  fs::create_directories(c() + "/inner/deep");
  fs::create_directories(d() + "/sub");
  struct Case {
    std::string cwd;
    int drive;
    std::string directory;
  };
  // currentDrive counts from 0 for A:, so C: is 2, D: is 3 and Z: is 25.
  const std::vector<Case> cases = {
      {c(), 2, ""},
      {c() + "/inner/deep", 2, "INNER\\DEEP"},  // inside C: and E:, C: wins
      {d() + "/sub", 3, "SUB"},
      {scratch, 25, ""},  // only Z: holds it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cwd);
    // The working directory must be set first, because mountDrives derives the current drive and
    // the directories from it.
    ASSERT_EQ(chdir(k.cwd.c_str()), 0);
    dos::mountDrives({{'C', c()}, {'D', d()}, {'E', c() + "/inner"}, {'Z', "/"}});
    EXPECT_EQ(dos::currentDrive(), k.drive);
    std::string directory;
    ASSERT_EQ(dos::currentDirectory(0, directory), dos::ok);
    std::string expected = k.directory;
    // The name of the scratch directory changes from run to run, so its expected path is worked
    // out here. The three characters removed are "Z:\", as a current directory is given without
    // drive and leading backslash.
    if (k.drive == 25) {
      ASSERT_TRUE(dos::hostToDosPath(k.cwd, expected));
      expected.erase(0, 3);
    }
    EXPECT_EQ(directory, expected);
  }
  // Other drives start in their root, or where the working directory lies in them.
  ASSERT_EQ(chdir((c() + "/inner/deep").c_str()), 0);
  dos::mountDrives({{'C', c()}, {'D', d()}, {'E', c() + "/inner"}});
  std::string directory;
  // Here drives count from 1 for A:, with 0 for the current one, so 5 is E: and 4 is D:. E: lies
  // on inner, and the working directory inner/deep is therefore DEEP in it.
  ASSERT_EQ(dos::currentDirectory(5, directory), dos::ok);
  EXPECT_EQ(directory, "DEEP");
  ASSERT_EQ(dos::currentDirectory(4, directory), dos::ok);
  EXPECT_EQ(directory, "");
  EXPECT_EQ(dos::currentDirectory(17, directory), dos::invalidDrive);
  dos::mountDrives({{'D', d()}});
  EXPECT_EQ(dos::currentDrive(), 3);  // no drive holds it: the first mount
}

TEST_F(DosTest, DirectoriesPerDrive) {
  fs::create_directories(c() + "/games/c64");
  fs::create_directories(d() + "/sub");
  put(c() + "/file.txt", "x");
  ASSERT_EQ(dos::changeDirectory("GAMES"), dos::ok);
  EXPECT_EQ(workingDirectory(), c() + "/games");
  ASSERT_EQ(dos::changeDirectory("C64"), dos::ok);
  ASSERT_EQ(dos::changeDirectory("D:\\SUB"), dos::ok);
  // D: isn't the current drive, so its new directory is just remembered. The host's working
  // directory moves when the current drive does.
  EXPECT_EQ(workingDirectory(), c() + "/games/c64");  // another drive: only its own directory
  std::string directory;
  ASSERT_EQ(dos::currentDirectory(4, directory), dos::ok);
  EXPECT_EQ(directory, "SUB");
  ASSERT_EQ(dos::currentDirectory(0, directory), dos::ok);
  EXPECT_EQ(directory, "GAMES\\C64");

  // Returns the drive that is current afterwards. A number without a mount is no error: the return
  // value and the current drive stay at 3.
  EXPECT_EQ(dos::selectDrive(3), 3);
  EXPECT_EQ(dos::currentDrive(), 3);
  EXPECT_EQ(workingDirectory(), d() + "/sub");
  EXPECT_EQ(dos::selectDrive(16), 3);  // Q: is no drive
  EXPECT_EQ(dos::selectDrive(99), 3);
  std::string host;
  ASSERT_EQ(dos::dosToHostPath("C:X.PRG", host), dos::ok);
  // "C:" without a backslash means the directory remembered for C:, even while D: is current.
  EXPECT_EQ(host, c() + "/games/c64/X.PRG");
  EXPECT_EQ(dos::selectDrive(2), 2);
  EXPECT_EQ(workingDirectory(), c() + "/games/c64");

  struct Case {
    const char* path;
    int error;
    const char* after;  // current directory of C: afterwards
  };
  // The cases run in order and build on each other. A failed change has to leave the directory
  // where it was, which is why the empty path and NODIR are tried from the root reached just
  // before.
  const std::vector<Case> cases = {
      {"..\\..\\..\\..", dos::ok, ""},  // ".." stays in the root
      {"\\GAMES\\C64\\", dos::ok, "GAMES\\C64"},
      {"C:\\", dos::ok, ""},
      {"NODIR", dos::pathNotFound, ""},
      {"FILE.TXT", dos::pathNotFound, ""},
      {"", dos::pathNotFound, ""},
      {"Q:\\", dos::invalidDrive, ""},
      {"c:/games", dos::ok, "GAMES"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(dos::changeDirectory(k.path), k.error);
    // Number 3 is C: in the count from 1, asked for by number so that the check doesn't depend on
    // which drive is current.
    ASSERT_EQ(dos::currentDirectory(3, directory), dos::ok);
    EXPECT_EQ(directory, k.after);
  }
  EXPECT_EQ(workingDirectory(), c() + "/games");
}

TEST(DosDrives, ClusterArithmetic) {
  struct Case {
    std::uint64_t bytes;
    std::uint64_t block;
    bool exact;
  };
  // The free space is told as a product of three 16-bit numbers, which can't express every value.
  // 65521 * 65519 has two factors that just fit; a prime number of blocks above 65535 has none, so
  // the result must be a little smaller.
  const std::vector<Case> cases = {
      {0, 4096, true},
      {4096 * 100, 4096, true},
      {std::uint64_t{1} << 40, 4096, true},
      {std::uint64_t{4096} * 4294967291ull, 4096, false},  // a prime number of blocks
      {std::uint64_t{512} * 65521 * 65519, 512, true},
      {std::uint64_t{65536} * 12345, 65536, true},
      {123456789, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    const dos::FreeSpace s = dos::detail::clusterArithmetic(k.bytes, k.block);
    // Widened before multiplying: three factors of up to 65535 need 48 bits.
    const std::uint64_t product = std::uint64_t{s.sectorsPerCluster} * s.freeClusters * s.bytesPerSector;
    // The result may be too low but not too high, or a program would try to write more than fits.
    // The bound below keeps the loss under a hundredth of a percent.
    EXPECT_LE(product, k.bytes);
    if (k.exact) {
      EXPECT_EQ(product, k.bytes);
    }
    EXPECT_GE(static_cast<double>(product), static_cast<double>(k.bytes) * 0.9999);
    // A zero factor would make the product zero whatever the others say, and programs divide by
    // these numbers.
    EXPECT_NE(s.sectorsPerCluster, 0);
    EXPECT_NE(s.bytesPerSector, 0);
  }
  // More than 65535 cubed can't be expressed, so each of the three fields stays at its maximum.
  const dos::FreeSpace huge = dos::detail::clusterArithmetic(~std::uint64_t{0}, 4096);
  EXPECT_EQ(huge.sectorsPerCluster, 0xFFFF);
  EXPECT_EQ(huge.freeClusters, 0xFFFF);
  EXPECT_EQ(huge.bytesPerSector, 0xFFFF);
}

TEST_F(DosTest, FreeSpaceAndSerialOfDrives) {
  // 17 is Q:, which isn't mounted, and 27 lies beyond Z:. There is no error code in the result, so
  // 0xFFFF sectors per cluster marks an invalid drive.
  EXPECT_EQ(dos::freeSpace(17).sectorsPerCluster, 0xFFFF);  // Q:
  EXPECT_EQ(dos::freeSpace(27).sectorsPerCluster, 0xFFFF);
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(c().c_str(), &vfs), 0);
  // f_bavail counts the blocks an ordinary user may still take, in units of f_frsize. Doubles
  // avoid any overflow in the product.
  const double bytes = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
  // 0 is the current drive and 3 is C:, which are the same here, so both must agree with the host.
  for (const int drive : {0, 3}) {
    const dos::FreeSpace s = dos::freeSpace(drive);
    const double product = static_cast<double>(s.sectorsPerCluster) * s.freeClusters * s.bytesPerSector;
    // Beyond this limit the three fields saturate and no longer follow the host's number, so the
    // comparison is left out.
    if (bytes < 65535.0 * 65535.0 * 65535.0) {
      // Free space may move a little between the two queries.
      EXPECT_NEAR(product, bytes, bytes * 0.01 + 1e6);
    }
  }
  // A recognisable value that has to survive the failed call: on an error the output isn't
  // touched.
  std::uint32_t serial = 0x12345678;
  EXPECT_EQ(dos::volumeSerial(17, serial), dos::invalidDrive);
  EXPECT_EQ(serial, 0x12345678u);
  ASSERT_EQ(dos::volumeSerial(3, serial), dos::ok);
  struct statfs fsInfo {};
  ASSERT_EQ(statfs(c().c_str(), &fsInfo), 0);
  // The file system identifier consists of two integers whose member names differ between systems,
  // so they are copied out as bytes. The serial number is the two combined by exclusive or.
  int halves[2];
  std::memcpy(halves, &fsInfo.f_fsid, sizeof halves);
  EXPECT_EQ(serial, static_cast<std::uint32_t>(halves[0]) ^ static_cast<std::uint32_t>(halves[1]));
}

// --------------------------------------------------------------- failures ---

TEST(DosFailures, ErrorTexts) {
  struct Case {
    int error;
    const char* text;
  };
  // A code without a text of its own is printed with its number, so no error ends in an empty
  // message.
  const std::vector<Case> cases = {
      {dos::fileNotFound, "File not found"},
      {dos::pathNotFound, "Path not found"},
      {dos::tooManyOpenFiles, "Too many open files"},
      {dos::accessDenied, "Access denied"},
      {dos::invalidHandle, "Invalid handle"},
      {dos::invalidDrive, "Invalid drive"},
      {dos::noMoreFiles, "No more files"},
      {dos::notReady, "Disk not ready"},
      {dos::writeFault, "Write fault"},
      {dos::readFault, "Read fault"},
      {dos::diskFull, "Disk full"},
      {dos::fileExists, "File exists"},
      {dos::sameFile, "Source and destination are the same file"},
      {77, "DOS error 77"},
  };
  for (const Case& k : cases) EXPECT_EQ(std::string(dos::errorText(k.error)), k.text);

  struct Errno {
    int host;
    int error;
  };
  // Several host errors share one DOS code. A full disk, an exhausted quota and a file size limit
  // all come out as diskFull, so a program has one case to handle.
  const std::vector<Errno> mapped = {
      {ENOENT, dos::fileNotFound},     {ENOTDIR, dos::pathNotFound},    {EACCES, dos::accessDenied},
      {EPERM, dos::accessDenied},      {EROFS, dos::accessDenied},      {EISDIR, dos::accessDenied},
      {EMFILE, dos::tooManyOpenFiles}, {ENFILE, dos::tooManyOpenFiles}, {ENOSPC, dos::diskFull},
      {EDQUOT, dos::diskFull},         {EFBIG, dos::diskFull},          {ENXIO, dos::notReady},
      {ENODEV, dos::notReady},
  };
  for (const Errno& k : mapped) EXPECT_EQ(dos::detail::errorFromErrno(k.host), k.error) << k.host;
  // The second argument tells whether the failed operation was a write. EIO alone doesn't say, so
  // it decides between the two faults.
  EXPECT_EQ(dos::detail::errorFromErrno(EIO, false), dos::readFault);
  EXPECT_EQ(dos::detail::errorFromErrno(EIO, true), dos::writeFault);
}

// Runs a program body with standard error caught in a file.
std::string stderrOf(int (*body)(int, char**), int& status) {
  // Text still buffered from earlier must go to the real standard error before descriptor 2 is
  // redirected, or it would turn up in the caught output.
  std::fflush(stderr);
  char path[] = "/tmp/orvex-dos-stderr-XXXXXX";
  const int fd = mkstemp(path);
  // Keeps the original descriptor, which is put back below. Until then messages of the test
  // framework to standard error would land in the file too.
  const int saved = dup(2);
  dup2(fd, 2);
  char* argv[] = {const_cast<char*>("prog"), nullptr};
  // runProgram turns the ways in which a body can end into an exit status and a message, so
  // control comes back here even when the body calls endProgram.
  status = dos::runProgram("prog", body, 1, argv);
  // Has to come before the redirection is undone, so that what the program wrote reaches the file.
  std::fflush(stderr);
  dup2(saved, 2);
  ::close(saved);
  ::close(fd);
  std::string text = orvex::test::readHostFile(path);
  unlink(path);
  return text;
}

TEST(DosFailures, EndingAProgram) {
  struct Case {
    // A plain function pointer, as runProgram takes it. The lambdas below capture nothing and so
    // convert to it.
    int (*body)(int, char**);
    int status;
    const char* stderrText;
  };
  // Names in a report are CP437 inside the program and are converted for the terminal: 0x8E
  // becomes the two UTF-8 bytes C3 84. An exception for lack of memory is caught as well and gives
  // status 1 with a message of its own.
  const std::vector<Case> cases = {
      {[](int, char**) { return 0; }, 0, ""},
      {[](int, char**) -> int { dos::endProgram(); }, 0, ""},
      {[](int, char**) -> int { dos::endProgram(3); }, 3, ""},
      {[](int, char**) -> int { dos::failureReport(dos::fileNotFound, "C:\\X.PRG"); }, 1,
       "prog: File not found: C:\\X.PRG\n"},
      {[](int, char**) -> int { dos::failureReport(dos::diskFull, "C:\\\x8E.OVX"); }, 1,
       "prog: Disk full: C:\\\xC3\x84.OVX\n"},
      {[](int, char**) {
         // check returns when the code is ok and ends the program otherwise, so the second call
         // decides and the return below it isn't reached.
         dos::check(dos::ok, "nothing");
         dos::check(dos::accessDenied, "D:\\Y");
         return 0;
       },
       1, "prog: Access denied: D:\\Y\n"},
      {[](int, char**) -> int { throw std::bad_alloc(); }, 1, "prog: Out of memory\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stderrText);
    int status = -1;
    EXPECT_EQ(stderrOf(k.body, status), k.stderrText);
    EXPECT_EQ(status, k.status);
  }
  // Called without runProgram around it, the failure arrives as an exception and doesn't end the
  // process. Its report has neither the "prog: " in front nor the line end; runProgram adds both.
  try {
    dos::failureReport(dos::pathNotFound, "C:\\GAMES");
    FAIL();
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.report, "Path not found: C:\\GAMES");
  }
}

}  // namespace
