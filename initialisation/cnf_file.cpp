// Reading and writing the program configuration file in the list form of parameter files.
#include "cnf_file.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Items end at a comma or a line end; blanks around an item are dropped.
bool readItems(const std::string& path, std::vector<std::string>& items)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::string item;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ',' || c == '\n' || c == '\r') {
            if (c == ',' || pending) items.push_back(trimmed(item));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            item.clear();
            pending = false;
        } else {
            item += c;
            pending = true;
        }
    }
    if (pending) items.push_back(trimmed(item));
    return true;
}

}  // namespace

bool readCnf(const std::string& path, CnfFile& cnf)
{
    std::vector<std::string> items;
    if (!readItems(path, items) || items.size() < 2) return false;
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
    std::string text = std::to_string(cnf.version) + "\r\n" + cnf.kind + "\r\n";
    for (const std::string& f : cnf.files) text += f + "\r\n";
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out.flush()) return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
