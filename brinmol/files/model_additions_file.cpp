#include "brinmol/files/model_additions_file.h"

#include "brinmol/files/file_lines.h"
#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_ranges.h"
#include "brinmol/files/uncertainty_file.h"
#include "common/file_io.h"
#include "engine/components/component_density.h"
#include "engine/components/lipid_table.h"
#include "engine/components/scattering_length.h"
#include "engine/files/model_additions.h"
#include "engine/model/expression.h"
#include "platform/paths.h"
#include "scattering/scattering_table.h"
#include "platform/trim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

namespace brinmol {

namespace {

// Blanks, tabs and carriage returns at either end go, as the engine trims a key or a value.
std::string trimmedText(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        if (!w.empty()) text += (text.empty() ? "" : " ") + w;
    return text;
}

// A number without the general text's leading blank: ".0207", "4E-07", "-2.5".
std::string numberText(double value)
{
    std::string text = generalText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

bool isNumber(const std::string& text) { return typedNumber(text).has_value(); }

// thickness_N, roughness_N, Nb1_N, Nb2_N (N from 1), coef, resolution, background_1, background_2;
// and the components' solvent_N and area_per_molecule_N.
bool isValueName(const std::string& name)
{
    if (name == "coef" || name == "resolution" || name == "background_1" || name == "background_2") return true;
    for (const char* kind : {"thickness_", "roughness_", "Nb1_", "Nb2_", "solvent_", "area_per_molecule_"}) {
        const std::string k = kind;
        if (name.size() > k.size() && name.compare(0, k.size(), k) == 0 && name[k.size()] != '0' &&
            name.find_first_not_of("0123456789", k.size()) == std::string::npos)
            return true;
    }
    return false;
}

bool isNbName(const std::string& name) { return name.rfind("Nb1_", 0) == 0 || name.rfind("Nb2_", 0) == 0; }

// One line of the file the window understands: what it sets (its key, with the value's name
// for the keys given once a value), and the additions it gives.
struct UnderstoodLine {
    std::string identity;  // "fronting", "background_2", "bounds thickness_2", "tie Nb1_3", ...
    std::string key;
    ModelAdditions additions;  // the one addition of this line
};

// The line understood, or nothing (a comment, an empty line, another key, a line it cannot read).
std::optional<UnderstoodLine> understood(std::string line, std::string* why = nullptr)
{
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const size_t equals = line.find('=');
    if (trimmedText(line).empty()) return std::nullopt;
    auto refuse = [&](const std::string& what) -> std::optional<UnderstoodLine> {
        if (why) *why = what;
        return std::nullopt;
    };
    if (equals == std::string::npos) return refuse("\"" + trimmedText(line) + "\" is not a key = value line");
    UnderstoodLine u;
    u.key = trimmedText(line.substr(0, equals));
    const std::string value = trimmedText(line.substr(equals + 1));
    const std::vector<std::string> w = wordsOf(value);
    const std::string& key = u.key;
    u.identity = key;
    if (key == "fronting" || key == "fronting_2") {
        if (w.size() != 1 || !isNumber(w[0])) return refuse(key + " takes one Nb, not \"" + value + "\"");
        (key == "fronting" ? u.additions.fronting : u.additions.fronting2) = w[0];
        return u;
    }
    if (key == "background" || key == "background_2") {
        if ((w.size() != 1 && w.size() != 3) || !isNumber(w[0]) || (w.size() == 3 && (!isNumber(w[1]) || !isNumber(w[2]))))
            return refuse(key + " takes a value, or a value, a min and a max, not \"" + value + "\"");
        BackgroundAddition& b = u.additions.background[key == "background" ? 0 : 1];
        b.value = w[0];
        if (w.size() == 3) {
            b.min = w[1];
            b.max = w[2];
            b.fit = *typedNumber(w[1]) < *typedNumber(w[2]);
        }
        return u;
    }
    if (key == "bounds" || key == "prior") {
        const bool bounds = key == "bounds";
        const bool words = bounds ? w.size() == 3 && isNumber(w[1]) && isNumber(w[2])
                                  : w.size() == 4 && w[1] == "gaussian" && isNumber(w[2]) && isNumber(w[3]);
        if (!words || !isValueName(w[0]))
            return refuse(key + (bounds ? " takes a value's name, a min and a max" : " takes a value's name, gaussian, a mean and an sd") +
                          ", not \"" + value + "\"");
        ValueAddition v;
        v.name = w[0];
        (bounds ? v.min : v.priorMean) = w[bounds ? 1 : 2];
        (bounds ? v.max : v.priorSd) = w[bounds ? 2 : 3];
        u.additions.values.push_back(v);
        u.identity = key + " " + v.name;
        return u;
    }
    if (key == "tie") {
        const size_t second = value.find('=');
        TieAddition t;
        if (second != std::string::npos) {
            t.name = trimmedText(value.substr(0, second));
            t.expression = trimmedText(value.substr(second + 1));
        }
        if (!isValueName(t.name) || t.expression.empty())
            return refuse("tie takes a value's name = an expression, not \"" + value + "\"");
        u.additions.ties.push_back(t);
        u.identity = "tie " + t.name;
        return u;
    }
    return refuse("\"" + key + "\" is not a key of the model additions");
}

// The value text of a line setting `identity` from `a`: empty when `a` sets nothing there.
std::string valueFor(const std::string& identity, const ModelAdditions& a)
{
    if (identity == "fronting") return trimmedText(a.fronting);
    if (identity == "fronting_2") return trimmedText(a.fronting2);
    if (identity == "background" || identity == "background_2") {
        const BackgroundAddition& b = a.background[identity == "background" ? 0 : 1];
        const std::string value = trimmedText(b.value);
        if (value.empty()) return {};
        return b.fit ? joined({value, trimmedText(b.min), trimmedText(b.max)}) : value;
    }
    const size_t space = identity.find(' ');
    const std::string kind = identity.substr(0, space), name = identity.substr(space + 1);
    if (kind == "tie") {
        for (const TieAddition& t : a.ties)
            if (trimmedText(t.name) == name && !trimmedText(t.expression).empty()) return name + " = " + trimmedText(t.expression);
        return {};
    }
    for (const ValueAddition& v : a.values) {
        if (v.name != name) continue;
        if (kind == "bounds" && !(trimmedText(v.min).empty() && trimmedText(v.max).empty()))
            return joined({name, trimmedText(v.min), trimmedText(v.max)});
        if (kind == "prior" && !(trimmedText(v.priorMean).empty() && trimmedText(v.priorSd).empty()))
            return joined({name, "gaussian", trimmedText(v.priorMean), trimmedText(v.priorSd)});
    }
    return {};
}

// Every line `a` sets, in the order new lines are written: the fronting, the backgrounds, the
// range and the prior of each value, the ties.
std::vector<std::pair<std::string, std::string>> keyedIdentities(const ModelAdditions& a)
{
    std::vector<std::pair<std::string, std::string>> list{
        {"fronting", "fronting"}, {"fronting_2", "fronting_2"}, {"background", "background"}, {"background_2", "background_2"}};
    for (const ValueAddition& v : a.values) {
        list.push_back({"bounds", "bounds " + v.name});
        list.push_back({"prior", "prior " + v.name});
    }
    for (const TieAddition& t : a.ties) list.push_back({"tie", "tie " + trimmedText(t.name)});
    return list;
}

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

// The key of a line, or the empty text for a comment, an empty line or a line without "=".
std::string rawKey(std::string line)
{
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : trimmedText(line.substr(0, equals));
}

ValueAddition* valueNamed(ModelAdditions& a, const std::string& name)
{
    for (ValueAddition& v : a.values)
        if (v.name == name) return &v;
    a.values.push_back(ValueAddition{name, {}, {}, {}, {}});
    return &a.values.back();
}

}  // namespace

std::string readModelAdditionsText(const std::string& bytes, ModelAdditions& a)
{
    a = ModelAdditions{};
    std::string first;
    int number = 0;
    std::vector<std::string> seen;
    for (const std::string& line : splitLines(withoutByteOrderMark(bytes))) {
        ++number;
        std::string why;
        const std::optional<UnderstoodLine> u = understood(line, &why);
        if (!u) {
            if (!why.empty() && first.empty()) first = "line " + std::to_string(number) + ": " + why;
            continue;
        }
        bool again = false;
        for (const std::string& s : seen) again = again || s == u->identity;
        if (again) {
            if (first.empty()) first = "line " + std::to_string(number) + ": " + u->identity + " is given twice";
            continue;
        }
        seen.push_back(u->identity);
        const ModelAdditions& one = u->additions;
        if (u->key == "fronting") a.fronting = one.fronting;
        else if (u->key == "fronting_2") a.fronting2 = one.fronting2;
        else if (u->key == "background") a.background[0] = one.background[0];
        else if (u->key == "background_2") a.background[1] = one.background[1];
        else if (u->key == "tie") a.ties.push_back(one.ties[0]);
        else {
            const ValueAddition& given = one.values[0];
            ValueAddition& v = *valueNamed(a, given.name);
            if (u->key == "bounds") {
                v.min = given.min;
                v.max = given.max;
            } else {
                v.priorMean = given.priorMean;
                v.priorSd = given.priorSd;
            }
        }
    }
    return first;
}

std::string updatedModelAdditions(const std::string& existing, const ModelAdditions& a)
{
    std::string text;
    std::vector<std::string> written;
    auto done = [&](const std::string& identity) {
        for (const std::string& w : written)
            if (w == identity) return true;
        return false;
    };
    // A byte-order mark is left out: the engine reads the file without it.
    for (const std::string& line : splitLines(withoutByteOrderMark(existing))) {
        const std::optional<UnderstoodLine> u = understood(line);
        if (!u) {
            // A fronting or a background the window could not read takes what its box now holds;
            // with the box empty the line stays as it was.
            const std::string key = rawKey(line);
            const bool once = key == "fronting" || key == "fronting_2" || key == "background" || key == "background_2";
            if (once && !valueFor(key, a).empty() && !done(key)) {
                written.push_back(key);
                const size_t hash = line.find('#');
                text += key + " = " + valueFor(key, a) + (hash == std::string::npos ? std::string() : "  " + line.substr(hash)) +
                        "\r\n";
                continue;
            }
            text += line + "\r\n";
            continue;
        }
        const std::string value = valueFor(u->identity, a);
        // A value set twice goes: the window shows the first.
        if (value.empty() || done(u->identity)) continue;
        written.push_back(u->identity);
        if (value == valueFor(u->identity, u->additions)) {
            text += line + "\r\n";
            continue;
        }
        const size_t hash = line.find('#');
        text += u->key + " = " + value + (hash == std::string::npos ? std::string() : "  " + line.substr(hash)) + "\r\n";
    }
    for (const auto& [key, identity] : keyedIdentities(a)) {
        const std::string value = valueFor(identity, a);
        if (value.empty() || done(identity)) continue;
        written.push_back(identity);
        text += key + " = " + value + "\r\n";
    }
    return text;
}

// As the fit parameter file sets its double-fit flag.
bool isDoubleFit(const FitSetup& s) { return platform::trimBlanks(s.dataFile2).size() > 1; }

std::vector<AdditionValue> additionValues(const FitSetup& s)
{
    std::vector<AdditionValue> list;
    if (s.fitResolution != 0) list.push_back({"resolution", "dT\xb0", false});
    if (s.fitCoef == 1) list.push_back({"coef", "N.F.", false});
    const bool twoSpectra = isDoubleFit(s);
    struct Kind {
        const char* name;
        const char* column;
        int mark;
    };
    const Kind kinds[] = {{"thickness_", "Thic(A)", ThicknessMarkColumn},
                          {"roughness_", "R(A)", RoughnessMarkColumn},
                          {"Nb1_", "Nb(1)", NbMarkColumn},
                          {"Nb2_", "Nb(2)", NbMarkColumn}};
    for (const Kind& k : kinds) {
        const bool nb2 = k.column == std::string("Nb(2)");
        if (nb2 && !twoSpectra) continue;
        for (size_t i = 0; i < s.layers.size(); ++i) {
            const LayerRow& row = s.layers[i];
            if (markOf(row[k.mark]) == 0) continue;
            // Nb(2) as Nb(1) moves with it (1E-6 in the file's unit, 10-4 A-2).
            if (nb2 && std::abs(numericValue(row[Nb1Column]) - numericValue(row[Nb2Column])) / 100.0 < 1e-6) continue;
            list.push_back({k.name + std::to_string(i + 1), row[LabelColumn] + " " + k.column, k.mark == NbMarkColumn});
        }
    }
    list.push_back({"background_1", "Background 1", false});
    if (twoSpectra) list.push_back({"background_2", "Background 2", false});
    return list;
}

namespace {

// An Nb text from one unit to the other; a text that is not a number stays as it is.
std::string scaledText(const std::string& text, double factor)
{
    const std::optional<double> v = typedNumber(text);
    return v ? numberText(*v * factor) : text;
}

// Every Nb text of the additions, with its counterpart in `other` (same name), or none.
template <typename Visit>
void forEachNbText(ModelAdditions& a, const ModelAdditions* other, Visit visit)
{
    visit(a.fronting, other ? &other->fronting : nullptr);
    visit(a.fronting2, other ? &other->fronting2 : nullptr);
    for (ValueAddition& v : a.values) {
        if (!isNbName(v.name)) continue;
        const ValueAddition* o = nullptr;
        if (other)
            for (const ValueAddition& w : other->values)
                if (w.name == v.name) o = &w;
        visit(v.min, o ? &o->min : nullptr);
        visit(v.max, o ? &o->max : nullptr);
        visit(v.priorMean, o ? &o->priorMean : nullptr);
        visit(v.priorSd, o ? &o->priorSd : nullptr);
    }
}

// The expression with each Nb it reads (a whole name Nb1_N or Nb2_N) written as `form` gives it
// ("(X*100)": the name X in its place).
std::string withNbNames(const std::string& expression, const std::string& form)
{
    auto nameCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    std::string text;
    for (size_t i = 0; i < expression.size();) {
        if (!nameCharacter(expression[i])) {
            text += expression[i++];
            continue;
        }
        size_t end = i;
        while (end < expression.size() && nameCharacter(expression[end])) ++end;
        const std::string word = expression.substr(i, end - i);
        if (isNbName(word) && isValueName(word)) {
            std::string replaced = form;
            replaced.replace(replaced.find('X'), 1, word);
            text += replaced;
        } else {
            text += word;
        }
        i = end;
    }
    return text;
}

// Whether a tie means the same in both units: what it gives scales as its value does when every
// Nb it reads is 100 times larger ("Nb1_2 = Nb1_3", "Nb1_2 = 0.3*Nb1_3 + 0.7*Nb1_4",
// "thickness_3 = 300 - thickness_2"), whatever the values, as the engine works it out. A tie the
// engine cannot read is left as it is: its check names it.
bool sameInBothUnits(const TieAddition& t)
{
    const std::string expression = trimmedText(t.expression);
    const bool nbValue = isNbName(trimmedText(t.name));
    try {
        sepdrin::Expression reader;
        reader.read(expression);
        const std::vector<std::string> names = reader.names();
        if (!nbValue && std::none_of(names.begin(), names.end(), isNbName)) return true;
        // Two sets of values far from any that a tie could single out.
        for (double shift : {0.0, 0.4142}) {
            std::vector<double> values(names.size()), scaled(names.size());
            sepdrin::Expression at, atScaled;
            for (size_t i = 0; i < names.size(); ++i) {
                values[i] = 0.7071 + 0.1317 * static_cast<double>(i) + shift;
                scaled[i] = isNbName(names[i]) ? 100.0 * values[i] : values[i];
                at.define(names[i], &values[i]);
                atScaled.define(names[i], &scaled[i]);
            }
            at.read(expression);
            atScaled.read(expression);
            const double expected = (nbValue ? 100.0 : 1.0) * at.valueOrNan(), got = atScaled.valueOrNan();
            if (!std::isfinite(expected) || !std::isfinite(got) || std::abs(got - expected) > 1e-9 * std::abs(expected))
                return false;
        }
    } catch (const sepdrin::ExpressionError&) {
        return true;
    }
    return true;
}

// A tie's expression from the grid's unit to the file's, and back. A tie that means the same in
// both keeps its text; another reads each Nb 100 times larger and gives an Nb 100 times smaller.
std::string tieInFileUnits(const TieAddition& grid)
{
    const std::string expression = trimmedText(grid.expression);
    if (sameInBothUnits(grid)) return expression;
    const std::string read = withNbNames(expression, "(X*100)");
    return isNbName(trimmedText(grid.name)) ? "(" + read + ")/100" : read;
}

// An expression the window wrote in the file's unit, each Nb it read as "(Nb1_2*100)" named
// again as typed; other brackets stay as they are.
std::string withoutGridUnits(std::string typed)
{
    for (size_t at = typed.find("*100)"); at != std::string::npos; at = typed.find("*100)", at)) {
        const size_t open = typed.rfind('(', at);
        const std::string name = open == std::string::npos ? std::string() : typed.substr(open + 1, at - open - 1);
        if (!isNbName(name) || !isValueName(name)) {
            ++at;
            continue;
        }
        typed.replace(open, at + 5 - open, name);
        at = open + name.size();
    }
    return typed;
}

std::string tieInGridUnits(const TieAddition& file)
{
    const std::string expression = trimmedText(file.expression);
    if (sameInBothUnits(file)) return expression;
    // The window's own writing shows again as it was typed.
    const bool nbValue = isNbName(trimmedText(file.name));
    std::string inner = expression;
    if (nbValue && inner.size() > 5 && inner.front() == '(' && inner.compare(inner.size() - 5, 5, ")/100") == 0)
        inner = inner.substr(1, inner.size() - 6);
    const std::string typed = withoutGridUnits(inner);
    if (tieInFileUnits({file.name, typed}) == expression) return typed;
    const std::string read = withNbNames(expression, "(X/100)");
    return nbValue ? "100*(" + read + ")" : read;
}

}  // namespace

ModelAdditions inGridUnits(const ModelAdditions& fileUnits)
{
    ModelAdditions a = fileUnits;
    forEachNbText(a, nullptr, [](std::string& text, const std::string*) { text = scaledText(text, 100.0); });
    for (TieAddition& t : a.ties) t.expression = tieInGridUnits(t);
    return a;
}

ModelAdditions inFileUnits(const ModelAdditions& gridUnits, const ModelAdditions& before)
{
    ModelAdditions a = gridUnits;
    forEachNbText(a, &before, [](std::string& text, const std::string* earlier) {
        if (earlier && trimmedText(text) == trimmedText(scaledText(*earlier, 100.0))) text = *earlier;
        else text = scaledText(text, 0.01);
    });
    for (TieAddition& t : a.ties) {
        const auto earlier = std::find_if(before.ties.begin(), before.ties.end(), [&](const TieAddition& b) {
            return trimmedText(b.name) == trimmedText(t.name);
        });
        if (earlier != before.ties.end() && trimmedText(t.expression) == tieInGridUnits(*earlier))
            t.expression = earlier->expression;
        else
            t.expression = tieInFileUnits(t);
    }
    return a;
}

std::string backgroundBox(int spectrum) { return "Background " + std::to_string(spectrum) + ":"; }

namespace {

std::string outOfRange(const std::string& box, const std::string& text, const std::string& range)
{
    return "\"" + text + "\" in \"" + box + "\" is out of range: it takes " + range + ".";
}

// A box's number, or why it is not one; an empty box is nothing and no fault.
std::string boxNumber(const std::string& box, const std::string& text, std::optional<double>& number)
{
    number.reset();
    const std::string t = trimmedText(text);
    if (t.empty()) return {};
    number = typedNumber(t);
    return number ? std::string() : notANumber(box, t);
}

// Both ends of a pair of boxes or neither.
std::string bothOrNeither(const std::string& firstBox, const std::string& first, const std::string& secondBox,
                          const std::string& second, const std::string& what)
{
    if (trimmedText(first).empty() == trimmedText(second).empty()) return {};
    return "\"" + (trimmedText(first).empty() ? firstBox : secondBox) + "\" is empty: " + what + ".";
}

}  // namespace

std::string checkModelAdditions(const ModelAdditions& a, const std::vector<AdditionValue>& values)
{
    std::optional<double> n, low, high;
    for (const auto& [box, text] : {std::pair<const char*, const std::string&>{kFrontingBox, a.fronting},
                                    std::pair<const char*, const std::string&>{kFronting2Box, a.fronting2}}) {
        if (std::string why = boxNumber(box, text, n); !why.empty()) return why;
        // The fronting medium's Nb takes the range of an Nb cell of the layer grid.
        if (n && !inRange(*n, layerNbRange())) return brinmol::outOfRange(box, trimmedText(text), layerNbRange());
    }

    for (int spectrum = 1; spectrum <= 2; ++spectrum) {
        const BackgroundAddition& b = a.background[spectrum - 1];
        const std::string box = backgroundBox(spectrum);
        const std::string row = "Background " + std::to_string(spectrum);
        if (std::string why = boxNumber(box, b.value, n); !why.empty()) return why;
        if (!b.fit) continue;
        if (!n) return "\"" + box + "\" is empty: a fitted background starts from its value.";
        if (std::string why = boxNumber(row + " Min", b.min, low); !why.empty()) return why;
        if (std::string why = boxNumber(row + " Max", b.max, high); !why.empty()) return why;
        if (!low || !high) return "\"" + row + (low ? " Max" : " Min") + "\" is empty: a fitted background takes a min and a max.";
        if (*low >= *high)
            return outOfRange(row + " Min", trimmedText(b.min), "a number below the max " + numberText(*high));
        if (*n < *low || *n > *high)
            return outOfRange(box, trimmedText(b.value),
                              "a number from " + numberText(*low) + " to " + numberText(*high) + " (its min and max)");
    }

    for (const ValueAddition& v : a.values) {
        std::string row = v.name;
        for (const AdditionValue& shown : values)
            if (shown.name == v.name) row = shown.caption;
        if (std::string why = boxNumber(row + " Min", v.min, low); !why.empty()) return why;
        if (std::string why = boxNumber(row + " Max", v.max, high); !why.empty()) return why;
        if (std::string why = bothOrNeither(row + " Min", v.min, row + " Max", v.max, "a range takes a min and a max");
            !why.empty())
            return why;
        // A thickness, a roughness, the resolution and the coef are not below 0.
        const bool fromZero = !isNbName(v.name) && v.name.rfind("background", 0) != 0;
        if (low && fromZero && (*low < 0 || *low > *high))
            return outOfRange(row + " Min", trimmedText(v.min), "a number from 0 to the max " + numberText(*high));
        if (low && *low > *high)
            return outOfRange(row + " Min", trimmedText(v.min), "a number not above the max " + numberText(*high));
        std::optional<double> mean, sd;
        if (std::string why = boxNumber(row + " Prior mean", v.priorMean, mean); !why.empty()) return why;
        if (std::string why = boxNumber(row + " Prior sd", v.priorSd, sd); !why.empty()) return why;
        if (std::string why = bothOrNeither(row + " Prior mean", v.priorMean, row + " Prior sd", v.priorSd,
                                            "a prior takes a mean and an sd");
            !why.empty())
            return why;
        if (sd && !(*sd > 0)) return outOfRange(row + " Prior sd", trimmedText(v.priorSd), "a number above 0");
    }

    std::vector<std::string> tied;
    for (const TieAddition& t : a.ties) {
        const std::string name = trimmedText(t.name), shown = name + " = " + trimmedText(t.expression);
        if (!isValueName(name))
            return "\"" + shown + "\" in \"Ties:\" does not tie a value: it takes thickness_N, roughness_N, Nb1_N or "
                   "Nb2_N (N the line of the layer grid from 1), coef, resolution, background_1 or background_2.";
        if (trimmedText(t.expression).empty()) return "\"" + shown + "\" in \"Ties:\" has no expression.";
        if (shown.find('#') != std::string::npos)
            return "\"" + shown + "\" in \"Ties:\" holds \"#\", which starts a comment in the file.";
        for (const std::string& earlier : tied)
            if (earlier == name) return "\"" + shown + "\" in \"Ties:\": " + name + " is tied twice.";
        tied.push_back(name);
    }
    return {};
}

std::string checkTiesAsTheEngine(const ModelAdditions& gridUnits, const ModelAdditions& fileUnits, const FitSetup& setup)
{
    std::vector<std::string> shownTies;
    for (const TieAddition& t : gridUnits.ties) shownTies.push_back(trimmedText(t.name) + " = " + trimmedText(t.expression));
    // The ties alone, a line each, read by the engine's own reader for the set-up's layer table.
    std::string text;
    for (const TieAddition& t : fileUnits.ties) text += "tie = " + trimmedText(t.name) + " = " + trimmedText(t.expression) + "\r\n";
    sepdrin::FitParameterFile parameters;
    parameters.lines.resize(std::max<size_t>(setup.layers.size(), 1));
    parameters.settings.doubleFit = isDoubleFit(setup) ? 1 : 0;
    try {
        sepdrin::parseModelAdditions(text, parameters);
    } catch (const sepdrin::EngineStop& stop) {
        // " sepdrin35.mdl line N: tie: why": the N-th tie of the window.
        const std::string marker = " line ";
        const size_t at = stop.line.find(marker), colon = stop.line.find(": tie: ");
        size_t n = 0;
        if (at != std::string::npos && colon != std::string::npos)
            n = static_cast<size_t>(std::max(0.0, numericValue(stop.line.substr(at + marker.size(), colon - at - marker.size()))));
        const std::string why = colon == std::string::npos ? trimmedText(stop.line) : stop.line.substr(colon + 7);
        if (n < 1 || n > shownTies.size()) return "\"Ties:\" cannot be read by the engine: " + why + ".";
        return "\"" + shownTies[n - 1] + "\" in \"Ties:\" cannot be read by the engine: " + why + ".";
    }
    return {};
}

std::string frontingQuestion(const ModelAdditions& gridUnits, const FitSetup& setup)
{
    // The largest Nb of the layer grid in size, at least 1 (10-6 A-2).
    double largest = 1.0;
    for (const LayerRow& row : setup.layers)
        for (int column : {int(Nb1Column), int(Nb2Column)})
            if (const std::optional<double> nb = typedNumber(trimmedText(row[column]))) largest = std::max(largest, std::abs(*nb));
    for (const auto& [box, text] : {std::pair<const char*, const std::string&>{kFrontingBox, gridUnits.fronting},
                                    std::pair<const char*, const std::string&>{kFronting2Box, gridUnits.fronting2}}) {
        const std::optional<double> nb = typedNumber(trimmedText(text));
        if (!nb) continue;
        const std::string typed = "\"" + trimmedText(text) + "\" in \"" + box + "\" is an Nb in 10-6 A-2, as the grid shows Nb";
        if (*nb != 0.0 && std::abs(*nb) < kLeastFrontingNb)
            return typed + ": " + numberText(*nb * 1e-6) + " A-2, far below any medium (silicon is 2.07 here).\r\n"
                           "Write it as it is?";
        if (*nb > kFarAboveGridNb * largest)
            return typed + ": far above every Nb of the layer grid (at most " + numberText(largest) + ").\r\n"
                           "Write it as it is?";
    }
    return {};
}

std::string takeFittedBackgrounds(const std::string& workingFolder)
{
    const std::string path = platform::joinPath(workingFolder, kModelAdditionsFileName);
    if (!std::filesystem::is_regular_file(path)) return {};
    UncertaintyFile fit;
    if (!readCurrentUncertainties(workingFolder, fit).empty()) return {};
    std::string bytes, error;
    if (!common::readWholeFile(path, bytes, &error))
        return "The model additions file cannot be read, so the fitted background is not written into it:\r\n" + path +
               "\r\n" + error;
    ModelAdditions a;
    readModelAdditionsText(bytes, a);
    bool changed = false;
    for (const UncertaintyEntry& e : fit.entries) {
        if (e.name != "background" || (e.line != 1 && e.line != 2)) continue;
        std::string& value = a.background[e.line - 1].value;
        const std::string text = numberText(e.value);
        if (typedNumber(value) == e.value) continue;
        value = text;
        changed = true;
    }
    if (!changed) return {};
    if (!common::replaceFile(path, updatedModelAdditions(bytes, a), &error))
        return "The model additions file cannot be written:\r\n" + path + "\r\n" + error;
    return {};
}

namespace {

// One component line: "value NAME", "solvent N", "leaflet N" or "constraint TEXT", and the
// component it gives; nothing for a line of another key or one the window cannot show.
struct ComponentLine {
    std::string identity, key;
    ComponentAdditions one;
};

std::optional<int> lineNumber(const std::string& word)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 6) return std::nullopt;
    const int n = std::stoi(word);
    return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

std::optional<ComponentLine> componentLine(std::string line, std::string* why = nullptr)
{
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    ComponentLine c;
    c.key = trimmedText(line.substr(0, equals));
    const std::string value = trimmedText(line.substr(equals + 1));
    std::vector<std::string> w = wordsOf(value);
    auto refuse = [&](const std::string& form) -> std::optional<ComponentLine> {
        if (why) *why = c.key + " takes " + form + ", not \"" + value + "\"";
        return std::nullopt;
    };
    auto numbers = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!isNumber(w[i])) return false;
        return true;
    };
    if (c.key == "value") {
        if (w.size() != 4 || !numbers(1, 4)) return refuse("a name, a start, a min and a max");
        const bool fit = *typedNumber(w[2]) < *typedNumber(w[3]);
        c.one.values.push_back({w[0], w[1], fit ? w[2] : std::string(), fit ? w[3] : std::string()});
        c.identity = "value " + w[0];
        return c;
    }
    if (c.key == "solvent") {
        if (w.size() < 2 || w.size() > 5 || !lineNumber(w[0]) || !numbers(1, w.size()))
            return refuse("a line, a fraction, [a min and a max] and [an Nb]");
        SolventAddition a;
        a.line = *lineNumber(w[0]);
        a.fraction = w[1];
        if (w.size() >= 4) {
            a.min = w[2];
            a.max = w[3];
            a.fit = *typedNumber(w[2]) < *typedNumber(w[3]);
        }
        if (w.size() == 3 || w.size() == 5) a.nb = w.back();
        c.one.solvents.push_back(a);
        c.identity = "solvent " + w[0];
        return c;
    }
    if (c.key == "leaflet") {
        LeafletAddition a;
        if (!w.empty() && w.back() == "reverse") {
            a.reverse = true;
            w.pop_back();
        }
        if ((w.size() != 3 && w.size() != 5) || !lineNumber(w[0]) || !numbers(2, w.size()))
            return refuse("a first line, a lipid, an area per molecule, [a min and a max] and [reverse]");
        a.line = *lineNumber(w[0]);
        a.lipid = w[1];
        a.area = w[2];
        if (w.size() == 5) {
            a.min = w[3];
            a.max = w[4];
            a.fit = *typedNumber(w[3]) < *typedNumber(w[4]);
        }
        c.one.leaflets.push_back(a);
        c.identity = "leaflet " + w[0];
        return c;
    }
    if (c.key == "constraint") {
        if (value.empty()) return refuse("an expression >= an expression, or <=");
        c.one.constraints.push_back(joined(wordsOf(value)));
        c.identity = "constraint " + c.one.constraints.back();
        return c;
    }
    return std::nullopt;
}

