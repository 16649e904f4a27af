// The 8.3 alias rules: own names, aliases in the VFAT manner, and what holds
// for them across reads of a directory within one run.
#include "platform/names/alias_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/names/cp437.h"

namespace dos::detail {

namespace {

constexpr std::size_t none = NameIndex::none;

// The upper case of each byte an 8.3 name may hold (letters, digits, the
// punctuation DOS allows and the dot), 0 for the others. A table: every name
// of a directory is checked.
constexpr std::array<char, 256> shortNameUpperOf = [] {
  std::array<char, 256> upper{};
  for (char c = 'A'; c <= 'Z'; ++c)
    upper[static_cast<unsigned char>(c)] = upper[static_cast<unsigned char>(c - 'A' + 'a')] = c;
  for (char c = '0'; c <= '9'; ++c) upper[static_cast<unsigned char>(c)] = c;
  for (const char c : std::string_view("!#$%&'()-@^_`{}~.")) upper[static_cast<unsigned char>(c)] = c;
  return upper;
}();

// Characters DOS does not allow in a name at all.
bool isForbidden(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  return std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos;
}

// CP437 letters kept in an alias; other non-ASCII characters become '_'.
bool isCp437Letter(unsigned char c) { return (c >= 0x80 && c <= 0xA5) || c == 0xE1; }

char asciiUpper(char c) {
  const auto b = static_cast<unsigned char>(c);
  return static_cast<char>(b ^ (static_cast<unsigned char>(b - 'a') < 26 ? 0x20 : 0));
}

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

// The upper case of a valid 8.3 name into `upper`, and its length; 0 for
// any other name. One pass: every name of a directory is checked.
std::size_t shortNameUpper(std::string_view name, char (&upper)[12]) {
  if (name.empty() || name.size() > 12) return 0;
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = shortNameUpperOf[static_cast<unsigned char>(name[i])];
    if (c == 0) return 0;
    upper[i] = c;
    if (c == '.') {
      if (dot != std::string_view::npos) return 0;
      dot = i;
    }
  }
  if (dot == std::string_view::npos) return name.size() <= 8 ? name.size() : 0;
  const std::size_t ext = name.size() - dot - 1;
  return dot > 0 && dot <= 8 && ext > 0 && ext <= 3 ? name.size() : 0;
}

// Base and extension an alias is made from: CP437, upper case, no spaces,
// no leading dots, the extension after the last dot, forbidden characters as '_'.
void aliasBasis(std::string_view hostName, std::string& base, std::string& ext) {
  std::string s;
  for (const char ch : hostNameToCp437(hostName)) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ') continue;
    if (c >= 0x80 && !isCp437Letter(c)) c = '_';
    if (c != '.' && isForbidden(c)) c = '_';
    s += static_cast<char>(upperByte(c));
  }
  const std::size_t first = s.find_first_not_of('.');
  s.erase(0, first == std::string::npos ? s.size() : first);
  const std::size_t lastDot = s.rfind('.');
  if (lastDot == std::string::npos) {
    base = s;
    ext.clear();
  } else {
    base = s.substr(0, lastDot);
    ext = s.substr(lastDot + 1, 3);
  }
  std::erase(base, '.');
  if (base.empty()) base.assign(1, '_');
}

// Alias number n of a basis: the prefix shortened so that "~n" fits in 8.
std::string aliasCandidate(const std::string& base, const std::string& ext, unsigned long number) {
  char digits[24];
  const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  const std::size_t room = length < 7 ? 7 - length : 0;
  std::string candidate;
  candidate.reserve(12);
  candidate.append(base, 0, std::min(room, base.size())).append(1, '~').append(digits, length);
  if (!ext.empty()) candidate.append(1, '.').append(ext);
  return candidate;
}

std::uint64_t load64(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, 8);
  return w;
}

