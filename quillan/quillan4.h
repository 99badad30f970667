// The periodic stack window Quillan4 ("Monochromator"): k different layers in its own table,
// repeated N times into the main window's layer table.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace quillan {

class Quillan4 : public QWidget {
    Q_OBJECT
public:
    explicit Quillan4(QWidget* parent = nullptr);

    // The table's column widths, headings and alignment, as the main window sets them at start.
    void layOutTable();

    QLabel *Etiquette7, *Label1;
    QLineEdit *Texte8, *Text1;
    QPushButton* Command1;
    platform::FlexGrid* MSFlexGrid1;
};

}  // namespace quillan
