#include "engine/files/series_file_texts.h"

#include "common/file_io.h"
#include "engine/files/key_value_lines.h"

#include <map>
#include <string_view>

namespace sepdrin {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

const char* seriesMethodWord(FitMethod method)
{
    switch (method) {
    case FitMethod::LeastSquares: return "least_squares";
    case FitMethod::Evolution: return "evolution";
    case FitMethod::Sampler: return "sampling";
    }
    return "";
}

std::optional<FitMethod> seriesFileMethod(const std::string& bytes)
{
    std::optional<FitMethod> named;
    for (const KeyValueLine& l : keyValueLines(bytes)) {
        if (!l.pair || l.key != "method") continue;
        for (const FitMethod m : {FitMethod::LeastSquares, FitMethod::Evolution, FitMethod::Sampler})
            if (l.value == seriesMethodWord(m)) named = m;
    }
    return named;
}

std::string seriesFileFrom(const std::string& existing, int from)
{
    std::map<int, std::string> keys;
    for (const KeyValueLine& l : keyValueLines(existing))
        if (l.pair) keys[l.line] = l.key;
    // A byte-order mark stays at the file's start, whichever line goes.
    const bool marked = existing.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
    std::string text = marked ? std::string(kByteOrderMark) : std::string();
    const std::string fromLine = "from = " + std::to_string(from) + "\r\n";
    bool fromWritten = false;
    const std::vector<std::string> lines =
        common::splitLines(std::string_view(existing).substr(marked ? kByteOrderMark.size() : 0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto key = keys.find(static_cast<int>(i) + 1);
        const std::string k = key == keys.end() ? std::string() : key->second;
        if (k == "resume") continue;
        if (k == "from") {
            if (!fromWritten) text += fromLine;
            fromWritten = true;
            continue;
        }
        text += lines[i] + "\r\n";
    }
    if (!fromWritten) text += fromLine;
    return text;
}

}  // namespace sepdrin