std::uint64_t load32(const char* p) {
  std::uint32_t w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

// The hash the index keeps of a key: whole words at a time, the keys being
// names; the tail read as overlapping words, or bytes below four.
std::uint32_t hashOf(std::string_view key) {
  const char* p = key.data();
  std::size_t n = key.size();
  std::uint64_t h = 0xCBF29CE484222325ull ^ n;
  for (; n > 8; n -= 8, p += 8) h = mix(h, load64(p));
  if (n >= 4) {
    h = mix(h, load32(p) | load32(p + n - 4) << 32);
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    h = mix(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
  }
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<std::uint32_t>(h ^ (h >> 29) ^ (h >> 32));
}

// A slot of the index: the position + 1 in its low half (0: free), the key's hash in its high half.
constexpr std::uint64_t positionBits = 0xFFFFFFFFull;
std::size_t positionIn(std::uint64_t slot) { return static_cast<std::size_t>(slot & positionBits) - 1; }
std::uint64_t slotFor(std::size_t position, std::uint32_t hash) {
  return static_cast<std::uint64_t>(hash) << 32 | static_cast<std::uint64_t>(position + 1);
}

// Inserts keys[position], whose hash is `hash`, as NameIndex::insert does.
std::size_t insertHashed(NameIndex& index, const std::vector<std::string>& keys, std::size_t position,
                         std::uint32_t hash);

// The slot holding a key equal to `key`, or the free slot where it would go.
std::size_t locate(const NameIndex& index, const std::vector<std::string>& keys, std::string_view key,
                   std::uint32_t hash) {
  const std::size_t mask = index.slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = index.slots[slot];
    if (entry == 0) return slot;
    if (entry >> 32 == hash && keys[positionIn(entry)] == key) return slot;
  }
}

void retire(NameTable& table, const std::string& dosName, bool alias) {
  auto [it, fresh] = table.retired.emplace(dosName, alias);
  if (!fresh) it->second = it->second || alias;
}

bool retiredAlias(const NameTable& table, const std::string& name) {
  const auto it = table.retired.find(name);
  return it != table.retired.end() && it->second;
}

// The valid 8.3 names among `names` that share their upper case with another
// name there (case keeps length and characters, so only valid names can, and
// only where one of the two has lower-case letters). `upper` gets the upper
// case of every valid name, "" for the others, and `hashes` the index's hash
// of each upper case that was hashed (0 for the others).
std::vector<unsigned char> caseClashes(const std::vector<std::string>& names, std::vector<std::string>& upper,
                                       std::vector<std::uint32_t>& hashes) {
  const std::size_t count = names.size();
  upper.assign(count, std::string());
  hashes.assign(count, 0);
  std::vector<unsigned char> clash(count, 0);
  std::vector<unsigned char> lower(count, 0);
  std::size_t lowered = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isValidShortName(names[i])) continue;
    std::string& u = upper[i];
    u = names[i];
    bool changed = false;
    for (char& c : u) {
      const char up = asciiUpper(c);
      changed = changed || up != c;
      c = up;
    }
    hashes[i] = hashOf(u);
    if (changed) {
      lower[i] = 1;
      ++lowered;
    }
  }
  if (lowered == 0) return clash;
  NameIndex sameUpper;
  sameUpper.reserve(lowered);
  for (std::size_t i = 0; i < count; ++i) {
    if (lower[i] == 0) continue;
    if (const std::size_t other = insertHashed(sameUpper, upper, i, hashes[i]); other != none)
      clash[other] = clash[i] = 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (lower[i] != 0 || upper[i].empty()) continue;
    const std::uint64_t entry = sameUpper.slots[locate(sameUpper, upper, upper[i], hashes[i])];
    if (entry != 0) clash[positionIn(entry)] = clash[i] = 1;
  }
  return clash;
}

// The common case at a read: no new valid 8.3 name has a case twin, and none
// is a DOS name held or an alias retired. Then each is its own DOS name, and
// one pass over one index (holding the held names) shows it. False when any
// stands in the way: then `index`, `dosNames` and `aliased` are as they came.
bool ownNamesAtOnce(const NameTable& table, const std::vector<std::string>& names,
                    const std::vector<unsigned char>& held, std::vector<std::string>& dosNames,
                    std::vector<unsigned char>& aliased, NameIndex& index) {
  const std::size_t count = names.size();
  // A held name with an alias is not found by its upper case.
  for (std::size_t i = 0; i < count; ++i)
    if (held[i] != 0 && aliased[i] != 0 && isValidShortName(names[i])) return false;
  std::size_t i = 0;
  for (; i < count; ++i) {
    char upper[12];
    const std::size_t length = held[i] != 0 ? 0 : shortNameUpper(names[i], upper);
    if (length == 0) continue;
    dosNames[i].assign(upper, length);
    if (retiredAlias(table, dosNames[i]) || index.insert(dosNames, i) != none) break;
    aliased[i] = 0;
  }
  if (i == count) return true;
  for (std::size_t j = 0; j < count; ++j) {
    if (held[j] != 0) continue;
    dosNames[j].clear();
    aliased[j] = 1;
  }
  index.reserve(count);
  for (std::size_t j = 0; j < count; ++j)
    if (held[j] != 0) index.insert(dosNames, j);
  return false;
}

