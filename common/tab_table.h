// Tables of TAB-separated fields (the scattering and activation tables): line 1 is a heading, a
// line that starts with a TAB is passed over, and every other line is a row whose first fields
// each end with a TAB.
#pragma once

#include "common/file_io.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace common {

// Calls `row` for each row of `bytes` in order, with the line's first `tabs` TAB-ended fields
// followed by the rest of the line after the last of them, and the line's number (from 1, the
// heading); `row` returns what is wrong with the line ("has ..."), or an empty text when it took
// the row. Stops with a message naming
// `fileName` and the line at a line of fewer than `tabs` TABs, at a row beyond `maxRows`, or at
// a line that `row` refused; returns an empty text when every line was read. A text without any
// row (an empty file, a file of another kind without line ends) gives "has no row".
std::string readTabRows(const std::string& bytes, const std::string& fileName, std::size_t tabs,
                        std::size_t maxRows,
                        const std::function<std::string(std::vector<std::string>& fields, std::size_t line)>& row);

// The numbers of one row's fields, each read as a single-precision real (0 for a field that
// does not begin with a number). The first field whose number lies beyond that range reads 0
// and makes the row's fault.
class TabRowNumbers {
public:
    explicit TabRowNumbers(const std::vector<std::string>& fields) : fields_(fields) {}
    // The number of the field at 0-based `index`.
    float operator()(std::size_t index);
    // The same for a field that must hold one whole number (blanks around it allowed): any other
    // text ("1O.3", "8,902", "abc", an empty field, "inf") reads 0 and makes the row's fault,
    // "has "8,902" in field 3, which is not a number"; one beyond single precision too.
    float whole(std::size_t index);
    // "has a number out of range in field N" (N from 1), or the fault of `whole`; empty when
    // every number was taken.
    const std::string& fault() const { return fault_; }

private:
    const std::vector<std::string>& fields_;
    std::string fault_;
};

// A table read from the file at `path` by `parse` (text, file name); a file that cannot be read
// gives an empty table whose message names the file and the error.
template <typename Table>
Table readTableFile(const std::string& path, Table (*parse)(const std::string& bytes, const std::string& fileName))
{
    std::string bytes, error;
    if (!readWholeFile(path, bytes, &error)) {
        Table table;
        table.message = path + " : " + error;
        return table;
    }
    return parse(bytes, path);
}

}  // namespace common
