// The two pointers of a file dragged from the chooser: over the graph (where a drop plots the
// file) and anywhere else (where it does nothing).
#pragma once

#include <QPixmap>

namespace gandrix {

// A page with a green plus: letting go here plots the file.
QPixmap dragPointerOverGraph();
// A page with a red barred circle: letting go here does nothing.
QPixmap dragPointerOffGraph();

}  // namespace gandrix