// True when a name of the table other than an own name upper-cased is this
// 8.3 name in another case: a name held as its own name is found by its DOS
// name, so only the aliased ones are looked at.
bool hasCaseTwin(const NameTable& table, std::string_view upper) {
  for (std::size_t i = 0; i < table.hostNames.size(); ++i) {
    const std::string& name = table.hostNames[i];
    if (table.aliased[i] == 0 || name.size() != upper.size()) continue;
    if (std::equal(name.begin(), name.end(), upper.begin(), [](char a, char b) { return asciiUpper(a) == b; }))
      return true;
  }
  return false;
}

// The alias a name new to the run gets: the lowest number of its family not
// handed out, held (`index` over `dosNames`) or retired.
std::string newAlias(NameTable& table, const NameIndex& index, const std::vector<std::string>& dosNames,
                     std::string_view hostName) {
  std::string base, ext;
  aliasBasis(hostName, base, ext);
  unsigned long& number = table.nextNumber[base.substr(0, 6) + "." + ext];
  if (number == 0) number = 1;
  std::string candidate;
  for (;; ++number) {
    candidate = aliasCandidate(base, ext, number);
    if (index.find(dosNames, candidate) == none && !table.retired.contains(candidate)) break;
  }
  ++number;
  return candidate;
}

// DOS upper case of every CP437 byte: a-z, and the CP437 letters that have a capital.
constexpr std::array<unsigned char, 256> upperBytes = [] {
  std::array<unsigned char, 256> upper{};
  for (std::size_t c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  upper[0x81] = 0x9A;  // u umlaut
  upper[0x82] = 0x90;  // e acute
  upper[0x84] = 0x8E;  // a umlaut
  upper[0x86] = 0x8F;  // a ring
  upper[0x87] = 0x80;  // c cedilla
  upper[0x91] = 0x92;  // ae
  upper[0x94] = 0x99;  // o umlaut
  upper[0xA4] = 0xA5;  // n tilde
  return upper;
}();

}  // namespace

unsigned char upperByte(unsigned char c) { return upperBytes[c]; }

std::string upperDos(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upperByte(static_cast<unsigned char>(c)));
  return out;
}

bool isValidShortName(std::string_view name) {
  char upper[12];
  return shortNameUpper(name, upper) != 0;
}

std::string hostNameToCp437(std::string_view hostName) { return cp437::fromUtf8(hostName, '_'); }

void NameIndex::reserve(std::size_t keys) {
  std::size_t size = 16;
  while (size < keys * 2) size *= 2;
  slots.assign(size, 0);
  count = 0;
}

std::size_t NameIndex::find(const std::vector<std::string>& keys, std::string_view key) const {
  if (slots.empty()) return none;
  const std::uint64_t entry = slots[locate(*this, keys, key, hashOf(key))];
  return entry == 0 ? none : positionIn(entry);
}

std::size_t NameIndex::insert(const std::vector<std::string>& keys, std::size_t position) {
  return insertHashed(*this, keys, position, hashOf(keys[position]));
}

namespace {

std::size_t insertHashed(NameIndex& index, const std::vector<std::string>& keys, std::size_t position,
                         std::uint32_t hash) {
  std::vector<std::uint64_t>& slots = index.slots;
  std::size_t& count = index.count;
  if ((count + 1) * 2 > slots.size()) {
    // Kept at most half full, so that probes stay short and always end.
    std::vector<std::uint64_t> held;
    held.reserve(count);
    for (const std::uint64_t entry : slots)
      if (entry != 0) held.push_back(entry);
    index.reserve(count + 1);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t entry : held) {
      std::size_t slot = (entry >> 32) & mask;
      while (slots[slot] != 0) slot = (slot + 1) & mask;
      slots[slot] = entry;
    }
    count = held.size();
  }
  std::uint64_t& entry = slots[locate(index, keys, keys[position], hash)];
  if (entry != 0) return positionIn(entry);
  entry = slotFor(position, hash);
  ++count;
  return none;
}

}  // namespace

void NameIndex::insertFirst(const std::vector<std::string>& keys, std::size_t position) {
  const std::size_t held = insert(keys, position);
  if (held == none || held < position) return;
  std::uint64_t& entry = slots[locate(*this, keys, keys[position], hashOf(keys[position]))];
  entry = slotFor(position, static_cast<std::uint32_t>(entry >> 32));
}

void NameIndex::shiftFrom(std::size_t position) {
  for (std::uint64_t& entry : slots)
    if (entry != 0 && positionIn(entry) >= position) ++entry;
}