std::string solventText(const SolventAddition& a)
{
    if (trimmedText(a.fraction).empty()) return {};
    return joined({std::to_string(a.line), trimmedText(a.fraction), a.fit ? trimmedText(a.min) : "",
                   a.fit ? trimmedText(a.max) : "", trimmedText(a.nb)});
}

std::string leafletText(const LeafletAddition& a)
{
    if (trimmedText(a.lipid).empty() || trimmedText(a.area).empty()) return {};
    return joined({std::to_string(a.line), trimmedText(a.lipid), trimmedText(a.area), a.fit ? trimmedText(a.min) : "",
                   a.fit ? trimmedText(a.max) : "", a.reverse ? "reverse" : ""});
}

std::string freeValueText(const FreeValueAddition& a)
{
    const std::string name = trimmedText(a.name), value = trimmedText(a.value);
    if (name.empty()) return {};
    const bool ranged = !trimmedText(a.min).empty() || !trimmedText(a.max).empty();
    // A value held takes its start as min and max.
    return joined({name, value, ranged ? trimmedText(a.min) : value, ranged ? trimmedText(a.max) : value});
}

// Every component line `c` sets, by identity, with its key and value text, in the file's order.
std::vector<std::array<std::string, 3>> componentEntries(const ComponentAdditions& c)
{
    std::vector<std::array<std::string, 3>> list;
    for (const FreeValueAddition& v : c.values)
        if (const std::string t = freeValueText(v); !t.empty()) list.push_back({"value " + trimmedText(v.name), "value", t});
    for (const SolventAddition& v : c.solvents)
        if (const std::string t = solventText(v); !t.empty())
            list.push_back({"solvent " + std::to_string(v.line), "solvent", t});
    for (const LeafletAddition& v : c.leaflets)
        if (const std::string t = leafletText(v); !t.empty())
            list.push_back({"leaflet " + std::to_string(v.line), "leaflet", t});
    for (const std::string& t : c.constraints)
        if (const std::string text = joined(wordsOf(t)); !text.empty())
            list.push_back({"constraint " + text, "constraint", text});
    return list;
}

