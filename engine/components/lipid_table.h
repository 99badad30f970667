// The lipid table "lipids.dat", installed beside the scattering table: for each phospholipid the
// formula and molecular volume of its head group and of its tails, with the source of each volume.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sepdrin {

inline constexpr const char* kLipidTableFileName = "lipids.dat";

// The head group or the tails of a lipid.
struct LipidPart {
    std::string formula;               // as the scattering-length-density calculator reads one; Hx exchanges
    double volume = 0.0;               // molecular volume, Å³
    std::vector<std::string> sources;  // keys of the table's sources
};

struct Lipid {
    std::string name;
    LipidPart head, tail;
    int line = 0;  // of the table
};

struct LipidSource {
    std::string key;
    std::string reference;
    int line = 0;
};

struct LipidTable {
    std::vector<LipidSource> sources;
    std::vector<Lipid> lipids;
    std::string message;  // empty when the whole table was read; else the slip, and no lipid

    // The lipid of that name (compared exactly), or nullptr.
    const Lipid* find(std::string_view name) const;
};

// Reads the table: one "key = value" a line in the grammar of "sepdrin35.cfg", with
//   source = <key> <reference>
//   lipid = <name> <head formula> <head volume> <head sources> <tail formula> <tail volume> <tail sources>
// where a volume is a number above 0 and sources are keys of earlier source lines joined by "+".
// A slip refuses the whole table, its message naming `fileName`, the line and the key: a line
// that is not key = value, an unknown key, a wrong count of words, a source or lipid given
// twice, a source key with a "+", a formula that cannot be read, a volume that is no number
// above 0, an unknown source, and a table without any lipid.
LipidTable parseLipidTable(const std::string& bytes, const std::string& fileName = kLipidTableFileName);
// The same from a file; a file that cannot be read gives no lipid and a message.
LipidTable readLipidTable(const std::string& path);

}  // namespace sepdrin
