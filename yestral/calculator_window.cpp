// The calculator window.
#include "yestral/calculator_window.h"

#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/picture_box.h"
#include "platform/system.h"
#include "platform/twips.h"
#include "yestral/calculator_plot.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace yestral {

namespace {

using platform::makeControl;
using platform::shown;
using platform::bytesOf;

const char* const kOperatorCaptions[6] = {"/", "+", "X", "-", "=", "^"};

// The folders from the root down to `folder`, then its subfolders, sorted by name.
std::vector<std::pair<std::string, std::string>> folderEntries(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> entries;  // label, path
    fs::path here(folder);
    std::vector<fs::path> chain;
    for (fs::path p = here; !p.empty(); p = p.parent_path()) {
        chain.push_back(p);
        if (p == p.root_path()) break;
    }
    std::reverse(chain.begin(), chain.end());
    std::size_t depth = 0;
    for (const fs::path& p : chain) {
        std::string name = p == p.root_path() ? p.string() : p.filename().string();
        entries.push_back({std::string(2 * depth, ' ') + name, p.string()});
        ++depth;
    }
    std::vector<std::string> subfolders;
    std::error_code ec;
    for (fs::directory_iterator it(here, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) subfolders.push_back(it->path().filename().string());
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders)
        entries.push_back({std::string(2 * depth, ' ') + name, (here / name).string()});
    return entries;
}

std::vector<std::string> fileNames(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

CalculatorWindow::CalculatorWindow(QWidget* parent)
    : QWidget(parent), walk_(platform::driveEntries())
{
    setObjectName("Calculator");
    setWindowTitle(QString::fromUtf8("Calculette de réflectivité"));
    platform::setFormFont(this);
    setFixedSize(platform::twipsToPixels(7440), platform::twipsToPixels(7860));

    readout_ = makeControl<QLabel>(this, "Readout", "0.", 240, 240, 3720, 420);
    readout_->setFrameShape(QFrame::Panel);
    readout_->setFrameShadow(QFrame::Sunken);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout_->setAutoFillBackground(true);
    QPalette pal = readout_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    readout_->setPalette(pal);
    QFont big = readout_->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    readout_->setFont(big);

    // Keypad: four columns, five rows.
    const int col[4] = {240, 1200, 2160, 3120};
    const int row[5] = {840, 1440, 2040, 2640, 3240};
    const int w = 840, h = 480;
    cancel_ = makeControl<QPushButton>(this, "Cancel", "C", col[0], row[0], w, h);
    cancelEntry_ = makeControl<QPushButton>(this, "CancelEntry", "CE", col[1], row[0], w, h);
    const int digitPlace[10][2] = {{0, 4}, {0, 3}, {1, 3}, {2, 3}, {0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}};
    for (int d = 0; d < 10; ++d) {
        const std::string name = "Number(" + std::to_string(d) + ")";
        const int width = d == 0 ? 2 * w + (col[1] - col[0] - w) : w;
        number_[static_cast<std::size_t>(d)] = makeControl<QPushButton>(
            this, name.c_str(), QString::number(d), col[digitPlace[d][0]], row[digitPlace[d][1]], width, h);
        connect(number_[static_cast<std::size_t>(d)], &QPushButton::clicked, this, [this, d] { numberClicked(d); });
    }
    decimal_ = makeControl<QPushButton>(this, "Decimal", ".", col[2], row[4], w, h);
    // "/", "+", "X", "-", "=", "^"
    const int operatorPlace[6][2] = {{3, 0}, {3, 3}, {3, 1}, {3, 2}, {3, 4}, {2, 0}};
    for (int k = 0; k < 6; ++k) {
        const std::string name = "Operator(" + std::to_string(k) + ")";
        operator_[static_cast<std::size_t>(k)] = makeControl<QPushButton>(
            this, name.c_str(), kOperatorCaptions[k], col[operatorPlace[k][0]], row[operatorPlace[k][1]], w, h);
        connect(operator_[static_cast<std::size_t>(k)], &QPushButton::clicked, this, [this, k] { operatorClicked(k); });
    }
    connect(decimal_, &QPushButton::clicked, this, [this] { decimalClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(cancelEntry_, &QPushButton::clicked, this, [this] { cancelEntryClicked(); });

    // File chooser.
    drivebox_ = makeControl<QComboBox>(this, "Drivebox", 4200, 240, 3000, 330);
    for (const auto& d : walk_.drives()) drivebox_->addItem(shown(d.label));
    dirbox_ = makeControl<QListWidget>(this, "Dirbox", 4200, 660, 3000, 1620);
    filelistbox_ = makeControl<QListWidget>(this, "Filelistbox", 4200, 2340, 3000, 1020);
    fnamtxt_ = makeControl<QLineEdit>(this, "Fnamtxt", "m:\\data\\tv9999.99", 4200, 3420, 3000, 300);
    connect(drivebox_, &QComboBox::activated, this, [this](int index) { driveChanged(index); });
    connect(dirbox_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        setFolder(bytesOf(item->data(Qt::UserRole).toString()));
    });
    connect(filelistbox_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { fileClicked(bytesOf(item->text())); });
    connect(filelistbox_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { fileDoubleClicked(bytesOf(item->text())); });
    connect(fnamtxt_, &QLineEdit::returnPressed, this, [this] { takeFile(); });

    // Plot with its extremes, scale options and save.
    // The extremes are wide enough for the general text of any double with a two-digit exponent;
    // Text1 keeps its right end under the plot's.
    text4_ = makeControl<QLineEdit>(this, "Text4", "Text1", 240, 4020, 1950, 300);
    text3_ = makeControl<QLineEdit>(this, "Text3", "Text1", 240, 6120, 1950, 300);
    picture1_ = makeControl<platform::PictureBox>(this, "Picture1", 2220, 4020, 4980, 2400);
    text2_ = makeControl<QLineEdit>(this, "Text2", "Text1", 2220, 6480, 1950, 300);
    text1_ = makeControl<QLineEdit>(this, "Text1", "Text1", 5250, 6480, 1950, 300);
    text1_->setAlignment(Qt::AlignRight);
    for (QLineEdit* t : {text1_, text2_, text3_, text4_}) t->setReadOnly(true);
    option1_ = makeControl<QRadioButton>(this, "Option1", "Lin Plot", 240, 4560, 1860, 300);
    option2_ = makeControl<QRadioButton>(this, "Option2", "Log Plot", 240, 4920, 1860, 300);
    option1_->setChecked(true);
    auto* scale = new QButtonGroup(this);
    scale->addButton(option1_);
    scale->addButton(option2_);
    connect(option1_, &QRadioButton::clicked, this, [this] { linPlotClicked(); });
    connect(option2_, &QRadioButton::clicked, this, [this] { logPlotClicked(); });
    savcmd_ = makeControl<QPushButton>(this, "savcmd", "Sauvegarde", 240, 5460, 1860, 420);
    connect(savcmd_, &QPushButton::clicked, this, [this] { saveClicked(); });

    label1_ = makeControl<QLabel>(this, "Label1", "Titre:", 240, 7020, 600, 300);
    titre_ = makeControl<QLineEdit>(this, "titre", "", 840, 6990, 6360, 330);
    connect(titre_, &QLineEdit::textEdited, this, [this](const QString& text) { calc_.state().titre = bytesOf(text); });

    CalculatorHost host;
    host.message = [](const std::string& text) { platform::msgBox(text); };
    host.input = [this](const std::string& prompt, const std::string& title, const std::string& defaultText) {
        const QPoint corner = frameGeometry().topLeft();
        return platform::inputBox(prompt, title, defaultText, corner.x() * platform::kTwipsPerPixel + 500,
                                  corner.y() * platform::kTwipsPerPixel + 500);
    };
    host.plot = [this] { plotResult(); };
    host.mayWrite = [this](const std::string& name) { return saveBox_.mayWrite("savcmd", name, name); };
    host.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    calc_.setHost(std::move(host));

    setFolder(platform::currentDirectory());
    showState();
}

void CalculatorWindow::showState()
{
    const CalculatorState& s = calc_.state();
    readout_->setText(shown(s.Readout));
    if (bytesOf(titre_->text()) != s.titre) titre_->setText(shown(s.titre));
}

void CalculatorWindow::numberClicked(int index)
{
    calc_.digit(index);
    showState();
}

void CalculatorWindow::decimalClicked()
{
    calc_.decimal();
    showState();
}

void CalculatorWindow::operatorClicked(int index)
{
    if (index < 0 || index > 5) return;
    calc_.operatorKey(bytesOf(operator_[static_cast<std::size_t>(index)]->text()));
    showState();
}

void CalculatorWindow::cancelClicked()
{
    calc_.cancel();
    showState();
}

void CalculatorWindow::cancelEntryClicked()
{
    calc_.cancelEntry();
    showState();
}

void CalculatorWindow::takeFile()
{
    calc_.takeFile(bytesOf(fnamtxt_->text()));
    showState();
}

void CalculatorWindow::setFolder(const std::string& folder)
{
    if (folder.empty() || !platform::directoryExists(folder)) return;
    folder_ = folder;
    walk_.folderShown(folder_);
    if (!settingDrive_) drivebox_->setCurrentIndex(platform::driveOfFolder(walk_.drives(), folder_));
    dirbox_->clear();
    for (const auto& [label, path] : folderEntries(folder_)) {
        auto* item = new QListWidgetItem(shown(label), dirbox_);
        item->setData(Qt::UserRole, shown(path));
        if (path == folder_) dirbox_->setCurrentItem(item);
    }
    filelistbox_->clear();
    for (const std::string& name : fileNames(folder_)) filelistbox_->addItem(shown(name));
}

void CalculatorWindow::driveChanged(int index)
{
    const std::string folder = walk_.currentFolder(index);
    std::error_code ec;
    std::filesystem::directory_iterator probe(folder, ec);
    if (folder.empty() || ec) {
        platform::msgBox(ec ? ec.message() : std::string("Device unavailable"));
        drivebox_->setCurrentIndex(platform::driveOfFolder(walk_.drives(), folder_));
        return;
    }
    settingDrive_ = true;
    drivebox_->setCurrentIndex(index);
    setFolder(folder);
    settingDrive_ = false;
}

void CalculatorWindow::fileClicked(const std::string& name)
{
    std::string full = folder_;
    if (full.empty() || full.back() != '/') full += '/';
    fnamtxt_->setText(shown(full + name));
}

void CalculatorWindow::fileDoubleClicked(const std::string& name)
{
    fileClicked(name);
    takeFile();
}

void CalculatorWindow::plotResult()
{
    if (calc_.state().AccCount <= 0) return;
    QCoreApplication::processEvents();
    const CalculatorPlot plot = calculatorPlot(calc_.state(), option2_->isChecked());
    if (plot.refusal != CalculatorPlot::Refusal::None) {
        platform::msgBox(plot.message, platform::Buttons::OK, kPlotRefusalTitle, platform::Icon::Information);
        if (plot.refusal == CalculatorPlot::Refusal::NegativeLog) {
            option1_->setChecked(true);
            linPlotClicked();
        }
        return;
    }
    text1_->setText(shown(plot.xmaxText));
    text2_->setText(shown(plot.xminText));
    text4_->setText(shown(plot.ymaxText));
    text3_->setText(shown(plot.yminText));
    for (QLineEdit* t : {text1_, text2_, text3_, text4_}) t->setCursorPosition(0);
    picture1_->setScale(plot.left, plot.top, plot.right, plot.bottom);
    picture1_->cls();
    for (std::size_t i = 0; i < plot.points.size(); ++i) {
        const PlotPoint& p = plot.points[i];
        if (i > 0) picture1_->line(plot.points[i - 1].x, plot.points[i - 1].y, p.x, p.y);
        picture1_->circle(p.x, p.y, plot.radius);
    }
    QCoreApplication::processEvents();
}

void CalculatorWindow::linPlotClicked()
{
    QCoreApplication::processEvents();
    plotResult();
}

void CalculatorWindow::logPlotClicked() { plotResult(); }

void CalculatorWindow::saveClicked()
{
    calc_.state().titre = bytesOf(titre_->text());
    calc_.save();
    showState();
}

}  // namespace yestral
