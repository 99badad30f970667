// The Gaussian fit window krestanv2: the spectrum and result file, the fit window's limits, the
// background a + b*x, up to five Gaussians in six lists, "Fit", and the choice between the
// fitted values and the values the last fit started from.
#pragma once

#include "gaussfit/request_file.h"
#include "platform/library_loader.h"
#include "platform/replace_check.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace gaussfit {

// The caption reads "Fit Gaussien PV2 DV2".
inline constexpr int16_t kDataVersion = 2;
inline constexpr int kProgramVersion = 2;

// What the window keeps besides its controls.
struct WindowState {
    InitialValues parInit{};   // ParInit: the values the last fit started from
    std::string repDepart;     // RepDepart: the working folder
};

class Krestanv2 : public QWidget {
    Q_OBJECT
public:
    // The window as it loads over the working folder the initialisation call left current.
    // `libraryPath`: the fit library to load instead of libkrestanf.so beside the program (tests).
    explicit Krestanv2(std::string workingFolder, std::string libraryPath = {}, QWidget* parent = nullptr);
    ~Krestanv2() override;

    const WindowState& state() const { return state_; }

    // The controls' texts as plain values, and values put back into the controls.
    RequestValues collectValues() const;
    void applyValues(const RequestValues& values);

    // Handlers, as the controls' events call them.
    void fit();                                     // Commande2
    void exitProgram();                             // Command1
    void initialValuesClicked();                    // Option1
    void finalValuesClicked();                      // Option2
    void adjustGaussians();                         // Enter in Texte6
    void flagListClicked(QListWidget* list, int row);    // List1, List2, List3
    void valueListClicked(QListWidget* list, int row);   // Liste1, Liste2, Liste3
    // LitParametres; `tellFailure`: a file that cannot be read whole is told.
    void readRequest(bool tellFailure);

    // Ends the program at once; tests replace it.
    std::function<void()> endProgram;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    // Asks before `next` replaces typed values that were never written; false (the option of the
    // values shown selected again) when the user keeps them. `initial`: "Valeurs initiales".
    bool mayReplaceTypedValues(const RequestValues& next, bool initial);

    WindowState state_;
    // The values as the window last showed them from a file or a fit, or wrote them: a box that
    // differs holds typed work.
    RequestValues shownValues_;
    bool finalShown_ = true;   // "Valeurs finales" was the last option shown
    platform::SuiteLibrary library_;
    platform::OutputBoxGuard resultBox_{platform::frenchOutputBoxTexts()};  // "Résultat dans:"

public:
    // Controls, by their own names.
    QLabel *Text2, *Etiquette1, *Etiquette10, *Etiquette6, *Etiquette7, *Etiquette4, *Etiquette5, *Etiquette8,
        *Label1, *Etiquette2;
    QLineEdit *Texte1, *Texte7, *Texte4, *Texte5, *Texte2, *Texte3, *Texte6;
    QGroupBox *Frame1, *Cadre1;
    QCheckBox *Check2, *Check3;
    QListWidget *Liste1, *List1, *Liste2, *List2, *Liste3, *List3;
    QRadioButton *Option1, *Option2;
    QPushButton *Commande2, *Command1;
};

}  // namespace gaussfit
