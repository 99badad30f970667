// Parameter files in the suite's list form: one item per line when written; when read, an item
// ends at a comma or a line end and the blanks around it are dropped (an item beginning with a
// double quote ends at the next double quote). Lines end with CR LF when written; CR LF, LF or
// CR are accepted when read.
#pragma once

#include "common/file_io.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Sequential reader of a parameter file's text. Every read returns nullopt once the end of the
// text is passed and from then on failed() is true; the caller then keeps its own values.
class ParamListReader {
public:
    explicit ParamListReader(std::string bytes = {});

    // Reads the file; nullopt (and the error description in `error`) when it cannot be read.
    static std::optional<ParamListReader> open(const std::string& path, std::string* error = nullptr);

    // True when nothing is left to read.
    bool atEnd() const { return pos_ >= bytes_.size(); }
    // True when every remaining line is empty or blank.
    bool atEndIgnoringBlankLines() const;
    bool failed() const { return failed_; }

    // The next list item as text: leading blanks skipped, ends at a comma or the line end,
    // trailing blanks dropped; "quoted" items end at the closing quote. An empty line gives "".
    std::optional<std::string> item();

    // The next list item taken as a number: blank lines and blanks before it are skipped, and
    // it ends at a blank, a comma or the line end (one following comma or line end is taken
    // with it). Its value is the numeric value of its text (0 for a text that is no number).
    std::optional<double> numberItem();
    // The same item as its text (for readers that check that it is a number).
    std::optional<std::string> numberItemText();

    // Drops what is left of the current line, its line end included.
    void skipRestOfLine();

    // The rest of the current line, whole (blanks and commas kept), without its line end.
    std::optional<std::string> line();

    // Position in the text, for callers that read a part again.
    std::size_t position() const { return pos_; }
    void setPosition(std::size_t pos) { pos_ = std::min(pos, bytes_.size()); }

private:
    bool atLineEnd() const;
    void skipLineEnd();
    void skipBlanks();

    std::string bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// All list items of a text, in order (a text without items gives one empty item per line).
std::vector<std::string> splitListItems(std::string_view text);

// The numbers of one line, in order: items separated by blanks or commas, each taken as its
// numeric value ("1.5, 2 abc" gives 1.5, 2, 0).
std::vector<double> lineNumbers(std::string_view line);

// A stored Boolean item: "True"/"False" (any letter case, also "#TRUE#"/"#FALSE#") or a number,
// true when not 0. nullopt for any other text.
std::optional<bool> parseBooleanItem(std::string_view item);

// A text as it is written to stand alone on its line: every CR and every LF becomes a blank, as
// a one-line box shows it, so that the text cannot end its line early.
std::string oneLineText(std::string_view text);

// A text as it is written to be read back as one list item (ParamListReader::item) whatever it
// holds, so that every later item keeps its place: on one line (oneLineText); when it holds a
// comma, in double quotes without the blanks at its ends; when it holds a comma or begins (after
// its blanks) with a double quote, every double quote becomes an apostrophe, since the item
// cannot hold one there. Read back, it is that text without the blanks at its ends:
//   a,b -> "a,b"        "15"00 -> '15'00        a"b -> a"b        a CR LF b -> a  b
std::string listItemText(std::string_view text);

// Writer of a parameter file, one item per line, each line ended by CR LF.
class ParamListWriter {
public:
    // A text item, written as it stands.
    void text(std::string_view item);
    // A text read back whole by ParamListReader::line: oneLineText.
    void lineText(std::string_view item) { text(oneLineText(item)); }
    // A text read back as one list item by ParamListReader::item: listItemText.
    void listText(std::string_view item) { text(listItemText(item)); }
    // A whole number as the window programs print it: a leading blank when not negative (a
    // minus sign otherwise) and one blank behind: 1 -> " 1 ", -1 -> "-1 ".
    void integer(long long value);
    // A real as its general text followed by one blank: 0.5 -> " .5 ". The few reals nearest
    // the largest double, whose 15 significant digits round to a text beyond the range of a
    // double (which reads back as 0), are written with the shortest digits that read back as
    // themselves: 1.7976931348623157E+308 -> " 1.7976931348623157E+308 ". A single-precision
    // real's 7 digits never round beyond its range.
    void number(double value);
    void number(float value);
    // "True" or "False".
    void boolean(bool value);
    // An empty line.
    void empty();

    const std::string& bytes() const { return bytes_; }

    // Replaces the file through a temporary file; false (and the error description) on failure.
    bool save(const std::string& path, std::string* error = nullptr) const;
    bool save(const std::string& path, FileFailure& failure) const;

private:
    std::string bytes_;
};

}  // namespace common
