// "sepdrin35.mdl" as the model additions window holds it: the texts of its boxes, read by the
// engine's grammar of the file's lines, and written back keeping what the window does not show.
#include "engine/files/model_additions_texts.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "engine/files/key_value_lines.h"
#include "engine/model/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace sepdrin {

// A number without the general text's leading blank: ".0207", "4E-07", "-2.5".
std::string additionNumberText(double value)
{
    std::string text = common::generalText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

// thickness_N, roughness_N, Nb1_N, Nb2_N (N from 1), coef, resolution, background_1, background_2;
// and the components' solvent_N and area_per_molecule_N.
bool namesAValue(const std::string& name)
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

bool namesAnNb(const std::string& name) { return name.rfind("Nb1_", 0) == 0 || name.rfind("Nb2_", 0) == 0; }

namespace {

bool isNumber(const std::string& text) { return common::typedNumber(text).has_value(); }

// Blanks, tabs and carriage returns at either end go, as the engine trims a key or a value.
std::string trimmed(std::string_view text) { return std::string(trimmedText(text)); }

// The words of a value as the window reads them: the engine's words, a carriage return, a
// vertical tab or a form feed within them a blank as well (the engine keeps those in the word).
std::vector<std::string> wordsOf(std::string text)
{
    auto blank = [](char c) { return c == '\r' || c == '\v' || c == '\f' || c == '\n'; };
    std::replace_if(text.begin(), text.end(), blank, ' ');
    return valueWords(text);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        if (!w.empty()) text += (text.empty() ? "" : " ") + w;
    return text;
}

// One line of the file the window understands: what it sets (its key, with the value's name
// for the keys given once a value), and the additions it gives.
struct UnderstoodLine {
    std::string identity;  // "fronting", "background_2", "bounds thickness_2", "tie Nb1_3", ...
    std::string key;
    ModelAdditionTexts additions;  // the one addition of this line
};

// The line, as the engine's grammar splits it, understood; or nothing (another key, a line it
// cannot read).
std::optional<UnderstoodLine> understood(const KeyValueLine& line, std::string* why = nullptr)
{
    auto refuse = [&](const std::string& what) -> std::optional<UnderstoodLine> {
        if (why) *why = what;
        return std::nullopt;
    };
    if (!line.pair) return refuse("\"" + line.text + "\" is not a key = value line");
    UnderstoodLine u;
    u.key = line.key;
    const std::string& value = line.value;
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
            b.fit = *common::typedNumber(w[1]) < *common::typedNumber(w[2]);
        }
        return u;
    }
    if (key == "bounds" || key == "prior") {
        const bool bounds = key == "bounds";
        const bool words = bounds ? w.size() == 3 && isNumber(w[1]) && isNumber(w[2])
                                  : w.size() == 4 && w[1] == "gaussian" && isNumber(w[2]) && isNumber(w[3]);
        if (!words || !namesAValue(w[0]))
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
            t.name = trimmed(value.substr(0, second));
            t.expression = trimmed(value.substr(second + 1));
        }
        if (!namesAValue(t.name) || t.expression.empty())
            return refuse("tie takes a value's name = an expression, not \"" + value + "\"");
        u.additions.ties.push_back(t);
        u.identity = "tie " + t.name;
        return u;
    }
    return refuse("\"" + key + "\" is not a key of the model additions");
}

// The value text of a line setting `identity` from `a`: empty when `a` sets nothing there.
std::string valueFor(const std::string& identity, const ModelAdditionTexts& a)
{
    if (identity == "fronting") return trimmed(a.fronting);
    if (identity == "fronting_2") return trimmed(a.fronting2);
    if (identity == "background" || identity == "background_2") {
        const BackgroundAddition& b = a.background[identity == "background" ? 0 : 1];
        const std::string value = trimmed(b.value);
        if (value.empty()) return {};
        return b.fit ? joined({value, trimmed(b.min), trimmed(b.max)}) : value;
    }
    const size_t space = identity.find(' ');
    const std::string kind = identity.substr(0, space), name = identity.substr(space + 1);
    if (kind == "tie") {
        for (const TieAddition& t : a.ties)
            if (trimmed(t.name) == name && !trimmed(t.expression).empty()) return name + " = " + trimmed(t.expression);
        return {};
    }
    for (const ValueAddition& v : a.values) {
        if (v.name != name) continue;
        if (kind == "bounds" && !(trimmed(v.min).empty() && trimmed(v.max).empty()))
            return joined({name, trimmed(v.min), trimmed(v.max)});
        if (kind == "prior" && !(trimmed(v.priorMean).empty() && trimmed(v.priorSd).empty()))
            return joined({name, "gaussian", trimmed(v.priorMean), trimmed(v.priorSd)});
    }
    return {};
}

