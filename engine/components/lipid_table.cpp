// Reading the lipid table.
#include "engine/components/lipid_table.h"

#include "common/compound_formula.h"
#include "common/tab_table.h"
#include "engine/files/key_value_lines.h"

#include <map>

namespace sepdrin {

namespace {

// The slip of one line: thrown inside the reader, caught at its end.
struct TableSlip {
    std::string message;
};

class LipidTableReader {
public:
    explicit LipidTableReader(const std::string& fileName) : fileName_(fileName) {}

    LipidTable read(const std::string& bytes)
    {
        LipidTable table;
        try {
            for (const KeyValueLine& kv : keyValueLines(bytes)) {
                if (!kv.pair) throw TableSlip{where(kv.line) + "\"" + kv.text + "\" is not key = value"};
                if (kv.key == "source")
                    readSource(kv, table);
                else if (kv.key == "lipid")
                    readLipid(kv, table);
                else
                    throw TableSlip{where(kv.line) + "unknown key \"" + kv.key + "\" (source or lipid)"};
            }
            if (table.lipids.empty()) throw TableSlip{" " + fileName_ + " has no lipid"};
        } catch (const TableSlip& slip) {
            LipidTable refused;
            refused.message = slip.message;
            return refused;
        }
        return table;
    }

private:
    std::string where(int line) const { return fileLineWhere(fileName_, line); }

    [[noreturn]] void slip(const KeyValueLine& kv, const std::string& what) const
    {
        throw TableSlip{where(kv.line) + kv.key + ": " + what};
    }

    void readSource(const KeyValueLine& kv, LipidTable& table)
    {
        const std::vector<std::string> words = valueWords(kv.value);
        if (words.size() < 2) slip(kv, "must be <key> <reference>");
        // "+" joins the keys of a part's sources.
        if (words[0].find('+') != std::string::npos) slip(kv, "the key " + words[0] + " holds a \"+\"");
        const auto [at, added] = sourceLines_.emplace(words[0], kv.line);
        if (!added) slip(kv, words[0] + " given twice (first on line " + std::to_string(at->second) + ")");
        const std::size_t reference = kv.value.find_first_not_of(" \t", words[0].size());
        table.sources.push_back({words[0], kv.value.substr(reference), kv.line});
    }

    void readLipid(const KeyValueLine& kv, LipidTable& table)
    {
        const std::vector<std::string> words = valueWords(kv.value);
        if (words.size() != 7)
            slip(kv, "must be <name> <head formula> <head volume> <head sources> <tail formula> <tail volume> "
                     "<tail sources>");
        const auto [at, added] = lipidLines_.emplace(words[0], kv.line);
        if (!added) slip(kv, words[0] + " given twice (first on line " + std::to_string(at->second) + ")");
        Lipid lipid;
        lipid.name = words[0];
        lipid.line = kv.line;
        lipid.head = readPart(kv, lipid.name + " head", words[1], words[2], words[3]);
        lipid.tail = readPart(kv, lipid.name + " tail", words[4], words[5], words[6]);
        table.lipids.push_back(std::move(lipid));
    }

    LipidPart readPart(const KeyValueLine& kv, const std::string& part, const std::string& formula,
                       const std::string& volume, const std::string& sources) const
    {
        LipidPart p;
        const common::CompoundParse parse = common::ParseCompound(formula);
        if (!parse.ok()) slip(kv, part + ": the formula " + formula + " cannot be read: " + parse.message);
        p.formula = formula;
        if (!readNumber(volume, p.volume) || !(p.volume > 0.0))
            slip(kv, part + ": the volume must be a number above 0, not \"" + volume + "\"");
        std::size_t start = 0;
        for (;;) {
            const std::size_t plus = sources.find('+', start);
            const std::string key = sources.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (sourceLines_.count(key) == 0)
                slip(kv, part + ": \"" + key + "\" is no source of the lines above");
            p.sources.push_back(key);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        return p;
    }

    std::string fileName_;
    std::map<std::string, int> sourceLines_, lipidLines_;
};

}  // namespace

const Lipid* LipidTable::find(std::string_view name) const
{
    for (const Lipid& lipid : lipids)
        if (lipid.name == name) return &lipid;
    return nullptr;
}

LipidTable parseLipidTable(const std::string& bytes, const std::string& fileName)
{
    return LipidTableReader(fileName).read(bytes);
}

LipidTable readLipidTable(const std::string& path)
{
    return common::readTableFile(path, &parseLipidTable);
}

}  // namespace sepdrin
