// The listing window, the configuration chooser and the count-rate correction window.
#include "reduction/dialogs.h"

#include "common/numtext.h"
#include "platform/flex_grid.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/twips.h"
#include "reduction/reduction_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <limits>
#include <tuple>

namespace reduction {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

namespace {
const QColor kLightYellow(255, 255, 224);

QFont formFont() { return platform::windowsFont("MS Sans Serif"); }

void paintBase(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

QString crlfShown(const std::string& text)
{
    QString s = shown(text);
    s.replace("\r\n", "\n");
    return s;
}
}  // namespace

Tovrel5::Tovrel5(const ListingContent& c, QWidget* parent) : QDialog(parent)
{
    setObjectName("tovrel5");
    setFont(formFont());
    setWindowTitle("View beam characteristics");
    setModal(true);
    platform::setTwipsGeometry(this, 0, 0, 3360, 6780);
    setFixedSize(size());
    Label1 = makeControl<QLabel>(this, "Label1", shown(c.title), 120, 120, 3015, 255);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = makeControl<QLabel>(this, "Label2", "File :", 120, 480, 855, 255);
    Text1 = makeControl<QLineEdit>(this, "Text1", shown(c.fileName), 1080, 480, 2175, 375);
    Label3 = makeControl<QLabel>(this, "Label3", "Title:", 120, 960, 855, 375);
    Text2 = makeControl<QPlainTextEdit>(this, "Text2", 1080, 960, 2175, 615);
    Text2->setPlainText(shown(c.header));
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, 1680, 3135, 2295);
    MSFlexGrid1->setRows(10);
    MSFlexGrid1->setCols(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setColWidth(0, 1000);
    MSFlexGrid1->setColWidth(1, 1800);
    // Rows low enough for the ten fields to show without scrolling.
    for (int r = 0; r < 10; ++r)
        MSFlexGrid1->setRowHeight(r, 225);
    for (int r = 0; r < 10; ++r) {
        MSFlexGrid1->setTextMatrix(r, 0, c.fields[r].first);
        MSFlexGrid1->setTextMatrix(r, 1, c.fields[r].second);
    }
    Text5 = makeControl<QLineEdit>(this, "Text5", shown(c.readOut), 120, 4080, 3135, 375);
    Text4 = makeControl<QLineEdit>(this, "Text4", shown(c.heading), 120, 4440, 3135, 375);
    Text3 = makeControl<QPlainTextEdit>(this, "Text3", 120, 4800, 3135, 1935);
    Text3->setPlainText(crlfShown(c.rows));
    Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
    paintBase(Text4, kLightYellow);
    paintBase(Text3, kLightYellow);
    for (QWidget* w : std::initializer_list<QWidget*>{Text1, Text4, Text5})
        static_cast<QLineEdit*>(w)->setReadOnly(true);
    Text2->setReadOnly(true);
    Text3->setReadOnly(true);
}

Tovrel2::Tovrel2(const std::array<std::string, 5>& entries, QWidget* parent) : QDialog(parent)
{
    setObjectName("tovrel2");
    setFont(formFont());
    setWindowTitle("Choose a config file");
    setModal(true);
    platform::setTwipsGeometry(this, 0, 0, 4800, 2400);
    Text1 = makeControl<QPlainTextEdit>(this, "Text1", 120, 120, 375, 1455);
    Text1->setPlainText("1\n2\n3\n4\n5");
    Text1->setEnabled(false);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1 = makeControl<QListWidget>(this, "List1", 600, 120, 4080, 1455);
    // Each entry level with its slot number: rows one text line high, from the same top.
    Text1->document()->setDocumentMargin(0);
    Text1->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    const int line = qRound(
        Text1->document()->documentLayout()->blockBoundingRect(Text1->document()->firstBlock()).height());
    for (const std::string& e : entries) {
        auto* item = new QListWidgetItem(shown(e), List1);
        item->setSizeHint(QSize(0, line));
    }
    Command1 = makeControl<QPushButton>(this, "Command1", "Cancel", 1800, 1800, 1215, 375);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chosen = List1->row(item) + 1;
        accept();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        chosen = 0;
        reject();
    });
}

Saturation::Saturation(float coefx, float coefx2, float aux236, QWidget* parent) : QDialog(parent)
{
    setObjectName("Saturation");
    setFont(formFont());
    setWindowTitle("Detector saturation correction parameters");
    setModal(true);
    platform::setTwipsGeometry(this, 0, 0, 7200, 3600);
    const char* texts[] = {"Correction as a function of counting rate of the following type :",
                           "I cor = I mes / ( 1 + coefx * x + coefx2 * x**2 ) ** aux236",
                           "With x = (counts/s/channel)*(channel width)",
                           "aux236 parameter to reduce or enhance correction (not used)"};
    for (int i = 0; i < 4; ++i) {
        std::string name = "Label" + std::to_string(i + 1);
        makeControl<QLabel>(this, name.c_str(), texts[i], 120, 120 + 300 * i, 6960, 255);
    }
    auto row = [this](int i, const char* label, const char* boxName, float value, const char* note) {
        std::string labelName = "Label" + std::to_string(5 + 2 * i), noteName = "Label" + std::to_string(6 + 2 * i);
        makeControl<QLabel>(this, labelName.c_str(), label, 120, 1440 + 480 * i, 975, 255);
        std::string text = common::generalText(value);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        auto* box = makeControl<QLineEdit>(this, boxName, shown(text), 1200, 1410 + 480 * i, 1455, 315);
        makeControl<QLabel>(this, noteName.c_str(), note, 2880, 1440 + 480 * i, 4200, 255);
        return box;
    };
    Text1 = row(0, "Coefx =", "Text1", coefx, "Oct 2003 : - 8.5724");
    Text2 = row(1, "Coefx2 =", "Text2", coefx2, "Oct 2003 :  -31.229");
    Text3 = row(2, "aux236 =", "Text3", aux236, ">1 enhance cor; <1 reduce cor");
}

std::array<float, 3> Saturation::values() const
{
    auto v = [](QLineEdit* box) { return common::typedSingle(bytesOf(box->text())).value_or(0.0f); };
    return {v(Text1), v(Text2), v(Text3)};
}

bool Saturation::storable()
{
    // The coefficients are kept in single precision; the exponent aux236 enhances (above 1) or
    // reduces (below 1) the correction, down to none at 0.
    constexpr double largest = std::numeric_limits<float>::max();
    static constexpr common::NumberRange coefficient{
        .low = -largest, .lowIncluded = true, .high = largest, .highIncluded = true};
    static constexpr common::NumberRange exponent{.low = 0, .lowIncluded = true, .high = largest, .highIncluded = true};
    const std::tuple<const char*, QLineEdit*, const common::NumberRange&> boxes[] = {
        {"Coefx", Text1, coefficient}, {"Coefx2", Text2, coefficient}, {"aux236", Text3, exponent}};
    for (const auto& [caption, box, range] : boxes) {
        std::string typed = bytesOf(box->text());
        std::optional<double> value = common::typedNumber(typed);
        std::optional<ReductionBox> refusal;
        if (!value)
            refusal = notANumberBox(caption, typed);
        else if (!common::inRange(*value, range))
            refusal = outOfRangeBox(caption, typed, common::rangeText(range));
        if (refusal) {
            platform::msgBox(refusal->text, platform::Buttons::OK, refusal->title, platform::Icon::Exclamation);
            box->setFocus();
            return false;
        }
    }
    return true;
}

void Saturation::done(int result)
{
    if (storable())
        QDialog::done(result);
}

}  // namespace reduction