void assignNames(NameTable& table, std::vector<std::string> names) {
  const std::size_t count = names.size();
  std::vector<std::string> dosNames(count);
  std::vector<unsigned char> aliased(count, 1);
  std::vector<unsigned char> held(count, 0);

  // Names still there keep what they hold; the others are retired. Both lists
  // are in byte order, so one walk pairs them.
  if (table.read) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < table.hostNames.size(); ++i) {
      if (table.gone[i] != 0) continue;  // retired when it left
      while (j < count && names[j] < table.hostNames[i]) ++j;
      if (j < count && names[j] == table.hostNames[i]) {
        dosNames[j] = std::move(table.dosNames[i]);
        aliased[j] = table.aliased[i];
        held[j] = 1;
      } else {
        retire(table, table.dosNames[i], table.aliased[i] != 0);
      }
    }
  }
  NameIndex index;
  index.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (held[i] != 0) index.insert(dosNames, i);

  // A new valid 8.3 name is its own DOS name unless another name there shares
  // it case-insensitively, or the run gave it to another name before. Own
  // names go first, so that no alias takes a real name's place.
  if (!ownNamesAtOnce(table, names, held, dosNames, aliased, index)) {
    std::vector<std::string> upper;
    std::vector<std::uint32_t> hashes;
    const std::vector<unsigned char> clash = caseClashes(names, upper, hashes);
    for (std::size_t i = 0; i < count; ++i) {
      if (held[i] != 0 || upper[i].empty() || clash[i] != 0 || retiredAlias(table, upper[i])) continue;
      dosNames[i] = std::move(upper[i]);
      if (insertHashed(index, dosNames, i, hashes[i]) == none) aliased[i] = 0;
    }
  }

  // Aliases in byte order, each the lowest number of its family that is free:
  // numbers go on per prefix, so a tenth alias gets ~10 with a shorter prefix.
  for (std::size_t i = 0; i < count; ++i) {
    if (held[i] != 0 || aliased[i] == 0) continue;
    dosNames[i] = newAlias(table, index, dosNames, names[i]);
    index.insert(dosNames, i);
  }

  table.hostNames = std::move(names);
  table.dosNames = std::move(dosNames);
  table.aliased = std::move(aliased);
  table.gone.assign(count, 0);
  table.byDosName = std::move(index);
  table.read = true;
}

bool canAddName(const NameTable& table) {
  return table.read && std::find(table.gone.begin(), table.gone.end(), 1) == table.gone.end();
}

std::size_t addName(NameTable& table, std::string hostName) {
  const auto at = std::lower_bound(table.hostNames.begin(), table.hostNames.end(), hostName);
  const auto i = static_cast<std::size_t>(at - table.hostNames.begin());
  std::string dosName;
  bool own = false;
  if (isValidShortName(hostName)) {
    dosName = asciiUpper(hostName);
    own = !hasCaseTwin(table, dosName) && table.byDosName.find(table.dosNames, dosName) == none &&
          !retiredAlias(table, dosName);
  }
  if (!own) dosName = newAlias(table, table.byDosName, table.dosNames, hostName);
  const auto offset = static_cast<std::ptrdiff_t>(i);
  table.hostNames.insert(at, std::move(hostName));
  table.dosNames.insert(table.dosNames.begin() + offset, std::move(dosName));
  table.aliased.insert(table.aliased.begin() + offset, own ? 0 : 1);
  table.gone.insert(table.gone.begin() + offset, 0);
  table.byDosName.shiftFrom(i);
  table.byDosName.insert(table.dosNames, i);
  return i;
}

void removeName(NameTable& table, std::size_t index) {
  if (index >= table.gone.size() || table.gone[index] != 0) return;
  table.gone[index] = 1;
  retire(table, table.dosNames[index], table.aliased[index] != 0);
}

std::size_t findDosName(const NameTable& table, std::string_view dosName) {
  const std::size_t i = table.byDosName.find(table.dosNames, dosName);
  return i != none && table.gone[i] == 0 ? i : none;
}

std::size_t findHostName(const NameTable& table, std::string_view hostName) {
  const auto it = std::lower_bound(table.hostNames.begin(), table.hostNames.end(), hostName,
                                   [](const std::string& a, std::string_view b) { return a < b; });
  if (it == table.hostNames.end() || *it != hostName) return none;
  const auto i = static_cast<std::size_t>(it - table.hostNames.begin());
  return table.gone[i] == 0 ? i : none;
}

std::vector<std::string> assignShortNames(const std::vector<std::string>& sortedHostNames) {
  NameTable table;
  assignNames(table, sortedHostNames);
  return std::move(table.dosNames);
}

}  // namespace dos::detail
