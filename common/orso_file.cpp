// Reading one data set of an ORSO reflectivity file.
#include "common/orso_file.h"

#include "common/file_io.h"
#include "common/number_reading.h"
#include "common/orso_text.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

namespace common {

namespace {

std::string_view trimmed(std::string_view s)
{
    // Returns the view with spaces and tabs cut from both ends, and an empty view when the text
    // holds nothing else. For example, "  a.ort \t" gives "a.ort".
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool endsWithOrt(std::string_view s)
{
    if (s.size() < 4)
        return false;
    std::string_view tail = s.substr(s.size() - 4);
    // Setting bit 0x20 folds an ASCII capital to its small letter, so ".ORT" and ".Ort" match as
    // ".ort" does. The dot itself is compared exactly.
    return tail[0] == '.' && (tail[1] | 0x20) == 'o' && (tail[2] | 0x20) == 'r' && (tail[3] | 0x20) == 't';
}

// One line of the file: its text without the line end, and its number (1 the first).
struct FileLine {
    // A view into the bytes given to the Reader. Those bytes must stay alive as long as any line
    // refers to them.
    std::string_view text;
    std::size_t number = 0;
};

// A block of header lines ("#" first): the first one's number and its YAML text.
struct HeaderBlock {
    // The main header starts with firstLine 2 and lastLine 1, so while it has no lines its last
    // line comes before its first.
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    // Only the "#" lines of the block are kept. Blank lines of the file are dropped, which is why
    // YAML line numbers need lineOf to map them back.
    std::vector<FileLine> lines;
    YAML::Node root;
    bool parsed = false;
    // The file's line of a line of the block's YAML (blank lines of the file are not in it); the
    // first line of the file for a main header without lines.
    std::size_t lineOf(int yamlLine) const
    {
        if (lines.empty())
            return 1;
        const std::size_t at = yamlLine >= 0 ? static_cast<std::size_t>(yamlLine) : 0;
        return lines[std::min(at, lines.size() - 1)].number;
    }
};

// A data set: its header block (the main header for the first set) and its rows.
struct DataSetSpan {
    // An index into blocks_. It is 0 for the first set, whose entries come from the main header.
    std::size_t block = 0;
    std::vector<FileLine> rows;
    bool labelLine = false;   // a "data_set:" line of its own
};

// A fault of the file, with the line it stands on (0: the file as a whole).
struct Fault {
    std::size_t line = 0;
    std::string text;
};

// A header line's YAML text: without its "#" and the blank after it.
std::string_view yamlText(std::string_view line)
{
    // Precondition: the line is not empty and starts with "#". Only one blank is removed, so "#
    // a: 1" keeps "  a: 1" and its YAML indentation stays.
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line;
}

// Whether a header line's YAML text is the top-level entry `key` ("data_set: 1").
bool isTopLevelKey(std::string_view yaml, std::string_view key)
{
    // The key must start the YAML text with no indent. Indented keys belong to a nested map and
    // are not top-level.
    if (!yaml.starts_with(key))
        return false;
    yaml.remove_prefix(key.size());
    // Blanks may stand between the key and the colon, so "data_set : 1" matches. "data_set_x: 1"
    // does not, because its first non-blank character after the key is "_".
    const std::size_t colon = yaml.find_first_not_of(" \t");
    return colon != std::string_view::npos && yaml[colon] == ':';
}

// A label of digits as its whole number.
std::optional<unsigned long long> wholeNumber(std::string_view text)
{
    // Signs, blanks and an empty text are refused, so only plain digits count. "007" gives 7, and
    // a value too large for unsigned long long gives nullopt through from_chars.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// A node of a header with the line its block starts on, for messages.
struct Entry {
    YAML::Node node;
    const HeaderBlock* block = nullptr;
    // Requires a non-null block. The node's mark gives its YAML line, which the block maps to the
    // file's line.
    std::size_t line() const { return block->lineOf(node.Mark().line); }
};

YAML::Node childOf(const YAML::Node& node, const char* key)
{
    // A missing key, a scalar or a sequence all give an undefined node. Callers can therefore
    // chain lookups and test only IsDefined at the end.
    if (!node.IsDefined() || !node.IsMap())
        return YAML::Node(YAML::NodeType::Undefined);
    const YAML::Node& constNode = node;
    // The lookup goes through a const reference, so the read-only operator[] of yaml-cpp is used
    // and the tree is left as it was.
    YAML::Node child = constNode[key];
    return child.IsDefined() ? child : YAML::Node(YAML::NodeType::Undefined);
}

YAML::Node pathOf(const YAML::Node& root, std::initializer_list<const char*> path)
{
    // Node's assignment writes into the tree it refers to: the walk rebinds with reset().
    YAML::Node node(root);
    for (const char* key : path) {
        node.reset(childOf(node, key));
        // The walk stops at the first missing key and returns that undefined node.
        if (!node.IsDefined())
            break;
    }
    return node;
}

std::string scalarOf(const YAML::Node& node)
{
    // Null, map and sequence nodes all give an empty string, the same as a missing entry.
    return node.IsDefined() && node.IsScalar() ? node.Scalar() : std::string();
}

// Holds views of the bytes, the file name and the options, which the caller keeps alive. split
// appends to blocks_ and sets_, so each free function below builds a new Reader and makes one call
// on it.
class Reader {
public:
    Reader(std::string_view bytes, const std::string& fileName, const OrsoReadOptions& options)
        : bytes_(bytes), fileName_(fileName), options_(options)
    {
    }

    // The position of the set a suffix selects; nullopt when the file has a fault before it.
    std::optional<std::size_t> indexOf(const std::string& dataSet)
    {
        try {
            std::size_t index = 0;
            // These run in order: the main header must parse before choose reads the labels. Any
            // fault, or an exception from any step, gives nullopt.
            if (split() || parse(blocks_.front()) || choose(dataSet, index))
                return std::nullopt;
            return index;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Every data set's label and header entry at `path` (dotted keys).
    OrsoReadResult dataSets(const std::string& path, std::vector<OrsoDataSetEntry>& out)
    {
        try {
            std::vector<std::string> keys;
            // Splits the dotted path into keys; "a.b" gives "a" and "b". An empty path gives no
            // keys, and then only the labels are filled in.
            for (std::size_t at = 0; !path.empty() && at <= path.size();) {
                const std::size_t dot = std::min(path.find('.', at), path.size());
                keys.push_back(path.substr(at, dot - at));
                at = dot + 1;
            }
            std::optional<Fault> fault = split();
            if (!fault)
                fault = parse(blocks_.front());
            std::vector<OrsoDataSetEntry> sets(sets_.size());
            // The loop stops at the first set with a fault. out is left untouched unless every set
            // is read.
            for (std::size_t i = 0; !fault && i < sets_.size(); ++i) {
                fault = parse(blocks_[sets_[i].block]);
                if (!fault)
                    fault = labelOf(i, sets[i].label);
                if (fault || keys.empty())
                    continue;
                // From the set's own block when it gives the entry, else from the main header.
                for (const std::size_t block : {sets_[i].block, std::size_t{0}}) {
                    YAML::Node node(blocks_[block].root);
                    for (const std::string& key : keys) {
                        node.reset(childOf(node, key.c_str()));
                        if (!node.IsDefined())
                            break;
                    }
                    // A value given as a map with a magnitude, such as {magnitude: 0.5, unit:
                    // deg}, yields its magnitude "0.5".
                    if (node.IsDefined() && node.IsMap())
                        node.reset(childOf(node, "magnitude"));
                    if (node.IsDefined() && node.IsScalar()) {
                        sets[i].entry = orsoToLatin1(node.Scalar());
                        break;
                    }
                }
            }
            if (fault)
                return failed(*fault);
            out = std::move(sets);
            return {};
        } catch (const YAML::Exception& e) {
            return failed({blocks_.empty() ? 1 : blocks_.front().firstLine, "header not read: " + e.msg});
        } catch (const std::exception& e) {
            return failed({0, std::string("not read: ") + e.what()});
        }
    }

    OrsoReadResult read(const std::string& dataSet, OrsoCurve& curve)
    {
        try {
            // The curve is built in a local object, so the caller's curve is replaced only when
            // the whole set was read.
            OrsoCurve read;
            if (std::optional<Fault> fault = readSet(dataSet, read))
                return failed(*fault);
            curve = std::move(read);
            return {};
        } catch (const YAML::Exception& e) {
            return failed({blocks_.empty() ? 1 : blocks_.front().firstLine, "header not read: " + e.msg});
        } catch (const std::exception& e) {
            return failed({0, std::string("not read: ") + e.what()});
        }
    }

private:
    OrsoReadResult failed(const Fault& fault) const
    {
        OrsoReadResult result;
        result.error = OrsoReadError::Format;
        result.line = fault.line;
        result.message = fault.line == 0 ? fileName_ + ": " + fault.text
                                         : fileName_ + ", line " + std::to_string(fault.line) + ": " + fault.text;
        return result;
    }

    // The lines, the header blocks and the rows of every data set. Only a top-level
    // "data_set:" line begins a data set; "#" lines among the rows are comments, skipped, unless
    // they hold header entries, which would belong to no data set.
    std::optional<Fault> split()
    {
        std::size_t pos = 0;
        std::size_t number = 0;
        bool inHeader = false;
        std::vector<FileLine> stray;          // "#" lines among the rows
        // Runs when a row, a "data_set:" line or the end of the file closes a run of "#" lines
        // among rows. Text that does not load as YAML, or loads only as a scalar, counts as a
        // remark. A map or a sequence is a fault at the run's first line.
        auto strayEnds = [&]() -> std::optional<Fault> {
            if (stray.empty())
                return std::nullopt;
            std::string yaml;
            for (const FileLine& line : stray) {
                yaml.append(yamlText(line.text));
                yaml += '\n';
            }
            const std::size_t first = stray.front().number;
            stray.clear();
            YAML::Node node;
            try {
                node = YAML::Load(yaml);
            } catch (const YAML::Exception&) {
                return std::nullopt;   // a remark, not YAML
            }
            if (node.IsMap() || node.IsSequence())
                return Fault{first, "header entries among the rows of a data set (a data set begins with "
                                    "\"# data_set:\")"};
            return std::nullopt;
        };
        while (pos < bytes_.size()) {
            // CR, LF and CRLF each end one line. A lone CR also ends one, so old Mac line ends
            // number the lines correctly.
            std::size_t end = bytes_.find_first_of("\r\n", pos);
            if (end == std::string_view::npos)
                end = bytes_.size();
            std::string_view text = bytes_.substr(pos, end - pos);
            pos = end;
            if (pos < bytes_.size() && bytes_[pos] == '\r')
                ++pos;
            if (pos < bytes_.size() && bytes_[pos] == '\n')
                ++pos;
            ++number;
            if (number == 1) {
                // A UTF-8 byte order mark is skipped before the first line is compared.
                if (text.starts_with("\xEF\xBB\xBF"))
                    text.remove_prefix(3);
                if (!text.starts_with(kOrsoFirstLine))
                    return Fault{1, "not an ORSO reflectivity file (the first line does not begin \"" +
                                        std::string(kOrsoFirstLine) + "\")"};
                // The first line opens the main header, block 0, and the first data set. Every "#"
                // line up to the first row then belongs to that header.
                blocks_.push_back({});
                blocks_.back().firstLine = 2;
                blocks_.back().lastLine = 1;
                sets_.push_back({});
                inHeader = true;
                continue;
            }
            // A "#" line while inHeader is true joins the last block. This includes the
            // "data_set:" line itself, so the block's YAML holds its own label.
            if (!text.empty() && text.front() == '#') {
                const std::string_view yaml = yamlText(text);
                if (isTopLevelKey(yaml, "data_set")) {
                    if (std::optional<Fault> fault = strayEnds())
                        return fault;
                    DataSetSpan& current = sets_.back();
                    // The main header names the first set wherever the entry stands in it, before
                    // or after its columns.
                    const bool ownLabel = sets_.size() == 1 && current.rows.empty() && !current.labelLine;
                    if (!ownLabel) {
                        blocks_.push_back({});
                        blocks_.back().firstLine = number;
                        sets_.push_back({blocks_.size() - 1, {}, false});
                    }
                    sets_.back().labelLine = true;
                    inHeader = true;
                } else if (!inHeader) {
                    // A "#" line after the rows of a set is kept aside as a possible remark
                    // instead of joining a header block.
                    stray.push_back({text, number});
                    continue;
                }
                blocks_.back().lines.push_back({text, number});
                blocks_.back().lastLine = number;
                continue;
            }
            // Blank lines are skipped without ending a header or a run of remarks.
            if (trimmed(text).empty())
                continue;
            if (std::optional<Fault> fault = strayEnds())
                return fault;
            // The first row ends the current header, so later "#" lines count as remarks.
            inHeader = false;
            sets_.back().rows.push_back({text, number});
        }
        // Only empty bytes leave the count at 0; a file holding a single line break still counts
        // one line.
        if (number == 0)
            return Fault{1, "not an ORSO reflectivity file (the file is empty)"};
        return strayEnds();
    }

    // The first key of a map given twice, anywhere in `node`: the line of its second entry.
    static std::optional<Fault> repeatedKey(const YAML::Node& node, const HeaderBlock& block)
    {
        // Searches depth first, so the first duplicate in file order is reported. For example, "a:
        // 1", "b: 2", "a: 3" gives a fault on the line of the third entry. Non-scalar and empty
        // keys are never reported.
        if (node.IsMap()) {
            std::vector<std::string> keys;
            for (auto it = node.begin(); it != node.end(); ++it) {
                const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
                if (!key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end()) {
                    return Fault{block.lineOf(it->first.Mark().line), "\"" + orsoToLatin1(key) + "\" is given twice"};
                }
                keys.push_back(key);
                if (std::optional<Fault> fault = repeatedKey(it->second, block))
                    return fault;
            }
        } else if (node.IsSequence()) {
            for (const YAML::Node& item : node)
                if (std::optional<Fault> fault = repeatedKey(item, block))
                    return fault;
        }
        return std::nullopt;
    }

    // The YAML of a block, parsed once. The lines of a block follow one another, but a blank
    // line among them is not in the file's YAML: each YAML line is mapped back to its own.
    std::optional<Fault> parse(HeaderBlock& block)
    {
        // Only a parse without a fault sets parsed. A block with a fault is parsed again on the
        // next call and gives the same fault again.
        if (block.parsed)
            return std::nullopt;
        std::string yaml;
        for (const FileLine& line : block.lines) {
            yaml.append(yamlText(line.text));
            yaml += '\n';
        }
        try {
            block.root.reset(YAML::Load(yaml));
        } catch (const YAML::ParserException& e) {
            // Other YAML exceptions are not caught here. They reach the catch blocks of the public
            // methods.
            return Fault{block.lineOf(e.mark.line), "header is not valid YAML (" + e.msg + ")"};
        }
        // An empty header loads as null or undefined and is accepted as having no entries. A
        // scalar or a list at the top level is a fault.
        if (block.root.IsDefined() && !block.root.IsNull() && !block.root.IsMap())
            return Fault{block.lineOf(0), "header is not a list of entries"};
        if (std::optional<Fault> fault = repeatedKey(block.root, block))
            return fault;
        block.parsed = true;
        return std::nullopt;
    }

    // The entry at `path` for data set `set`: from its own block when it has one, else from the
    // main header.
    Entry entry(const DataSetSpan& set, std::initializer_list<const char*> path)
    {
        // Block 0 is the main header. A set with its own block falls back to the main header for
        // any entry its block lacks.
        if (set.block != 0) {
            YAML::Node own = pathOf(blocks_[set.block].root, path);
            if (own.IsDefined())
                return {own, &blocks_[set.block]};
        }
        return {pathOf(blocks_.front().root, path), &blocks_.front()};
    }

    // The label of set `i` from its own "data_set:" line, as Latin-1; empty when it has none.
    std::optional<Fault> labelOf(std::size_t i, std::string& label)
    {
        label.clear();
        if (!sets_[i].labelLine)
            return std::nullopt;
        // Each block is parsed only once, so calling this for every set costs one parse per block.
        if (std::optional<Fault> fault = parse(blocks_[sets_[i].block]))
            return fault;
        // A "data_set:" whose value is a map or a list gives an empty label.
        label = orsoToLatin1(scalarOf(childOf(blocks_[sets_[i].block].root, "data_set")));
        return std::nullopt;
    }

    // The set a suffix selects: its label first (digits as a whole number), then a whole number
    // as the position, from 0, of a set without a label.
    std::optional<Fault> choose(const std::string& dataSet, std::size_t& index)
    {
        const std::string_view wanted = trimmed(dataSet);
        // An empty suffix always selects the first set.
        if (wanted.empty()) {
            index = 0;
            return std::nullopt;
        }
        const std::string latin1 = orsoToLatin1(wanted);
        const std::optional<unsigned long long> number = wholeNumber(wanted);
        std::vector<std::string> labels(sets_.size());
        for (std::size_t i = 0; i < sets_.size(); ++i) {
            if (std::optional<Fault> fault = labelOf(i, labels[i]))
                return fault;
            const std::string& label = labels[i];
            if (label.empty())
                continue;
            const std::optional<unsigned long long> labelNumber = wholeNumber(label);
            // Labels are stored in Latin-1, so the wanted text is compared both as given and
            // converted. Digit labels also match by value, so "05" selects the label "5".
            if (label == wanted || label == latin1 || (number && labelNumber && *number == *labelNumber)) {
                index = i;
                return std::nullopt;
            }
        }
        // Falls back to position: with labels "a", "" and "5", the suffix "1" selects set 1. The
        // suffix "0" fails because set 0 has the label "a". The fault message then lists "a", 1,
        // "5".
        if (number && *number < sets_.size() && labels[*number].empty()) {
            index = static_cast<std::size_t>(*number);
            return std::nullopt;
        }
        std::string held;
        for (std::size_t i = 0; i < sets_.size(); ++i) {
            held += i == 0 ? "" : ", ";
            held += labels[i].empty() ? std::to_string(i) : "\"" + labels[i] + "\"";
        }
        return Fault{0, "no data set \"" + std::string(wanted) + "\", the file holds " + held};
    }

    // How the columns are read: the factor from the file's Qz unit to Å⁻¹, and which columns
    // hold sR and sQz.
    struct Columns {
        std::size_t count = 0;
        // Qz = 2k, so k = Qz / 2 in Å⁻¹. With Qz in 1/nm the divisor is 20: a Qz of 0.5 nm⁻¹ gives
        // k = 0.025 Å⁻¹.
        double kDivisor = 2.0;   // k = Qz / kDivisor in Å⁻¹
        // The divisor defaults to the Qz unit's divisor when the sQz column names no known unit.
        double sQDivisor = 1.0;  // sQz in Å⁻¹ = value × sQFactor / sQDivisor
        double sQFactor = 1.0;
        double sRFactor = 1.0;
        bool hasSR = false;
        bool hasSQz = false;
        std::vector<std::string> extraNames;  // the columns after the fourth, when kept
    };

    // The divisor from a Qz unit to Å⁻¹ (a division keeps decimal values exact where a product
    // by 0.1 would not).
    static std::optional<double> unitDivisor(const std::string& unit)
    {
        if (unit == "1/angstrom")
            return 1.0;
        if (unit == "1/nm")
            return 10.0;
        return std::nullopt;
    }

    // A FWHM of a Gaussian as its standard deviation.
    static double sigmaFactor(const YAML::Node& column)
    {
        // FWHM = 2·√(2·ln 2)·σ ≈ 2.3548·σ, so a FWHM value is multiplied by about 0.4247. Any
        // other value_is keeps the value as it is.
        return scalarOf(childOf(column, "value_is")) == "FWHM" ? 1.0 / (2.0 * std::sqrt(2.0 * std::log(2.0))) : 1.0;
    }

    std::optional<Fault> columns(const DataSetSpan& set, Columns& out)
    {
        Entry list = entry(set, {"columns"});
        if (!list.node.IsDefined())
            return Fault{blocks_.front().firstLine, "header has no \"columns\""};
        if (!list.node.IsSequence() || list.node.size() == 0)
            return Fault{list.line(), "\"columns\" is not a list of columns"};
        // count is every column of the header. Each row must hold at least that many numbers, even
        // columns that are not kept.
        out.count = list.node.size();
        const YAML::Node& all = list.node;
        const YAML::Node q = all[0];
        const std::string name = scalarOf(childOf(q, "name"));
        if (name != "Qz")
            return Fault{Entry{q, list.block}.line(),
                         name.empty() ? "first column is not Qz" : "first column is \"" + name + "\", not Qz"};
        const YAML::Node unit = childOf(q, "unit");
        std::optional<double> divisor = unitDivisor(scalarOf(unit));
        if (!divisor)
            return Fault{Entry{unit.IsDefined() ? unit : q, list.block}.line(),
                         unit.IsDefined() && unit.IsScalar()
                             ? "unit of Qz is \"" + unit.Scalar() + "\", neither 1/angstrom nor 1/nm"
                             : "Qz has no unit, neither 1/angstrom nor 1/nm"};
        // 1/angstrom gives 2 and 1/nm gives 20.
        out.kDivisor = 2.0 * *divisor;
        if (out.count < 2)
            return Fault{list.line(), "the columns hold no R"};
        const YAML::Node rColumn = all[1];
        const std::string rName = scalarOf(childOf(rColumn, "name"));
        if (rName != "R")
            return Fault{Entry{rColumn, list.block}.line(),
                         rName.empty() ? "second column is not R" : "second column is \"" + orsoToLatin1(rName) + "\", not R"};
        if (out.count > 2) {
            const YAML::Node c = all[2];
            // The third column counts as sR either by its name or by "error_of: R". sRFactor is
            // set in any case but is used only when hasSR is true.
            out.hasSR = scalarOf(childOf(c, "name")) == "sR" || scalarOf(childOf(c, "error_of")) == "R";
            out.sRFactor = sigmaFactor(c);
        }
        if (out.count > 3) {
            const YAML::Node c = all[3];
            out.hasSQz = scalarOf(childOf(c, "name")) == "sQz" || scalarOf(childOf(c, "error_of")) == "Qz";
            out.sQDivisor = unitDivisor(scalarOf(childOf(c, "unit"))).value_or(*divisor);
            out.sQFactor = sigmaFactor(c);
        }
        // Columns from the fifth on are named only when the options ask for them. Rows then carry
        // one value per name.
        if (options_.extraColumns)
            for (std::size_t i = 4; i < out.count; ++i)
                out.extraNames.push_back(orsoToLatin1(scalarOf(childOf(all[i], "name"))));
        return std::nullopt;
    }

    // One item of a row as a number; false when it is none.
    static bool number(std::string_view item, double& value)
    {
        const char* first = item.data();
        const char* last = first + item.size();
        // from_chars takes no "+" sign, so a single leading "+" is skipped. It is not skipped
        // before "-", so "+-1" stays invalid, and a lone "+" is refused.
        if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
            ++first;
        auto [end, ec] = std::from_chars(first, last, value);
        if (end != last || ec == std::errc::invalid_argument)
            return false;
        // from_chars also reads "nan" and "inf". A value out of range is kept: overflow becomes
        // HUGE_VAL and underflow 0.0, depending on leadingNumber's overflow flag. For example,
        // "1e999" gives infinity and "1e-999" gives 0.
        if (ec == std::errc::result_out_of_range) {
            std::optional<LeadingNumber> leading = leadingNumber(item);
            value = leading && leading->overflow ? HUGE_VAL : 0.0;
        }
        return true;
    }

    std::optional<Fault> rows(const DataSetSpan& set, const Columns& columns, OrsoCurve& curve)
    {
        const std::size_t needed = columns.count;
        // The reserve is capped by the capacity, so a huge file cannot reserve more than the
        // reader will accept.
        const std::size_t reserve = std::min(set.rows.size(), options_.capacity);
        curve.k.reserve(reserve);
        curve.r.reserve(reserve);
        curve.sR.reserve(reserve);
        curve.sQz.reserve(reserve);
        static const char* const names[4] = {"Qz", "R", "sR", "sQz"};
        double values[4] = {0, 0, 0, 0};
        const std::size_t extras = columns.extraNames.size();
        curve.extraNames = columns.extraNames;
        curve.extra.assign(extras, {});
        std::vector<double> extraValues(extras);
        std::string_view texts[4];
        for (const FileLine& row : set.rows) {
            std::string_view rest = row.text;
            std::size_t items = 0;
            while (true) {
                const std::size_t start = rest.find_first_not_of(" \t");
                if (start == std::string_view::npos)
                    break;
                rest.remove_prefix(start);
                const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
                const std::string_view item = rest.substr(0, end);
                rest.remove_prefix(end);
                double value = 0;
                // Every item of a row must be a number, including those beyond the kept columns.
                if (!number(item, value))
                    return Fault{row.number, "\"" + std::string(item) + "\" is not a number"};
                if (items < 4) {
                    values[items] = value;
                    texts[items] = item;
                } else if (items - 4 < extras) {
                    extraValues[items - 4] = value;
                }
                ++items;
            }
            // values holds results from earlier rows beyond this row's items. This check ensures
            // every column the header declares was filled by this row.
            if (items < needed)
                return Fault{row.number, std::to_string(items) + (items == 1 ? " number" : " numbers") +
                                             " where the columns need " + std::to_string(needed)};
            // A bin without counts: Qz or R unknown.
            if (std::isnan(values[0]) || std::isnan(values[1])) {
                ++curve.skippedRows;
                continue;
            }
            // NaN rows were skipped above, so they do not count toward the capacity.
            if (curve.k.size() >= options_.capacity)
                return Fault{row.number, "more than " + std::to_string(options_.capacity) + " points"};
            // sQz is outside the loop below, which checks Qz, R and, when present, sR.
            if (columns.hasSQz && std::isinf(values[3]))
                return Fault{row.number, std::string(texts[3]) + " is beyond double precision"};
            const std::size_t checked = columns.hasSR ? 3 : 2;
            for (std::size_t i = 0; i < checked; ++i) {
                const double value = values[i];
                // A NaN sR is allowed here and is stored as 0 further down.
                if (std::isnan(value))
                    continue;
                if (std::isinf(value) || (options_.singlePrecision && !fitsSingle(value)))
                    return Fault{row.number, std::string(texts[i]) + " is beyond " +
                                                 (options_.singlePrecision ? "single" : "double") + " precision"};
                // R may fall below 0 where a background was subtracted; Qz and sR may not.
                if (value < 0 && i != 1)
                    return Fault{row.number, std::string(names[i]) + " is " + std::string(texts[i]) + ", below 0"};
            }
            // With 1/angstrom and a FWHM sQz column, the row "0.1 1e-3 2e-5 0.004" gives k = 0.05
            // and sQz ≈ 0.004 × 0.4247 ≈ 0.0017.
            curve.k.push_back(values[0] / columns.kDivisor);
            curve.r.push_back(values[1]);
            const double sR = columns.hasSR ? values[2] * columns.sRFactor : 0.0;
            curve.sR.push_back(std::isnan(sR) ? 0.0 : sR);
            // Without an sQz column the resolution of each point is NaN.
            curve.sQz.push_back(columns.hasSQz ? values[3] * columns.sQFactor / columns.sQDivisor : std::nan(""));
            for (std::size_t c = 0; c < extras; ++c)
                curve.extra[c].push_back(extraValues[c]);
        }
        // A set with no rows at all is caught in readSet first, so rows.front() exists here.
        if (curve.k.empty() && curve.skippedRows > 0)
            return Fault{set.rows.front().number, "every row of the data set is nan in Qz or R, no point to read"};
        return std::nullopt;
    }

    std::optional<Fault> readSet(const std::string& dataSet, OrsoCurve& curve)
    {
        // The order matters: labels need the main header parsed, and the columns of a set may come
        // from either its own block or the main header.
        if (std::optional<Fault> fault = split())
            return fault;
        if (std::optional<Fault> fault = parse(blocks_.front()))
            return fault;
        std::size_t index = 0;
        if (std::optional<Fault> fault = choose(dataSet, index))
            return fault;
        const DataSetSpan& set = sets_[index];
        if (std::optional<Fault> fault = parse(blocks_[set.block]))
            return fault;
        Columns layout;
        if (std::optional<Fault> fault = columns(set, layout))
            return fault;
        if (set.rows.empty())
            return Fault{std::max<std::size_t>(blocks_[set.block].lastLine, 1), "the data set holds no point"};
        if (std::optional<Fault> fault = rows(set, layout, curve))
            return fault;
        // Gives back the Qz unit's divisor: 1 for 1/angstrom and 10 for 1/nm.
        curve.qzDivisor = layout.kDivisor / 2.0;
        curve.hasUncertainty = layout.hasSR;
        curve.hasResolution = layout.hasSQz;
        if (set.labelLine)
            curve.dataSetName = orsoToLatin1(scalarOf(childOf(blocks_[set.block].root, "data_set")));
        const std::string title = scalarOf(entry(set, {"data_source", "experiment", "title"}).node);
        const std::string sample = scalarOf(entry(set, {"data_source", "sample", "name"}).node);
        // Joins as "title | sample" when both are present; otherwise whichever one is present is
        // used.
        curve.title = orsoToLatin1(title.empty() || sample.empty() ? title + sample : title + " | " + sample);
        curve.experimentTitle = orsoToLatin1(title);
        curve.sample = orsoToLatin1(sample);
        curve.instrument = orsoToLatin1(scalarOf(entry(set, {"data_source", "experiment", "instrument"}).node));
        curve.startDate = orsoToLatin1(scalarOf(entry(set, {"data_source", "experiment", "start_date"}).node));
        const Entry angle = entry(set, {"data_source", "measurement", "instrument_settings", "incident_angle"});
        const std::string angleUnit = scalarOf(childOf(angle.node, "unit"));
        double magnitude = 0;
        const std::string angleText = scalarOf(childOf(angle.node, "magnitude"));
        // The angle is set only for a finite magnitude in "deg" or "rad"; otherwise
        // curve.incidentAngle keeps the value it had. Radians are turned into degrees, so 0.01 rad
        // gives about 0.573°.
        if (number(angleText, magnitude) && std::isfinite(magnitude) && (angleUnit == "deg" || angleUnit == "rad"))
            curve.incidentAngle = angleUnit == "deg" ? magnitude : magnitude * 180.0 / 3.14159265358979323846;
        return std::nullopt;
    }

    // A view only: the caller's bytes must outlive the Reader.
    std::string_view bytes_;
    const std::string& fileName_;
    const OrsoReadOptions& options_;
    std::vector<HeaderBlock> blocks_;
    std::vector<DataSetSpan> sets_;
};

}  // namespace

std::optional<OrsoName> parseOrsoName(const std::string& name)
{
    // The last ";" splits off the suffix, so "dir/a.ort; 2" gives file "dir/a.ort" and set "2".
    const std::size_t semicolon = name.rfind(';');
    if (semicolon != std::string::npos) {
        const std::string_view file = trimmed(std::string_view(name).substr(0, semicolon));
        if (endsWithOrt(file))
            return OrsoName{std::string(file), std::string(trimmed(std::string_view(name).substr(semicolon + 1)))};
    }
    // A name whose part before its last ";" is not a .ort file is tested whole. "a;b.ort" is
    // therefore the file "a;b.ort" with no suffix.
    const std::string_view file = trimmed(name);
    if (endsWithOrt(file))
        return OrsoName{std::string(file), {}};
    return std::nullopt;
}

std::string fileOfName(const std::string& name)
{
    std::optional<OrsoName> orso = parseOrsoName(name);
    // A name that is not a .ort name is returned unchanged.
    return orso ? orso->file : name;
}

OrsoReadResult readOrsoText(std::string_view bytes, const std::string& fileName, const std::string& dataSet,
                            OrsoCurve& curve, const OrsoReadOptions& options)
{
    return Reader(bytes, fileName, options).read(dataSet, curve);
}

OrsoReadResult orsoDataSets(std::string_view bytes, const std::string& fileName, const std::string& entryPath,
                            std::vector<OrsoDataSetEntry>& sets)
{
    // Listing the sets uses the default options.
    const OrsoReadOptions options;
    return Reader(bytes, fileName, options).dataSets(entryPath, sets);
}

OrsoReadResult readOrsoFile(const std::string& name, OrsoCurve& curve, const OrsoReadOptions& options)
{
    // A name without a .ort ending is read whole as the file, and an empty suffix then selects the
    // first set.
    const OrsoName parsed = parseOrsoName(name).value_or(OrsoName{name, {}});
    std::string bytes;
    FileFailure failure;
    // A file that cannot be read gives an Open error carrying the file layer's text and code, not
    // a Format error.
    if (!readWholeFile(parsed.file, bytes, failure)) {
        OrsoReadResult result;
        result.error = OrsoReadError::Open;
        result.description = failure.text;
        result.code = failure.code;
        return result;
    }
    // bytes stays alive until readOrsoText returns, which covers every view the Reader keeps.
    return readOrsoText(bytes, parsed.file, parsed.dataSet, curve, options);
}

std::optional<std::size_t> orsoDataSetIndex(const std::string& name)
{
    const OrsoName parsed = parseOrsoName(name).value_or(OrsoName{name, {}});
    std::string bytes;
    FileFailure failure;
    if (!readWholeFile(parsed.file, bytes, failure))
        return std::nullopt;
    OrsoReadOptions options;
    return Reader(bytes, parsed.file, options).indexOf(parsed.dataSet);
}

std::string orsoSkippedRowsText(const OrsoCurve& curve)
{
    // No skipped rows gives an empty text; three give "3 rows of nan skipped".
    if (curve.skippedRows == 0)
        return {};
    return std::to_string(curve.skippedRows) + (curve.skippedRows == 1 ? " row" : " rows") + " of nan skipped";
}

CurveData orsoCurveData(const OrsoCurve& curve)
{
    CurveData data;
    data.title = curve.title;
    data.x.reserve(curve.size());
    data.y.reserve(curve.size());
    data.dy.reserve(curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        // Values are narrowed to float. sQz and any extra columns are not carried over.
        data.x.push_back(static_cast<float>(curve.k[i]));
        data.y.push_back(static_cast<float>(curve.r[i]));
        data.dy.push_back(static_cast<float>(curve.sR[i]));
    }
    return data;
}

}  // namespace common
