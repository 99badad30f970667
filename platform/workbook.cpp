// Workbook files are zip archives of XML parts (Office Open XML): the package relationships
// name the workbook part, whose sheet list gives the order and, through the workbook's own
// relationships, each sheet's part; texts are shared in one part. Each part is read whole,
// within a size limit, and parsed with QXmlStreamReader.
#include "platform/workbook.h"

#include "common/files_read.h"

#include <QString>
#include <QXmlStreamReader>

#include <zip.h>

#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The zip archive, opened read only.
class Archive {
public:
    explicit Archive(const std::string& path)
    {
        int code = 0;
        zip_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!zip_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw WorkbookError(text);
        }
        common::noteFileRead(path);
    }
    ~Archive()
    {
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The part's bytes; nullopt when the archive has no such part.
    std::optional<std::string> part(const std::string& name) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, name.c_str(), 0, &st) != 0) return std::nullopt;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxWorkbookPartSize)
            throw WorkbookError(name + ": part too large");
        zip_file_t* file = zip_fopen_index(zip_, st.index, 0);
        if (!file) throw WorkbookError(name + ": " + zip_strerror(zip_));
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw WorkbookError(name + ": cannot be read");
        return bytes;
    }

private:
    zip_t* zip_ = nullptr;
};

QXmlStreamReader readerOf(const std::string& bytes)
{
    return QXmlStreamReader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void checkXml(const QXmlStreamReader& xml, const std::string& part)
{
    if (xml.hasError()) throw WorkbookError(part + ": " + xml.errorString().toStdString());
}

std::string attribute(const QXmlStreamReader& xml, const char* name)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == QLatin1String(name)) return a.value().toString().toStdString();
    }
    return {};
}

// The relationships of a part: id -> (type, target as a part name).
struct Relationship {
    std::string type, target;
};

std::string folderOf(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A target relative to `folder` ("worksheets/sheet1.xml", "../x.xml") or absolute ("/xl/...").
std::string resolveTarget(const std::string& folder, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& p : pieces) joined += (joined.empty() ? "" : "/") + p;
    return joined;
}

std::map<std::string, Relationship> readRelationships(const Archive& zip, const std::string& part)
{
    std::map<std::string, Relationship> rels;
    const std::string relsPart = folderOf(part) + "_rels/" + part.substr(folderOf(part).size()) + ".rels";
    const std::optional<std::string> bytes = zip.part(relsPart);
    if (!bytes) return rels;
    QXmlStreamReader xml = readerOf(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
            rels[attribute(xml, "Id")] = {attribute(xml, "Type"), resolveTarget(folderOf(part), attribute(xml, "Target"))};
    }
    checkXml(xml, relsPart);
    return rels;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text of a string item (<si> or <is>): its <t>, or its rich runs' <t> joined; phonetic
// runs (<rPh>) are not part of the text. The reader stands on the item's start element.
std::string readStringItem(QXmlStreamReader& xml)
{
    QString text;
    int phonetic = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) ++phonetic;
            if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.readElementText();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh")) --phonetic;
        }
    }
    return text.toStdString();
}

std::vector<std::string> readSharedStrings(const Archive& zip, const std::string& part)
{
    std::vector<std::string> strings;
    const std::optional<std::string> bytes = zip.part(part);
    if (!bytes) return strings;
    QXmlStreamReader xml = readerOf(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) strings.push_back(readStringItem(xml));
    }
    checkXml(xml, part);
    return strings;
}

using SheetCells = std::map<std::pair<int, int>, CellValue>;  // (row, column) -> value

constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;

// A row number as written in a sheet: decimal digits giving 1 to 1048576; 0 for anything else.
int rowNumber(const std::string& text)
{
    if (text.empty() || text.size() > 7) return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= kMaxSheetRows ? value : 0;
}

class ZipWorkbook : public Workbook {
public:
    explicit ZipWorkbook(const std::string& path) : zip_(path)
    {
        const std::map<std::string, Relationship> packageRels = readRelationships(zip_, "");
        std::string workbookPart;
        for (const auto& [id, rel] : packageRels) {
            if (endsWith(rel.type, "/officeDocument")) workbookPart = rel.target;
        }
        if (workbookPart.empty()) throw WorkbookError("no workbook part");
        const std::optional<std::string> bytes = zip_.part(workbookPart);
        if (!bytes) throw WorkbookError(workbookPart + ": missing");
        const std::map<std::string, Relationship> rels = readRelationships(zip_, workbookPart);

        QXmlStreamReader xml = readerOf(*bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                std::string id;
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships")))
                        id = a.value().toString().toStdString();
                }
                const auto rel = rels.find(id);
                if (rel == rels.end()) throw WorkbookError(workbookPart + ": sheet without its part");
                sheets_.push_back({attribute(xml, "name"), rel->second.target});
            }
        }
        checkXml(xml, workbookPart);
        for (const auto& [id, rel] : rels) {
            if (endsWith(rel.type, "/sharedStrings")) shared_ = readSharedStrings(zip_, rel.target);
        }
        for (const Sheet& sheet : sheets_) cells_.push_back(readSheet(sheet.part));
    }

    int sheetCount() const override { return static_cast<int>(sheets_.size()); }

    std::string sheetName(int sheet) const override
    {
        if (sheet < 1 || sheet > sheetCount()) return {};
        return sheets_[static_cast<std::size_t>(sheet - 1)].name;
    }

    CellValue cell(int sheet, const std::string& address) const override
    {
        int row = 0, column = 0;
        if (sheet < 1 || sheet > sheetCount() || !parseCellAddress(address, row, column)) return {};
        const SheetCells& cells = cells_[static_cast<std::size_t>(sheet - 1)];
        const auto found = cells.find({row, column});
        return found == cells.end() ? CellValue{} : found->second;
    }

