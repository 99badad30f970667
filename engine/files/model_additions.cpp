// Reading "sepdrin35.mdl".
#include "engine/files/model_additions.h"

#include "common/file_io.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/method_settings.h"
#include "engine/model/expression.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <map>
#include <set>

namespace sepdrin {

namespace {

// The keys every refusal of a line or an unknown key lists.
constexpr const char* kKeyList =
    "fronting, fronting_2, background, background_2, bounds, prior, tie, constraint, value, solvent, leaflet";
constexpr const char* kSolventName = "solvent";
constexpr const char* kAreaName = "area_per_molecule";
// The open range an Nb must lie in: a value of exactly -10 or exactly 100 is refused.
constexpr double kLowestNb = -10.0, kHighestNb = 100.0;

// The kinds of value a name gives, as the chain names them.
constexpr std::pair<const char*, ParameterKind> kValueKinds[] = {
    {"thickness", ParameterKind::Thickness}, {"roughness", ParameterKind::Roughness}, {"Nb1", ParameterKind::Nb1},
    {"Nb2", ParameterKind::Nb2},             {"background", ParameterKind::Background}, {"coef", ParameterKind::Coef},
    {"resolution", ParameterKind::Resolution}, {kSolventName, ParameterKind::Solvent},
    {kAreaName, ParameterKind::Area}};

// The reverse lookup of kValueKinds; a kind not in it, such as FreeValue, gets the empty text.
const char* kindName(ParameterKind kind)
{
    for (const auto& [name, k] : kValueKinds)
        if (k == kind) return name;
    return "";
}

// Every refusal of the file throws from here, prefixed with the file's place and the key of the
// line.
[[noreturn]] void slip(int line, const std::string& key, const std::string& what)
{
    throw EngineStop{fileLineWhere(kModelAdditionsFileName, line) + key + ": " + what};
}

// Any word that readNumber does not take stops the call, naming what the word was meant to be.
double numberOf(const KeyValueLine& kv, const std::string& word, const char* what)
{
    double value = 0.0;
    if (!readNumber(word, value)) slip(kv.line, kv.key, std::string(what) + " must be a number, not \"" + word + "\"");
    return value;
}

// The value a component of the additions gives that name: a free value, solvent_N of a line
// with solvent, area_per_molecule_N of a leaflet from line N.
bool componentValueNamed(const ModelAdditions& a, const std::string& name, FittedParameter& p)
{
    // Free values are matched first, by their own names, and are found by their index in a.values.
    // Solvents and leaflets are matched by the 1-based line they sit on. So a solvent on layer
    // index 2 answers to "solvent_3", and a leaflet whose first layer index is 2 answers to
    // "area_per_molecule_3".
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i].name == name) {
            p = {ParameterKind::FreeValue, static_cast<int>(i), false, name};
            return true;
        }
    for (const SolventComponent& c : a.solvents)
        if (name == std::string(kSolventName) + "_" + std::to_string(c.layer + 1)) {
            p = {ParameterKind::Solvent, c.layer, false};
            return true;
        }
    for (const LeafletComponent& c : a.leaflets)
        if (name == std::string(kAreaName) + "_" + std::to_string(c.first + 1)) {
            p = {ParameterKind::Area, c.first, false};
            return true;
        }
    return false;
}

FittedParameter valueNamed(const KeyValueLine& kv, const std::string& name, const FitParameterFile& parameters,
                           const ModelAdditions& a)
{
    // Component names come first, then the names of the model's own values. A name that neither
    // knows stops the call with a message listing every accepted form and the names of this file's
    // components, for example "solvent_3".
    FittedParameter p;
    if (componentValueNamed(a, name, p)) return p;
    if (!parseValueName(name, static_cast<int>(parameters.lines.size()), parameters.settings.isDoubleFit(), p)) {
        // The values of the components the file gives, by name.
        std::string components;
        for (const FittedParameter& c : componentValueList(a)) components += ", " + valueName(c);
        slip(kv.line, kv.key,
             "unknown value \"" + name + "\" (thickness_N, roughness_N, Nb1_N" +
                 (parameters.settings.isDoubleFit() ? ", Nb2_N" : "") + " with N from 1 to " +
                 std::to_string(parameters.lines.size()) + ", coef, resolution, background_1" +
                 (parameters.settings.isDoubleFit() ? ", background_2" : "") + components + ")");
    }
    return p;
}