// Whether a constraint means the same in both units: its two sides differ by what scales as an
// Nb does when every Nb it reads is 100 times larger ("Nb1_2 <= Nb1_3"), or it reads no Nb.
bool constraintSameInBothUnits(const std::string& text)
{
    const size_t at = std::min(text.find(">="), text.find("<="));
    if (at == std::string::npos) return true;
    return sameInBothUnits({"Nb1_1", "(" + text.substr(0, at) + ")-(" + text.substr(at + 2) + ")"});
}

// A constraint's Nb names read as in the other unit: "(X*100)" from the grid's to the file's.
std::string constraintInFileUnits(const std::string& grid)
{
    const std::string text = joined(wordsOf(grid));
    return constraintSameInBothUnits(text) ? text : withNbNames(text, "(X*100)");
}

std::string constraintInGridUnits(const std::string& file)
{
    if (constraintSameInBothUnits(joined(wordsOf(file)))) return joined(wordsOf(file));
    // The window's own writing shows again as it was typed.
    const std::string typed = withoutGridUnits(joined(wordsOf(file)));
    if (constraintInFileUnits(typed) == joined(wordsOf(file))) return typed;
    return withNbNames(joined(wordsOf(file)), "(X/100)");
}

}  // namespace

std::string readComponentAdditionsText(const std::string& bytes, ComponentAdditions& c)
{
    c = ComponentAdditions{};
    std::string first;
    std::vector<std::string> seen;
    int number = 0;
    for (const std::string& line : splitLines(withoutByteOrderMark(bytes))) {
        ++number;
        std::string why;
        const std::optional<ComponentLine> u = componentLine(line, &why);
        if (!u) {
            if (!why.empty() && first.empty()) first = "line " + std::to_string(number) + ": " + why;
            continue;
        }
        if (std::find(seen.begin(), seen.end(), u->identity) != seen.end()) {
            if (first.empty()) first = "line " + std::to_string(number) + ": " + u->identity + " is given twice";
            continue;
        }
        seen.push_back(u->identity);
        c.values.insert(c.values.end(), u->one.values.begin(), u->one.values.end());
        c.solvents.insert(c.solvents.end(), u->one.solvents.begin(), u->one.solvents.end());
        c.leaflets.insert(c.leaflets.end(), u->one.leaflets.begin(), u->one.leaflets.end());
        c.constraints.insert(c.constraints.end(), u->one.constraints.begin(), u->one.constraints.end());
    }
    return first;
}

