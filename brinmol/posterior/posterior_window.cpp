#include "brinmol/posterior/posterior_window.h"

#include "brinmol/posterior/posterior_plot.h"
#include "platform/calculator_window.h"
#include "platform/flex_grid.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/twips.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brinmol {

namespace {

QString fourDigits(double v) { return QString::number(v, 'g', 4); }

// The warning colour of a posterior not to be taken as it stands.
const QColor kWarning(190, 80, 0);

}  // namespace

PosteriorWindow::PosteriorWindow(const PosteriorChain& chain, const PosteriorSummary& summary,
                                 const std::vector<LayerRow>& layers, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("Posterior");
    setWindowTitle("Posterior");
    setAttribute(Qt::WA_DeleteOnClose);
    platform::setFormFont(this);
    using platform::kTwipsPerPixel;
    using platform::makeControl;

    std::vector<std::string> names;
    std::vector<double> factors;
    for (const std::string& name : chain.names) {
        names.push_back(posteriorValueName(name, layers));
        factors.push_back(posteriorDisplayFactor(name));
    }
    const size_t n = names.size();
    const int bins = std::clamp(int(std::sqrt(double(std::max<size_t>(chain.samples(), 1))) / 2), 10, 40);
    const CornerCounts counts = cornerCounts(chain, summary.burn, bins);
    const QImage corner = cornerImage(counts, names, factors);
    const int cornerTwips = corner.width() * kTwipsPerPixel;
    Picture1 = makeControl<QLabel>(this, "Picture1", 120, 120, cornerTwips, corner.height() * kTwipsPerPixel);
    Picture1->setPixmap(QPixmap::fromImage(corner));

    const int traceWidth = 420;
    const int stripHeight = std::clamp(corner.height() / int(std::max<size_t>(n, 1)) - 20, 40, 90);
    const QImage traces = traceImage(chain, summary.burn, names, traceWidth, stripHeight);
    const int traceLeft = 120 + cornerTwips + 120;
    Picture2 = makeControl<QLabel>(this, "Picture2", traceLeft, 120, traceWidth * kTwipsPerPixel,
                                   traces.height() * kTwipsPerPixel);
    Picture2->setPixmap(QPixmap::fromImage(traces));
    const int rightEdge = traceLeft + traceWidth * kTwipsPerPixel;

    // The table, in the grid's units.
    int below = 120 + std::max(corner.height(), traces.height()) * kTwipsPerPixel + 120;
    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, below, rightEdge - 120, 300);
    platform::FlexGrid& g = *MSFlexGrid1;
    g.setCols(6);
    g.setRows(int(summary.values.size()) + 1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    const int widths[] = {2700, 1400, 1200, 1200, 1100, 1100};
    const char* heads[] = {"Parameter", "Median", "- (15.87 %)", "+ (84.13 %)", "tau (steps)", "ESS"};
    for (int c = 0; c < 6; ++c) {
        g.setColWidth(c, widths[c]);
        g.setTextMatrix(0, c, heads[c]);
    }
    // Without a summary, the percentiles of the chain's whole steps; τ and ESS are not known.
    std::vector<PosteriorValue> rows = summary.values;
    if (summary.fromChainOnly)
        for (size_t j = 0; j < n; ++j) {
            const std::string& name = chain.names[j];
            const size_t cut = name.rfind('_');
            PosteriorValue v;
            v.name = name.substr(0, cut);
            v.line = cut == std::string::npos ? 0 : int(std::clamp(std::strtol(name.c_str() + cut + 1, nullptr, 10), 0L, 100000L));
            v.median = counts.median[j];
            v.low = counts.p16[j];
            v.high = counts.p84[j];
            rows.push_back(v);
        }
    g.setRows(int(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        const PosteriorValue& v = rows[r];
        const std::string chainName = v.name + "_" + std::to_string(v.line);
        const double f = posteriorDisplayFactor(chainName);
        const int at = int(r) + 1;
        g.setTextMatrix(at, 0, posteriorValueName(chainName, layers));
        const PosteriorNumbers numbers = posteriorNumbers(v.median * f, v.low * f, v.high * f);
        g.setTextMatrix(at, 1, numbers.median);
        g.setTextMatrix(at, 2, numbers.minus);
        g.setTextMatrix(at, 3, numbers.plus);
        if (!summary.fromChainOnly) {
            g.setTextMatrix(at, 4, platform::bytesOf(QString::number(v.tau, 'f', 1)));
            g.setTextMatrix(at, 5, platform::bytesOf(QString::number(v.ess, 'f', 0)));
        }
    }
    const int tableHeight = (int(rows.size()) + 2) * 300;
    platform::setTwipsGeometry(MSFlexGrid1, 120, below, std::min(rightEdge - 120, 8900), tableHeight);
    below += tableHeight + 120;

    const QString counted =
        summary.fromChainOnly
            ? QString("%1 walkers, %2 steps written (thin %3), %4 samples in the plot")
                  .arg(summary.walkers)
                  .arg(summary.stepsDone)
                  .arg(summary.thin)
                  .arg(counts.kept)
            : QString("%1 walkers, %2 steps (burn %3, thin %4), %5 samples in the plot; acceptance fraction %6")
                  .arg(summary.walkers)
                  .arg(summary.stepsDone)
                  .arg(summary.burn)
                  .arg(summary.thin)
                  .arg(counts.kept)
                  .arg(QString::number(summary.acceptance, 'f', 3));
    Label1 = makeControl<QLabel>(this, "Label1", counted, 120, below, rightEdge - 120, 300);
    below += 300;
    // The convergence line, green only for a converged chain of a start the data's errors allow.
    const std::string verdictText =
        summary.underWay        ? std::string("The sampling is under way: the steps written so far are shown; tau, ESS and "
                                              "the acceptance come with its summary at its end.")
        : summary.fromChainOnly ? "No summary was written (" + std::string(kPosteriorSummaryFileName) +
                                    " is missing): the steps of the chain are shown, without tau and ESS."
                              : summary.convergence;
    Label2 = makeControl<QLabel>(this, "Label2", platform::shown(verdictText), 120, below, rightEdge - 120, 300);
    QPalette verdict = Label2->palette();
    const bool converged = summary.convergence.rfind("Converged", 0) == 0;
    verdict.setColor(QPalette::WindowText, summary.underWay         ? QColor(Qt::black)
                                           : summary.fromChainOnly    ? kWarning
                                           : !summary.poorStart.empty() ? QColor(Qt::black)
                                           : converged                  ? QColor(0, 110, 0)
                                                                        : QColor(Qt::red));
    Label2->setPalette(verdict);
    below += 300;
    Label3 = makeControl<QLabel>(this, "Label3", QString(), 120, below, rightEdge - 120, 300);
    if (summary.bestSampleGiven) {
        Label3->setText(QString("Best sample: reduced cost %1 over %2 points and %3 values")
                            .arg(fourDigits(summary.bestReducedCost))
                            .arg(summary.bestPoints)
                            .arg(summary.bestValues));
        below += 300;
    } else {
        Label3->hide();
    }
    Label4 = makeControl<QLabel>(this, "Label4", platform::shown(summary.poorStart), 120, below, rightEdge - 120, 480);
    Label4->setWordWrap(true);
    QPalette poor = Label4->palette();
    poor.setColor(QPalette::WindowText, kWarning);
    Label4->setPalette(poor);
    if (summary.poorStart.empty()) Label4->hide();
    else below += 480;
    below += 90;
    Command1 = makeControl<QPushButton>(this, "Command1", "Print", rightEdge - 2600, below, 1200, 330);
    Command2 = makeControl<QPushButton>(this, "Command2", "Close", rightEdge - 1300, below, 1200, 330);
    resize((rightEdge + 120) / kTwipsPerPixel, (below + 450) / kTwipsPerPixel);

    connect(Command1, &QPushButton::clicked, this, [this] { printWindow(); });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
}

void PosteriorWindow::printWindow() { platform::printWindow(*this); }

}  // namespace brinmol
