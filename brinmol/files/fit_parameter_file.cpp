#include "brinmol/files/fit_parameter_file.h"

#include "brinmol/files/file_lines.h"
#include "brinmol/files/fit_numbers.h"
#include "common/file_io.h"
#include "common/numtext.h"
#include "common/same_file.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <cmath>

namespace brinmol {

const char* const kLayerHeader =
    "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite";

namespace {

constexpr size_t kCommentColumn = 45;  // comments start here; texts take columns 1 to 44
constexpr size_t kFieldWidth = 10;

std::string trimmed(std::string_view s) { return platform::trimBlanks(s); }

// The profile file name of lines 2 and 5: "toto" when the box holds at most one character.
std::string profileName(const std::string& box)
{
    std::string t = trimmed(box);
    return t.size() <= 1 ? std::string("toto") : t;
}

// One field of a commented or layer line: its value, its pattern and the name a message gives it.
// A field whose number comes from a box or a cell the user types into also holds that text,
// which must then be one whole number (`emptyIsZero`: an empty text stands for 0).
struct Field {
    double value;
    std::string_view pattern;
    std::string name;
    const std::string* typed = nullptr;
    bool emptyIsZero = false;
};

struct CommentedNumbers {
    std::array<Field, 3> fields;
    const char* comment;
};

struct NamedText {
    std::string text;
    const char* comment;
    const char* name;
};

std::array<NamedText, 6> nameLines(const FitSetup& s)
{
    return {{
        {trimmed(s.dataFile1), "nom du fichier exp", "File to fit :"},
        {profileName(s.profileFile1), "nom du fichier Nb", "Profile file :"},
        {trimmed(s.calculatedFile1), "nom du fichier calc", "Calculated ref :"},
        {trimmed(s.dataFile2), "nom du fichier exp 2", "File to fit : (spectra number 2)"},
        {profileName(s.profileFile2), "nom du fichier Nb 2", "Profile file : (spectra number 2)"},
        {trimmed(s.calculatedFile2), "nom du fichier calc 2", "Calculated ref: (spectra number 2)"},
    }};
}

// A name box that holds more than one character: the profiles are wanted (profile file 1), or
// the fit is a double fit (file to fit 2).
bool moreThanOne(const std::string& box) { return trimmed(box).size() > 1; }

double rangeValue(const FitSetup& s, int row, int col) { return numericValue(s.range[row][col]); }

// The caption beside the wavelength spread box, as "dl/l=cste" sets it.
const char* wavelengthSpreadCaption(const FitSetup& s)
{
    return s.constantDlOverL == 1 ? "Dlamd/lamd :" : "Delt lambda:";
}

std::array<CommentedNumbers, 10> settingLines(const FitSetup& s)
{
    const double wave = numericValue(s.wavelength);
    const double spread = numericValue(s.angularSpread);
    auto range = [&](int row, std::string_view pattern, double scale, const char* what) {
        static const char* const cols[] = {"Min", "Max", "Step"};
        std::array<Field, 3> f;
        for (int c = 0; c < 3; ++c)
            f[c] = {rangeValue(s, row, c) * scale, pattern, std::string(what) + " " + cols[c], &s.range[row][c]};
        return f;
    };
    return {{
        {{{{numericValue(s.maxIterations), kPatternI, "Max iterations:", &s.maxIterations},
           {std::fabs(s.experimentalError - 1.0), kPatternI, "Experimental error"},
           {moreThanOne(s.profileFile1) ? 1.0 : 0.0, kPatternI, "Profile file :"}}},
         "max iterations, err=cst, bplot?"},
        {{{{wave > 0.0001 ? wave : 0.0001, kPatternF6, "Wave(A):", &s.wavelength},
           {spread, kPatternF6, "dT\xb0:", &s.angularSpread},
           {numericValue(s.wavelengthSpread), kPatternF6, wavelengthSpreadCaption(s), &s.wavelengthSpread}}},
         "lambda, dteta, dlambda/lambda"},
        {{{{numericValue(s.theta), kPatternF6, "Theta(\xb0):", &s.theta},
           {spread, kPatternF6, "dT\xb0:", &s.angularSpread},
           {moreThanOne(s.dataFile2) ? 1.0 : 0.0, kPatternI, "File to fit : (spectra number 2)"}}},
         "teta, dteta(angl.fix), double fit"},
        {{{{double(s.constantDlOverL), kPatternI, "dl/l=cste"},
           {double(s.abscissaIndex + 1), kPatternI, "Type:"},
           {s.fixedAngle ? 1.0 : 0.0, kPatternI, "Fixed angle"}}},
         "dl/l=cst?,tp.fic(1l2k3q4t),tet=cst?"},
        {{{{numericValue(s.kMin), kPatternF6, "Fit from", &s.kMin},
           {numericValue(s.kMax), kPatternF6, "to", &s.kMax},
           {double(s.highQWeight), kPatternI, "Large weight for high q"}}},
         "fit from Kmin to Kmax, poids grand q"},
        {range(0, kPatternF3, 1.0, "Thicknes"), "min, max thk; d(thk)"},
        {range(1, kPatternF3, 1.0, "Rough"), "min, max rgh; d(rgh)"},
        {range(2, kPatternF6, 0.01, "Nb(10-6)"), "min, max b/v; d(Nb)"},
        {{{{double(s.fitCoef), kPatternI, "Fit d(%):"},
           {numericValue(s.coef), kPatternF6, "N.F.:", &s.coef},
           {1.0 + numericValue(s.coefStepPercent) / 100.0, kPatternF6, "d(%)", &s.coefStepPercent}}},
         "fit coef, coef, mult.factor"},
        {{{{double(s.fitResolution), kPatternI, "Fit d:"},
           {numericValue(s.resolutionStep), kPatternF6, "Fit d: step", &s.resolutionStep},
           {numericValue(s.constraint), kPatternF6, "Constrain :", &s.constraint}}},
         "fit resol, d(resol, contrainte"},
    }};
}

std::array<Field, 10> layerFields(const LayerRow& row, const std::string& rowName)
{
    auto cell = [&](int c) { return numericValue(row[c]); };
    auto name = [&](const char* column) { return std::string(column) + " of " + rowName; };
    return {{
        {double(markOf(row[SmoothnessColumn])), kPatternI, name("M")},
        {double(markOf(row[NbMarkColumn])), kPatternI, name("fit mark of Nb(1)")},
        {cell(Nb1Column) / 100.0, kPatternF6, name("Nb(1)"), &row[Nb1Column]},
        // An inserted row leaves Nb(2) empty: the second spectrum's density is then 0.
        {cell(Nb2Column) / 100.0, kPatternF6, name("Nb(2)"), &row[Nb2Column], true},
        {cell(AbsorptionColumn) / 100.0, kPatternE, name("Nb(iabs)"), &row[AbsorptionColumn]},
        {cell(IncoherentColumn) / 100.0, kPatternE, name("Nb(idif)"), &row[IncoherentColumn]},
        {double(markOf(row[ThicknessMarkColumn])), kPatternI, name("fit mark of Thic(A)")},
        {cell(ThicknessColumn), kPatternF3, name("Thic(A)"), &row[ThicknessColumn]},
        {double(markOf(row[RoughnessMarkColumn])), kPatternI, name("fit mark of R(A)")},
        {cell(RoughnessColumn), kPatternF3, name("R(A)"), &row[RoughnessColumn]},
    }};
}

std::string tooWide(const std::string& name, size_t limit)
{
    return "The value of \"" + name + "\" is too wide for its field of the fit parameter file (" +
           std::to_string(limit) + " characters)." + "\r\n" + "Fit not started.";
}

bool holdsNumber(const Field& f)
{
    if (!f.typed) return true;
    if (f.emptyIsZero && trimmed(*f.typed).empty()) return true;
    return typedNumber(*f.typed).has_value();
}

}  // namespace

std::string rowName(const std::vector<LayerRow>& layers, size_t index)
{
    std::string label = trimmed(layers[index][LabelColumn]);
    if (label.empty()) label = "row" + generalText(double(index + 1));
    return label;
}

std::string checkTypedNumbers(const FitSetup& setup)
{
    const std::string refused = "\r\nFit not started.";
    for (const CommentedNumbers& line : settingLines(setup))
        for (const Field& f : line.fields)
            if (!holdsNumber(f)) return notANumber(f.name, *f.typed) + refused;
    for (size_t i = 0; i < setup.layers.size(); ++i)
        for (const Field& f : layerFields(setup.layers[i], rowName(setup.layers, i)))
            if (!holdsNumber(f)) return notANumber(f.name, *f.typed) + refused;
    return {};
}

std::string checkFitParameterWidths(const FitSetup& setup)
{
    for (const NamedText& line : nameLines(setup))
        if (line.text.size() > kCommentColumn - 1) return tooWide(line.name, kCommentColumn - 1);
    for (const CommentedNumbers& line : settingLines(setup))
        for (const Field& f : line.fields)
            if (formatPattern(f.value, f.pattern).size() != kFieldWidth) return tooWide(f.name, kFieldWidth);
    for (size_t i = 0; i < setup.layers.size(); ++i)
        for (const Field& f : layerFields(setup.layers[i], rowName(setup.layers, i)))
            if (formatPattern(f.value, f.pattern).size() != kFieldWidth) return tooWide(f.name, kFieldWidth);
    return {};
}

std::string checkResultNames(const FitSetup& setup, const std::string& workingFolder)
{
    // Lines 1 to 6: data 1, profile 1, calculated curve 1, then the same for spectrum 2. The
    // engine writes the profiles only when line 1's profile flag is set, and reads and writes
    // spectrum 2 only in a double fit.
    const std::array<NamedText, 6> names = nameLines(setup);
    const bool profiles = moreThanOne(setup.profileFile1);
    const bool doubleFit = moreThanOne(setup.dataFile2);
    std::vector<const NamedText*> read = {&names[0]}, written = {&names[2]};
    if (profiles) written.push_back(&names[1]);
    if (doubleFit) {
        read.push_back(&names[3]);
        written.push_back(&names[5]);
        if (profiles) written.push_back(&names[4]);
    }
    for (const NamedText* in : read)
        for (const char* engineFile : kEngineFileNames)
            if (!in->text.empty() && common::sameFile(common::pathInFolder(workingFolder, in->text),
                                                      platform::joinPath(workingFolder, engineFile)))
                return "\"" + std::string(in->name) + "\" names a file of the engine:\r\n" + in->text +
                       "\r\nThe engine writes over its own files.\r\nFit not started.";
    for (const NamedText* out : written)
        for (const NamedText* in : read)
            if (common::sameFile(common::pathInFolder(workingFolder, out->text),
                                 common::pathInFolder(workingFolder, in->text)))
                return "\"" + std::string(out->name) + "\" and \"" + in->name + "\" name the same file:\r\n" + out->text +
                       "\r\nThe fit would write over the measured data.\r\nFit not started.";
    return {};
}

std::string formatFitParameterFile(const FitSetup& setup)
{
    std::string out;
    auto commented = [&](const std::string& text, const char* comment) {
        out += text;
        if (text.size() < kCommentColumn - 1) out.append(kCommentColumn - 1 - text.size(), ' ');
        out += comment;
        out += "\r\n";
    };
    for (const NamedText& line : nameLines(setup)) commented(line.text, line.comment);
    for (const CommentedNumbers& line : settingLines(setup)) {
        std::string numbers;
        for (const Field& f : line.fields) numbers += formatPattern(f.value, f.pattern);
        commented(numbers, line.comment);
    }
    out += kLayerHeader;
    out += "\r\n";
    for (size_t i = 0; i < setup.layers.size(); ++i) {
        for (const Field& f : layerFields(setup.layers[i], {})) out += formatPattern(f.value, f.pattern);
        out += "\r\n";
    }
    return out;
}

void labelLayerRowsAsRead(std::vector<LayerRow>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i][LabelColumn] = i + 1 == rows.size() ? std::string("Substrat") : "Layer" + generalText(double(i + 1));
}