std::string updatedComponentAdditions(const std::string& existing, const ComponentAdditions& c)
{
    const std::vector<std::array<std::string, 3>> entries = componentEntries(c);
    auto entryOf = [&](const std::string& identity) -> const std::array<std::string, 3>* {
        for (const auto& e : entries)
            if (e[0] == identity) return &e;
        return nullptr;
    };
    std::string text;
    std::vector<std::string> written;
    for (const std::string& line : splitLines(withoutByteOrderMark(existing))) {
        const std::optional<ComponentLine> u = componentLine(line);
        if (!u) {
            text += line + "\r\n";
            continue;
        }
        const auto* e = entryOf(u->identity);
        if (!e || std::find(written.begin(), written.end(), u->identity) != written.end()) continue;
        written.push_back(u->identity);
        const std::vector<std::array<std::string, 3>> before = componentEntries(u->one);
        if (!before.empty() && before[0][2] == (*e)[2]) {
            text += line + "\r\n";
            continue;
        }
        const size_t hash = line.find('#');
        text += (*e)[1] + " = " + (*e)[2] + (hash == std::string::npos ? std::string() : "  " + line.substr(hash)) + "\r\n";
    }
    for (const auto& e : entries) {
        if (std::find(written.begin(), written.end(), e[0]) != written.end()) continue;
        written.push_back(e[0]);
        text += e[1] + " = " + e[2] + "\r\n";
    }
    return text;
}

