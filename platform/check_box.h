// Check boxes valued as the window system values them: 0 unchecked, 1 checked, 2 grey. Grey comes
// only from a file; the user's clicks give 0 or 1. Option buttons set by the program.
#pragma once

class QCheckBox;
class QRadioButton;

namespace platform {

int checkValue(const QCheckBox* box);

// 0, 1 or 2 (grey); any other value leaves the box unchecked.
void setCheckValue(QCheckBox* box, int value);

// From the user's first click on, the box is checked or not, never grey.
void plainOnClick(QCheckBox* box);

// Selects or clears an option button as the program sets its value: clearing one leaves its
// group with no option selected, which a click cannot do.
void setOptionValue(QRadioButton* option, bool selected);

}  // namespace platform
