// The open dialog PELMORA_lecfic ("Lecture fichier"): the folder and file to read, the X/Y and Z
// range choices, the detector size and the XML and NeXus variants; "Lit/Plot" reads and plots.
// "Lit/Plot" hides it, so it keeps its state; closed by its frame, it is made anew next time.
#pragma once

#include "pelmora/core/map_record.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelmora {

class PELMORA1;

class PELMORA_lecfic : public QWidget {
    Q_OBJECT
public:
    explicit PELMORA_lecfic(PELMORA1& main);
    // Shows the dialog modal over the main window.
    void showModal();
    OpenOptions options() const;

    QLabel *Label1 = nullptr, *Label3 = nullptr, *Label2 = nullptr, *Label_encours = nullptr;
    QLineEdit *Text_dir = nullptr, *Text_file = nullptr, *FrameNumber = nullptr;
    QPushButton* Command_litplot = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr, *Option3 = nullptr, *Option4 = nullptr;
    QRadioButton *Option_duno = nullptr, *Option_duni = nullptr;
    QCheckBox *XmlW8B = nullptr, *XmlQ5M = nullptr, *NEWW8B = nullptr;

protected:
    // Closed by its frame while its read runs, it stays until the read has ended.
    void closeEvent(QCloseEvent* e) override;

private:
    PELMORA1& main_;
};

}  // namespace pelmora
