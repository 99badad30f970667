// The three dialect readers of XML map files.
#include "pelmora/core/xml_map_file.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "platform/trim.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelmora {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr long long kMaxCells = 1LL << 24;

// A read that cannot finish.
struct Incomplete {};

// A file whose content is not a map: what is wrong with it.
struct Damaged {
    std::string what;
};

std::string mapSize(int nx, int ny) { return std::to_string(nx) + "x" + std::to_string(ny); }

// A number after a word of a message: Str, with a blank before a negative one too.
std::string afterWord(double value)
{
    std::string text = common::generalText(value);
    return text.front() == ' ' ? text : " " + text;
}

// The lines of a file read whole into one buffer: a line ends at CR, CR LF or LF.
class Lines {
public:
    explicit Lines(std::string bytes) : bytes_(std::move(bytes)) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    // The next line; a read that cannot finish at the end of the file.
    std::string next()
    {
        if (atEnd())
            throw Incomplete{};
        std::size_t end = bytes_.find_first_of("\r\n", pos_);
        if (end == npos)
            end = bytes_.size();
        ended_ = end < bytes_.size();
        std::string line = bytes_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\r')
            ++pos_;
        else if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
            ++pos_;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n' && bytes_[pos_ - 1] == '\r')
            ++pos_;
        return line;
    }

    // The next line, which the file must not cut: it ends with its line end.
    std::string nextWhole()
    {
        std::string line = next();
        if (!ended_)
            throw Incomplete{};
        return line;
    }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

bool startsWith(const std::string& line, const char* start) { return line.rfind(start, 0) == 0; }

// Position of `what` in `text` from `from` on; a read that cannot finish when absent.
std::size_t required(const std::string& text, const std::string& what, std::size_t from)
{
    if (from > text.size())
        throw Incomplete{};
    std::size_t at = text.find(what, from);
    if (at == npos)
        throw Incomplete{};
    return at;
}

// An extent of the map, `lowest`..32767 once rounded; `name` says where it stands in a refusal.
int extent(double value, const std::string& name, int lowest)
{
    double r = std::nearbyint(value);
    if (!(r >= lowest && r <= 32767))
        throw Damaged{name + " hors limites (" + std::to_string(lowest) + " \xE0 32767)"};
    return static_cast<int>(r);
}

// An extent given by the leading number of an attribute's quoted text (x="64").
int attributeExtent(const char* attribute, const std::string& text)
{
    const std::string name = std::string(attribute) + "=\"" + text + "\"";
    if (!common::leadingNumber(text))
        throw Damaged{name + " n'est pas un nombre"};
    return extent(common::numericValue(text), name, 1);
}

// The value of a count's text: one number (blanks around it allowed), an empty text 0.
double countValue(const std::string& text, int x, int y)
{
    const std::string trimmed = platform::trimBlanksAndTabs(text);
    if (trimmed.empty())
        return 0;
    std::optional<double> value = common::typedNumber(trimmed);
    const std::string where = " en X=" + common::generalText(x) + " Y=" + common::generalText(y);
    if (!value) {
        std::optional<common::LeadingNumber> number = common::leadingNumber(trimmed);
        if (number && number->length == trimmed.size())
            throw Damaged{"comptage \xAB " + trimmed + " \xBB hors limites" + where};
        throw Damaged{"comptage \xAB " + trimmed + " \xBB n'est pas un nombre" + where};
    }
    if (!roundToCount(*value))
        throw Damaged{"comptage \xAB " + trimmed + " \xBB hors des 32 bits" + where};
    return *value;
}

std::int32_t count(const std::string& text, int x, int y) { return *roundToCount(countValue(text, x, y)); }

// The map of the counts to come: at least one cell, at most kMaxCells.
void resizeMap(MapRecord& record, int nx, int ny)
{
    if (nx < 1 || ny < 1)
        throw Damaged{"carte " + mapSize(nx, ny) + " : aucune cellule"};
    if (static_cast<long long>(nx) * ny > kMaxCells)
        throw Damaged{"carte " + mapSize(nx, ny) + " trop grande"};
    record.resizeMap(nx, ny);
}

// After the nx × ny counts of a frame, from `p` on, the content holds no other value.
void noMoreCounts(const std::string& content, std::size_t p, int nx, int ny)
{
    if (content.find_first_not_of("; \t", p) == npos)
        return;
    long long values = 0;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find(';', start);
        if (end == npos)
            end = content.size();
        if (!platform::trimBlanksAndTabs(content.substr(start, end - start)).empty())
            ++values;
        start = end + 1;
    }
    throw Damaged{common::generalText(values).substr(1) + " comptages pour une carte " + mapSize(nx, ny) + " (" +
                  std::to_string(static_cast<long long>(nx) * ny) + ")"};
}

// The text between the double quotes that open at `open`; `close` receives the closing quote.
std::string quoted(const std::string& text, std::size_t open, std::size_t& close)
{
    if (open >= text.size() || text[open] != '"')
        throw Incomplete{};
    close = required(text, "\"", open + 1);
    return text.substr(open + 1, close - open - 1);
}

