// Writing ORSO reflectivity files.
#include "common/orso_writer.h"

#include "common/number_reading.h"
#include "common/orso_file.h"
#include "common/orso_text.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>

#ifndef SUITE_VERSION
// This is the fallback when the build defines no version. suiteVersion returns it and
// setReductionOfThisRun writes it as the reduction software's version.
#define SUITE_VERSION "unknown"
#endif

namespace common {

namespace {

// Writes a YAML "\x" escape with two upper-case hex digits. For example, 0x93 becomes "\x93" and a
// tab becomes "\x09".
void appendEscape(std::string& out, unsigned char c)
{
    static const char* const hex = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 0xF];
}

// A free text as a double-quoted YAML scalar (UTF-8, quotes, backslashes and control
// characters escaped); null when empty.
std::string text(const std::string& latin1)
{
    // An empty text is written as a bare null rather than as an empty quoted string. Each byte is
    // handled on its own, because the input is Latin-1 with one character per byte.
    if (latin1.empty())
        return "null";
    std::string out = "\"";
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0x9F) {
            // The C1 controls (a Windows quote kept as a Latin-1 byte): YAML takes them escaped.
            appendEscape(out, c);
        } else if (c >= 0xA0) {
            // Printable Latin-1 bytes from 0xA0 up are written as their two-byte UTF-8 form.
            out += latin1ToOrso(std::string_view(&ch, 1));
        } else if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            // C0 controls and DEL are escaped, so a tab or line break inside a title cannot end
            // the "# " header line early.
            appendEscape(out, c);
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// A time stamp as it stands (the format's date and time), null when empty.
std::string stamp(const std::string& value) { return value.empty() ? "null" : value; }

// The shortest text that reads back as the same double.
std::string number(double value)
{
    // NaN is written "nan" because YAML has no other spelling for it. to_chars without a format
    // gives the shortest text that reads back exactly. If conversion fails, "nan" is written as
    // well.
    if (std::isnan(value))
        return "nan";
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// A value of a data row: 17 significant digits in exponent form, left-aligned in 22.
void appendField(std::string& row, double value)
{
    // Precision 16 in scientific form gives 17 significant digits, enough to read back the same
    // double. For example, 0.05 becomes "5.0000000000000003e-02", exactly 22 characters, so no
    // padding is added. A negative value is 23 characters and also gets none. If conversion fails,
    // the length is 0 and the field is all blanks.
    char buffer[40];
    std::size_t length = 3;
    if (std::isnan(value)) {
        buffer[0] = 'n', buffer[1] = 'a', buffer[2] = 'n';
    } else {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
        length = ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0;
    }
    row.append(buffer, length);
    // Padding to 22 keeps the columns under the names of the "# # Qz ..." line written by rows.
    if (length < 22)
        row.append(22 - length, ' ');
}

// Accumulates the whole file text in out_. Header lines go through line, which prefixes "# " so
// that readers take them as comments. Data rows are appended to out_ directly, without the prefix.
class HeaderText {
public:
    void line(const std::string& s)
    {
        out_ += "# ";
        out_ += s;
        out_ += '\n';
    }
    // An empty list is still written, as "[]", so the key is always present. Each file becomes a
    // block sequence item; the incident angle and comment are written only when given.
    void files(const std::string& indent, const char* key, const std::vector<OrsoSourceFile>& files)
    {
        if (files.empty()) {
            line(indent + key + ": []");
            return;
        }
        line(indent + key + ":");
        for (const OrsoSourceFile& f : files) {
            line(indent + "- file: " + text(f.file));
            line(indent + "  timestamp: " + stamp(f.timestamp));
            if (f.incidentAngle)
                line(indent + "  incident_angle: {magnitude: " + number(*f.incidentAngle) + ", unit: deg}");
            if (!f.comment.empty())
                line(indent + "  comment: " + text(f.comment));
        }
    }
    // Returns the text inserted just before a value's closing brace, or nothing when no resolution
    // is known.
    static std::string error(const std::optional<OrsoResolution>& resolution)
    {
        return resolution ? ", error: {error_value: " + number(resolution->fwhm) +
                                ", error_type: resolution, distribution: gaussian, value_is: FWHM}"
                          : std::string();
    }
    // Writes the entries in a fixed order. Affiliation is always null. Facility, polarization and
    // scheme are left out when empty. Probe, polarization and scheme are written without quoting,
    // exactly as given.
    void dataSource(const OrsoHeader& h)
    {
        line("data_source:");
        line("  owner:");
        line("    name: " + text(h.owner));
        line("    affiliation: null");
        line("  experiment:");
        line("    title: " + text(h.title));
        line("    instrument: " + text(h.instrument));
        if (!h.facility.empty())
            line("    facility: " + text(h.facility));
        line("    start_date: " + stamp(h.startDate));
        line("    probe: " + (h.probe.empty() ? std::string("null") : h.probe));
        line("  sample:");
        line("    name: " + text(h.sample));
        line("  measurement:");
        line("    instrument_settings:");
        // A single angle takes precedence over a range. A range is written only when both ends are
        // known; otherwise the entry is null.
        std::string angle = "null";
        if (h.incidentAngle)
            angle = "{magnitude: " + number(*h.incidentAngle) + ", unit: deg" + error(h.incidentAngleResolution) + "}";
        else if (h.incidentAngleMin && h.incidentAngleMax)
            angle = "{min: " + number(*h.incidentAngleMin) + ", max: " + number(*h.incidentAngleMax) + ", unit: deg" +
                    error(h.incidentAngleResolution) + "}";
        line("      incident_angle: " + angle);
        line("      wavelength: " + (h.wavelengthMin && h.wavelengthMax
                                         ? "{min: " + number(*h.wavelengthMin) + ", max: " +
                                               number(*h.wavelengthMax) + ", unit: angstrom" +
                                               error(h.wavelengthResolution) + "}"
                                         : std::string("null")));
        if (!h.polarization.empty())
            line("      polarization: " + h.polarization);
        files("    ", "data_files", h.dataFiles);
        files("    ", "additional_files", h.additionalFiles);
        if (!h.scheme.empty())
            line("    scheme: " + h.scheme);
    }
    void reduction(const OrsoHeader& h)
    {
        line("reduction:");
        // Empty software or version texts become null inside the flow mapping through text.
        line("  software: {name: " + text(h.software) + ", version: " + text(h.version) + "}");
        line("  timestamp: " + stamp(h.timestamp));
        line("  computer: " + text(h.computer));
        if (h.corrections.empty()) {
            line("  corrections: []");
        } else {
            line("  corrections:");
            for (const std::string& c : h.corrections)
                line("  - " + text(c));
        }
    }
    // The four fixed columns always come first. Each extra entry is written verbatim, in the order
    // its values follow on the rows.
    void columns(const std::vector<OrsoColumn>& extra)
    {
        line("columns:");
        line("- {name: Qz, unit: 1/angstrom, physical_quantity: wavevector transfer}");
        line("- {name: R, unit: '1', physical_quantity: reflectivity}");
        line("- {name: sR, error_of: R, error_type: uncertainty, distribution: gaussian, value_is: sigma}");
        line("- {name: sQz, error_of: Qz, error_type: resolution, distribution: gaussian, value_is: sigma}");
        for (const OrsoColumn& c : extra)
            line("- " + c.entry);
    }
    // The recommended second line, free text outside the YAML.
    void keyLine(const OrsoHeader& h)
    {
        // substr(0, 10) keeps the date part of "yyyy-mm-ddThh:mm:ss"; a shorter or empty date is
        // kept whole. Control bytes (C0, DEL and C1) become spaces so the free-text line stays one
        // line. Only then is the text converted to UTF-8.
        std::string words = h.title + " | " + h.startDate.substr(0, 10) + " | " + h.sample + " | R(Qz)";
        for (char& ch : words)
            if (static_cast<unsigned char>(ch) < 0x20 || (static_cast<unsigned char>(ch) >= 0x7F &&
                                                          static_cast<unsigned char>(ch) <= 0x9F))
                ch = ' ';
        out_ += "# # " + latin1ToOrso(words) + "\n";
    }
    // Writes one row per Qz value. A shorter r, sR, sQz or extra vector is treated as NaN past its
    // end and written "nan".
    void rows(const OrsoPoints& p, const std::vector<OrsoColumn>& extra)
    {
        out_ += "# # Qz                    R                     sR                    sQz\n";
        const std::size_t n = p.qz.size();
        std::string row;
        for (std::size_t i = 0; i < n; ++i) {
            row.clear();
            appendField(row, p.qz[i]);
            row += ' ';
            appendField(row, i < p.r.size() ? p.r[i] : std::nan(""));
            row += ' ';
            appendField(row, i < p.sR.size() ? p.sR[i] : std::nan(""));
            row += ' ';
            appendField(row, i < p.sQz.size() ? p.sQz[i] : std::nan(""));
            for (const OrsoColumn& c : extra) {
                row += ' ';
                appendField(row, i < c.values.size() ? c.values[i] : std::nan(""));
            }
            // The last field is padded to 22 characters, so its trailing blanks are removed and
            // each row ends with a number.
            while (!row.empty() && row.back() == ' ')
                row.pop_back();
            out_ += row;
            out_ += '\n';
        }
    }
    std::string& out() { return out_; }

private:
    std::string out_;
};

}  // namespace

std::string orsoFileText(const std::vector<OrsoDataSet>& sets)
{
    HeaderText h;
    // The first line is the format's fixed opening followed by its standard, encoding and site.
    // kOrsoFirstLine holds the part up to the version.
    h.out() = std::string(kOrsoFirstLine) + " | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n";
    if (!sets.empty())
        h.keyLine(sets.front().header);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const OrsoHeader& header = sets[i].header;
        // A set's own name is quoted through text. Otherwise, in a file of several sets, the
        // position from 0 is used. A lone unnamed set gets no data_set line. For example, two
        // unnamed sets are labelled 0 and 1, and a set named up is labelled "up".
        const std::string label = !header.dataSet.empty() ? text(header.dataSet)
                                  : sets.size() > 1        ? std::to_string(i)
                                                           : std::string();
        if (i == 0) {
            if (!label.empty())
                h.line("data_set: " + label);
            h.dataSource(header);
            h.reduction(header);
            h.columns(sets[i].extra);
        } else {
            // A blank line separates the sets. Each later set repeats only data_source; reduction
            // and columns are written once, for the first set.
            h.out() += '\n';
            h.line("data_set: " + label);
            h.dataSource(header);
        }
        h.rows(sets[i].points, sets[i].extra);
    }
    return std::move(h.out());
}