ComponentAdditions componentsInGridUnits(const ComponentAdditions& fileUnits)
{
    ComponentAdditions c = fileUnits;
    for (SolventAddition& s : c.solvents) s.nb = scaledText(s.nb, 100.0);
    for (std::string& t : c.constraints) t = constraintInGridUnits(t);
    return c;
}

ComponentAdditions componentsInFileUnits(const ComponentAdditions& gridUnits, const ComponentAdditions& before)
{
    ComponentAdditions c = gridUnits;
    for (SolventAddition& s : c.solvents) {
        const auto earlier = std::find_if(before.solvents.begin(), before.solvents.end(),
                                          [&](const SolventAddition& b) { return b.line == s.line; });
        if (earlier != before.solvents.end() && trimmedText(s.nb) == trimmedText(scaledText(earlier->nb, 100.0)))
            s.nb = earlier->nb;
        else
            s.nb = scaledText(s.nb, 0.01);
    }
    for (std::string& t : c.constraints) {
        const auto earlier = std::find_if(before.constraints.begin(), before.constraints.end(),
                                          [&](const std::string& b) { return constraintInGridUnits(b) == joined(wordsOf(t)); });
        t = earlier != before.constraints.end() ? *earlier : constraintInFileUnits(t);
    }
    return c;
}