// Opens the file; empty (with the message) when it cannot be read, is empty or is no text.
std::optional<Lines> openLines(MapRead& read)
{
    std::string bytes;
    common::FileFailure failure;
    std::string wrong;
    if (!common::readWholeFile(read.record.mapPath, bytes, failure))
        wrong = unreadableFileText(read.record.mapPath, failure.code);
    else if (bytes.empty())
        wrong = damagedFileText(kXmlDamaged, read.record.mapPath, "fichier vide");
    else if (std::size_t zero = bytes.find('\0'); zero != npos)
        wrong = damagedFileText(kXmlDamaged, read.record.mapPath,
                                "pas un fichier texte (octet 0 en position" + common::generalText(zero + 1) + ")");
    if (!wrong.empty()) {
        readFailure(read.sink, wrong);
        read.failed = true;
        return std::nullopt;
    }
    return Lines(std::move(bytes));
}

// Runs a dialect reader; a read that cannot finish shows its message and ends ReadMapFile.
template <typename Reader>
bool run(MapRead& read, Reader reader)
{
    std::optional<Lines> lines = openLines(read);
    if (!lines)
        return false;
    try {
        return reader(*lines);
    } catch (const Incomplete&) {
        readFailure(read.sink, std::string(kXmlIncomplete) + " : " + read.record.mapPath);
    } catch (const Damaged& damaged) {
        readFailure(read.sink, damagedFileText(kXmlDamaged, read.record.mapPath, damaged.what));
    }
    read.failed = true;
    return false;
}

// The last blank-separated item of an axis line's values, as a number.
double lastAxisItem(const std::string& line)
{
    std::size_t close = required(line, ">", 6);
    std::string tag = line.substr(1, 5);   // "xaxis" or "yaxis"
    std::size_t end = required(line, "</" + tag + ">", close + 1);
    std::string values = line.substr(close + 1, end - close - 1);
    std::size_t blank = values.rfind(' ');
    return common::numericValue(blank == npos ? values : values.substr(blank + 1));
}

}  // namespace

bool readXmlW8B(MapRead& read)
{
    MapRecord& record = read.record;
    return run(read, [&](Lines& lines) {
        int nx = record.nx(), ny = record.ny();
        bool counted = false;
        while (!lines.atEnd()) {
            std::string line = lines.next();
            if (startsWith(line, "<title>")) {
                // The title line ends with its closing tag; a file cut inside it is unfinished.
                if (line.size() < 15 || line.compare(line.size() - 8, 8, "</title>") != 0)
                    throw Incomplete{};
                record.mapTitle = line.substr(7, line.size() - 15);
            } else if (startsWith(line, "<xaxis")) {
                const double last = lastAxisItem(line);
                nx = extent(last, "axe X de dernier \xE9l\xE9ment" + afterWord(last), 0);
            } else if (startsWith(line, "<yaxis")) {
                const double last = lastAxisItem(line);
                ny = extent(last, "axe Y de dernier \xE9l\xE9ment" + afterWord(last), 0);
            } else if (startsWith(line, "<counts")) {
                counted = true;
                resizeMap(record, nx, ny);
                read.sink.repaintChance();
                for (int x = 1; x <= nx; ++x) {
                    // A row the file cuts may have lost the end of its last count.
                    std::string row = lines.nextWhole() + "\t";
                    std::size_t start = 0;
                    int y = 0;
                    while (start + 1 < row.size()) {
                        std::size_t tab = row.find('\t', start);
                        ++y;
                        if (y > ny)
                            throw Damaged{"ligne de X=" + common::generalText(x) + " : plus de" +
                                          common::generalText(ny) + " comptages (axe Y)"};
                        std::int32_t c = count(row.substr(start, tab - start), x, y);
                        record.map.at(x, y) = c;
                        read.stats.note(record, x, y, c);
                        start = tab + 1;
                    }
                }
            }
        }
        // A W8B file holds its counts: one that ends before them is unfinished; one with no tag
        // of the dialect at all is another kind of file.
        if (!counted)
            throw Incomplete{};
        return true;
    });
}

