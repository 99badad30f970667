#include "quillan/quillan4.h"

#include "platform/flex_grid.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillan {

using platform::makeControl;

Quillan4::Quillan4(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("Quillan4");
    setWindowTitle("Monochromator");
    resize(6600 / platform::kTwipsPerPixel, 5200 / platform::kTwipsPerPixel);
    Etiquette7 = makeControl<QLabel>(this, "Etiquette7", "Number of different layers :", 120, 150, 2700, 270);
    Texte8 = makeControl<QLineEdit>(this, "Texte8", "2", 2850, 120, 700, 300);
    Label1 = makeControl<QLabel>(this, "Label1", "How many time these layers :", 120, 550, 2700, 270);
    Text1 = makeControl<QLineEdit>(this, "Text1", "1", 2850, 520, 700, 300);
    Command1 = makeControl<QPushButton>(this, "Command1", "Valid", 3900, 120, 1200, 700);
    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, 1000, 6300, 4000);
}

void Quillan4::layOutTable()
{
    platform::FlexGrid& g = *MSFlexGrid1;
    g.setCols(6);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    const int widths[] = {600, 1000, 800, 1200, 1300, 900};
    const char* heads[] = {"", "Nb (10-6)", "Absorb.", "Thickness (A)", "Rough(A 2*sg)", "deltaNb"};
    for (int c = 0; c < 6; ++c) {
        g.setColWidth(c, widths[c]);
        g.setTextMatrix(0, c, heads[c]);
        if (c >= 1) g.setColAlignment(c, platform::flexAlignLeftBottom);
    }
}

}  // namespace quillan