// A value whose Nb a leaflet gives cannot be bounded, tied or given a prior of its own.
void refuseDerivedNb(const KeyValueLine& kv, const std::string& name, const FittedParameter& p, const ModelAdditions& a)
{
    // Only Nb values can be derived. leafletOver matches either of the leaflet's two lines, so the
    // Nb of both lines is refused.
    if (p.kind != ParameterKind::Nb1 && p.kind != ParameterKind::Nb2) return;
    if (const LeafletComponent* leaflet = a.leafletOver(p.line))
        slip(kv.line, kv.key,
             name + " is given by the leaflet of line " + std::to_string(leaflet->line) + " of the file");
}

// A whole number of a layer table's line, from `from` to `to`.
int layerOf(const KeyValueLine& kv, const std::string& word, int from, int to, const std::string& what)
{
    int n = 0;
    // The word must be digits alone, from `from` to `to`, 1-based as the file writes lines. The
    // result is the 0-based index, so "3" gives 2.
    const auto [at, error] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (error != std::errc{} || at != word.data() + word.size() || n < from || n > to)
        slip(kv.line, kv.key,
             what + " must be a line of the layer table from " + std::to_string(from) + " to " + std::to_string(to) +
                 ", not \"" + word + "\"");
    return n - 1;
}

// The value, min and max of "<value> [<min> <max>]" from words[at], each of them `inRange`
// (whose words are `range`), the value within the min and the max.
template <typename InRange>
void readRanged(const KeyValueLine& kv, const std::vector<std::string>& words, std::size_t at, bool ranged,
                const std::string& what, InRange inRange, const std::string& range, double& value, double& low,
                double& high)
{
    value = numberOf(kv, words[at], what.c_str());
    // Without a range the min and max equal the value, so the later checks against them always
    // pass.
    low = high = value;
    if (ranged) {
        low = numberOf(kv, words[at + 1], "the min");
        high = numberOf(kv, words[at + 2], "the max");
    }
    const double read[3] = {value, low, high};
    // Only the words actually read are checked: three with a range, the value alone without one.
    for (std::size_t k = 0; k < (ranged ? 3u : 1u); ++k)
        if (!inRange(read[k])) slip(kv.line, kv.key, what + ": " + words[at + k] + " is not " + range);
    if (!ranged) return;
    // Then the min must not be above the max, and the value must lie within them: "0.3 0.1 0.5"
    // passes, while "0.6 0.1 0.5" is refused as outside.
    if (low > high) slip(kv.line, kv.key, "the min " + words[at + 1] + " is above the max " + words[at + 2]);
    if (value < low || value > high)
        slip(kv.line, kv.key, "the value " + words[at] + " is outside " + words[at + 1] + " to " + words[at + 2]);
}