namespace {

// Reads the first `count` numbers of a line in list form.
std::string listRead(const std::string& line, size_t lineNumber, size_t count, std::vector<double>& values)
{
    auto items = listItems(line);
    values.clear();
    for (size_t k = 0; k < count; ++k) {
        if (k >= items.size())
            return "line " + std::to_string(lineNumber) + " holds fewer than " + std::to_string(count) + " numbers";
        auto v = common::parseNumber(items[k]);
        if (!v) return "line " + std::to_string(lineNumber) + ": \"" + std::string(items[k]) + "\" is not a number";
        values.push_back(*v);
    }
    return {};
}

// A check-box value read from the file: kept only when the box accepts it (0, 1 or 2).
void setCheck(int& box, double value)
{
    int64_t v = roundHalfEven(value);
    if (v >= 0 && v <= 2) box = int(v);
}

}  // namespace

std::string readFitParameterText(const std::string& bytes, FitSetup& s)
{
    const std::vector<std::string> lines = splitLines(bytes);
    auto endsAt = [&] { return "the file ends at line " + std::to_string(lines.size()); };

    // Lines 1 to 6: each line alone, columns 1 to 44.
    std::string* names[] = {&s.dataFile1, &s.profileFile1, &s.calculatedFile1,
                            &s.dataFile2, &s.profileFile2, &s.calculatedFile2};
    for (size_t i = 0; i < 6; ++i) {
        if (i >= lines.size()) return endsAt();
        *names[i] = trimmed(std::string_view(lines[i]).substr(0, kCommentColumn - 1));
    }

    std::vector<double> v;
    double spreadOfLine9 = 0;
    for (size_t n = 7; n <= 16; ++n) {
        if (n > lines.size()) return endsAt();
        const size_t count = 3;
        if (std::string why = listRead(lines[n - 1], n, count, v); !why.empty()) return why;
        const double a = v[0], b = v[1], c = v[2];
        switch (n) {
        case 7:
            s.maxIterations = generalText(a);
            s.experimentalError = b == 1 ? 0 : 1;
            if (c == 0) s.profileFile1.clear();
            break;
        case 8:
            s.wavelength = generalText(a);
            s.angularSpread = roundedBoxText(b, 4, 7);
            s.wavelengthSpread = generalText(c);
            break;
        case 9:
            s.theta = generalText(a);
            spreadOfLine9 = b;
            break;
        case 10: {
            if (c == 1) {
                s.angularSpread = roundedBoxText(spreadOfLine9, 4, 7);
                s.fixedAngle = true;
            } else {
                s.fixedAngle = false;
                s.constantDlOverL = 1;  // "Fixed wave" forces dl/l=cste
            }
            setCheck(s.constantDlOverL, a);
            int64_t index = roundHalfEven(b - 1);
            if (index >= -1 && index <= 3) s.abscissaIndex = int(index);
            break;
        }
        case 11:
            s.highQWeight = c == 1 ? 1 : 0;
            s.kMin = generalText(a);
            s.kMax = generalText(b);
            break;
        case 12:
        case 13:
        case 14: {
            const double scale = n == 14 ? 100.0 : 1.0;
            auto& row = s.range[n - 12];
            row[0] = generalText(a * scale);
            row[1] = generalText(b * scale);
            row[2] = generalText(c * scale);
            break;
        }
        case 15:
            setCheck(s.fitCoef, a);
            s.coef = roundedBoxText(b, 3, 6);
            s.coefStepPercent = roundedBoxText((c - 1) * 100, 2, 6);
            break;
        case 16:
            setCheck(s.fitResolution, a);
            s.resolutionStep = generalText(b);
            s.constraint = generalText(c);
            break;
        }
    }

    // Line 17 is the header; the layer lines follow to the end of the file.
    if (lines.size() < 17) return endsAt();
    std::vector<LayerRow> rows;
    std::string why;
    size_t last = lines.size();
    while (last > 17 && trimmed(lines[last - 1]).empty()) --last;  // blank lines after the last layer
    for (size_t n = 18; n <= last; ++n) {
        why = listRead(lines[n - 1], n, 10, v);
        if (!why.empty()) break;
        LayerRow row;
        row[Nb1Column] = cellText(v[2] * 100);
        row[NbMarkColumn] = markText(v[1]);
        row[AbsorptionColumn] = formatPattern(v[4] * 100, kPatternCellE);
        row[IncoherentColumn] = formatPattern(v[5] * 100, kPatternCellE);
        row[ThicknessColumn] = cellText(v[7]);
        row[ThicknessMarkColumn] = markText(v[6]);
        row[RoughnessColumn] = cellText(v[9]);
        row[RoughnessMarkColumn] = markText(v[8]);
        row[SmoothnessColumn] = markText(v[0]);
        row[Nb2Column] = cellText(v[3] * 100);
        rows.push_back(row);
    }
    if (!rows.empty()) {
        labelLayerRowsAsRead(rows);
        s.layers = std::move(rows);
        s.layerCount = generalText(double(s.layers.size()) - 1);
    } else if (why.empty()) {
        why = "the file holds no layer line";
    }
    return why;
}

}  // namespace brinmol
