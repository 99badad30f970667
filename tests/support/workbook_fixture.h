// Workbook files written by the tests and benchmarks: a zip archive of given parts, and a
// simple workbook of named sheets whose cells hold numbers or texts (texts shared).
#pragma once

#include <zip.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace testsupport {

using ZipParts = std::vector<std::pair<std::string, std::string>>;  // part name, content

inline void writeZip(const std::string& path, const ZipParts& parts)
{
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) throw std::runtime_error("cannot create " + path);
    for (const auto& [name, content] : parts) {
        // libzip copies the data when the archive is closed: keep it alive until then.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path);
    }
}

inline std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

inline const char* kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

using CellContent = std::variant<double, std::string>;
struct FixtureSheet {
    std::string name;
    std::vector<std::pair<std::string, CellContent>> cells;  // address, value (in row order)
};

// The row number of an address such as "B12".
inline int fixtureRow(const std::string& address)
{
    std::size_t i = 0;
    while (i < address.size() && !(address[i] >= '0' && address[i] <= '9')) ++i;
    return std::stoi(address.substr(i));
}

inline void writeSimpleWorkbook(const std::string& path, const std::vector<FixtureSheet>& sheets)
{
    const std::string relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                           relNs + "\"><sheets>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<std::string> shared;
    std::map<std::string, std::size_t> sharedIndex;
    ZipParts parts;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const std::string id = "rId" + std::to_string(s + 1);
        workbook += "<sheet name=\"" + xmlEscaped(sheets[s].name) + "\" sheetId=\"" + std::to_string(s + 1) +
                    "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + relNs + "/worksheet\" Target=\"worksheets/sheet" +
                std::to_string(s + 1) + ".xml\"/>";
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        int row = 0;
        for (const auto& [address, value] : sheets[s].cells) {
            const int r = fixtureRow(address);
            if (r != row) {
                if (row) xml += "</row>";
                xml += "<row r=\"" + std::to_string(r) + "\">";
                row = r;
            }
            if (const double* number = std::get_if<double>(&value)) {
                char text[64];
                std::snprintf(text, sizeof text, "%.17g", *number);
                xml += "<c r=\"" + address + "\"><v>" + text + "</v></c>";
            } else {
                const std::string& t = std::get<std::string>(value);
                auto [it, added] = sharedIndex.emplace(t, shared.size());
                if (added) shared.push_back(t);
                xml += "<c r=\"" + address + "\" t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
            }
        }
        if (row) xml += "</row>";
        xml += "</sheetData></worksheet>";
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(s + 1) + ".xml", std::move(xml));
    }
    workbook += "</sheets></workbook>";
    rels += "<Relationship Id=\"rIdS\" Type=\"" + relNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "</Relationships>";
    std::string strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const std::string& t : shared) strings += "<si><t>" + xmlEscaped(t) + "</t></si>";
    strings += "</sst>";
    parts.emplace_back("_rels/.rels", kPackageRels);
    parts.emplace_back("xl/workbook.xml", std::move(workbook));
    parts.emplace_back("xl/_rels/workbook.xml.rels", std::move(rels));
    parts.emplace_back("xl/sharedStrings.xml", std::move(strings));
    writeZip(path, parts);
}

}  // namespace testsupport
