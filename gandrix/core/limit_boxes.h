// The graph window's "Auto scales" check box and its eight limit and graduation boxes, as the
// loading of a set and the configuration files see them; and a plain implementation that keeps
// the texts and applies the boxes' change rules.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace gandrix {

struct ViewerState;

enum class LimitBox { Xmin, Xmax, Ymin, Ymax, X0, dX, Y0, dY };

class LimitBoxes {
public:
    virtual ~LimitBoxes() = default;
    virtual bool autoScales() const = 0;
    virtual void setAutoScales(bool checked) = 0;
    virtual std::string text(LimitBox box) const = 0;
    // Writes a box; a limit box then runs its change rule (graduation boxes follow the limits).
    virtual void setText(LimitBox box, const std::string& text) = 0;
};

// The text a graduation step box receives from its two limit texts: the general text of
// (max - min) / 5 in double precision (" .2" for 0 and 1). Nothing while either limit does not
// hold one whole number: the step box then keeps its text (the slip is refused when the limits
// are used, naming its box), rather than a step made from a text's leading digits.
std::optional<std::string> graduationStepText(const std::string& minText, const std::string& maxText);

// Texts kept in memory with the change rules of the graph window:
//   Xmin -> X0 := Xmin text, dX := step;  Xmax -> dX := step and LimitsNeeded raised;
//   Ymin -> Y0 := Ymin text, dY := step;  Ymax -> dY := step.
class LimitBoxTexts : public LimitBoxes {
public:
    explicit LimitBoxTexts(ViewerState* state = nullptr);
    bool autoScales() const override { return auto_; }
    void setAutoScales(bool checked) override { auto_ = checked; }
    std::string text(LimitBox box) const override { return texts_[static_cast<size_t>(box)]; }
    void setText(LimitBox box, const std::string& text) override;

private:
    ViewerState* state_;
    bool auto_ = true;
    std::array<std::string, 8> texts_;
};

}  // namespace gandrix
