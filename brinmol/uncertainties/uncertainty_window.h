// The window "Uncertainties" of the fitting program: the standard uncertainty of every fitted
// value in a table and the correlations of the values as coloured squares, printable.
#pragma once

#include "brinmol/files/uncertainty_file.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace brinmol {

// The picture of a correlation matrix: one square per pair, coloured from blue (−1) through
// white (0) to red (+1), its value written in it, the values' short names along the top and
// the left.
QImage correlationImage(const UncertaintyFile& file);

class UncertaintyWindow : public QWidget {
    Q_OBJECT
public:
    // `layers`: the layer grid's rows, whose labels name the values; `fitLines`: which fit the
    // uncertainties belong to (uncertaintyFitLines), shown under the table.
    UncertaintyWindow(const UncertaintyFile& file, const std::vector<LayerRow>& layers, QWidget* parent = nullptr,
                      const std::vector<std::string>& fitLines = {});

    void printWindow();  // Command1

    platform::FlexGrid* MSFlexGrid1;  // parameter, value, ± sigma, sigma (%)
    QLabel* Picture1;                 // the correlations
    QLabel* Label2;                   // the fit the uncertainties belong to
    QPushButton *Command1, *Command2;  // Print, Close
};

}  // namespace brinmol
