// The fonts the suite's windows name (Arial, MS Sans Serif, Courier New) mapped to the
// metric-compatible or nearest fonts of the system, and the one font of the forms.
#pragma once

class QFont;
class QWidget;

namespace platform {

// The size of a form's font unless the form says otherwise: 8.25 points.
inline constexpr double kFormFontPoints = 8.25;

// Installs the substitutions once; later calls do nothing.
void substituteWindowsFonts();
// The font `family` (a name the windows use, through its substitute) at `points`, bold or not.
QFont windowsFont(const char* family, double points = kFormFontPoints, bool bold = false);
// Gives a form, or one of its controls, "MS Sans Serif" at `points`: every form of the suite
// takes its font from here, so that its texts are measured as its controls were sized.
void setFormFont(QWidget* control, double points = kFormFontPoints, bool bold = false);

}  // namespace platform