// A word muparser takes as a name: a letter, then letters, digits and "_".
bool nameWord(const std::string& word)
{
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

void readFreeValue(const KeyValueLine& kv, const FitParameterFile& parameters, ModelAdditions& a)
{
    const std::vector<std::string> words = valueWords(kv.value);
    // Exactly a name, a start, a min and a max: a free value always has a range.
    if (words.size() != 4) slip(kv.line, kv.key, "must be <name> <start> <min> <max>");
    FreeValue f;
    f.name = words[0];
    f.line = kv.line;
    if (!nameWord(f.name))
        slip(kv.line, kv.key, "\"" + f.name + "\" is no name: a letter, then letters, digits and \"_\"");
    FittedParameter other;
    // parseValueName is asked as for a double fit, so Nb2_N and background_2 are refused as names
    // even in a single fit. Any name starting with "solvent_" or "area_per_molecule_" is refused,
    // whatever follows.
    if (parseValueName(f.name, static_cast<int>(parameters.lines.size()), true, other) || f.name == "coef" ||
        f.name.rfind(std::string(kSolventName) + "_", 0) == 0 || f.name.rfind(std::string(kAreaName) + "_", 0) == 0)
        slip(kv.line, kv.key, f.name + " is the name of a value of the model");
    // Two free values may not share a name; the message names the line of the first.
    for (const FreeValue& earlier : a.values)
        if (earlier.name == f.name)
            slip(kv.line, kv.key, f.name + " given twice (first on line " + std::to_string(earlier.line) + ")");
    // The start, min and max must be finite, and the start must lie within min and max.
    readRanged(kv, words, 1, true, "the start", [](double x) { return std::isfinite(x); }, "a finite number", f.value,
               f.low, f.high);
    // Its place in a.values becomes its index in every FittedParameter that names it.
    a.values.push_back(f);
}

// The component that already takes a line, named for a slip; empty where none does.
std::string lineTakenBy(const ModelAdditions& a, int layer)
{
    if (const SolventComponent* s = a.solventOn(layer)) return "the solvent of line " + std::to_string(s->line);
    if (const LeafletComponent* l = a.leafletOver(layer)) return "the leaflet of line " + std::to_string(l->line);
    return {};
}

void readSolvent(const KeyValueLine& kv, const FitParameterFile& parameters, ModelAdditions& a)
{
    const std::vector<std::string> words = valueWords(kv.value);
    // Two to five words: the line and the fraction, then an optional min and max, then an optional
    // Nb. An odd count (3 or 5) is what marks the Nb as given.
    if (words.size() < 2 || words.size() > 5) slip(kv.line, kv.key, "must be <line> <fraction> [<min> <max>] [<Nb>]");
    SolventComponent c;
    c.line = kv.line;
    c.nbGiven = words.size() == 3 || words.size() == 5;
    const int lines = static_cast<int>(parameters.lines.size());
    // Without an Nb of its own the solvent is the backing medium, which holds none.
    c.layer = layerOf(kv, words[0], 1, c.nbGiven ? lines : lines - 1, "the line");
    // Each line holds at most one component, so a solvent cannot go on a line that a solvent or
    // either line of a leaflet already takes.
    if (const std::string taken = lineTakenBy(a, c.layer); !taken.empty())
        slip(kv.line, kv.key, "line " + words[0] + " is already taken by " + taken);
    // The fraction is ranged with four or five words; the fraction and its ends must be from 0 to
    // 1.
    readRanged(kv, words, 1, words.size() >= 4, "the fraction", [](double x) { return x >= 0.0 && x <= 1.0; },
               "from 0 to 1", c.fraction, c.low, c.high);
    if (c.nbGiven) {
        // The Nb is always the last word, after the range when there is one.
        c.nb = numberOf(kv, words.back(), "the Nb of the solvent");
        if (!(c.nb > kLowestNb && c.nb < kHighestNb))
            slip(kv.line, kv.key, "the Nb of the solvent must be above -10 and below 100, not " + words.back());
    }
    a.solvents.push_back(c);
}

void readLeaflet(const KeyValueLine& kv, const FitParameterFile& parameters, ModelAdditions& a)
{
    std::vector<std::string> words = valueWords(kv.value);
    LeafletComponent c;
    c.line = kv.line;
    // A trailing "reverse" is taken off first, so the remaining count is 3 without a range and 5
    // with one.
    if (!words.empty() && words.back() == "reverse") {
        c.reverse = true;
        words.pop_back();
    }
    if (words.size() != 3 && words.size() != 5)
        slip(kv.line, kv.key, "must be <first line> <lipid> <area per molecule> [<min> <max>] [reverse]");
    // The two lines above the backing medium, the solvent of both.
    c.first = layerOf(kv, words[0], 1, static_cast<int>(parameters.lines.size()) - 2, "the first line");
    // Both lines of the leaflet must be free of any other component.
    for (int layer : {c.first, c.first + 1})
        if (const std::string taken = lineTakenBy(a, layer); !taken.empty())
            slip(kv.line, kv.key, "line " + std::to_string(layer + 1) + " is already taken by " + taken);
    c.lipid = words[1];
    // The area and its ends must be above 0 and finite.
    readRanged(kv, words, 2, words.size() == 5, "the area per molecule",
               [](double x) { return x > 0.0 && std::isfinite(x); }, "above 0", c.area, c.low, c.high);
    a.leaflets.push_back(c);
}

// The values an expression reads, by muparser's own reading of it.
std::vector<std::string> namesIn(const KeyValueLine& kv, const std::string& expression)
{
    // The names the Expression reader reports. An expression it cannot read stops the call with
    // the reader's error text.
    std::vector<std::string> names;
    try {
        Expression reader;
        reader.read(expression);
        names = reader.names();
    } catch (const ExpressionError& e) {
        slip(kv.line, kv.key, "\"" + expression + "\" cannot be read: " + e.what());
    }
    return names;
}

// A constraint: one relation ">=" or "<=" between two expressions that read values.
Constraint constraintOf(const KeyValueLine& kv, const FitParameterFile& parameters, const ModelAdditions& a)
{
    const std::string form = "must be <expression> >= <expression> or <expression> <= <expression>";
    // The first relation found splits the text, and any second ">=" or "<=" after it is refused,
    // so "a >= b >= c" fails. When only one kind of relation is present, the npos of the other
    // loses to it in std::min.
    const std::size_t atLeast = kv.value.find(">="), atMost = kv.value.find("<=");
    const std::size_t at = std::min(atLeast, atMost);
    if (at == std::string::npos || kv.value.find(">=", at + 2) != std::string::npos ||
        kv.value.find("<=", at + 2) != std::string::npos)
        slip(kv.line, kv.key, form);
    Constraint c;
    // For "thickness_1 >= 2*roughness_1", atLeast is true, left is "thickness_1" and right is
    // "2*roughness_1".
    c.atLeast = at == atLeast;
    c.left = std::string(trimmedText(std::string_view(kv.value).substr(0, at)));
    c.right = std::string(trimmedText(std::string_view(kv.value).substr(at + 2)));
    const char* relation = c.atLeast ? ">=" : "<=";
    if (c.left.empty()) slip(kv.line, kv.key, std::string("no expression before ") + relation);
    if (c.right.empty()) slip(kv.line, kv.key, std::string("no expression after ") + relation);
    c.line = kv.line;
    // Every name on either side must be a value of the model or of a component. Each value enters
    // uses once, however often it appears.
    for (const std::string* side : {&c.left, &c.right})
        for (const std::string& used : namesIn(kv, *side)) {
            const FittedParameter p = valueNamed(kv, used, parameters, a);
            bool known = false;
            for (const FittedParameter& u : c.uses) known = known || sameValue(u, p);
            if (!known) c.uses.push_back(p);
        }
    // A relation between numbers alone is refused.
    if (c.uses.empty()) slip(kv.line, kv.key, c.text() + " reads no value");
    return c;
}

}  // namespace