bool readXmlQ5M(MapRead& read)
{
    MapRecord& record = read.record;
    double frameNumber = common::numericValue(read.options.FrameNumber);
    return run(read, [&](Lines& lines) {
        double k = 0;
        bool frameRead = false;
        while (!lines.atEnd()) {
            std::string line = lines.next();
            std::size_t sample = line.size() > 7 ? line.find("sample=", 7) : npos;
            while (true) {
                // The early end of ReadMapFile, once a frame has been read.
                if (sample == npos && frameRead)
                    return false;
                if (sample == npos)
                    throw Damaged{"aucune frame Q5M (sample=) en ligne 1"};
                ++k;
                if (!(k < frameNumber))
                    break;
                std::size_t frame = line.find("<Frame", sample);
                if (frame == npos) {
                    // The same frame would be counted again until the number is reached.
                    k = std::max(k, std::ceil(frameNumber) - 1);
                } else {
                    line = line.substr(frame);
                }
                sample = line.size() > 7 ? line.find("sample=", 7) : npos;
            }
            // The frame: title, x, y, then the counts up to the next "<".
            std::size_t titleStart = sample + 8;
            if (sample + 7 >= line.size() || line[sample + 7] != '"')
                throw Incomplete{};
            std::size_t titleEnd = required(line, "\"", titleStart + 1);
            std::string title = line.substr(titleStart, titleEnd - titleStart);
            std::size_t close = 0;
            std::size_t xAt = required(line, "x=", titleEnd + 1);
            const std::string xText = quoted(line, xAt + 2, close);
            int nx = attributeExtent("x", xText);
            std::size_t yAt = required(line, "y=", close + 1);
            const std::string yText = quoted(line, yAt + 2, close);
            std::optional<double> yValue = common::parseNumber(yText);
            if (!yValue)
                throw Damaged{"y=\"" + yText + "\" n'est pas un nombre"};
            int ny = extent(*yValue, "y=\"" + yText + "\"", 1);
            std::size_t open = required(line, ">", close + 1);
            std::size_t end = required(line, "<", open + 1);
            std::string content = line.substr(open + 1, end - open - 1) + ";";
            record.mapTitle = title;
            resizeMap(record, nx, ny);
            std::size_t p = 0;
            for (int x = 1; x <= nx; ++x) {
                for (int y = 1; y <= ny; ++y) {
                    std::size_t semicolon = required(content, ";", p);
                    std::int32_t c = count(content.substr(p, semicolon - p), x, y);
                    record.map.at(x, y) = c;
                    read.stats.note(record, x, y, c);
                    p = semicolon + 1;
                }
            }
            noMoreCounts(content, p, nx, ny);
            frameRead = true;
        }
        if (!frameRead)
            throw Damaged{"aucune frame Q5M (sample=) en ligne 1"};
        return true;
    });
}

bool readXmlDefault(MapRead& read)
{
    MapRecord& record = read.record;
    double frameNumber = common::numericValue(read.options.FrameNumber);
    return run(read, [&](Lines& lines) {
        double k = 0;
        bool frameRead = false;
        while (!lines.atEnd()) {
            std::string line = lines.next();
            while (true) {
                bool frameLine = startsWith(line, "<Frame");
                bool dataLine = line.find("<Data") != npos;
                if (frameLine || dataLine)
                    ++k;
                bool asked = k == frameNumber;
                if (frameLine && asked && line.size() > 7) {
                    std::size_t at = line.find("Title_Sample=", 7);
                    if (at != npos) {
                        std::size_t start = at + 14;
                        std::size_t close = required(line, "\"", start);
                        record.mapTitle = line.substr(start, close - start);
                    }
                }
                if (dataLine && asked) {
                    line = line.substr(line.find("<Data"));
                    std::size_t close = 0;
                    std::size_t xAt = required(line, "x=", 5);
                    const std::string xText = quoted(line, xAt + 2, close);
                    int ny = attributeExtent("x", xText);
                    std::size_t yAt = required(line, "y=", close + 1);
                    const std::string yText = quoted(line, yAt + 2, close);
                    int nx = attributeExtent("y", yText);
                    std::size_t open = required(line, ">", close + 1);
                    std::size_t end = required(line, "<", open + 1);
                    std::string content = line.substr(open + 1, end - open - 1) + ";";
                    resizeMap(record, nx, ny);
                    std::size_t p = 1;
                    for (int x = 1; x <= nx; ++x) {
                        for (int y = 1; y <= ny; ++y) {
                            std::size_t semicolon = required(content, ";", p);
                            double v = countValue(content.substr(p, semicolon - p), x, y);
                            std::int32_t c = *roundToCount(v);
                            read.stats.note(record, x, y, v, c);
                            record.map.at(x, y) = c;
                            p = semicolon + 1;
                        }
                    }
                    noMoreCounts(content, p, nx, ny);
                    frameRead = true;
                }
                if (!(k < frameNumber) || line.size() < 100)
                    break;
                std::size_t next = line.find("<Frame", 99);
                if (next == npos)
                    break;
                line = line.substr(next);
            }
        }
        // The frame asked for must be in the file, unless a W8B read has already filled the map
        // and this scan only looks for a frame beside it.
        if (!frameRead && !read.options.XmlW8B) {
            if (frameNumber >= 1 && frameNumber <= k && frameNumber == std::trunc(frameNumber))
                throw Damaged{"frame" + afterWord(frameNumber) + " sans comptages (<Data)"};
            throw Damaged{"pas de frame" + afterWord(frameNumber) + " : " +
                          (k == 0 ? std::string("aucune frame (<Frame ou <Data) dans le fichier")
                                  : "le fichier en compte" + common::generalText(k))};
        }
        return true;
    });
}

XmlMapReaders xmlMapReaders() { return {readXmlW8B, readXmlQ5M, readXmlDefault}; }

}  // namespace pelmora