// Every line `a` sets, in the order new lines are written: the fronting, the backgrounds, the
// range and the prior of each value, the ties.
std::vector<std::pair<std::string, std::string>> keyedIdentities(const ModelAdditionTexts& a)
{
    std::vector<std::pair<std::string, std::string>> list{
        {"fronting", "fronting"}, {"fronting_2", "fronting_2"}, {"background", "background"}, {"background_2", "background_2"}};
    for (const ValueAddition& v : a.values) {
        list.push_back({"bounds", "bounds " + v.name});
        list.push_back({"prior", "prior " + v.name});
    }
    for (const TieAddition& t : a.ties) list.push_back({"tie", "tie " + trimmed(t.name)});
    return list;
}

// Each line of `bytes` as it stands (its byte-order mark left out), with what the engine's
// grammar reads in it: null for a comment or an empty line.
std::vector<std::pair<std::string, const KeyValueLine*>> linesAsRead(const std::string& bytes,
                                                                      const std::vector<KeyValueLine>& read)
{
    std::vector<std::pair<std::string, const KeyValueLine*>> lines;
    for (std::string& line : common::splitLines(withoutByteOrderMark(bytes)))
        lines.emplace_back(std::move(line), nullptr);
    for (const KeyValueLine& kv : read) lines[static_cast<size_t>(kv.line) - 1].second = &kv;
    return lines;
}

ValueAddition* valueNamed(ModelAdditionTexts& a, const std::string& name)
{
    for (ValueAddition& v : a.values)
        if (v.name == name) return &v;
    a.values.push_back(ValueAddition{name, {}, {}, {}, {}});
    return &a.values.back();
}

}  // namespace