// Kind and line alone decide and names are not compared, so free values are told apart by their
// index in a.values.
bool sameValue(const FittedParameter& a, const FittedParameter& b)
{
    return a.kind == b.kind && a.line == b.line;
}

// The first bounds line of the value, or nullptr when there is none.
const ValueBounds* ModelAdditions::boundsOf(const FittedParameter& p) const
{
    for (const ValueBounds& b : bounds)
        if (sameValue(b.parameter, p)) return &b;
    return nullptr;
}

bool ModelAdditions::tied(const FittedParameter& p) const
{
    for (const Tie& t : ties)
        if (sameValue(t.parameter, p)) return true;
    return false;
}

const SolventComponent* ModelAdditions::solventOn(int layer) const
{
    for (const SolventComponent& c : solvents)
        if (c.layer == layer) return &c;
    return nullptr;
}

// Only a leaflet's first line matches, as Area values are keyed by it; leafletOver below matches
// either line.
const LeafletComponent* ModelAdditions::leafletFrom(int layer) const
{
    for (const LeafletComponent& c : leaflets)
        if (c.first == layer) return &c;
    return nullptr;
}

const LeafletComponent* ModelAdditions::leafletOver(int layer) const
{
    for (const LeafletComponent& c : leaflets)
        if (c.first == layer || c.first + 1 == layer) return &c;
    return nullptr;
}

