#include "scattering/hortune1.h"

#include "platform/calculator_window.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text_box.h"
#include "platform/twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace scattering {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

const char* const kHelpText =
    "Give your compound the following way:\r\n"
    "\r\n"
    "* Each element's name must begin with a capital letter\r\n"
    "   (ex:He for helium)\r\n"
    "* For each element the isotope number (if necessary) must be\r\n"
    "   placed before the element's name (ex:2H for deuterium)\r\n"
    "* For each element the composition (if necessary) must be\r\n"
    "   placed after the element's name (ex:N2 for nytrogen gas)\r\n"
    "* Each element must be separated by coma\r\n"
    "   (ex:H2,O for water and 2H2,O for heavy water)\r\n";

const char* const kInfoText =
    "Mass :\t\tmass of the compound as typed in g\r\n"
    "density(g/cm3) :\tdensity in g/cm3\r\n"
    "bc (real) :\treal part of the bound coh. scattering length in 10-12cm\r\n"
    "<N*bc>(real) :\treal part of the bound coh. scattering length density in 10-6A-2\r\n"
    "bi (real) :\t\treal part of the bound incoh. scattering length in 10-12cm\r\n"
    "Contrast :\tbc/V in 10-15 cm-2\r\n"
    "Sig a :\t\tabsorption cross section for 1.798A neutrons in barns (10-24cm2)\r\n"
    "Sig s :\t\ttotal bound scattering cross section in barns (10-24cm2)\r\n"
    "\r\n"
    "Molar volume :\tVolume of one mole in cm3\r\n"
    "density(at/A3) :\tdensity in at/A3\r\n"
    "bc (imag) :\timaginary part of the bound coh. scattering length in 10-12cm\r\n"
    "<N*bc>(imag) :\timaginary part of the bound coh. scattering length density in 10-6A-2\r\n"
    "bi (imag) :\timaginary part of the bound incoh. scattering length in 10-12cm\r\n"
    "Kc :\t\tcritical scattering wavevector (in 2*pi/lambda*sin(theta) and A-1)\r\n"
    "Sig c :\t\tbound coh. scattering cross section in barns (10-24cm2)\r\n"
    "Sig i :\t\tbound incoh. scattering cross section in barns (10-24cm2)";

namespace {

constexpr unsigned long kRed = 0x000000FF, kYellow = 0x0000FFFF;

}  // namespace

Hortune1::Hortune1(const std::string& installFolder, QWidget* parent) : QWidget(parent)
{
    setObjectName("hortune1");
    setWindowTitle("Calcul de Nb et autre");
    platform::setFormFont(this, platform::kFormFontPoints, true);
    buildControls();
    table_ = readScatteringTable(platform::joinPath(installFolder, kTableFileName));
    if (!table_.message.empty()) platform::msgBox(table_.message, platform::Buttons::OK);
}

