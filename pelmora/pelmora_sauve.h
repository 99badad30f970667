// The save dialog PELMORA_sauve ("Sauvegarde dans un fichier"): folder and name of a cut profile
// file. OK confirms and takes both; Cancel only hides; closed by its frame it is made anew.
#pragma once

#include "pelmora/core/map_record.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmora {

class PELMORA_sauve : public QWidget {
    Q_OBJECT
public:
    PELMORA_sauve(MapRecord& record, QWidget* main);

    QLabel *Label_dirsav = nullptr, *Label_fisav = nullptr;
    QLineEdit *Text_dirsav = nullptr, *Text_fisav = nullptr;
    QPushButton *Command_oksav = nullptr, *Command_cancelsav = nullptr;

signals:
    // The dialog hid itself (OK or Cancel).
    void hidden();

private:
    MapRecord& record_;
};

}  // namespace pelmora
