// Compound formula parse of the sample calculators.
#include "common/compound_formula.h"

#include "common/number_reading.h"

#include <cmath>
#include <limits>
#include <optional>

namespace common {

namespace {

bool isElementStart(unsigned char c) { return c > 57 && c < 91; }
bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The formula cut at its commas; a comma at the end, or two in a row, give an empty component.
std::vector<std::string> splitAtCommas(std::string_view formula)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = formula.find(',', start);
        if (comma == std::string_view::npos) {
            parts.emplace_back(formula.substr(start));
            return parts;
        }
        parts.emplace_back(formula.substr(start, comma - start));
        start = comma + 1;
    }
}

// A part between commas written as several elements without commas (C7H8, NaCl, H2O, 2H2O): a
// letter stands before its last element. It is cut before each element after its first, so
// that C7H8 is C7 and H8; any mass number before the first element stays with it. Any other
// part is one component.
std::vector<std::string> splitElements(const std::string& part)
{
    std::size_t last = part.size();
    for (std::size_t k = part.size(); k-- > 0;) {
        if (isElementStart(static_cast<unsigned char>(part[k]))) {
            last = k;
            break;
        }
    }
    bool letterBefore = false;
    for (std::size_t k = 0; k < last && k < part.size(); ++k)
        letterBefore = letterBefore || isLetter(static_cast<unsigned char>(part[k]));
    if (!letterBefore) return {part};
    std::vector<std::string> elements;
    std::size_t start = 0;
    bool seenElement = false;
    for (std::size_t k = 0; k < part.size(); ++k) {
        if (!isElementStart(static_cast<unsigned char>(part[k]))) continue;
        if (seenElement) {
            elements.push_back(part.substr(start, k - start));
            start = k;
        }
        seenElement = true;
    }
    elements.push_back(part.substr(start));
    return elements;
}

// Reads one component's element, count and isotope; the message of its fault otherwise.
std::optional<std::string> readComponent(CompoundComponent& c, CompoundVariant variant)
{
    const std::string& t = c.text;
    std::size_t e = std::string::npos;  // 0-based position of the element's first character
    for (std::size_t k = t.size(); k-- > 0;) {
        if (isElementStart(static_cast<unsigned char>(t[k]))) {
            e = k;
            break;
        }
    }
    if (e == std::string::npos) return "No element corresponding to " + t;

    // Before the symbol stands only a mass number: a letter there means two elements were
    // written without the comma between them (C7H8, NaCl, H2O).
    for (std::size_t k = 0; k < e; ++k) {
        if (isLetter(static_cast<unsigned char>(t[k]))) return "Elements must be separated by coma : " + t;
    }

    std::size_t m = 1;
    if (e + 1 < t.size() && static_cast<unsigned char>(t[e + 1]) > 60) m = 2;
    c.element = t.substr(e, m);

    c.count = 1.0f;
    if (t.size() > e + m) {
        // A count is one whole number (blanks around it allowed) that a single-precision real
        // holds: "H2x" or "H2 5" is a slip, not 2.
        const std::optional<float> value = typedSingle(std::string_view(t).substr(e + m));
        if (!value) return "Wrong concentration in " + t;
        c.count = *value;
    }
    if (c.count == 0.0f) return "Null concentration in" + t;
    // A count of atoms below 0 gives a negative mass and cross sections.
    if (c.count < 0.0f) return "Wrong concentration in " + t + " (above 0)";

    c.isotope = 0;
    if (e > 0) {
        // The mass number before the symbol: one whole number too, blanks alone meaning none.
        const std::string_view prefix = std::string_view(t).substr(0, e);
        std::optional<double> typed = 0.0;
        if (prefix.find_first_not_of(" \t") != std::string_view::npos) typed = typedNumber(prefix);
        if (!typed) return "Wrong isotope number in " + t;
        // 0 is the natural element; a mass number is never below 0.
        const double rounded = std::nearbyint(*typed);
        if (rounded < 0 || rounded > std::numeric_limits<std::int16_t>::max())
            return "Wrong isotope number in " + t + " (0 to 32767)";
        c.isotope = static_cast<std::int16_t>(rounded);
    }
    if (variant == CompoundVariant::Scattering && c.element == "D") {
        c.element = "H";
        c.isotope = 2;
    }
    return std::nullopt;
}

}  // namespace

CompoundParse ParseCompound(std::string_view formula, CompoundVariant variant,
                            const std::function<void(std::size_t)>& afterSplit)
{
    CompoundParse result;
    if (formula.empty()) {
        result.message = variant == CompoundVariant::Activation ? "No element entered" : "No element enter";
        return result;
    }
    std::vector<std::string> parts;
    for (const std::string& part : splitAtCommas(formula)) {
        for (std::string& element : splitElements(part)) parts.push_back(std::move(element));
    }
    if (afterSplit) afterSplit(parts.size());
    if (parts.size() > kMaxCompoundComponents) {
        result.message = "Too many components : " + std::to_string(kMaxCompoundComponents) + " at most";
        return result;
    }

    std::vector<CompoundComponent> components(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        components[i].text = parts[i];
        if (std::optional<std::string> fault = readComponent(components[i], variant)) {
            result.message = std::move(*fault);
            return result;
        }
    }

    // Every count is above 0, so is their sum.
    double total = 0.0;
    for (const CompoundComponent& c : components) total += c.count;
    for (CompoundComponent& c : components) {
        c.typedCount = c.count;
        c.count = static_cast<float>(c.count / total);
    }
    result.components = std::move(components);
    result.countTotal = total;
    return result;
}

}  // namespace common
