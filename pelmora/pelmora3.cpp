// The cut window.
#include "pelmora/pelmora3.h"

#include "pelmora/core/cut_profile_file.h"
#include "pelmora/pelmora1.h"
#include "pelmora/pelmora_sauve.h"
#include "platform/latin1.h"
#include "platform/page_canvas.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/text_box.h"
#include "platform/twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pelmora {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

PELMORA3::PELMORA3(PELMORA1& main) : QWidget(&main, Qt::Window), main_(main)
{
    setObjectName("PELMORA3");
    useFormFont(this);
    setWindowTitle("Coupes suivant X et Y");
    setAttribute(Qt::WA_DeleteOnClose);
    platform::setTwipsGeometry(this, 0, 0, 8400, 8280);
    // The helper creates a line edit with object name Text<i>, whose second argument is its
    // initial text, not its name, and stores it at Text[i]; `enabled` false is used for the range
    // boxes 1 to 8, true for the read-outs 9 to 12.
    auto box = [&](int i, const char* text, int l, int t, int w, bool enabled) {
        const std::string name = "Text" + std::to_string(i);
        QLineEdit* b = makeControl<QLineEdit>(this, name.c_str(), text, l, t, w, 285);
        b->setEnabled(enabled);
        Text[static_cast<std::size_t>(i)] = b;
    };
    // Upper half: I(y).
    Text[0] = nullptr;
    // Range boxes 1 to 8 start disabled because Check1 starts checked; Check1_Click enables them
    // once the automatic scale is unchecked.
    box(1, "Text1", 1200, 60, 1095, false);
    Label1 = makeControl<QLabel>(this, "Label1", shown("Coupe \xE0 X=constante"), 2400, 60, 3000, 285);
    box(2, "Text2", 5520, 60, 1095, false);
    box(4, "Text4", 0, 420, 1095, false);
    Picture1 = makeControl<platform::PictureBox>(this, "Picture1", 1200, 420, 5415, 3015);
    box(3, "Text3", 0, 3150, 1095, false);
    Command3 = makeControl<QPushButton>(this, "Command3", "Sauve", 0, 1680, 1095, 375);
    Label3 = makeControl<QLabel>(this, "Label3", "Curseur", 6720, 420, 1095, 255);
    Label7 = makeControl<QLabel>(this, "Label7", "y=", 6720, 780, 375, 255);
    // Boxes 9 and 10 are the read-out of the upper picture and boxes 11 and 12 that of the lower
    // one; readOut writes them on each mouse move.
    box(9, "Ycur", 7080, 780, 1095, true);
    Label6 = makeControl<QLabel>(this, "Label6", "z=", 6720, 1140, 375, 255);
    box(10, "Zcur", 7080, 1140, 1095, true);
    // Lower half: I(x).
    box(8, "Text8", 0, 3600, 1095, false);
    Picture2 = makeControl<platform::PictureBox>(this, "Picture2", 1200, 3600, 5415, 3015);
    box(7, "Text7", 0, 6330, 1095, false);
    Command4 = makeControl<QPushButton>(this, "Command4", "Sauve", 0, 4860, 1095, 375);
    box(5, "Text5", 1200, 6720, 1095, false);
    Label2 = makeControl<QLabel>(this, "Label2", shown("Coupe \xE0 Y=constante"), 2400, 6720, 3000, 285);
    box(6, "Text6", 5520, 6720, 1095, false);
    Label4 = makeControl<QLabel>(this, "Label4", "Curseur", 6720, 3600, 1095, 255);
    Label9 = makeControl<QLabel>(this, "Label9", "x=", 6720, 3960, 375, 255);
    box(11, "Xcur", 7080, 3960, 1095, true);
    Label8 = makeControl<QLabel>(this, "Label8", "z=", 6720, 4320, 375, 255);
    box(12, "Zcur", 7080, 4320, 1095, true);
    // Scale and commands.
    Option1 = makeControl<QRadioButton>(this, "Option1", shown("Echelle lin\xE9" "aire"), 120, 7140, 2055, 255);
    Option2 = makeControl<QRadioButton>(this, "Option2", "Echelle log", 120, 7440, 2055, 255);
    // The group makes Option1 and Option2 exclusive; the choice only reaches the record when
    // Replot is pressed.
    auto* group = new QButtonGroup(this);
    group->addButton(Option1);
    group->addButton(Option2);
    Option1->setChecked(true);
    Check1 = makeControl<QCheckBox>(this, "Check1", "Echelle auto", 2280, 7140, 1575, 255);
    Check1->setChecked(true);
    Command2 = makeControl<QPushButton>(this, "Command2", "Replot", 4080, 7080, 1095, 375);
    Command1 = makeControl<QPushButton>(this, "Command1", "Print", 5280, 7080, 1095, 375);
    // Label5 is a red warning: it appears after any edit of range boxes 1 to 8 or any click on the
    // scale options, and stays until a plot that actually draws hides it.
    Label5 = makeControl<QLabel>(this, "Label5", "Attention: Echelles fausses et curseurs justes", 2280, 7560, 4935, 285);
    QPalette red = Label5->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label5->setPalette(red);
    Label5->hide();
    // Gives the four read-out boxes their Text9 to Text12 object names.
    for (int i = 9; i <= 12; ++i)
        Text[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Text%1").arg(i));

    // Only range boxes 1 to 8 raise the warning; the read-out writes into boxes 9 to 12 do not.
    for (int i = 1; i <= 8; ++i)
        connect(Text[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this, [this] { Label5->show(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { Label5->show(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Label5->show(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    // cutLog is stored in the record before plotting, so both the plot and later read-outs use the
    // scale of the last Replot, not whatever radio button is checked now.
    connect(Command2, &QPushButton::clicked, this, [this] {
        main_.record().cutLog = Option2->isChecked() ? 1 : 0;
        PlotCutProfiles();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        // A null page means no printer page was opened, and nothing is printed.
        std::unique_ptr<platform::PageCanvas> page = platform::openPrinter(this, platform::frenchReplaceTexts());
        if (!page) return;
        page->printWindowImage(*this);
        page->endDoc();
    });
    connect(Command3, &QPushButton::clicked, this, [this] { save(1); });
    connect(Command4, &QPushButton::clicked, this, [this] { save(2); });
    // Mouse tracking makes mouseMove fire without a pressed button; `upper` tells readOut which
    // picture and which pair of read-out boxes to use, and only the two scaled coordinates are
    // used.
    for (auto [picture, upper] : {std::pair{Picture1, true}, std::pair{Picture2, false}}) {
        picture->setMouseTracking(true);
        connect(picture, &platform::PictureBox::mouseMove, this,
                [this, upper](int, int, double x, double y) { readOut(upper, x, y); });
    }
}

// values[0] is a null placeholder so values[i] lines up with Text[i]; the loop starts at 1, so it
// is never dereferenced.
void PELMORA3::fill(const CutWindowTexts& t)
{
    Label1->setText(shown(t.Label1));
    Label2->setText(shown(t.Label2));
    const std::string* values[] = {nullptr, &t.Text1, &t.Text2, &t.Text3, &t.Text4,
                                   &t.Text5, &t.Text6, &t.Text7, &t.Text8};
    for (int i = 1; i <= 8; ++i)
        platform::setBoxText(Text[static_cast<std::size_t>(i)], shown(*values[i]));
}

// Entry i of the result holds the bytes of box Text<i> for i from 1 to 8; entry 0 is left as
// default-constructed.
CutRangeTexts PELMORA3::rangeTexts() const
{
    CutRangeTexts r;
    for (int i = 1; i <= 8; ++i)
        r[static_cast<std::size_t>(i)] = bytesOf(Text[static_cast<std::size_t>(i)]->text());
    return r;
}

void PELMORA3::clearPictures()
{
    Picture1->cls();
    Picture2->cls();
}

// When the plan says not to draw, the pictures, the warning and the record stay as they were. Each
// picture gets the plan's scale, is cleared, then each point gets a circle and is joined to the
// previous one, e.g. three points give three circles and two segments; two vertical marks span the
// full height at markLow and markHigh.
void PELMORA3::PlotCutProfiles()
{
    const CutPlotPlan plan = planCutPlot(main_.record(), rangeTexts(), main_.messages());
    if (!plan.draw) return;
    auto draw = [](platform::PictureBox& picture, const ProfilePlot& plot, QColor marks) {
        picture.setScale(plot.left, plot.top, plot.right, plot.bottom);
        picture.cls();
        for (std::size_t i = 0; i < plot.points.size(); ++i) {
            const ProfilePoint& p = plot.points[i];
            if (i > 0) picture.line(plot.points[i - 1].position, plot.points[i - 1].value, p.position, p.value);
            picture.circle(p.position, p.value, plot.radius);
        }
        picture.line(plot.markLow, plot.bottom, plot.markLow, plot.top, marks);
        picture.line(plot.markHigh, plot.bottom, plot.markHigh, plot.top, marks);
    };
    draw(*Picture1, plan.upper, QColor(0, 0, 255));
    draw(*Picture2, plan.lower, QColor(255, 0, 0));
    // The warning is hidden only after both pictures are redrawn, since they now match the range
    // boxes.
    main_.messages().repaintChance();
    Label5->hide();
}

// Unchecking only re-enables the boxes and keeps their texts; checking writes the automatic ranges
// computed from the record into the boxes named by each entry, then locks boxes 1 to 8. Neither
// case replots.
void PELMORA3::Check1_Click()
{
    if (!Check1->isChecked()) {
        for (int i = 1; i <= 8; ++i)
            Text[static_cast<std::size_t>(i)]->setEnabled(true);
        return;
    }
    for (const AutoRangeText& a : automaticRanges(main_.record()))
        platform::setBoxText(Text[static_cast<std::size_t>(a.box)], shown(a.text));
    for (int i = 1; i <= 8; ++i)
        Text[static_cast<std::size_t>(i)]->setEnabled(false);
}

// The picture's current scale lets profileReadOut turn the mouse position into a channel and
// value; the upper picture follows the main window's Check_ytdv and the lower one Check_xtdv for
// the wavelength choice.
void PELMORA3::readOut(bool upper, double x, double y)
{
    platform::PictureBox& p = upper ? *Picture1 : *Picture2;
    const bool asWavelength = upper ? main_.Check_ytdv->isChecked() : main_.Check_xtdv->isChecked();
    const ProfileReadOut r = profileReadOut(x, y, p.scaleLeft(), p.scaleTop(), p.scaleWidth(), p.scaleHeight(),
                                            main_.record().cutLog != 0, asWavelength, main_.record().tof);
    platform::setBoxText(Text[upper ? 9u : 11u], shown(r.channel));
    platform::setBoxText(Text[upper ? 10u : 12u], shown(r.value));
}

// `which` is stored in pendingSave_ until the save dialog hides; prepareCutProfileSave may rewrite
// the file name box before the dialog is shown. The old hidden connection is dropped first, so
// each hide calls saveDialogHidden once, however often Sauve was pressed.
void PELMORA3::save(int which)
{
    PELMORA_sauve& dialog = main_.ensureSaveDialog();
    SaveBoxes boxes{bytesOf(dialog.Text_dirsav->text()), bytesOf(dialog.Text_fisav->text())};
    prepareCutProfileSave(main_.record(), boxes, main_.messages());
    dialog.Text_fisav->setText(shown(boxes.Text_fisav));
    pendingSave_ = which;
    disconnect(&dialog, &PELMORA_sauve::hidden, this, nullptr);
    connect(&dialog, &PELMORA_sauve::hidden, this, [this] { saveDialogHidden(); });
    dialog.show();
    dialog.raise();
}

// pendingSave_ is read and cleared first, so a later hide with no Sauve before it saves nothing;
// the profile is written only when the record marks the save as confirmed, and the callback asks
// mayReplace with the path shown in angle brackets.
void PELMORA3::saveDialogHidden()
{
    const int which = pendingSave_;
    pendingSave_ = 0;
    if (which != 0 && main_.record().saveConfirmed)
        SaveCutProfile(main_.record(), which, main_.messages(), [](const std::string& path) {
            return platform::mayReplace("<" + path + ">", path, platform::frenchReplaceTexts());
        });
}

}  // namespace pelmora
