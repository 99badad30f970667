// Read-only access to a spreadsheet workbook file (.xlsx, .xlsm): its sheets in workbook order
// and the values of their cells by address ("B5"). No macro runs and nothing is written.
#pragma once

#include <memory>
#include <string>

namespace platform {

// The value a cell shows: nothing, a number, a text, or an error such as "#DIV/0!".
// A formula cell gives the value last computed and stored with it.
struct CellValue {
    enum class Kind { Empty, Number, Text, Error };
    Kind kind = Kind::Empty;
    double number = 0.0;  // Number (a Boolean cell reads 1 or 0)
    std::string text;     // Text (UTF-8) or the error's text

    bool isEmpty() const { return kind == Kind::Empty; }
};

// What the activation program uses of a workbook; tests put a fake in its place.
class Workbook {
public:
    virtual ~Workbook() = default;
    virtual int sheetCount() const = 0;
    // Sheets are numbered from 1 in the workbook's order.
    virtual std::string sheetName(int sheet) const = 0;
    // The cell at an A1-style address of a sheet; Empty for an address that holds nothing or
    // that is no address.
    virtual CellValue cell(int sheet, const std::string& address) const = 0;
};

// Opens a workbook file; nullptr (and the reason in `error`, which does not repeat the path)
// when it is missing, not a zip archive, has no workbook part, a part that is too large or is
// not well-formed XML, or a sheet with a row or cell outside 1048576 rows and 16384 columns.
std::unique_ptr<Workbook> openWorkbook(const std::string& path, std::string* error = nullptr);

// The largest part of a workbook file that is read (uncompressed bytes).
constexpr unsigned long long kMaxWorkbookPartSize = 64ull * 1024 * 1024;

// Row (1-based) and column (1 for A) of an A1-style address, letters in any case; false when
// the text is no address.
bool parseCellAddress(const std::string& address, int& row, int& column);

}  // namespace platform
