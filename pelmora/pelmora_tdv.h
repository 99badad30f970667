// The time-of-flight parameters dialog pelmora_tdv ("Time of flight parameters"): delay, channel
// width and chopper-detector distance. OK takes them with their refusals and hides; Cancel only
// hides; closed by its frame it is made anew, from the values in use, next time.
#pragma once

#include "pelmora/core/map_record.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmora {

class pelmora_tdv : public QWidget {
    Q_OBJECT
public:
    pelmora_tdv(TofParameters& tof, QWidget* main);
    void showModal();

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit *Text_retard = nullptr, *Text_canalwidth = nullptr, *Text_distance = nullptr;
    QPushButton *Command_ok = nullptr, *Command_cancel = nullptr;

private:
    void Command_ok_Click();
    TofParameters& tof_;
};

}  // namespace pelmora
