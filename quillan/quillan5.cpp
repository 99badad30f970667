/*
 * Builds the modal "Insert layers" dialog. It offers four exclusive choices, and the
 * graded-interface boxes in Frame1 are enabled only for the parabolic and exponential choices.
 * Validate collects the mode, the three box texts, the roughness check and the editor's memory,
 * checks them with takeGradedBoxes, then inserts with insertLayers into the layer table and count
 * box given at construction. A refusal shows an error and leaves the dialog open. Both buttons
 * hide the dialog instead of closing it, so it is reused with its texts; only the close box calls
 * onDiscard.
 */
#include "quillan/quillan5.h"

#include "common/numtext.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/twips.h"
#include "quillan/layer_insertion.h"
#include "quillan/layer_table_editing.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quillan {

using platform::makeControl;

Quillan5::Quillan5(platform::GridView& layerTable, LayerCountBox& layerCount, const LayerTableEditor& editor,
                   QWidget* parent)
    : QDialog(parent), table_(layerTable), count_(layerCount), editor_(editor)
{
    setObjectName("quillan5");
    setWindowTitle("Insert layers");
    setModal(true);
    resize(6000 / platform::kTwipsPerPixel, 4300 / platform::kTwipsPerPixel);
    Option1 = makeControl<QRadioButton>(this, "Option1", "Insert one layer", 120, 120, 3600, 300);
    Option2 = makeControl<QRadioButton>(this, "Option2", "Insert layers from the memory", 120, 450, 3600, 300);
    Option3 = makeControl<QRadioButton>(this, "Option3", "Insert parabolic interface", 120, 780, 3600, 300);
    Option4 = makeControl<QRadioButton>(this, "Option4", "Insert exponential interface", 120, 1110, 3600, 300);
    auto* options = new QButtonGroup(this);
    for (QRadioButton* o : {Option1, Option2, Option3, Option4}) options->addButton(o);
    Option1->setChecked(true);
    // The memory choice stays disabled until the main window's enableMemoryInsertion turns it on.
    Option2->setEnabled(false);

    Frame1 = makeControl<QGroupBox>(this, "Frame1", 120, 1500, 5700, 1750);
    Label1 = makeControl<QLabel>(Frame1, "Label1", kSubLayersCaption, 120, 200, 4200, 270);
    Text1 = makeControl<QLineEdit>(Frame1, "Text1", "10", 4500, 170, 1000, 300);
    Label2 = makeControl<QLabel>(Frame1, "Label2", kWidthCaption, 120, 560, 4200, 270);
    Text2 = makeControl<QLineEdit>(Frame1, "Text2", "100", 4500, 530, 1000, 300);
    Label3 = makeControl<QLabel>(Frame1, "Label3", kCentreCaption, 120, 920, 4300, 270);
    Text3 = makeControl<QLineEdit>(Frame1, "Text3", "50", 4500, 890, 1000, 300);
    Check1 = makeControl<QCheckBox>(Frame1, "Check1", "With roughness", 120, 1300, 3000, 300);
    Frame1->setEnabled(false);

    Command1 = makeControl<QPushButton>(this, "Command1", "Validate", 1200, 3500, 1500, 450);
    Command2 = makeControl<QPushButton>(this, "Command2", "Cancel", 3200, 3500, 1500, 450);
    // With no auto-default button, Enter in one of the boxes presses neither Validate nor Cancel.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);

    // Clicking Option1 or Option2 disables the frame only when that button ends up checked; the
    // other two options always enable it.
    connect(Option1, &QRadioButton::clicked, this, [this] { if (Option1->isChecked()) Frame1->setEnabled(false); });
    connect(Option2, &QRadioButton::clicked, this, [this] { if (Option2->isChecked()) Frame1->setEnabled(false); });
    connect(Option3, &QRadioButton::clicked, this, [this] { Frame1->setEnabled(true); });
    connect(Option4, &QRadioButton::clicked, this, [this] { Frame1->setEnabled(true); });
    connect(Command1, &QPushButton::clicked, this, [this] { validate(); });
    connect(Command2, &QPushButton::clicked, this, [this] { cancel(); });
}

void Quillan5::validate()
{
    Insertion in;
    // The checked option picks the mode, and OneLayer is used when none of the other three is
    // checked.
    in.mode = Option2->isChecked()   ? InsertMode::Memory
              : Option3->isChecked() ? InsertMode::Parabolic
              : Option4->isChecked() ? InsertMode::Exponential
                                     : InsertMode::OneLayer;
    const GradedTexts texts{platform::bytesOf(Text1->text()), platform::bytesOf(Text2->text()),
                            platform::bytesOf(Text3->text())};
    // The box texts are parsed for the chosen mode. insertLayers runs only if that parsing left no
    // refusal.
    std::string why = takeGradedBoxes(in.mode, texts, in.graded);
    in.graded.roughness = Check1->isChecked();
    // The memory is copied in whatever mode is chosen; the memory count and text come from the
    // editor that owns them.
    in.memoryCount = editor_.memoryCount();
    in.memoryText = editor_.memoryText();
    if (why.empty()) why = insertLayers(table_, count_, in);
    if (!why.empty()) {
        platform::msgBox(why, platform::Buttons::OK, "ERROR");
        return;
    }
    // Hiding ends the modal exec that runInsertWindow started, and the dialog and its box texts
    // are kept for the next opening.
    hide();
}

void Quillan5::cancel() { hide(); }

void Quillan5::closeEvent(QCloseEvent* e)
{
    // Only the close box reaches this point, since Validate and Cancel hide the dialog, so only
    // the close box discards it.
    QDialog::closeEvent(e);
    if (onDiscard) onDiscard();
}

}  // namespace quillan
