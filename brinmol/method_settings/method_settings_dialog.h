// The window "Method settings" of the fitting program: the settings of least squares,
// differential evolution and posterior sampling, written to "sepdrin35.cfg" in the working
// folder on OK. A box left empty (a list at "(default)") lets the engine take its default.
#pragma once

#include "brinmol/files/method_settings_file.h"

#include <QWidget>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace brinmol {

// A small settings file of `folder` written in place on a dialogue's OK: `update` makes the new
// text from the file's present one (empty when there is none). A path that is not a file, or a
// file that cannot be read or written, gets its box naming `what` ("method settings") and is
// left as it was. With `emptyMakesNone`, an empty new text where there is no file writes none.
bool writeSettingsFile(const std::string& folder, const char* fileName, const std::string& what,
                       const std::function<std::string(const std::string&)>& update, bool emptyMakesNone = false);

class MethodSettingsDialog : public QWidget {
    Q_OBJECT
public:
    MethodSettingsDialog(std::string workingFolder, QWidget* parent = nullptr);

    MethodSettings settings() const;
    // OK (Command1): the settings checked and written; the window closes. False: refused or not
    // written, the user told, the window stays.
    bool save();

    QComboBox *Combo1, *Combo2, *Combo3, *Combo4;  // cost, smearing, resolution, resume
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7;  // max_evaluations, seed, population,
                                                                        // walkers, steps, burn, thin
    QPushButton *Command1, *Command2;  // OK, Cancel

private:
    std::string workingFolder_;
};

}  // namespace brinmol
