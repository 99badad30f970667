// The problem a chain samples: entries made from the call, the chain's header line, and the
// first difference between two problems.
#include "engine/files/problem_identity.h"

#include "common/file_io.h"
#include "common/orso_file.h"
#include "engine/files/chain_file.h"
#include "engine/files/method_settings.h"
#include "engine/calls/fit_call.h"
#include "engine/files/model_additions.h"

#include <cstdint>
#include <cstdio>

namespace sepdrin {

namespace {

constexpr const char* kProblemPrefix = "# problem";

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ') out += "%20";
        else if (c == '%') out += "%25";
        else if (c == '=') out += "%3D";
        else if (c == '\t') out += "%09";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = text.substr(i + 1, 2);
            if (code == "20") { out += ' '; i += 2; continue; }
            if (code == "25") { out += '%'; i += 2; continue; }
            if (code == "3D") { out += '='; i += 2; continue; }
            if (code == "09") { out += '\t'; i += 2; continue; }
        }
        out += text[i];
    }
    return out;
}

std::string number(double value) { return shortestNumber(value); }
std::string whole(long long value) { return std::to_string(value); }

// The file a data name reads (an ORSO name's file without its data set).
std::string dataPath(const std::string& folder, const std::string& name)
{
    const std::optional<common::OrsoName> orso = common::parseOrsoName(name);
    return common::pathInFolder(folder, orso ? orso->file : name);
}

}  // namespace

std::string problemEntryText(const std::string& text)
{
    return escaped(text);
}

std::string contentChecksum(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

ProblemEntries problemEntries(const FitCall& call, const MethodSettings& m, const std::string& folder)
{
    const FitParameterFile& file = call.parameters();
    const FitSettings& s = file.settings;
    ProblemEntries e;
    const int spectra = s.isDoubleFit() ? 2 : 1;
    for (int number = 1; number <= spectra; ++number) {
        const std::string& name = call.dataFile(number);
        std::string bytes;
        const bool read = common::readWholeFile(dataPath(folder, name), bytes);
        e.push_back({"data_" + whole(number), escaped(name)});
        e.push_back({"checksum_" + whole(number), read ? contentChecksum(bytes) : "unreadable"});
    }
    e.push_back({"smearing", smearingName(m.smearing)});
    e.push_back({"resolution_source", resolutionName(m.resolution)});
    // The settings that shape the model curve, the points used, their σ and the prior's bounds.
    e.push_back({"error_flag", whole(s.errorFlag)});
    e.push_back({"wavelength", number(s.wavelength)});
    e.push_back({"angular_spread_wave", number(s.angularSpreadWave)});
    e.push_back({"wavelength_spread", number(s.wavelengthSpread)});
    e.push_back({"theta", number(s.theta)});
    e.push_back({"angular_spread_angle", number(s.angularSpreadAngle)});
    e.push_back({"double_fit", whole(s.doubleFit)});
    e.push_back({"constant_dl", whole(s.constantDl)});
    e.push_back({"abscissa_type", whole(s.abscissaType)});
    e.push_back({"fixed_angle", whole(s.fixedAngle)});
    e.push_back({"kmin", number(s.kMin)});
    e.push_back({"kmax", number(s.kMax)});
    e.push_back({"thickness_min", number(s.thicknessMin)});
    e.push_back({"thickness_max", number(s.thicknessMax)});
    e.push_back({"roughness_min", number(s.roughnessMin)});
    e.push_back({"roughness_max", number(s.roughnessMax)});
    e.push_back({"Nb_min", number(s.nbMin)});
    e.push_back({"Nb_max", number(s.nbMax)});
    if (s.fitCoef != 1) e.push_back({"coef", number(s.coef)});
    if (s.fitResolution == 0) e.push_back({"resolution_step", number(s.resolutionStep)});
    e.push_back({"lines", whole(static_cast<long long>(file.lines.size()))});
    // Every value of the layer table that is not fitted, named as the chain names the fitted ones.
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const LayerLine& l = file.lines[i];
        const std::string at = "_" + whole(static_cast<long long>(i) + 1);
        if (l.thicknessMark == 0) e.push_back({"thickness" + at, number(l.thickness)});
        if (l.roughnessMark == 0) e.push_back({"roughness" + at, number(l.roughness)});
        if (l.nbMark == 0) {
            e.push_back({"Nb1" + at, number(l.nb1)});
            if (spectra == 2) e.push_back({"Nb2" + at, number(l.nb2)});
        }
        e.push_back({"absorption" + at, number(l.absorption)});
        e.push_back({"incoherent" + at, number(l.incoherent)});
    }
    // The model additions: the fronting medium, a held background, and the ranges, priors and
    // ties of single values.
    const ModelAdditions& a = call.additions();
    for (int number = 1; number <= spectra; ++number) {
        if (a.frontingGiven[0] || a.frontingGiven[1])
            e.push_back({"fronting_" + whole(number), sepdrin::number(a.fronting[number - 1])});
        const Background& b = a.background[number - 1];
        if (b.value != 0.0 || b.fitted())
            e.push_back({"background_" + whole(number), escaped(sepdrin::number(b.value) + " " + sepdrin::number(b.low) +
                                                                " " + sepdrin::number(b.high))});
    }
    for (const ValueBounds& b : a.bounds)
        e.push_back({"bounds_" + valueName(b.parameter), escaped(number(b.low) + " " + number(b.high))});
    for (const GaussianPrior& g : a.priors)
        e.push_back({"prior_" + valueName(g.parameter), escaped(number(g.mean) + " " + number(g.sd))});
    for (const Tie& t : a.ties) e.push_back({"tie_" + valueName(t.parameter), escaped(t.expression)});
    return e;
}

std::string problemLineText(const ProblemEntries& entries)
{
    std::string text = kProblemPrefix;
    for (const auto& [name, value] : entries) text += " " + name + "=" + value;
    return text + "\r\n";
}

ProblemEntries readProblemLine(const std::string& line)
{
    ProblemEntries e;
    const std::string prefix = std::string(kProblemPrefix) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) return e;
    std::size_t at = prefix.size();
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(at, end - at);
        const std::size_t equals = word.find('=');
        if (!word.empty() && equals != std::string::npos && equals > 0)
            e.push_back({word.substr(0, equals), word.substr(equals + 1)});
        at = end;
    }
    return e;
}

std::string problemDifference(const ProblemEntries& chain, const ProblemEntries& now)
{
    auto find = [](const ProblemEntries& e, const std::string& name) -> const std::string* {
        for (const auto& entry : e)
            if (entry.first == name) return &entry.second;
        return nullptr;
    };
    auto differs = [&](const std::string& name, const std::string* was, const std::string* is) -> std::string {
        if (name.rfind("checksum_", 0) == 0) {
            const std::string* data = find(now, "data_" + name.substr(9));
            return "the bytes of " + (data ? unescaped(*data) : std::string("the data file")) + " changed";
        }
        auto shown = [&](const std::string* v) { return v ? unescaped(*v) : std::string("none"); };
        return name + " was " + shown(was) + ", now " + shown(is);
    };
    // The data files first: a new file explains its new checksum.
    for (const auto& [name, value] : now) {
        const std::string* was = find(chain, name);
        if (name.rfind("data_", 0) == 0 && (!was || *was != value)) return differs(name, was, &value);
    }
    for (const auto& [name, value] : now) {
        const std::string* was = find(chain, name);
        if (!was || *was != value) return differs(name, was, &value);
    }
    for (const auto& [name, value] : chain)
        if (!find(now, name)) return differs(name, &value, nullptr);
    return {};
}

}  // namespace sepdrin