std::string readModelAdditionsText(const std::string& bytes, ModelAdditionTexts& a)
{
    a = ModelAdditionTexts{};
    std::string first;
    std::vector<std::string> seen;
    for (const KeyValueLine& line : keyValueLines(bytes)) {
        const int number = line.line;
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
        const ModelAdditionTexts& one = u->additions;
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

std::string updatedModelAdditions(const std::string& existing, const ModelAdditionTexts& a)
{
    std::string text;
    std::vector<std::string> written;
    auto done = [&](const std::string& identity) {
        for (const std::string& w : written)
            if (w == identity) return true;
        return false;
    };
    // A byte-order mark is left out: the engine reads the file without it.
    const std::vector<KeyValueLine> read = keyValueLines(existing);
    for (const auto& [line, kv] : linesAsRead(existing, read)) {
        const std::optional<UnderstoodLine> u = kv ? understood(*kv) : std::nullopt;
        if (!u) {
            // A fronting or a background the window could not read takes what its box now holds;
            // with the box empty the line stays as it was.
            const std::string key = kv && kv->pair ? kv->key : std::string();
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

namespace {

// An Nb text from one unit to the other; a text that is not a number stays as it is.
std::string scaledText(const std::string& text, double factor)
{
    const std::optional<double> v = common::typedNumber(text);
    return v ? additionNumberText(*v * factor) : text;
}

// Every Nb text of the additions, with its counterpart in `other` (same name), or none.
template <typename Visit>
void forEachNbText(ModelAdditionTexts& a, const ModelAdditionTexts* other, Visit visit)
{
    visit(a.fronting, other ? &other->fronting : nullptr);
    visit(a.fronting2, other ? &other->fronting2 : nullptr);
    for (ValueAddition& v : a.values) {
        if (!namesAnNb(v.name)) continue;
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
        if (namesAnNb(word) && namesAValue(word)) {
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
    const std::string expression = trimmed(t.expression);
    const bool nbValue = namesAnNb(trimmed(t.name));
    try {
        sepdrin::Expression reader;
        reader.read(expression);
        const std::vector<std::string> names = reader.names();
        if (!nbValue && std::none_of(names.begin(), names.end(), namesAnNb)) return true;
        // Two sets of values far from any that a tie could single out.
        for (double shift : {0.0, 0.4142}) {
            std::vector<double> values(names.size()), scaled(names.size());
            sepdrin::Expression at, atScaled;
            for (size_t i = 0; i < names.size(); ++i) {
                values[i] = 0.7071 + 0.1317 * static_cast<double>(i) + shift;
                scaled[i] = namesAnNb(names[i]) ? 100.0 * values[i] : values[i];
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
    const std::string expression = trimmed(grid.expression);
    if (sameInBothUnits(grid)) return expression;
    const std::string read = withNbNames(expression, "(X*100)");
    return namesAnNb(trimmed(grid.name)) ? "(" + read + ")/100" : read;
}

// An expression the window wrote in the file's unit, each Nb it read as "(Nb1_2*100)" named
// again as typed; other brackets stay as they are.
std::string withoutGridUnits(std::string typed)
{
    for (size_t at = typed.find("*100)"); at != std::string::npos; at = typed.find("*100)", at)) {
        const size_t open = typed.rfind('(', at);
        const std::string name = open == std::string::npos ? std::string() : typed.substr(open + 1, at - open - 1);
        if (!namesAnNb(name) || !namesAValue(name)) {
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
    const std::string expression = trimmed(file.expression);
    if (sameInBothUnits(file)) return expression;
    // The window's own writing shows again as it was typed.
    const bool nbValue = namesAnNb(trimmed(file.name));
    std::string inner = expression;
    if (nbValue && inner.size() > 5 && inner.front() == '(' && inner.compare(inner.size() - 5, 5, ")/100") == 0)
        inner = inner.substr(1, inner.size() - 6);
    const std::string typed = withoutGridUnits(inner);
    if (tieInFileUnits({file.name, typed}) == expression) return typed;
    const std::string read = withNbNames(expression, "(X/100)");
    return nbValue ? "100*(" + read + ")" : read;
}

}  // namespace

ModelAdditionTexts inGridUnits(const ModelAdditionTexts& fileUnits)
{
    ModelAdditionTexts a = fileUnits;
    forEachNbText(a, nullptr, [](std::string& text, const std::string*) { text = scaledText(text, 100.0); });
    for (TieAddition& t : a.ties) t.expression = tieInGridUnits(t);
    return a;
}

ModelAdditionTexts inFileUnits(const ModelAdditionTexts& gridUnits, const ModelAdditionTexts& before)
{
    ModelAdditionTexts a = gridUnits;
    forEachNbText(a, &before, [](std::string& text, const std::string* earlier) {
        if (earlier && trimmed(text) == trimmed(scaledText(*earlier, 100.0))) text = *earlier;
        else text = scaledText(text, 0.01);
    });
    for (TieAddition& t : a.ties) {
        const auto earlier = std::find_if(before.ties.begin(), before.ties.end(), [&](const TieAddition& b) {
            return trimmed(b.name) == trimmed(t.name);
        });
        if (earlier != before.ties.end() && trimmed(t.expression) == tieInGridUnits(*earlier))
            t.expression = earlier->expression;
        else
            t.expression = tieInFileUnits(t);
    }
    return a;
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

std::optional<ComponentLine> componentLine(const KeyValueLine& line, std::string* why = nullptr)
{
    if (!line.pair) return std::nullopt;
    ComponentLine c;
    c.key = line.key;
    const std::string& value = line.value;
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
        const bool fit = *common::typedNumber(w[2]) < *common::typedNumber(w[3]);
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
            a.fit = *common::typedNumber(w[2]) < *common::typedNumber(w[3]);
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
            a.fit = *common::typedNumber(w[3]) < *common::typedNumber(w[4]);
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
    if (trimmed(a.fraction).empty()) return {};
    return joined({std::to_string(a.line), trimmed(a.fraction), a.fit ? trimmed(a.min) : "",
                   a.fit ? trimmed(a.max) : "", trimmed(a.nb)});
}

std::string leafletText(const LeafletAddition& a)
{
    if (trimmed(a.lipid).empty() || trimmed(a.area).empty()) return {};
    return joined({std::to_string(a.line), trimmed(a.lipid), trimmed(a.area), a.fit ? trimmed(a.min) : "",
                   a.fit ? trimmed(a.max) : "", a.reverse ? "reverse" : ""});
}

std::string freeValueText(const FreeValueAddition& a)
{
    const std::string name = trimmed(a.name), value = trimmed(a.value);
    if (name.empty()) return {};
    const bool ranged = !trimmed(a.min).empty() || !trimmed(a.max).empty();
    // A value held takes its start as min and max.
    return joined({name, value, ranged ? trimmed(a.min) : value, ranged ? trimmed(a.max) : value});
}

}  // namespace

std::vector<std::array<std::string, 3>> componentEntries(const ComponentAdditions& c)
{
    std::vector<std::array<std::string, 3>> list;
    for (const FreeValueAddition& v : c.values)
        if (const std::string t = freeValueText(v); !t.empty()) list.push_back({"value " + trimmed(v.name), "value", t});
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

namespace {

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
    for (const KeyValueLine& line : keyValueLines(bytes)) {
        const int number = line.line;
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
    const std::vector<KeyValueLine> read = keyValueLines(existing);
    for (const auto& [line, kv] : linesAsRead(existing, read)) {
        const std::optional<ComponentLine> u = kv ? componentLine(*kv) : std::nullopt;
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
        if (earlier != before.solvents.end() && trimmed(s.nb) == trimmed(scaledText(earlier->nb, 100.0)))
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

}  // namespace sepdrin