// The checks run in order and only the first problem found is returned.
std::string orsoWriteRefusal(const std::vector<OrsoDataSet>& sets)
{
    if (sets.empty())
        return "no data set to write";
    static const char* const names[4] = {"Qz", "R", "sR", "sQz"};
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const OrsoPoints& p = sets[s].points;
        const std::string set = "data set " + std::to_string(s);
        if (p.qz.empty())
            return set + ": no point to write";
        const std::vector<double>* columns[4] = {&p.qz, &p.r, &p.sR, &p.sQz};
        for (std::size_t i = 0; i < p.qz.size(); ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                // A value past the end of a shorter column is taken as NaN, as rows writes it. So
                // a missing R refuses the set, while a missing sR or sQz passes.
                const double value = i < columns[c]->size() ? (*columns[c])[i] : std::nan("");
                const std::string at = set + ", point " + std::to_string(i + 1) + ": " + names[c] + " = " + number(value);
                if (std::isnan(value)) {
                    // NaN is accepted only in sR and sQz (c >= 2), where it means unknown.
                    if (c < 2)
                        return at + " is not a number";
                    continue;
                }
                if (!fitsSingle(value))
                    return at + " is beyond single precision";
                // Only R (c == 1) may be negative.
                if (value < 0 && c != 1)
                    return at + " is below 0";
            }
        }
        const std::vector<OrsoColumn>& extra = sets[s].extra;
        // Extra columns must match the first set's in count and in entry text exactly. Their
        // values may be NaN but not infinite; they are numbered from 5, after the four fixed
        // columns.
        if (extra.size() != sets.front().extra.size())
            return set + ": other columns than the first data set's";
        for (std::size_t c = 0; c < extra.size(); ++c) {
            if (extra[c].entry != sets.front().extra[c].entry)
                return set + ": other columns than the first data set's";
            for (std::size_t i = 0; i < extra[c].values.size(); ++i)
                if (std::isinf(extra[c].values[i]))
                    return set + ", point " + std::to_string(i + 1) + ": column " + std::to_string(c + 5) +
                           " = " + number(extra[c].values[i]) + " is not finite";
        }
    }
    return {};
}

