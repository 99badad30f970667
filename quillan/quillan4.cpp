/*
 * Builds the Monochromator window as a separate top-level window owned by the main window. A
 * PeriodicStack joins its table, the main layer table, this window as StackHost and the main
 * window as the layer count box. Each edit of the k box adjusts the stack rows again. Valid
 * applies the stack and, on success, hides this window and redraws the main profile. Minimising
 * this window minimises the main window instead, and closing it ends the program.
 */
#include "quillan/quillan4.h"

#include "platform/flex_grid.h"
#include "platform/flex_grid_view.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/text_box.h"
#include "platform/twips.h"
#include "quillan/quillan1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillan {

using platform::makeControl;

// As a child with Qt::Window, this is a separate top-level window that the main window owns and
// deletes.
Quillan4::Quillan4(Quillan1& main) : QWidget(&main, Qt::Window), main_(main)
{
    setObjectName("Quillan4");
    setWindowTitle("Monochromator");
    resize(6600 / platform::kTwipsPerPixel, 5200 / platform::kTwipsPerPixel);
    Etiquette7 = makeControl<QLabel>(this, "Etiquette7", kStackCountCaption, 120, 150, 2700, 270);
    // k starts at 2, the smallest allowed stack size, and N starts at 1.
    Texte8 = makeControl<QLineEdit>(this, "Texte8", "2", 2850, 120, 700, 300);
    Label1 = makeControl<QLabel>(this, "Label1", kRepetitionsCaption, 120, 550, 2700, 270);
    Text1 = makeControl<QLineEdit>(this, "Text1", "1", 2850, 520, 700, 300);
    Command1 = makeControl<QPushButton>(this, "Command1", "Valid", 3900, 120, 1200, 700);
    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, 1000, 6300, 4000);

    view_ = std::make_unique<platform::FlexGridView>(*MSFlexGrid1);
    // The main window passes itself as the count box, so Valid changes the main window's own layer
    // count.
    stack_ = std::make_unique<PeriodicStack>(*view_, main_.layerTable(), *this, main_);

    // textChanged fires on every edit, including setStackCountText, so setting k adjusts the rows
    // before the setter returns.
    connect(Texte8, &QLineEdit::textChanged, this, [this] { adjustStackRows(); });
    connect(Command1, &QPushButton::clicked, this, [this] { valid(); });
    connect(MSFlexGrid1, &platform::FlexGrid::KeyDown, this, [this](int key, int) { stack_->keyDown(key); });
    connect(MSFlexGrid1, &platform::FlexGrid::KeyPress, this, [this](int ch) { stack_->keyPress(ch); });
}

Quillan4::~Quillan4() = default;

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

void Quillan4::adjustStackRows() { stack_->adjustRows(); }

void Quillan4::valid()
{
    const std::string why = stack_->valid();
    if (!why.empty()) {
        platform::msgBox(why, platform::Buttons::OK);
        return;
    }
    hide();
    // drawProfile shows its own message if the new table cannot be drawn, and the window stays
    // hidden.
    main_.drawProfile();
}

std::string Quillan4::stackCountText() const { return platform::bytesOf(Texte8->text()); }
void Quillan4::setStackCountText(const std::string& text) { platform::setBoxText(Texte8, platform::shown(text)); }
std::string Quillan4::repetitionsText() const { return platform::bytesOf(Text1->text()); }
void Quillan4::processEvents() { QCoreApplication::processEvents(); }

void Quillan4::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The minimised state is cleared so the next show() does not bring the window back minimised;
    // the main window is minimised in its place.
    if (e->type() == QEvent::WindowStateChange && isMinimized()) {
        hide();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        main_.showMinimized();
    }
}

void Quillan4::closeEvent(QCloseEvent* e)
{
    // Closing the stack window ends the whole program.
    e->accept();
    // Closing this window ends the program in the same way as the main window's close, through the
    // main window's endProgram.
    main_.endProgram();
}

}  // namespace quillan
