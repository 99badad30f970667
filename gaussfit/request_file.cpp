// Writing and reading the fit request on the window's side.
#include "gaussfit/request_file.h"
#include "platform/trim.h"

#include "gaussfit/latin1_text.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/free_form.h"
#include "common/numtext.h"
#include "common/param_list.h"

namespace gaussfit {
namespace {

// A check box value read from an item: 0, 1 or 2.
std::optional<int> checkValueOf(const std::string& item)
{
    std::optional<double> value = common::parseNumber(item);
    if (!value) return std::nullopt;
    const double rounded = std::nearbyint(*value);
    if (rounded < 0 || rounded > 2) return std::nullopt;
    return static_cast<int>(rounded);
}

// The number a text holds as the fit library reads it, or nothing when the text is not one
// number (blanks around it allowed, nothing inside it: the library would end its item at a
// blank) or lies beyond single precision. The value is rounded once, as the library rounds it.
std::optional<float> requestNumber(const std::string& text)
{
    if (!common::typedSingle(text)) return std::nullopt;
    return common::firstSingle(common::oneLineText(text));
}

std::string notANumber(const std::string& box, const std::string& text)
{
    return latin1(box + " « ") + quotedInMessage(text) + latin1(" » n'est pas un nombre.");
}

}  // namespace

int gaussianRows(const RequestValues& values)
{
    std::size_t rows = values.lists[0].size();
    for (const auto& list : values.lists) rows = std::min(rows, list.size());
    return static_cast<int>(std::min<std::size_t>(rows, kMaxGaussians));
}

std::string requestFileBytes(const RequestValues& values)
{
    common::ParamListWriter w;
    w.lineText(values.dataFile);
    w.lineText(values.resultFile);
    w.lineText(values.lower);
    w.lineText(values.upper);
    w.lineText(values.a);
    w.integer(values.aFixed);
    w.lineText(values.b);
    w.integer(values.bFixed);
    w.lineText(values.count);
    const int rows = gaussianRows(values);
    for (int i = 0; i < rows; ++i)
        for (const auto& list : values.lists) w.lineText(list[static_cast<std::size_t>(i)]);
    return w.bytes();
}

InitialValues initialValuesOf(const RequestValues& values)
{
    InitialValues init{};
    auto value = [](const std::string& text) { return static_cast<float>(common::numericValue(text)); };
    init[1] = value(values.a);
    init[2] = value(values.b);
    const int rows = gaussianRows(values);
    for (int i = 1; i <= rows; ++i) {
        const std::size_t r = static_cast<std::size_t>(i - 1);
        init[static_cast<std::size_t>(3 * i)] = value(values.lists[Positions][r]);
        init[static_cast<std::size_t>(3 * i + 1)] = value(values.lists[Heights][r]);
        init[static_cast<std::size_t>(3 * i + 2)] = value(values.lists[Widths][r]);
    }
    return init;
}

ReadBack readRequestFile(const std::string& bytes, bool finalValues, RequestValues& values)
{
    common::ParamListReader reader(bytes);
    const RequestValues before = values;
    int items = 0;
    ReadBack stopped;
    auto item = [&]() -> std::optional<std::string> {
        ++items;
        return reader.item();
    };
    auto wholeLine = [&]() -> std::optional<std::string> {
        ++items;
        return reader.line();
    };
    auto stop = [&] {
        stopped.item = items;
        return stopped;
    };

    std::optional<std::string> text = wholeLine();
    if (!text) return stop();
    values.dataFile = platform::trimBlanksAndTabs(*text);
    if (!(text = wholeLine())) return stop();
    values.resultFile = platform::trimBlanksAndTabs(*text);
    if (!(text = item())) return stop();
    values.lower = *text;
    if (!(text = item())) return stop();
    values.upper = *text;
    if (!(text = item())) return stop();
    if (finalValues) values.a = *text;
    if (!(text = item())) return stop();
    std::optional<int> check = checkValueOf(*text);
    if (!check) return stop();
    values.aFixed = *check;
    if (!(text = item())) return stop();
    if (finalValues) values.b = *text;
    if (!(text = item())) return stop();
    if (!(check = checkValueOf(*text))) return stop();
    values.bFixed = *check;
    if (!(text = item())) return stop();
    if (!countIsWhole(*text) || common::numericValue(*text) < 0 || common::numericValue(*text) > kMaxGaussians) {
        // A count the window never writes: the file is damaged and none of it is taken.
        values = before;
        stopped.damagedCount = *text;
        return stop();
    }
    values.count = *text;
    if (finalValues) {
        for (auto& list : values.lists) list.clear();
        const double count = common::numericValue(values.count);
        for (int i = 1; i <= count; ++i) {
            for (auto& list : values.lists) {
                if (!(text = item())) return stop();
                list.push_back(*text);
            }
        }
    }
    stopped.complete = true;
    return stopped;
}

void adjustGaussians(RequestValues& values)
{
    const double value = common::numericValue(values.count);
    if (value < 0) values.count = std::string(1, '0');
    if (value > kMaxGaussians) values.count = std::to_string(kMaxGaussians);
    const double n = common::numericValue(values.count);
    for (int l = 0; l < kListCount; ++l) {
        auto& list = values.lists[static_cast<std::size_t>(l)];
        const bool flags = l % 2 == 1;
        while (static_cast<double>(list.size()) < n) list.push_back(flags ? "L" : "1");
        while (static_cast<double>(list.size()) > n) list.pop_back();
    }
}

bool countIsWhole(const std::string& count)
{
    // A line end in the count would be written as a blank line, which the library passes over.
    if (count.find_first_of("\r\n") != std::string::npos) return false;
    const std::optional<double> value = common::typedNumber(count);
    const std::optional<int> read = common::firstInteger(count);
    return value && read && *value == *read;
}

std::string countRefusal(const RequestValues& values)
{
    if (countIsWhole(values.count)) return {};
    return latin1("Nb de gaussiennes: « ") + quotedInMessage(values.count) + latin1(" » n'est pas un nombre entier.");
}

std::string valueRefusal(GaussianList list, int gaussian, const std::string& text)
{
    if (requestNumber(text)) return {};
    const char* name = list == Positions ? "Position" : list == Heights ? "Hauteur" : "Largeur (1/2H)";
    return notANumber(std::string(name) + " de la gaussienne " + std::to_string(gaussian) + " :", text);
}

std::string refusalBeforeFit(const RequestValues& values)
{
    const std::optional<float> lower = requestNumber(values.lower);
    if (!lower) return notANumber("Fit de:", values.lower);
    const std::optional<float> upper = requestNumber(values.upper);
    if (!upper) return notANumber("jusqu'à :", values.upper);
    if (!requestNumber(values.a)) return notANumber("a=", values.a);
    if (!requestNumber(values.b)) return notANumber("b=", values.b);
    const int rows = gaussianRows(values);
    for (int i = 0; i < rows; ++i) {
        for (GaussianList list : {Positions, Heights, Widths}) {
            const std::string& text = values.lists[list][static_cast<std::size_t>(i)];
            if (std::string why = valueRefusal(list, i + 1, text); !why.empty()) return why;
        }
    }
    if (*upper < *lower)
        return latin1("La limite « jusqu'à : » (") + values.upper + latin1(") est inférieure à la limite « Fit de: » (") +
               values.lower + ").";
    return {};
}

}  // namespace gaussfit
