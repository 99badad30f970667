// A check box's value as the window system numbers it: 0 unchecked, 1 checked, 2 grey.
#pragma once

#include <QCheckBox>

namespace platform {

inline int checkValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// Grey only when a file asks for it; the user's clicks then give 0 or 1 again.
inline void setCheckValue(QCheckBox* box, int value)
{
    box->setTristate(value == 2);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

}  // namespace platform