std::string checkComponentsAsTheEngine(const ComponentAdditions& gridUnits, const ComponentAdditions& fileUnits,
                                       const ModelAdditions& tiesFileUnits, const ModelAdditions& tiesGridUnits,
                                       const FitSetup& setup)
{
    // What the window drops when it writes: a row of boxes that gives no component.
    for (const SolventAddition& v : gridUnits.solvents) {
        const std::string row = "\"Solvent:\" line " + std::to_string(v.line);
        if (trimmedText(v.fraction).empty())
            return row + " has no fraction: a solvent takes its fraction (empty: no solvent, and no min, max or Nb).";
        if (v.fit && (trimmedText(v.min).empty() || trimmedText(v.max).empty()))
            return row + " is marked fit without a min and a max.";
    }
    for (const LeafletAddition& v : gridUnits.leaflets) {
        const std::string row = "\"Leaflets:\" first line " + std::to_string(v.line);
        if (v.line < 1) return "A row of \"Leaflets:\" has no first line (1 to the line above the backing medium's).";
        if (trimmedText(v.lipid).empty() || trimmedText(v.area).empty())
            return row + " needs a lipid and an area per molecule.";
        if (v.fit && (trimmedText(v.min).empty() || trimmedText(v.max).empty()))
            return row + " is marked fit without a min and a max.";
    }
    for (const FreeValueAddition& v : gridUnits.values)
        if (trimmedText(v.name).empty() || trimmedText(v.value).empty())
            return "A row of \"Free values:\" needs a name and a start.";
    // The components, the ties and the constraints a line each, read by the engine's own reader
    // for the set-up's layer table; each line's name in the window beside it.
    std::string text;
    std::vector<std::string> shownAs;
    const std::vector<std::array<std::string, 3>> file = componentEntries(fileUnits), grid = componentEntries(gridUnits);
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i][1] == "constraint") continue;
        text += file[i][1] + " = " + file[i][2] + "\r\n";
        const std::string page = file[i][1] == "value" ? "Free values:" : file[i][1] == "solvent" ? "Solvent:" : "Leaflets:";
        shownAs.push_back("\"" + grid[i][1] + " = " + grid[i][2] + "\" in \"" + page + "\"");
    }
    for (size_t i = 0; i < tiesFileUnits.ties.size(); ++i) {
        const TieAddition& t = tiesFileUnits.ties[i];
        text += "tie = " + trimmedText(t.name) + " = " + trimmedText(t.expression) + "\r\n";
        const TieAddition& g = i < tiesGridUnits.ties.size() ? tiesGridUnits.ties[i] : t;
        shownAs.push_back("\"" + trimmedText(g.name) + " = " + trimmedText(g.expression) + "\" in \"Ties:\"");
    }
    for (size_t i = 0; i < fileUnits.constraints.size(); ++i) {
        text += "constraint = " + fileUnits.constraints[i] + "\r\n";
        shownAs.push_back("\"" + (i < gridUnits.constraints.size() ? gridUnits.constraints[i] : fileUnits.constraints[i]) +
                          "\" in \"Constraints:\"");
    }
    sepdrin::FitParameterFile parameters;
    parameters.lines.resize(std::max<size_t>(setup.layers.size(), 1));
    parameters.settings.doubleFit = isDoubleFit(setup) ? 1 : 0;
    try {
        sepdrin::parseModelAdditions(text, parameters);
    } catch (const sepdrin::EngineStop& stop) {
        // " sepdrin35.mdl line N: key: why": the N-th line above.
        const std::string marker = " line ";
        const size_t at = stop.line.find(marker), colon = stop.line.find(": ", at == std::string::npos ? 0 : at);
        size_t n = 0;
        if (at != std::string::npos && colon != std::string::npos)
            n = static_cast<size_t>(std::max(0.0, numericValue(stop.line.substr(at + marker.size(), colon - at - marker.size()))));
        const std::string why = trimmedText(colon == std::string::npos ? stop.line : stop.line.substr(colon + 2));
        if (n < 1 || n > shownAs.size()) return "The components cannot be read by the engine: " + why + ".";
        return shownAs[n - 1] + " cannot be read by the engine: " + why + ".";
    }
    const std::vector<std::string> lipids = lipidNames();
    for (const LeafletAddition& l : gridUnits.leaflets)
        if (!trimmedText(l.lipid).empty() && std::find(lipids.begin(), lipids.end(), trimmedText(l.lipid)) == lipids.end())
            return "\"" + trimmedText(l.lipid) + "\" in \"Leaflets:\" is no lipid of the lipid table " + lipidTablePath() + ".";
    return {};
}

