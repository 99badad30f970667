// Widths and heights of texts in the font a plot is drawn with, in twips.
#pragma once

#include <string>

namespace gandrix {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double width(const std::string& text) const = 0;
    virtual double height(const std::string& text) const = 0;
};

// Every character of the same width, every text of the same height (for tests and layouts
// that need no font).
class FixedTextMeasure : public TextMeasure {
public:
    FixedTextMeasure(double charWidth, double lineHeight) : w_(charWidth), h_(lineHeight) {}
    double width(const std::string& text) const override { return w_ * static_cast<double>(text.size()); }
    double height(const std::string&) const override { return h_; }

private:
    double w_, h_;
};

}  // namespace gandrix
