// The window hortune1 of the scattering-length-density calculator: the compound, density and
// wavelength boxes (Enter computes), the results frame, Help, Info and Print.
#pragma once

#include "scattering/calcul.h"
#include "scattering/scattering_table.h"

#include <QWidget>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace scattering {

// The texts of the Help and Info boxes, and their title.
extern const char* const kHelpText;
extern const char* const kInfoText;
inline constexpr const char* kInfoTitle = "Information on various outputs";

class Hortune1 : public QWidget {
    Q_OBJECT
public:
    // Reads the scattering table of `installFolder` as the window loads; a table that cannot be
    // read whole is reported in a box and the window starts with the rows read.
    explicit Hortune1(const std::string& installFolder, QWidget* parent = nullptr);

    const ScatteringTable& table() const { return table_; }
    void calcul();
    void showHelp();
    void showInfo();
    void print();

private:
    void buildControls();
    void showOutputs(const CalculOutputs& out);

    ScatteringTable table_;
    QLabel *Label1, *Label2, *Label21, *Label20, *Label17;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5;
    QPushButton *Command1, *Command2, *Command3;
    QGroupBox* Frame1;
    QLineEdit *mass, *molar, *densgcm3, *densata3, *bcre, *bcimag, *nbcre, *nbcimag, *bire, *biimag,
        *contrast, *kc, *siga, *sigc, *sigs, *sigi;
};

}  // namespace scattering
