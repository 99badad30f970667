// Writing ORSO reflectivity files.
#include "common/orso_writer.h"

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

#ifndef SUITE_VERSION
#define SUITE_VERSION "unknown"
#endif

namespace common {

namespace {

// A free text as a double-quoted YAML scalar (UTF-8, quotes, backslashes and control
// characters escaped); null when empty.
std::string text(const std::string& latin1)
{
    if (latin1.empty())
        return "null";
    std::string out = "\"";
    for (char ch : latin1ToOrso(latin1)) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            static const char* const hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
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
    if (std::isnan(value))
        return "nan";
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// A value of a data row: 17 significant digits in exponent form, left-aligned in 22.
void appendField(std::string& row, double value)
{
    char buffer[40];
    std::size_t length = 3;
    if (std::isnan(value)) {
        buffer[0] = 'n', buffer[1] = 'a', buffer[2] = 'n';
    } else {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
        length = ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0;
    }
    row.append(buffer, length);
    if (length < 22)
        row.append(22 - length, ' ');
}

class HeaderText {
public:
    void line(const std::string& s)
    {
        out_ += "# ";
        out_ += s;
        out_ += '\n';
    }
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
        }
    }
    void dataSource(const OrsoHeader& h)
    {
        line("data_source:");
        line("  owner:");
        line("    name: " + text(h.owner));
        line("    affiliation: null");
        line("  experiment:");
        line("    title: " + text(h.title));
        line("    instrument: " + text(h.instrument));
        line("    start_date: " + stamp(h.startDate));
        line("    probe: " + (h.probe.empty() ? std::string("null") : h.probe));
        line("  sample:");
        line("    name: " + text(h.sample));
        line("  measurement:");
        line("    instrument_settings:");
        line("      incident_angle: " +
             (h.incidentAngle ? "{magnitude: " + number(*h.incidentAngle) + ", unit: deg}" : std::string("null")));
        line("      wavelength: " + (h.wavelengthMin && h.wavelengthMax
                                         ? "{min: " + number(*h.wavelengthMin) + ", max: " +
                                               number(*h.wavelengthMax) + ", unit: angstrom}"
                                         : std::string("null")));
        files("    ", "data_files", h.dataFiles);
        files("    ", "additional_files", h.additionalFiles);
    }
    void reduction(const OrsoHeader& h)
    {
        line("reduction:");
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
    void columns()
    {
        line("columns:");
        line("- {name: Qz, unit: 1/angstrom, physical_quantity: normal momentum transfer}");
        line("- {name: R, unit: '1', physical_quantity: reflectivity}");
        line("- {name: sR, error_of: R, error_type: uncertainty, distribution: gaussian, value_is: sigma}");
        line("- {name: sQz, error_of: Qz, error_type: resolution, distribution: gaussian, value_is: sigma}");
    }
    void rows(const OrsoPoints& p)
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
    h.out() = std::string(kOrsoFirstLine) + " | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n";
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const OrsoHeader& header = sets[i].header;
        if (i == 0) {
            if (!header.dataSet.empty())
                h.line("data_set: " + text(header.dataSet));
            h.dataSource(header);
            h.reduction(header);
            h.columns();
        } else {
            h.out() += '\n';
            h.line("data_set: " + (header.dataSet.empty() ? std::to_string(i) : text(header.dataSet)));
            h.dataSource(header);
        }
        h.rows(sets[i].points);
    }
    return std::move(h.out());
}

bool writeOrsoFile(const std::string& path, const std::vector<OrsoDataSet>& sets, FileFailure& failure)
{
    return replaceFile(path, orsoFileText(sets), failure);
}

std::string orsoDateTime(const std::string& date, const std::string& time)
{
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
    header.computer = gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
}

const char* suiteVersion() { return SUITE_VERSION; }

}  // namespace common
