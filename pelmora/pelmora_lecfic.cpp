// The open dialog.
#include "pelmora/pelmora_lecfic.h"

#include "pelmora/pelmora1.h"
#include "platform/latin1.h"
#include "platform/twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

namespace pelmora {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

// The dialog is application modal and deleted on close; the folder and file boxes get their
// defaults at creation, then are overwritten from the record's data folder and file name.
PELMORA_lecfic::PELMORA_lecfic(PELMORA1& main) : QWidget(&main, Qt::Dialog), main_(main)
{
    setObjectName("PELMORA_lecfic");
    useFormFont(this);
    setWindowTitle("Lecture fichier");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    platform::setTwipsGeometry(this, 0, 0, 6120, 4560);

    Label1 = makeControl<QLabel>(this, "Label1", shown("R\xE9pertoire :"), 120, 120, 1095, 285);
    Text_dir = makeControl<QLineEdit>(this, "Text_dir", "d:\\data", 1320, 120, 4575, 285);
    Label3 = makeControl<QLabel>(this, "Label3", "Fichier :", 120, 480, 1095, 285);
    Text_file = makeControl<QLineEdit>(this, "Text_file", "xy1234.dat", 1320, 480, 2415, 285);
    Command_litplot = makeControl<QPushButton>(this, "Command_litplot", "Lit/Plot", 3960, 480, 1215, 375);
    Label_encours = makeControl<QLabel>(this, "Label_encours", "Lecture en cours", 3960, 960, 1935, 285);
    QPalette red = Label_encours->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label_encours->setPalette(red);
    // Label_encours starts hidden; closeEvent refuses a close only while this label is visible and
    // the main window is busy.
    Label_encours->hide();

    auto* xy = makeControl<QGroupBox>(this, "FrameXY", 120, 960, 3615, 855);
    xy->setTitle("Echelle des X et des Y");
    Option1 = makeControl<QRadioButton>(xy, "Option1", shown("Utiliser l'\xE9" "chelle automatique"), 120, 240, 3375, 255);
    Option2 = makeControl<QRadioButton>(xy, "Option2", shown("Utiliser l'\xE9" "chelle affich\xE9" "e"), 120, 540, 3375, 255);
    auto* z = makeControl<QGroupBox>(this, "FrameZ", 120, 1920, 3615, 855);
    z->setTitle("Echelle des Z");
    Option3 = makeControl<QRadioButton>(z, "Option3", shown("Utiliser l'\xE9" "chelle automatique"), 120, 240, 3375, 255);
    Option4 = makeControl<QRadioButton>(z, "Option4", shown("Utiliser l'\xE9" "chelle affich\xE9" "e"), 120, 540, 3375, 255);
    auto* size = makeControl<QGroupBox>(this, "FrameDuno", 120, 2880, 3615, 855);
    size->setTitle("Duno ou Duni (pour fichiers dat ou 32)");
    Option_duno = makeControl<QRadioButton>(size, "Option_duno", "Duno (128x128)", 120, 240, 3375, 255);
    Option_duni = makeControl<QRadioButton>(size, "Option_duni", "Duni(64x64)", 120, 540, 3375, 255);
    // Each pair gets its own exclusive group, and the first of each pair starts checked: the
    // automatic X/Y scale, the automatic Z scale and Duno.
    for (auto [a, b] : {std::pair{Option1, Option2}, std::pair{Option3, Option4}, std::pair{Option_duno, Option_duni}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
        a->setChecked(true);
    }
    XmlW8B = makeControl<QCheckBox>(this, "XmlW8B", "Xml W8B", 3960, 1440, 1935, 255);
    XmlQ5M = makeControl<QCheckBox>(this, "XmlQ5M", "Xml Q5M", 3960, 1800, 1935, 255);
    NEWW8B = makeControl<QCheckBox>(this, "NEWW8B", "New Nexus W8B", 3960, 2160, 1935, 255);
    Label2 = makeControl<QLabel>(this, "Label2", shown("Num\xE9ro de frame :"), 3960, 2640, 1935, 255);
    FrameNumber = makeControl<QLineEdit>(this, "FrameNumber", "1", 3960, 2940, 975, 285);

    // Load: the boxes take the data folder and the data file name.
    Text_dir->setText(shown(main.record().dataFolder));
    Text_file->setText(shown(main.record().dataFileName));
    // Lit/Plot hands this dialog to the main window's readAndPlot.
    connect(Command_litplot, &QPushButton::clicked, this, [this] { main_.readAndPlot(*this); });
}

// Modality was set in the constructor, so showing is enough to block the other windows; raise and
// activateWindow bring it to the front.
void PELMORA_lecfic::showModal()
{
    show();
    raise();
    activateWindow();
}

// Both conditions must hold to keep the dialog open; either one alone lets the close go on, and an
// accepted close deletes the dialog.
void PELMORA_lecfic::closeEvent(QCloseEvent* e)
{
    if (main_.busy() && Label_encours->isVisible()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// Only the first button of each radio pair is stored, since the second is always its opposite; the
// folder, file and frame number are passed on as raw bytes, unparsed.
OpenOptions PELMORA_lecfic::options() const
{
    OpenOptions o;
    o.Text_dir = bytesOf(Text_dir->text());
    o.Text_file = bytesOf(Text_file->text());
    o.Option1 = Option1->isChecked();
    o.Option3 = Option3->isChecked();
    o.Option_duni = Option_duni->isChecked();
    o.XmlW8B = XmlW8B->isChecked();
    o.XmlQ5M = XmlQ5M->isChecked();
    o.NEWW8B = NEWW8B->isChecked();
    o.FrameNumber = bytesOf(FrameNumber->text());
    return o;
}

}  // namespace pelmora
