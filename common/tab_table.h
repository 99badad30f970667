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
// followed by the rest of the line after the last of them; `row` returns what is wrong with the
// line ("has ..."), or an empty text when it took the row. Stops with a message naming
// `fileName` and the line at a line of fewer than `tabs` TABs, at a row beyond `maxRows`, or at
// a line that `row` refused; returns an empty text when every line was read.
std::string readTabRows(const std::string& bytes, const std::string& fileName, std::size_t tabs,
                        std::size_t maxRows, const std::function<std::string(std::vector<std::string>& fields)>& row);

// The numbers of one row's fields, each read as a single-precision real (0 for a field that
// does not begin with a number). The first field whose number lies beyond that range reads 0
// and makes the row's fault.
class TabRowNumbers {
public:
    explicit TabRowNumbers(const std::vector<std::string>& fields) : fields_(fields) {}
    // The number of the field at 0-based `index`.
    float operator()(std::size_t index);
    // "has a number out of range in field N" (N from 1), or empty when every number fitted.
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
