// The window "Model additions" of the fitting program: the fronting medium, the background of
// each spectrum, the range and prior of each fitted value and the ties, written to
// "sepdrin35.mdl" in the working folder on OK for the methods past the step search. Nb shows in
// the grid's unit (10-6 A-2) in every box, row and tie; the file keeps its own (10-4 A-2). OK
// checks the ties with the engine's own reader, and asks before it writes a fronting medium that
// cannot be meant.
#pragma once

#include "brinmol/files/model_additions_file.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace brinmol {

class ModelAdditionsDialog : public QWidget {
    Q_OBJECT
public:
    // `setup`: the fitting window's boxes and grids, whose marks give the table's values.
    ModelAdditionsDialog(std::string workingFolder, const FitSetup& setup, QWidget* parent = nullptr);

    // The additions as the boxes hold them, in the grid's unit.
    ModelAdditions shownAdditions() const;
    // OK (Command1): the additions checked and written; the window closes. False: refused, not
    // written or not confirmed, the user told, the window stays.
    bool save();
    // The backgrounds as the file now holds them ("Final values" wrote the fitted ones).
    void rereadBackgrounds();
    void addTie();     // Command3
    void removeTie();  // Command4

    const std::vector<AdditionValue>& values() const { return values_; }

    // The components' page as its tables hold them, in the grid's unit.
    ComponentAdditions shownComponents() const;
    void addFreeValue();   // Command5
    void addLeaflet();     // Command7
    void addConstraint();  // Command9

    QLineEdit *Text1, *Text2;                  // fronting Nb, spectrum 2
    QLineEdit *Text3, *Text4, *Text5;          // background 1: value, min, max
    QLineEdit *Text6, *Text7, *Text8;          // background 2
    QCheckBox *Check1, *Check2;                // fit marks of the backgrounds
    std::vector<QLineEdit*> Text9, Text10, Text11, Text12;  // a row each value: min, max, prior mean, prior sd
    QListWidget* List1;                        // the ties
    QLineEdit* Text13;                         // a tie to add
    QPushButton *Command1, *Command2, *Command3, *Command4;  // OK, Cancel, Add, Remove
    // The components' page: free values (name, start, min, max), the solvent of each line of the
    // layer grid (fraction, fit, min, max, Nb), leaflets (first line, lipid "Combo1(row)", the
    // lines they take, area, fit, min, max, reverse), constraints.
    QTableWidget *Grid1, *Grid2, *Grid3;
    QPushButton *Command5, *Command6, *Command7, *Command8;  // add and remove a free value, a leaflet
    QListWidget* List2;                                    // the constraints
    QLineEdit* Text14;                                     // a constraint to add
    QPushButton *Command9, *Command10;                     // add, remove a constraint
    QLabel* LabelLipids;                                   // where the lipids come from

    static constexpr int kLeafletFirstColumn = 0, kLeafletLipidColumn = 1;

signals:
    // OK wrote the file: the layer grid shows the leaflets' Nb anew.
    void componentsWritten();

private:
    int buildComponentsPage(QWidget* page, int& labelNumber);  // its height, twips
    void showComponents(const ComponentAdditions& gridUnits);
    void addLeafletRow(const LeafletAddition& leaflet);
    void showLeafletLines(int row);
    void removeRow(QTableWidget* grid);

    std::string workingFolder_;
    FitSetup setup_;  // the layer grid whose Nb a fronting medium is weighed against
    std::vector<AdditionValue> values_;
    ModelAdditions read_;  // as the file held it when read, in the file's unit
    ComponentAdditions readComponents_;
    std::vector<std::string> lipids_;  // of the lipid table
};

}  // namespace brinmol
