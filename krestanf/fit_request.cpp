// Reading and rewriting the fit request.
#include "krestanf/fit_request.h"

#include "krestanf/stop.h"

#include <vector>

#include "common/file_io.h"
#include "common/free_form.h"
#include "common/fixed_fields.h"

namespace krestanf {
namespace {

// Drops spaces and tabs from the end only. Leading blanks stay, and a line of nothing but blanks
// becomes empty.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// The file's lines, read in order as the library's reads take them.
class RequestLines {
public:
    // Every read shares the cursor next_, so the calls to record, real and integer must come in
    // the file's line order.
    explicit RequestLines(const std::string& bytes) : lines_(common::splitLines(bytes)) {}

    // The next line as it stands (names and flag letters).
    std::string record()
    {
        // Unlike real and integer, this takes blank lines as they come, so a blank name or flag
        // line is used up, not passed over.
        if (next_ >= lines_.size()) throw endOfFile();
        return lines_[next_++];
    }
    // The next line holding an item, as a single-precision real.
    float real()
    {
        std::string_view line = itemLine();
        std::optional<float> value = common::firstSingle(line);
        // next_ already points past the line taken, so lineNumber is its 1-based number: the line
        // at index 2 reports 3.
        if (!value) throw stopAt("nombre illisible", kParameterFileName, lineNumber());
        return *value;
    }
    // The next line holding an item, as an integer.
    int integer()
    {
        std::string_view line = itemLine();
        std::optional<int> value = common::firstInteger(line);
        if (!value) throw stopAt("entier illisible", kParameterFileName, lineNumber());
        return *value;
    }
    long long lineNumber() const { return static_cast<long long>(next_); }   // of the line last taken

private:
    std::string_view itemLine()
    {
        while (next_ < lines_.size()) {
            const std::string& line = lines_[next_++];
            if (!common::isBlankLine(line)) return line;
        }
        throw endOfFile();
    }
    // A line missing at the end is reported at one past the file's last line.
    FitStop endOfFile() const
    {
        return stopAt("fin de fichier", kParameterFileName, static_cast<long long>(lines_.size()) + 1);
    }

    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

}  // namespace

// Only the first N flags count. Slots past N keep the 'L' filled in before reading.
int FitRequest::fixedCount() const
{
    int count = 0;
    for (int i = 0; i < parameterCount(); ++i)
        if (flags[static_cast<std::size_t>(i)] == 'F') ++count;
    return count;
}

std::string FitRequest::dataName() const { return withoutTrailingBlanks(dataLine); }
std::string FitRequest::resultName() const { return withoutTrailingBlanks(resultLine); }

std::optional<FitRequest> readFitRequest(const std::string& bytes)
{
    FitRequest request;
    // Every flag starts as free. So a and b are fixed only by an integer flag of exactly 1 (0, 2
    // or -1 leave 'L'), and unused slots stay 'L'.
    request.flags.fill('L');
    RequestLines lines(bytes);
    request.dataLine = lines.record();
    request.resultLine = lines.record();
    request.lower = lines.real();
    request.upper = lines.real();
    // Equal limits pass. With reversed ones the rest of the file is never read, so a bad line
    // there goes unreported.
    if (request.upper < request.lower) return std::nullopt;

    request.start[0] = lines.real();
    if (lines.integer() == 1) request.flags[0] = 'F';
    request.start[1] = lines.real();
    if (lines.integer() == 1) request.flags[1] = 'F';
    const int n = lines.integer();
    if (n < 0 || n > kMaxGaussians)
        throw stopAt("nombre de gaussiennes hors de 0 a 5 (" + std::to_string(n) + ")", kParameterFileName,
                     lines.lineNumber());
    request.gaussians = n;
    // An empty flag line gives a blank, which counts as free.
    auto flagLetter = [&lines] {
        std::string line = lines.record();
        return line.empty() ? ' ' : line.front();
    };
    for (int i = 1; i <= n; ++i) {
        // The file gives position, height, width, while the vector holds width, height, position.
        // For i = 1, k = 2: the position goes to start[4], the height to start[3] and the width to
        // start[2].
        const std::size_t k = static_cast<std::size_t>(3 * i - 1);   // the width of Gaussian i
        request.start[k + 2] = lines.real();
        request.flags[k + 2] = flagLetter();
        request.start[k + 1] = lines.real();
        request.flags[k + 1] = flagLetter();
        request.start[k] = lines.real();
        request.flags[k] = flagLetter();
    }
    return request;
}

std::string nameField(const std::string& name)
{
    std::string field = name;
    // A name of 80 characters or more is written whole.
    if (field.size() < 80) field.append(80 - field.size(), ' ');
    return field;
}

std::string rewrittenParameterFile(const FitRequest& request, const double* fitted)
{
    auto g = [](double value) { return common::fortranG(value, 12, 5); };
    // Only 'F' writes 1 and every other letter writes 0. For a and b the flag can only be 'F' or
    // 'L'.
    auto flagNumber = [](char flag) { return common::fortranI(flag == 'F' ? 1 : 0, 2); };
    std::string text;
    auto line = [&text](const std::string& item) {
        text += item;
        text += "\r\n";
    };
    line(nameField(request.dataName()));
    line(nameField(request.resultName()));
    line(g(request.lower));
    line(g(request.upper));
    line(g(fitted[0]));
    line(flagNumber(request.flags[0]));
    line(g(fitted[1]));
    line(flagNumber(request.flags[1]));
    line(common::fortranI(request.gaussians, 2));
    // Per Gaussian, the order is the one readFitRequest takes: position, height, width, each
    // before its flag letter. The letter is written back unchanged, a blank included.
    for (int i = 1; i <= request.gaussians; ++i) {
        const std::size_t k = static_cast<std::size_t>(3 * i - 1);
        line(g(fitted[k + 2]));
        line(std::string(1, request.flags[k + 2]));
        line(g(fitted[k + 1]));
        line(std::string(1, request.flags[k + 1]));
        line(g(fitted[k]));
        line(std::string(1, request.flags[k]));
    }
    return text;
}

}  // namespace krestanf