// The refusal is checked before anything is written, so a refused write leaves any existing file
// untouched.
bool writeOrsoFile(const std::string& path, const std::vector<OrsoDataSet>& sets, FileFailure& failure)
{
    const std::string refusal = orsoWriteRefusal(sets);
    if (!refusal.empty()) {
        failure.code = 0;
        failure.text = refusal;
        return false;
    }
    return replaceFile(path, orsoFileText(sets), failure);
}

// Leading blanks are skipped and the date's first 10 characters are examined; anything after them
// is ignored. "yyyy-mm-dd" is kept as it is. For "dd/mm/yyyy", both separators must be the same
// character. For example, "15.12.2026" becomes "2026-12-15". The time is appended after "T" only
// when its first 8 characters have the form hh:mm:ss.
std::string orsoDateTime(const std::string& date, const std::string& time)
{
    // Returns false when the span runs past the end of the text, so a short text never matches.
    auto digits = [](const std::string& s, std::size_t at, std::size_t count) {
        if (at + count > s.size())
            return false;
        for (std::size_t i = at; i < at + count; ++i)
            if (s[i] < '0' || s[i] > '9')
                return false;
        return true;
    };
    std::string d;
    const std::size_t start = date.find_first_not_of(' ');
    const std::string day = start == std::string::npos ? std::string() : date.substr(start, 10);
    if (day.size() == 10 && digits(day, 0, 4) && day[4] == '-' && digits(day, 5, 2) && day[7] == '-' &&
        digits(day, 8, 2)) {
        d = day;
    } else if (day.size() == 10 && digits(day, 0, 2) && digits(day, 3, 2) && digits(day, 6, 4) && day[2] == day[5] &&
               (day[2] == '/' || day[2] == '-' || day[2] == '.')) {
        d = day.substr(6, 4) + "-" + day.substr(3, 2) + "-" + day.substr(0, 2);
    } else {
        return {};
    }
    const std::size_t t = time.find_first_not_of(' ');
    const std::string hour = t == std::string::npos ? std::string() : time.substr(t, 8);
    if (hour.size() == 8 && digits(hour, 0, 2) && hour[2] == ':' && digits(hour, 3, 2) && hour[5] == ':' &&
        digits(hour, 6, 2))
        return d + "T" + hour;
    return d;
}

namespace {
// localtime_r is used because it writes into a local tm, with no shared static. If strftime fails,
// it returns 0, giving an empty text.
std::string localTime(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(buffer, length);
}
}  // namespace

std::string orsoNow() { return localTime(std::time(nullptr)); }

// The file's time is converted from the filesystem clock to the system clock, then to local time.
// Any error reaching the file gives an empty text, which is written as null.
std::string orsoFileTime(const std::string& path)
{
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(platform::nativePath(path), ec);
    if (ec)
        return {};
    const auto system = std::chrono::file_clock::to_sys(written);
    return localTime(std::chrono::system_clock::to_time_t(system));
}

void setReductionOfThisRun(OrsoHeader& header, const std::string& software)
{
    header.owner = platform::userName();
    header.software = software;
    header.version = suiteVersion();
    header.timestamp = orsoNow();
    char host[256] = {};
    // The buffer is zero-filled and one byte shorter is passed, so the name stays terminated even
    // if truncated. If the call fails, the computer is empty and written as null.
    header.computer = gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
}

const char* suiteVersion() { return SUITE_VERSION; }

}  // namespace common
