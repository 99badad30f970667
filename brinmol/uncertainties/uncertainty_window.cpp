#include "brinmol/uncertainties/uncertainty_window.h"

#include "platform/calculator_window.h"
#include "platform/flex_grid.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace brinmol {

namespace {

constexpr int kSquare = 44;   // pixels of one square
constexpr int kMargin = 64;   // pixels for the names along the top and the left, at least

}  // namespace

QImage correlationImage(const UncertaintyFile& file)
{
    const int p = static_cast<int>(file.entries.size());
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    std::vector<QString> names;
    int widest = 0;
    for (const UncertaintyEntry& e : file.entries) {
        names.push_back(platform::shown(shortParameterName(e)));
        widest = std::max(widest, metrics.horizontalAdvance(names.back()));
    }
    // Names wider than a square stand upright along the top, each over its own column; the
    // margins take the widest name.
    const bool upright = widest > kSquare - 4;
    const int left = std::max(kMargin, widest + 8);
    const int top = upright ? left : kMargin;
    QImage image(left + std::max(p, 1) * kSquare + 1, top + std::max(p, 1) * kSquare + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (int j = 0; j < p; ++j) {
        const QString& name = names[size_t(j)];
        painter.setPen(Qt::black);
        if (upright) {
            painter.save();
            painter.translate(left + j * kSquare, top - 4);
            painter.rotate(-90);
            painter.drawText(QRect(0, 0, top - 4, kSquare), Qt::AlignLeft | Qt::AlignVCenter, name);
            painter.restore();
        } else {
            painter.drawText(QRect(left + j * kSquare, 0, kSquare, top - 4), Qt::AlignHCenter | Qt::AlignBottom, name);
        }
        painter.drawText(QRect(0, top + j * kSquare, left - 4, kSquare), Qt::AlignRight | Qt::AlignVCenter, name);
        for (int k = 0; k < p; ++k) {
            const double r = file.correlation[size_t(j)][size_t(k)];
            const CorrelationColour c = correlationColour(r);
            const QRect square(left + k * kSquare, top + j * kSquare, kSquare, kSquare);
            painter.fillRect(square, QColor(c.red, c.green, c.blue));
            painter.setPen(QColor(128, 128, 128));
            painter.drawRect(square);
            // Dark squares take white figures.
            painter.setPen(std::abs(r) > 0.6 ? Qt::white : Qt::black);
            painter.drawText(square, Qt::AlignCenter, QString::number(r, 'f', 2));
        }
    }
    return image;
}

UncertaintyWindow::UncertaintyWindow(const UncertaintyFile& file, const std::vector<LayerRow>& layers, QWidget* parent,
                                     const std::vector<std::string>& fitLines)
    : QWidget(parent, Qt::Window)
{
    setObjectName("Uncertainties");
    setWindowTitle("Uncertainties");
    setAttribute(Qt::WA_DeleteOnClose);
    platform::setFormFont(this);
    using platform::kTwipsPerPixel;
    using platform::makeControl;

    const std::vector<UncertaintyRow> rows = uncertaintyRows(file, layers);
    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, 120, 6300, 300);
    platform::FlexGrid& g = *MSFlexGrid1;
    g.setCols(4);
    g.setRows(int(rows.size()) + 1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    const int widths[] = {2700, 1300, 1300, 900};
    const char* heads[] = {"Parameter", "Value", "\xb1 sigma", "sigma (%)"};
    for (int c = 0; c < 4; ++c) {
        g.setColWidth(c, widths[c]);
        g.setTextMatrix(0, c, heads[c]);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const int at = int(r) + 1;
        g.setTextMatrix(at, 0, rows[r].parameter);
        g.setTextMatrix(at, 1, rows[r].value);
        g.setTextMatrix(at, 2, rows[r].sigma);
        g.setTextMatrix(at, 3, rows[r].percent);
    }
    const int tableHeight = std::min(5000, (int(rows.size()) + 2) * 300);
    platform::setTwipsGeometry(MSFlexGrid1, 120, 120, 6400, tableHeight);

    const QImage picture = correlationImage(file);
    const int pictureTwips = picture.width() * kTwipsPerPixel;
    Picture1 = makeControl<QLabel>(this, "Picture1", 6700, 120, pictureTwips, pictureTwips);
    Picture1->setPixmap(QPixmap::fromImage(picture));

    int below = 120 + std::max(tableHeight, pictureTwips) + 120;
    QString fit;
    for (const std::string& line : fitLines) fit += (fit.isEmpty() ? "" : "\n") + platform::shown(line);
    const int fitWidth = 6700 + pictureTwips - 240;
    Label2 = makeControl<QLabel>(this, "Label2", fit, 120, below, fitWidth, 300);
    Label2->setWordWrap(true);
    const int fitHeight =
        Label2->fontMetrics().boundingRect(QRect(0, 0, fitWidth / kTwipsPerPixel, 10000), Qt::TextWordWrap, fit).height() *
            kTwipsPerPixel + 60;
    platform::setTwipsGeometry(Label2, 120, below, fitWidth, fitHeight);
    Label2->setVisible(!fitLines.empty());
    if (!fitLines.empty()) below += fitHeight + 120;
    makeControl<QLabel>(this, "Label1", QString("%1 points, reduced cost %2").arg(file.points).arg(file.reducedCost),
                        120, below, 4000, 300);
    Command1 = makeControl<QPushButton>(this, "Command1", "Print", 4300, below, 1200, 330);
    Command2 = makeControl<QPushButton>(this, "Command2", "Close", 5600, below, 1200, 330);
    resize((6700 + pictureTwips + 120) / kTwipsPerPixel, (below + 450) / kTwipsPerPixel);

    connect(Command1, &QPushButton::clicked, this, [this] { printWindow(); });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
}

void UncertaintyWindow::printWindow() { platform::printWindow(*this); }

}  // namespace brinmol
