// The time-of-flight parameters dialog.
#include "pelmora/pelmora_tdv.h"

#include "pelmora/core/time_of_flight.h"
#include "pelmora/pelmora1.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pelmora {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

pelmora_tdv::pelmora_tdv(TofParameters& tof, QWidget* main) : QWidget(main, Qt::Dialog), tof_(tof)
{
    setObjectName("pelmora_tdv");
    useFormFont(this);
    setWindowTitle("Time of flight parameters");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    platform::setTwipsGeometry(this, 0, 0, 4680, 2400);
    Label1 = makeControl<QLabel>(this, "Label1", "Retard (microsecondes) :", 120, 180, 2535, 285);
    Text_retard = makeControl<QLineEdit>(this, "Text_retard", "1347", 2760, 120, 1695, 315);
    Label2 = makeControl<QLabel>(this, "Label2", "Largeur canal (microsec.) :", 120, 600, 2535, 285);
    Text_canalwidth = makeControl<QLineEdit>(this, "Text_canalwidth", "220", 2760, 540, 1695, 315);
    Label3 = makeControl<QLabel>(this, "Label3", "Distance chop-det (m) :", 120, 1020, 2535, 285);
    Text_distance = makeControl<QLineEdit>(this, "Text_distance", "6.2", 2760, 960, 1695, 315);
    Command_ok = makeControl<QPushButton>(this, "Command_ok", "OK", 600, 1560, 1335, 375);
    Command_cancel = makeControl<QPushButton>(this, "Command_cancel", "Cancel", 2520, 1560, 1335, 375);

    TofBoxes boxes;
    loadTofBoxes(boxes, tof_);
    Text_retard->setText(shown(boxes.Text_retard));
    Text_canalwidth->setText(shown(boxes.Text_canalwidth));
    Text_distance->setText(shown(boxes.Text_distance));
    connect(Command_ok, &QPushButton::clicked, this, [this] { Command_ok_Click(); });
    connect(Command_cancel, &QPushButton::clicked, this, [this] { hide(); });
}

void pelmora_tdv::showModal()
{
    show();
    raise();
    activateWindow();
}

void pelmora_tdv::Command_ok_Click()
{
    TofBoxes boxes{bytesOf(Text_retard->text()), bytesOf(Text_canalwidth->text()), bytesOf(Text_distance->text())};
    const std::string refusal = applyTofBoxes(boxes, tof_);
    Text_retard->setText(shown(boxes.Text_retard));
    Text_canalwidth->setText(shown(boxes.Text_canalwidth));
    Text_distance->setText(shown(boxes.Text_distance));
    if (!refusal.empty()) {
        platform::msgBox(refusal);
        return;
    }
    hide();
}

}  // namespace pelmora
