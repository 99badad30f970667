// The window "Posterior" of the fitting program: the corner plot of the last posterior
// sampling beside the traces of its values over the steps, a table of each value's median,
// percentiles, τ and effective sample size, the acceptance fraction and the convergence line;
// printable.
#pragma once

#include "brinmol/files/posterior_file.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace brinmol {

class PosteriorWindow : public QWidget {
    Q_OBJECT
public:
    // `layers`: the layer grid's rows, whose labels name the values.
    PosteriorWindow(const PosteriorChain& chain, const PosteriorSummary& summary, const std::vector<LayerRow>& layers,
                    QWidget* parent = nullptr);

    void printWindow();  // Command1

    QLabel* Picture1;                 // corner plot
    QLabel* Picture2;                 // traces
    platform::FlexGrid* MSFlexGrid1;  // value, median, - , +, tau, ESS
    QLabel *Label1, *Label2;          // walkers, steps and acceptance; the convergence line
    QLabel *Label3, *Label4;          // the best sample's reduced cost; a poor start's warning
    QPushButton *Command1, *Command2;  // Print, Close
};

}  // namespace brinmol