// Free values, then solvents, then leaflets, each in file order: the same kinds and keys that
// componentValueNamed finds.
std::vector<FittedParameter> componentValueList(const ModelAdditions& a)
{
    std::vector<FittedParameter> list;
    for (std::size_t i = 0; i < a.values.size(); ++i)
        list.push_back({ParameterKind::FreeValue, static_cast<int>(i), false, a.values[i].name});
    for (const SolventComponent& c : a.solvents) list.push_back({ParameterKind::Solvent, c.layer, false});
    for (const LeafletComponent& c : a.leaflets) list.push_back({ParameterKind::Area, c.first, false});
    return list;
}

bool componentRange(const ModelAdditions& a, const FittedParameter& p, double& low, double& high)
{
    switch (p.kind) {
    case ParameterKind::FreeValue: {
        // p.line indexes a.values directly, so p must name a free value of these same additions.
        const FreeValue& f = a.values[static_cast<std::size_t>(p.line)];
        low = f.low, high = f.high;
        return true;
    }
    case ParameterKind::Solvent:
        // False when no solvent sits on that line; likewise below for a leaflet's first line.
        if (const SolventComponent* c = a.solventOn(p.line)) {
            low = c->low, high = c->high;
            return true;
        }
        return false;
    case ParameterKind::Area:
        if (const LeafletComponent* c = a.leafletFrom(p.line)) {
            low = c->low, high = c->high;
            return true;
        }
        return false;
    default: return false;
    }
}

std::string valueName(const FittedParameter& p)
{
    // Free values keep their own name, coef and resolution take no number, and every other value
    // adds line + 1, so the Thickness of index 2 is "thickness_3".
    if (p.kind == ParameterKind::FreeValue) return p.name;
    if (p.kind == ParameterKind::Coef || p.kind == ParameterKind::Resolution) return kindName(p.kind);
    return std::string(kindName(p.kind)) + "_" + std::to_string(p.line + 1);
}

