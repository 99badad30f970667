// The cut window PELMORA3 ("Coupes suivant X et Y"): I(y) in the upper picture and I(x) in the
// lower one, their range boxes, the linear or log10 value scale, "Echelle auto", "Replot",
// "Print", the two read-outs and the two "Sauve" buttons. Modeless; closing it unloads it.
#pragma once

#include "pelmora/core/cut_plot.h"
#include "pelmora/core/cut_profiles.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class PictureBox;
}

namespace pelmora {

class PELMORA1;
class PELMORA_sauve;

class PELMORA3 : public QWidget {
    Q_OBJECT
public:
    explicit PELMORA3(PELMORA1& main);

    // The titles and range boxes a cut writes.
    void fill(const CutWindowTexts& texts);
    CutRangeTexts rangeTexts() const;
    void PlotCutProfiles();
    void clearPictures();

    // "Sauve" beside I(y) (1) or I(x) (2).
    void save(int which);

    platform::PictureBox *Picture1 = nullptr, *Picture2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr;
    std::array<QLineEdit*, 13> Text{};   // Text1..Text12 (index 0 unused)
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr;
    QCheckBox* Check1 = nullptr;

private:
    void Check1_Click();
    void readOut(bool upper, double x, double y);
    void saveDialogHidden();

    PELMORA1& main_;
    int pendingSave_ = 0;
};

}  // namespace pelmora