std::string lipidTablePath() { return platform::joinPath(platform::executableFolder(), sepdrin::kLipidTableFileName); }

std::vector<std::string> lipidNames(std::string* why)
{
    const sepdrin::LipidTable table = sepdrin::readLipidTable(lipidTablePath());
    if (why) *why = table.message;
    std::vector<std::string> names;
    for (const sepdrin::Lipid& l : table.lipids) names.push_back(l.name);
    return names;
}

bool leafletLineNb(const std::string& lipid, bool heads, double area, double thickness, double solventNb, double& nb)
{
    const sepdrin::LipidTable lipids = sepdrin::readLipidTable(lipidTablePath());
    const sepdrin::Lipid* l = lipids.find(lipid);
    if (!l) return false;
    const scattering::ScatteringTable table =
        scattering::readScatteringTable(platform::joinPath(platform::executableFolder(), "nbdat3.dat"));
    const sepdrin::LipidPart& part = heads ? l->head : l->tail;
    const double solvent = solventNb * 1e-6;
    const sepdrin::ScatteringLength b = sepdrin::formulaScatteringLength(part.formula, table, sepdrin::deuteriumFraction(solvent));
    if (!b.ok()) return false;
    const double fraction = sepdrin::leafletPartFraction(part.volume, area, thickness);
    if (!sepdrin::leafletPartInDomain(fraction)) return false;
    nb = sepdrin::leafletPartNb(b.b, part.volume, fraction, solvent).real() * 1e6;
    return true;
}

}  // namespace brinmol