bool parseValueName(const std::string& name, int lines, bool doubleFit, FittedParameter& p)
{
    if (name == "coef") {
        p = {ParameterKind::Coef, -1, false};
        return true;
    }
    if (name == "resolution") {
        p = {ParameterKind::Resolution, -1, false};
        return true;
    }
    // Split at the last "_": "Nb1_12" gives the kind "Nb1" and the number "12".
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return false;
    const std::string kind = name.substr(0, underscore);
    const std::string number = name.substr(underscore + 1);
    int n = 0;
    const auto [at, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The number must be digits alone with no leading 0, so "thickness_03" and "thickness_" are
    // not names.
    if (error != std::errc{} || at != number.data() + number.size() || number.empty() || number[0] == '0') return false;
    for (const auto& [name, found] : kValueKinds) {
        // Solvent and Area names belong to the components and are matched by componentValueNamed,
        // not here.
        if (kind != name || found == ParameterKind::Coef || found == ParameterKind::Resolution ||
            found == ParameterKind::Solvent || found == ParameterKind::Area)
            continue;
        // Background takes 1, or 1 and 2 in a double fit, so background_2 in a single fit is no
        // name. The layer values take 1 to the number of lines.
        const int limit = found == ParameterKind::Background ? (doubleFit ? 2 : 1) : lines;
        if (n < 1 || n > limit) return false;
        // Nb2 exists only in a double fit.
        if (found == ParameterKind::Nb2 && !doubleFit) return false;
        p = {found, n - 1, false};
        return true;
    }
    return false;
}

ModelAdditions parseModelAdditions(const std::string& bytes, const FitParameterFile& parameters)
{
    ModelAdditions a;
    a.present = true;
    std::set<std::string> onceKeys;
    std::map<std::string, int> boundsGiven, priorGiven, tieGiven, constraintGiven;
    std::vector<Tie> ties;
    const std::vector<KeyValueLine> lines = keyValueLines(bytes);
    // The components first: the other keys name their values wherever they stand.
    for (const KeyValueLine& kv : lines) {
        // Lines that are not key = value are left to the second pass, which refuses them.
        if (!kv.pair) continue;
        if (kv.key == "value")
            readFreeValue(kv, parameters, a);
        else if (kv.key == "solvent")
            readSolvent(kv, parameters, a);
        else if (kv.key == "leaflet")
            readLeaflet(kv, parameters, a);
    }
    for (const KeyValueLine& kv : lines) {
        // Component lines were already read in the first pass.
        if (kv.pair && (kv.key == "value" || kv.key == "solvent" || kv.key == "leaflet")) continue;
        if (!kv.pair)
            throw EngineStop{fileLineWhere(kModelAdditionsFileName, kv.line) + "\"" + kv.text +
                             "\" is not key = value; keys: " + kKeyList};
        const std::vector<std::string> words = valueWords(kv.value);
        // Repetition is judged by the name as written, separately for each key: a second "bounds
        // thickness_1" is refused, naming the line of the first.
        auto given = [&](std::map<std::string, int>& seen, const std::string& name) {
            const auto [at, added] = seen.emplace(name, kv.line);
            if (!added) slip(kv.line, kv.key, name + " given twice (first on line " + std::to_string(at->second) + ")");
        };
        // Each of these four keys may appear only once.
        if (kv.key == "fronting" || kv.key == "fronting_2" || kv.key == "background" || kv.key == "background_2") {
            if (!onceKeys.insert(kv.key).second) slip(kv.line, kv.key, "given twice");
        }
        if (kv.key == "fronting" || kv.key == "fronting_2") {
            if (words.size() != 1) slip(kv.line, kv.key, "must be one number, the Nb of the fronting medium");
            const double nb = numberOf(kv, words[0], "the Nb of the fronting medium");
            // The range an Nb of the fit parameter file's layer lines takes.
            if (!(nb > kLowestNb && nb < kHighestNb))
                slip(kv.line, kv.key, "the Nb of the fronting medium must be above -10 and below 100, not " + words[0]);
            if (kv.key == "fronting") {
                a.fronting[0] = nb;
                a.frontingGiven[0] = true;
                // fronting also sets spectrum 2 unless fronting_2 was already read, so fronting_2
                // wins for spectrum 2 whichever line comes first.
                if (!a.frontingGiven[1]) a.fronting[1] = nb;
            } else {
                // fronting_2 belongs to the second spectrum, which only a double fit has.
                if (!parameters.settings.isDoubleFit()) slip(kv.line, kv.key, "there is no spectrum 2 (not a double fit)");
                a.fronting[1] = nb;
                a.frontingGiven[1] = true;
            }
        } else if (kv.key == "background" || kv.key == "background_2") {
            const int s = kv.key == "background" ? 0 : 1;
            if (s == 1 && !parameters.settings.isDoubleFit())
                slip(kv.line, kv.key, "there is no spectrum 2 (not a double fit)");
            // One word or three. A background's numbers are checked only for the min not above the
            // max and the value within them.
            if (words.size() != 1 && words.size() != 3) slip(kv.line, kv.key, "must be <value> or <value> <min> <max>");
            Background& b = a.background[s];
            b.value = numberOf(kv, words[0], "the value");
            b.low = b.high = b.value;
            if (words.size() == 3) {
                b.low = numberOf(kv, words[1], "the min");
                b.high = numberOf(kv, words[2], "the max");
                if (b.low > b.high) slip(kv.line, kv.key, "the min " + words[1] + " is above the max " + words[2]);
                if (b.value < b.low || b.value > b.high)
                    slip(kv.line, kv.key, "the value " + words[0] + " is outside " + words[1] + " to " + words[2]);
            }
        } else if (kv.key == "bounds") {
            if (words.size() != 3) slip(kv.line, kv.key, "must be <name> <min> <max>");
            ValueBounds vb;
            // The name is resolved before the repetition check, so an unknown name is reported as
            // unknown even on its second line.
            vb.parameter = valueNamed(kv, words[0], parameters, a);
            refuseDerivedNb(kv, words[0], vb.parameter, a);
            given(boundsGiven, words[0]);
            vb.low = numberOf(kv, words[1], "the min");
            vb.high = numberOf(kv, words[2], "the max");
            if (vb.low > vb.high)
                slip(kv.line, kv.key, words[0] + ": the min " + words[1] + " is above the max " + words[2]);
            // Thickness and roughness bounds may not start below 0; other kinds take any min.
            if ((vb.parameter.kind == ParameterKind::Thickness || vb.parameter.kind == ParameterKind::Roughness) &&
                vb.low < 0.0)
                slip(kv.line, kv.key,
                     words[0] + ": the min " + words[1] + " is below 0, where a " + kindName(vb.parameter.kind) +
                         " cannot go");
            a.bounds.push_back(vb);
        } else if (kv.key == "prior") {
            // Exactly four words, with the literal "gaussian" second.
            if (words.size() != 4 || words[1] != "gaussian") slip(kv.line, kv.key, "must be <name> gaussian <mean> <sd>");
            GaussianPrior gp;
            gp.parameter = valueNamed(kv, words[0], parameters, a);
            refuseDerivedNb(kv, words[0], gp.parameter, a);
            given(priorGiven, words[0]);
            gp.mean = numberOf(kv, words[2], "the mean");
            gp.sd = numberOf(kv, words[3], "the sd");
            // The negated test refuses a NaN sd as well as 0 and negative values.
            if (!(gp.sd > 0.0)) slip(kv.line, kv.key, words[0] + ": the sd must be above 0, not " + words[3]);
            a.priors.push_back(gp);
        } else if (kv.key == "tie") {
            // The value splits at its first "=": the name before it and the expression after it.
            const std::size_t equals = kv.value.find('=');
            if (equals == std::string::npos) slip(kv.line, kv.key, "must be <name> = <expression>");
            const std::string name(trimmedText(std::string_view(kv.value).substr(0, equals)));
            const std::string expression(trimmedText(std::string_view(kv.value).substr(equals + 1)));
            Tie t;
            t.parameter = valueNamed(kv, name, parameters, a);
            refuseDerivedNb(kv, name, t.parameter, a);
            given(tieGiven, name);
            if (expression.empty()) slip(kv.line, kv.key, name + ": no expression");
            t.expression = expression;
            t.line = kv.line;
            // Every value the expression reads must exist. A tie of a value on itself is refused
            // here; one through other ties is refused after the ordering below. uses keeps
            // repeats.
            for (const std::string& used : namesIn(kv, expression)) {
                const FittedParameter p = valueNamed(kv, used, parameters, a);
                if (sameValue(p, t.parameter)) slip(kv.line, kv.key, name + " reads itself");
                t.uses.push_back(p);
            }
            // Held apart from a.ties, which receives the ties only in their reading order.
            ties.push_back(std::move(t));
        } else if (kv.key == "constraint") {
            a.constraints.push_back(constraintOf(kv, parameters, a));
            // Repeats are judged by the constraint's text after it is added; the throw ends the
            // call either way.
            given(constraintGiven, a.constraints.back().text());
        } else {
            throw EngineStop{fileLineWhere(kModelAdditionsFileName, kv.line) + "unknown key \"" + kv.key +
                             "\"; keys: " + kKeyList};
        }
    }
    // The ties in an order where each comes after the ties it reads; a tie that reads itself
    // through others has no place in it.
    std::vector<bool> placed(ties.size(), false);
    // Each round places every tie whose read values are not the value of another unplaced tie, in
    // file order, so a tie can be placed in the same round as a tie it reads that comes earlier in
    // the file. Rounds stop when one places none. For "a = b + 1" then "b = c", round one places b
    // and round two places a, so a.ties holds b, a.
    for (std::size_t round = 0; round < ties.size(); ++round) {
        bool progress = false;
        for (std::size_t i = 0; i < ties.size(); ++i) {
            if (placed[i]) continue;
            bool ready = true;
            for (const FittedParameter& u : ties[i].uses)
                for (std::size_t j = 0; j < ties.size(); ++j)
                    if (!placed[j] && j != i && sameValue(ties[j].parameter, u)) ready = false;
            if (!ready) continue;
            placed[i] = true;
            a.ties.push_back(ties[i]);
            progress = true;
        }
        if (!progress) break;
    }
    // Of the ties left, those that only wait for a cycle go, till the cycle alone is left: the
    // first of it is named.
    std::vector<bool> waiting(ties.size());
    // The ties that could not be placed: those in a cycle and those that read one.
    for (std::size_t i = 0; i < ties.size(); ++i) waiting[i] = !placed[i];
    // A waiting tie that no other waiting tie reads is let go, and passes repeat until one lets
    // none go. For x = y, y = x, z = x, tie z waits but nothing reads it, so it goes; x and y read
    // each other and stay.
    for (bool peeled = true; peeled;) {
        peeled = false;
        for (std::size_t i = 0; i < ties.size(); ++i) {
            if (!waiting[i]) continue;
            bool read = false;
            for (std::size_t j = 0; j < ties.size() && !read; ++j)
                if (waiting[j])
                    for (const FittedParameter& u : ties[j].uses) read = read || sameValue(u, ties[i].parameter);
            if (!read) waiting[i] = false, peeled = true;
        }
    }
    // The first tie left, in file order, is named; slip throws, so only that one is reported.
    for (std::size_t i = 0; i < ties.size(); ++i)
        if (waiting[i]) slip(ties[i].line, "tie", valueName(ties[i].parameter) + " reads itself through other ties");
    // The range each tied value may take.
    const FitSettings& s = parameters.settings;
    for (Tie& t : a.ties) {
        // A value's own bounds line sets its range; otherwise the fit settings' limits for its
        // kind do.
        if (const ValueBounds* own = a.boundsOf(t.parameter)) {
            t.low = own->low;
            t.high = own->high;
            t.ownBounds = true;
            continue;
        }
        switch (t.parameter.kind) {
        case ParameterKind::Thickness: t.low = 0.0, t.high = s.thicknessMax; break;
        case ParameterKind::Roughness: t.low = 0.0, t.high = s.roughnessMax; break;
        case ParameterKind::Nb1:
        case ParameterKind::Nb2: t.low = s.nbMin, t.high = s.nbMax; break;
        case ParameterKind::Solvent: t.low = 0.0, t.high = 1.0; break;
        // An area gets only its low end here; other kinds, such as coef or a free value, keep the
        // Tie's own defaults.
        case ParameterKind::Area: t.low = 0.0; break;
        default: break;
        }
    }
    return a;
}

ModelAdditions readModelAdditions(const std::string& folder, const FitParameterFile& parameters)
{
    std::string bytes;
    common::FileFailure failure;
    ModelAdditions additions;
    // A missing model additions file is no error and gives a default ModelAdditions; any other
    // read failure stops the call.
    if (common::readWholeFile(common::pathInFolder(folder, kModelAdditionsFileName), bytes, failure))
        additions = parseModelAdditions(bytes, parameters);
    else if (failure.code != ENOENT)
        throw EngineStop{std::string(" Cannot read model additions file : ") + kModelAdditionsFileName + " (" +
                         failure.text + ")"};
    // The names are the folder's own, whichever method reads them; the method checks the rest of
    // its settings itself (a key another method alone reads is no concern here).
    std::string settings;
    // The method settings file is read again here, for the data file names alone, taken as written
    // without checks. A later line of either key overwrites an earlier one, and a file that cannot
    // be read leaves both names unset.
    if (common::readWholeFile(common::pathInFolder(folder, kMethodSettingsFileName), settings, failure))
        for (const KeyValueLine& kv : keyValueLines(settings))
            if (kv.pair && (kv.key == "data_file_1" || kv.key == "data_file_2"))
                additions.dataFile[kv.key == "data_file_1" ? 0 : 1] = kv.value;
    return additions;
}

}  // namespace sepdrin
