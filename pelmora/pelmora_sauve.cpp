// The save dialog of the cut profiles.
#include "pelmora/pelmora_sauve.h"

#include "pelmora/core/cut_profile_file.h"
#include "pelmora/pelmora1.h"
#include "platform/latin1.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pelmora {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

PELMORA_sauve::PELMORA_sauve(MapRecord& record, QWidget* main) : QWidget(main, Qt::Dialog), record_(record)
{
    setObjectName("PELMORA_sauve");
    useFormFont(this);
    setWindowTitle("Sauvegarde dans un fichier");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    platform::setTwipsGeometry(this, 0, 0, 5760, 1800);
    Label_dirsav = makeControl<QLabel>(this, "Label_dirsav", shown("R\xE9pertoire :"), 120, 180, 1095, 285);
    Text_dirsav = makeControl<QLineEdit>(this, "Text_dirsav", "d:\\data", 1320, 120, 4215, 315);
    Label_fisav = makeControl<QLabel>(this, "Label_fisav", "Fichier :", 120, 600, 1095, 285);
    Text_fisav = makeControl<QLineEdit>(this, "Text_fisav", "file_name", 1320, 540, 4215, 315);
    Command_oksav = makeControl<QPushButton>(this, "Command_oksav", "OK", 1320, 1080, 1215, 375);
    Command_cancelsav = makeControl<QPushButton>(this, "Command_cancelsav", "Cancel", 3000, 1080, 1215, 375);

    SaveBoxes boxes;
    loadSaveBoxes(boxes, record_);
    Text_dirsav->setText(shown(boxes.Text_dirsav));
    connect(Command_oksav, &QPushButton::clicked, this, [this] {
        confirmSaveBoxes(SaveBoxes{bytesOf(Text_dirsav->text()), bytesOf(Text_fisav->text())}, record_);
        hide();
        emit hidden();
    });
    connect(Command_cancelsav, &QPushButton::clicked, this, [this] {
        hide();
        emit hidden();
    });
}

}  // namespace pelmora
