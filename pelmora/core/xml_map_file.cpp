// The three dialect readers of XML map files.
#include "pelmora/core/xml_map_file.h"

#include "common/file_io.h"
#include "common/numtext.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelmora {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr long long kMaxCells = 1LL << 24;

// A read that cannot finish.
struct Incomplete {};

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

// An extent of the map: 0..32767 once rounded.
int extent(double value)
{
    double r = std::nearbyint(value);
    if (!(r >= 0 && r <= 32767))
        throw Incomplete{};
    return static_cast<int>(r);
}

std::int32_t count(double value)
{
    std::optional<std::int32_t> c = roundToCount(value);
    if (!c)
        throw Incomplete{};
    return *c;
}

void resizeMap(MapRecord& record, int nx, int ny)
{
    if (static_cast<long long>(nx) * ny > kMaxCells)
        throw Incomplete{};
    record.resizeMap(nx, ny);
}

// The text between the double quotes that open at `open`; `close` receives the closing quote.
std::string quoted(const std::string& text, std::size_t open, std::size_t& close)
{
    if (open >= text.size() || text[open] != '"')
        throw Incomplete{};
    close = required(text, "\"", open + 1);
    return text.substr(open + 1, close - open - 1);
}

// Opens the file; false (with the message) when it does not exist.
std::optional<Lines> openLines(MapRead& read)
{
    std::string bytes;
    if (!common::readWholeFile(read.record.mapPath, bytes)) {
        readFailure(read.sink, kXmlMissing);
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
        readFailure(read.sink, kXmlIncomplete);
        read.failed = true;
        return false;
    }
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
                nx = extent(lastAxisItem(line));
            } else if (startsWith(line, "<yaxis")) {
                ny = extent(lastAxisItem(line));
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
                        if (y <= ny) {
                            std::int32_t c = count(common::numericValue(row.substr(start, tab - start)));
                            record.map.at(x, y) = c;
                            read.stats.note(record, x, y, c);
                        }
                        start = tab + 1;
                    }
                }
            }
        }
        // A W8B file holds its counts: one that ends before them is unfinished.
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
        while (!lines.atEnd()) {
            std::string line = lines.next();
            std::size_t sample = line.size() > 7 ? line.find("sample=", 7) : npos;
            while (true) {
                if (sample == npos)
                    return false;   // the early end of ReadMapFile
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
            int nx = extent(common::numericValue(quoted(line, xAt + 2, close)));
            std::size_t yAt = required(line, "y=", close + 1);
            std::optional<double> yValue = common::parseNumber(quoted(line, yAt + 2, close));
            if (!yValue)
                throw Incomplete{};
            int ny = extent(*yValue);
            std::size_t open = required(line, ">", close + 1);
            std::size_t end = required(line, "<", open + 1);
            std::string content = line.substr(open + 1, end - open - 1) + ";";
            record.mapTitle = title;
            resizeMap(record, nx, ny);
            std::size_t p = 0;
            for (int x = 1; x <= nx; ++x) {
                for (int y = 1; y <= ny; ++y) {
                    std::size_t semicolon = required(content, ";", p);
                    std::int32_t c = count(common::numericValue(content.substr(p, semicolon - p)));
                    record.map.at(x, y) = c;
                    read.stats.note(record, x, y, c);
                    p = semicolon + 1;
                }
            }
        }
        return true;
    });
}

bool readXmlDefault(MapRead& read)
{
    MapRecord& record = read.record;
    double frameNumber = common::numericValue(read.options.FrameNumber);
    return run(read, [&](Lines& lines) {
        double k = 0;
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
                    int ny = extent(common::numericValue(quoted(line, xAt + 2, close)));
                    std::size_t yAt = required(line, "y=", close + 1);
                    int nx = extent(common::numericValue(quoted(line, yAt + 2, close)));
                    std::size_t open = required(line, ">", close + 1);
                    std::size_t end = required(line, "<", open + 1);
                    std::string content = line.substr(open + 1, end - open - 1) + ";";
                    resizeMap(record, nx, ny);
                    std::size_t p = 1;
                    for (int x = 1; x <= nx; ++x) {
                        for (int y = 1; y <= ny; ++y) {
                            std::size_t semicolon = required(content, ";", p);
                            double v = common::numericValue(content.substr(p, semicolon - p));
                            std::int32_t c = count(v);
                            read.stats.note(record, x, y, v, c);
                            record.map.at(x, y) = c;
                            p = semicolon + 1;
                        }
                    }
                }
                if (!(k < frameNumber) || line.size() < 100)
                    break;
                std::size_t next = line.find("<Frame", 99);
                if (next == npos)
                    break;
                line = line.substr(next);
            }
        }
        return true;
    });
}

XmlMapReaders xmlMapReaders() { return {readXmlW8B, readXmlQ5M, readXmlDefault}; }

}  // namespace pelmora