void Hortune1::buildControls()
{
    setFixedSize(platform::twipsToPixels(10275), platform::twipsToPixels(6585));

    Label1 = makeControl<QLabel>(this, "Label1", "Compound (ex:58Ni,Ti  or  2H2,O  or  H2,O   or  C7H8) :",
                                 120, 120, 5535, 255);
    Label2 = makeControl<QLabel>(this, "Label2", "Density (g/cm3) (nothing -> tab. values used) :", 5880, 120,
                                 4215, 255);
    Text2 = makeControl<QLineEdit>(this, "Text2", 120, 420, 4575, 375);
    Command1 = makeControl<QPushButton>(this, "Command1", "Help", 4800, 420, 855, 375);
    Text3 = makeControl<QLineEdit>(this, "Text3", 5880, 420, 1815, 375);
    Label21 = makeControl<QLabel>(this, "Label21", "Wavelength (A) (nothing -> 1.8A used) :", 120, 1000, 3375, 255);
    Text1 = makeControl<QLineEdit>(this, "Text1", 3480, 940, 1215, 375);
    Label20 = makeControl<QLabel>(this, "Label20", "Neutron News Vol. 3, No3, (1992)", 4800, 940, 3015, 375);
    Label20->setAlignment(Qt::AlignCenter);
    platform::setControlColours(Label20, kYellow);
    Command3 = makeControl<QPushButton>(this, "Command3", "Print", 7920, 940, 1095, 375);
    Command2 = makeControl<QPushButton>(this, "Command2", "Info", 9120, 940, 1035, 375);
    Text4 = makeControl<QLineEdit>(this, "Text4", "Warning", 0, 1440, 10275, 375);
    platform::setControlColours(Text4, kRed, kYellow);
    Text4->setReadOnly(true);
    Text4->setVisible(false);

    Frame1 = makeControl<QGroupBox>(this, "Frame1", 0, 1920, 10275, 4665);
    Frame1->setTitle("Results");
    platform::setControlColours(Frame1, 0x00FFFFC0);

    Label17 = makeControl<QLabel>(Frame1, "Label17", "Compound:", 120, 300, 1935, 375);
    platform::setFormFont(Label17, 9.75, true);
    Label17->setAlignment(Qt::AlignCenter);
    platform::setDefaultLabelColours(Label17);
    Text5 = makeControl<QLineEdit>(Frame1, "Text5", 2160, 300, 7935, 375);
    platform::setControlColours(Text5, 0x00FFFF00);

    struct Pair {
        const char* leftLabel;
        const char* leftCaption;
        QLineEdit** leftBox;
        const char* leftName;
        const char* rightLabel;
        const char* rightCaption;
        QLineEdit** rightBox;
        const char* rightName;
        unsigned long colour;
    };
    const Pair rows[] = {
        {"Label3", "Mass (g):", &mass, "mass", "Label18", "Molar volume (cm-3):", &molar, "molar", 0x00E0FFFF},
        {"Label4", "density (g/cm3):", &densgcm3, "densgcm3", "Label5", "density (at/A3):", &densata3, "densata3",
         0x00E0E0E0},
        {"Label6", "bc (real)(10-12cm):", &bcre, "bcre", "Label8", "bc (imag)(10-12cm):", &bcimag, "bcimag",
         0x00C0E0FF},
        {"Label7", "<N*bc>(real)(10-6A-2):", &nbcre, "nbcre", "Label9", "<N*bc>(imag)(10-6A-2) (N*siga/3.6):",
         &nbcimag, "nbcimag", 0x0080FFFF},
        {"Label10", "bi (real)(10-12cm):", &bire, "bire", "Label11", "bi (imag)(10-12cm):", &biimag, "biimag",
         0x00E0FFFF},
        {"Label19", "Contrast(10-15cm-2):", &contrast, "contrast", "Label16", "Kc (A-1):", &kc, "kc", 0x00FFFFFF},
        {"Label15", "Sig a(barn 10-24cm2):", &siga, "siga", "Label12", "Sig c (barn)(10-24cm2):", &sigc, "sigc",
         0x00E0FFFF},
        {"Label14", "Sig s (barn)(10-24cm2):", &sigs, "sigs", "Label13", "Sig i (barn)(10-24cm2):", &sigi, "sigi",
         0x00E0FFFF},
    };
    int top = 840;
    for (const Pair& row : rows) {
        auto* left = makeControl<QLabel>(Frame1, row.leftLabel, row.leftCaption, 120, top, 2535, 375);
        *row.leftBox = makeControl<QLineEdit>(Frame1, row.leftName, 2700, top, 1935, 375);
        auto* right = makeControl<QLabel>(Frame1, row.rightLabel, row.rightCaption, 4740, top, 3495, 375);
        *row.rightBox = makeControl<QLineEdit>(Frame1, row.rightName, 8280, top, 1815, 375);
        for (QWidget* w : {static_cast<QWidget*>(left), static_cast<QWidget*>(*row.leftBox),
                           static_cast<QWidget*>(right), static_cast<QWidget*>(*row.rightBox)})
            platform::setControlColours(w, row.colour);
        top += 465;
    }
    platform::setControlColours(nbcimag, 0x0080FFFF, 0);

    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Text1);
    for (QLineEdit* input : {Text1, Text2, Text3}) connect(input, &QLineEdit::returnPressed, this, &Hortune1::calcul);
    connect(Command1, &QPushButton::clicked, this, &Hortune1::showHelp);
    connect(Command2, &QPushButton::clicked, this, &Hortune1::showInfo);
    connect(Command3, &QPushButton::clicked, this, &Hortune1::print);
}

void Hortune1::calcul()
{
    CalculInput input{bytesOf(Text1->text()), bytesOf(Text2->text()), bytesOf(Text3->text())};
    const CalculResult result = Calcul(input, table_);
    // The warning line holds the notice or error of this calculation only: hidden and empty
    // after one that raised none.
    platform::setBoxText(Text4, result.warningShown ? shown(result.warning) : QString());
    Text4->setVisible(result.warningShown);
    if (result.outputs) showOutputs(*result.outputs);
}

void Hortune1::showOutputs(const CalculOutputs& out)
{
    auto put = [](QLineEdit* box, const std::string& text) { platform::setBoxText(box, shown(text)); };
    put(Text5, out.Text5);
    put(densata3, out.densata3);
    put(molar, out.molar);
    put(mass, out.mass);
    put(densgcm3, out.densgcm3);
    put(bcre, out.bcre);
    put(contrast, out.contrast);
    put(bcimag, out.bcimag);
    put(bire, out.bire);
    put(biimag, out.biimag);
    put(nbcre, out.nbcre);
    platform::setControlColours(nbcimag, 0x0080FFFF, out.nbcimagRed ? 0x000000FF : 0);
    put(nbcimag, out.nbcimag);
    put(kc, out.kc);
    put(siga, out.siga);
    put(sigc, out.sigc);
    put(sigs, out.sigs);
    put(sigi, out.sigi);
}

void Hortune1::showHelp() { platform::msgBox(kHelpText, platform::Buttons::OK, kInfoTitle); }
void Hortune1::showInfo() { platform::msgBox(kInfoText, platform::Buttons::OK, kInfoTitle); }
void Hortune1::print() { platform::printWindow(*this); }

}  // namespace scattering