private:
    struct Sheet {
        std::string name, part;
    };

    SheetCells readSheet(const std::string& part) const
    {
        SheetCells cells;
        const std::optional<std::string> bytes = zip_.part(part);
        if (!bytes) throw WorkbookError(part + ": missing");
        QXmlStreamReader xml = readerOf(*bytes);
        // A row or cell without its address follows the one before it; every row and cell
        // lies within the sheet's 1048576 rows and 16384 columns, or the sheet is damaged.
        int row = 0, column = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("row")) {
                const std::string r = attribute(xml, "r");
                if (r.empty()) {
                    if (row == kMaxSheetRows) throw WorkbookError(part + ": a row after row " + std::to_string(row));
                    ++row;
                } else {
                    row = rowNumber(r);
                    if (row == 0) throw WorkbookError(part + ": row number " + r + " out of range");
                }
                column = 0;
            } else if (xml.name() == QLatin1String("c")) {
                const std::string r = attribute(xml, "r");
                int cellRow = 0, cellColumn = 0;
                if (!r.empty()) {
                    if (!parseCellAddress(r, cellRow, cellColumn))
                        throw WorkbookError(part + ": cell address " + r + " out of range");
                    row = cellRow;
                    column = cellColumn;
                } else {
                    if (column == kMaxSheetColumns)
                        throw WorkbookError(part + ": a cell after column XFD in row " + std::to_string(row == 0 ? 1 : row));
                    ++column;
                    if (row == 0) row = 1;
                }
                CellValue value = readCell(xml, attribute(xml, "t"));
                if (!value.isEmpty()) cells[{row, column}] = std::move(value);
            }
        }
        if (xml.hasError()) throw WorkbookError(part + ": " + xml.errorString().toStdString());
        return cells;
    }

    // The reader stands on <c>; reads to its end.
    CellValue readCell(QXmlStreamReader& xml, const std::string& type) const
    {
        CellValue value;
        std::optional<std::string> v;
        std::optional<std::string> inlineText;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    v = xml.readElementText().toStdString();
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readStringItem(xml);
                } else {
                    ++depth;
                }
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        if (type == "inlineStr") {
            if (inlineText) {
                value.kind = CellValue::Kind::Text;
                value.text = *inlineText;
            }
            return value;
        }
        if (!v) return value;
        if (type == "s") {
            // The index of a shared text; a text that is no index in range refers to nothing.
            std::size_t index = 0;
            const std::string indexText = QString::fromStdString(*v).trimmed().toStdString();
            const auto [end, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
            const bool whole = ec == std::errc() && end == indexText.data() + indexText.size();
            if (whole && index < shared_.size()) {
                value.kind = CellValue::Kind::Text;
                value.text = shared_[index];
            } else {
                value.kind = CellValue::Kind::Error;
                value.text = "#REF!";
            }
        } else if (type == "str") {
            value.kind = CellValue::Kind::Text;
            value.text = *v;
        } else if (type == "e") {
            value.kind = CellValue::Kind::Error;
            value.text = *v;
        } else if (type == "b") {
            value.kind = CellValue::Kind::Number;
            value.number = *v == "1" ? 1.0 : 0.0;
        } else {
            bool ok = false;
            const double number = QString::fromStdString(*v).trimmed().toDouble(&ok);
            if (ok) {
                value.kind = CellValue::Kind::Number;
                value.number = number;
            } else {
                value.kind = CellValue::Kind::Error;
                value.text = "#VALUE!";
            }
        }
        return value;
    }

    Archive zip_;
    std::vector<Sheet> sheets_;
    std::vector<std::string> shared_;
    std::vector<SheetCells> cells_;
};

}  // namespace

bool parseCellAddress(const std::string& address, int& row, int& column)
{
    std::size_t i = 0;
    long c = 0;
    while (i < address.size() && std::isalpha(static_cast<unsigned char>(address[i]))) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(address[i])) - 'A' + 1);
        if (c > kMaxSheetColumns) return false;
        ++i;
    }
    if (i == 0 || i == address.size()) return false;
    long r = 0;
    for (; i < address.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(address[i]))) return false;
        r = r * 10 + (address[i] - '0');
        if (r > kMaxSheetRows) return false;
    }
    if (r < 1) return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

std::unique_ptr<Workbook> openWorkbook(const std::string& path, std::string* error)
{
    try {
        return std::make_unique<ZipWorkbook>(path);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace platform
