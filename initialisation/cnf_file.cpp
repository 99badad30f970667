// Reading and writing the program configuration file through the suite's parameter lists.
#include "cnf_file.h"

#include "common/file_io.h"
#include "common/param_list.h"

#include <charconv>

bool readCnf(const std::string& path, CnfFile& cnf)
{
    std::string bytes;
    if (!common::readWholeFile(path, bytes)) return false;
    std::vector<std::string> items = common::splitListItems(bytes);
    if (items.size() < 2) return false;
    const std::string& v = items[0];
    int version = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), version);
    if (ec != std::errc() || end != v.data() + v.size()) return false;
    cnf.version = version;
    cnf.kind = items[1];
    cnf.files.assign(items.begin() + 2, items.end());
    return true;
}

bool writeCnf(const std::string& path, const CnfFile& cnf)
{
    common::ParamListWriter out;
    out.text(std::to_string(cnf.version));
    out.text(cnf.kind);
    for (const std::string& f : cnf.files) out.text(f);
    return out.save(path);
}
