// The acquisition dialogue's window: its controls, and each event handed to the session with the
// boxes taken before and shown after.
#include "pelmora/pelmora_orc.h"

#include "pelmora/pelmora1.h"
#include "platform/latin1.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace pelmora {

// The session and what it works with live apart from the window, so that an operation that lets
// the window system run can outlive a window closed meanwhile.
struct PELMORA_orc::Shared : AcquisitionView {
    // The QPointer becomes null once the widget is destroyed, while `closed` is set earlier by
    // closeEvent, so both are checked.
    QPointer<PELMORA_orc> window;
    bool closed = false;
    AcquisitionHost host;
    MainTexts mainTexts;
    std::unique_ptr<platform::Ieee488Driver> driver;
    // The session is declared after the driver and mainTexts, which it was built with references
    // to, so it is destroyed before them.
    std::unique_ptr<AcquisitionSession> session;

    // A false result tells the session to stop. The checks are repeated after processEvents
    // because the window or the main window may be closed while events run.
    bool repaint() override
    {
        if (!window || closed || (host.closing && host.closing()))
            return false;
        window->showBoxes();
        QCoreApplication::processEvents();
        return !window.isNull() && !closed && !(host.closing && host.closing());
    }
    // With no callback set, no file read is reported as running.
    bool fileReadRunning() const override { return host.fileReadRunning && host.fileReadRunning(); }
    // Forwards the end-of-read text the session left in mainTexts.Text2, and only while the window
    // is still open.
    void mapAcquired() override
    {
        if (window && !closed && host.mapAcquired)
            host.mapAcquired(mainTexts.Text2);
    }
};

namespace {

QString text(const std::string& bytes) { return platform::shown(bytes); }

// The log as the box shows it: CR LF breaks the line.
QString logText(const std::string& bytes)
{
    // Drops the CR of each CR LF pair so the plain-text box gets LF line breaks, e.g. "a\r\nb"
    // becomes "a\nb"; a lone CR is kept.
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        lines += bytes[i];
    }
    return platform::shown(lines);
}

// Inverse of logText: a CR goes before every LF, e.g. "a\nb" becomes "a\r\nb", which is the form
// the session keeps in its log.
std::string logBytes(const QString& shown)
{
    std::string lines = platform::bytesOf(shown);
    std::string bytes;
    for (char c : lines) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// The label starts hidden; showBoxes sets its visibility from the session's flags.
QLabel* redLabel(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h)
{
    auto* label = platform::makeControl<QLabel>(parent, name, caption, l, t, w, h);
    label->setStyleSheet("color: #FF0000;");
    label->hide();
    return label;
}

}  // namespace

// Shared is built first and the session is built over references into it, so Shared must outlive
// every call into the session; run and the combo handler keep a copy of the pointer for that.
PELMORA_orc::PELMORA_orc(MapRecord& record, AcquisitionHost host, QWidget* main,
                         std::unique_ptr<platform::Ieee488Driver> driver)
    : QWidget(main, Qt::Window), shared_(std::make_shared<Shared>())
{
    setObjectName("PELMORA_orc");
    setAttribute(Qt::WA_DeleteOnClose);
    useFormFont(this);
    setWindowTitle("Dialogue Orchane");
    shared_->window = this;
    shared_->host = std::move(host);
    // A null driver is replaced by the one makeIeee488Driver creates.
    shared_->driver = driver ? std::move(driver) : platform::makeIeee488Driver();
    shared_->session = std::make_unique<AcquisitionSession>(record, shared_->mainTexts, *shared_->driver, *shared_);
    buildControls();
    // The boxes start from what the new session holds.
    showBoxes();
}

PELMORA_orc::~PELMORA_orc() = default;

AcquisitionSession& PELMORA_orc::session() { return *shared_->session; }

void PELMORA_orc::buildControls()
{
    using platform::makeControl;
    platform::setTwipsGeometry(this, 0, 0, 9015, 6615);
    Label7 = makeControl<QLabel>(this, "Label7", "Time out (ms) :", 120, 150, 2880, 285);
    Text_timeout = makeControl<QLineEdit>(this, "Text_timeout", "1000", 3000, 120, 855, 285);
    Label8 = makeControl<QLabel>(this, "Label8", "Fin de commande (code ascii) :", 120, 510, 2880, 285);
    Text_eoi1 = makeControl<QLineEdit>(this, "Text_eoi1", "13", 3000, 480, 855, 285);
    Text_eoi2 = makeControl<QLineEdit>(this, "Text_eoi2", "none", 3960, 480, 855, 285);
    Label9 = makeControl<QLabel>(this, "Label9", "Fin de lecture (code ascii) :", 120, 870, 2880, 285);
    Text_eol = makeControl<QLineEdit>(this, "Text_eol", "13", 3000, 840, 855, 285);
    Command_inieee = makeControl<QPushButton>(this, "Command_inieee", "Init", 5160, 120, 1215, 375);
    Command_cleartext =
        makeControl<QPushButton>(this, "Command_cleartext", "Effacer l'affichage", 5160, 600, 1815, 375);
    Label_timeout = redLabel(this, "Label_timeout", "Time Out", 7200, 600, 1095, 375);

    Frame1 = makeControl<QGroupBox>(this, "Frame1", 120, 1320, 4455, 1935);
    Frame1->setTitle("Envoyer / Lire");
    Label6 = makeControl<QLabel>(Frame1, "Label6", QString::fromLatin1("N\xB0 carte Ieee :"), 120, 330, 1455, 285);
    Text_ncarte = makeControl<QLineEdit>(Frame1, "Text_ncarte", "5", 1680, 300, 615, 285);
    Text_comande = makeControl<QLineEdit>(Frame1, "Text_comande", QString::fromLatin1("Commande \xE0 envoyer"), 120,
                                          720, 4215, 285);
    Command_envoyer = makeControl<QPushButton>(Frame1, "Command_envoyer", "Envoyer", 120, 1260, 1095, 375);
    Command_lire = makeControl<QPushButton>(Frame1, "Command_lire", "Lire", 1320, 1260, 1095, 375);
    Option_wonly = makeControl<QRadioButton>(Frame1, "Option_wonly", "W Only", 2640, 1200, 1095, 255);
    Option_wr = makeControl<QRadioButton>(Frame1, "Option_wr", "W/R", 2640, 1500, 1095, 255);
    Option_wr->setChecked(true);

    Frame2 = makeControl<QGroupBox>(this, "Frame2", 4680, 1320, 4215, 3255);
    Frame2->setTitle(QString::fromLatin1("Lecture m\xE9moire DMA + Plot"));
    Label5 = makeControl<QLabel>(Frame2, "Label5", QString::fromLatin1("N\xB0 Carte Ieee"), 120, 330, 2295, 285);
    Text_ncartedma = makeControl<QLineEdit>(Frame2, "Text_ncartedma", "6", 2520, 300, 735, 285);
    Label2 = makeControl<QLabel>(Frame2, "Label2", "Nb de points en X :", 120, 690, 2295, 285);
    Text_pointx = makeControl<QLineEdit>(Frame2, "Text_pointx", "128", 2520, 660, 735, 285);
    Label3 = makeControl<QLabel>(Frame2, "Label3", "Nb de points en Y :", 120, 1050, 2295, 285);
    Text_pointy = makeControl<QLineEdit>(Frame2, "Text_pointy", "128", 2520, 1020, 735, 285);
    Label1 = makeControl<QLabel>(Frame2, "Label1", QString::fromLatin1("D\xE9" "calage du z\xE9ro :"), 120, 1410, 2295,
                                 285);
    Text_decalage = makeControl<QLineEdit>(Frame2, "Text_decalage", "0", 2520, 1380, 735, 285);
    Label4 = makeControl<QLabel>(Frame2, "Label4", QString::fromLatin1("D\xE9" "calage des donn\xE9" "es en m\xE9moire :"),
                                 120, 1740, 2295, 495);
    Label4->setWordWrap(true);
    Combo_decalage = makeControl<QComboBox>(Frame2, "Combo_decalage", 2520, 1740, 1335, 315);
    Command_litplot = makeControl<QPushButton>(Frame2, "Command_litplot", "Lit / Plot", 120, 2340, 1455, 375);
    Label_encours = redLabel(Frame2, "Label_encours", "Lecture en Cours", 1680, 2400, 1695, 375);
    Label_pb = redLabel(Frame2, "Label_pb", "Trop de points (>262144) ou pas assez (<1)", 120, 2820, 3975, 375);

    Text_suivi = makeControl<QPlainTextEdit>(this, "Text_suivi", 120, 3360, 4455, 3135);
    Text_suivi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Each button runs the matching session operation through run, which copies the boxes in
    // before and shows them after.
    connect(Command_inieee, &QPushButton::clicked, this, [this] { run(&AcquisitionSession::Command_inieee_Click); });
    connect(Command_envoyer, &QPushButton::clicked, this, [this] { run(&AcquisitionSession::Command_envoyer_Click); });
    connect(Command_lire, &QPushButton::clicked, this, [this] { run(&AcquisitionSession::Command_lire_Click); });
    connect(Command_cleartext, &QPushButton::clicked, this,
            [this] { run(&AcquisitionSession::Command_cleartext_Click); });
    connect(Command_litplot, &QPushButton::clicked, this, [this] { run(&AcquisitionSession::Command_litplot_Click); });
    // The showing_ test lets only user edits call pointBoxChanged; without it, each write made by
    // showBoxes would re-enter the session.
    for (QLineEdit* box : {Text_pointx, Text_pointy, Text_decalage}) {
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (!showing_)
                run(&AcquisitionSession::pointBoxChanged);
        });
    }
    // activated fires only on a user choice; this follows the same keep, take, call and show steps
    // as run, but passes the chosen index.
    connect(Combo_decalage, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        std::shared_ptr<Shared> keep = shared_;
        takeBoxes();
        keep->session->Combo_decalage_Click(index);
        if (keep->window)
            showBoxes();
    });
}

// The combo is empty only before the first showing, so its items are added and Form_Load runs once
// per window; later calls just bring the window forward.
void PELMORA_orc::showModeless()
{
    if (Combo_decalage->count() == 0) {
        showing_ = true;
        for (const char* item : kShiftItems)
            Combo_decalage->addItem(item);
        showing_ = false;
        run(&AcquisitionSession::Form_Load);
    }
    show();
    raise();
    activateWindow();
}

// Copies every input into the session's boxes so an operation sees the user's latest edits; the
// log is turned back into CR LF lines.
void PELMORA_orc::takeBoxes()
{
    AcquisitionBoxes& b = shared_->session->boxes;
    b.Text_timeout = platform::bytesOf(Text_timeout->text());
    b.Text_eoi1 = platform::bytesOf(Text_eoi1->text());
    b.Text_eoi2 = platform::bytesOf(Text_eoi2->text());
    b.Text_eol = platform::bytesOf(Text_eol->text());
    b.Text_suivi = logBytes(Text_suivi->toPlainText());
    b.Text_ncarte = platform::bytesOf(Text_ncarte->text());
    b.Text_comande = platform::bytesOf(Text_comande->text());
    b.Option_wr = Option_wr->isChecked();
    b.Text_ncartedma = platform::bytesOf(Text_ncartedma->text());
    b.Text_pointx = platform::bytesOf(Text_pointx->text());
    b.Text_pointy = platform::bytesOf(Text_pointy->text());
    b.Text_decalage = platform::bytesOf(Text_decalage->text());
    b.Combo_decalage = Combo_decalage->currentIndex();
}

// Texts are written only when they differ, so unchanged boxes keep their cursor and emit nothing.
// The combo index is applied only when it is below the item count, so before the first showing it
// is left alone. The log scrolls to its end only when it changed, and the four action buttons are
// enabled or disabled together.
void PELMORA_orc::showBoxes()
{
    const AcquisitionBoxes& b = shared_->session->boxes;
    showing_ = true;
    auto set = [](QLineEdit* box, const std::string& bytes) {
        if (box->text() != text(bytes))
            box->setText(text(bytes));
    };
    set(Text_timeout, b.Text_timeout);
    set(Text_eoi1, b.Text_eoi1);
    set(Text_eoi2, b.Text_eoi2);
    set(Text_eol, b.Text_eol);
    set(Text_ncarte, b.Text_ncarte);
    set(Text_comande, b.Text_comande);
    set(Text_ncartedma, b.Text_ncartedma);
    set(Text_pointx, b.Text_pointx);
    set(Text_pointy, b.Text_pointy);
    set(Text_decalage, b.Text_decalage);
    (b.Option_wr ? Option_wr : Option_wonly)->setChecked(true);
    if (Combo_decalage->currentIndex() != b.Combo_decalage && b.Combo_decalage < Combo_decalage->count())
        Combo_decalage->setCurrentIndex(b.Combo_decalage);
    QString log = logText(b.Text_suivi);
    if (Text_suivi->toPlainText() != log) {
        Text_suivi->setPlainText(log);
        Text_suivi->verticalScrollBar()->setValue(Text_suivi->verticalScrollBar()->maximum());
    }
    Label_timeout->setVisible(b.Label_timeout);
    Label_pb->setVisible(b.Label_pb);
    Label_encours->setVisible(b.Label_encours);
    for (QPushButton* button : {Command_litplot, Command_lire, Command_inieee, Command_envoyer})
        button->setEnabled(b.buttonsEnabled);
    showing_ = false;
}

// An operation may process events that destroy the window; the copied pointer keeps Shared and the
// session alive until it returns, and the boxes are shown again only if the window still exists.
void PELMORA_orc::run(void (AcquisitionSession::*operation)())
{
    // Keeps the session alive for the whole operation, whatever the window system does meanwhile.
    std::shared_ptr<Shared> keep = shared_;
    takeBoxes();
    ((*keep->session).*operation)();
    if (keep->window)
        showBoxes();
}

// Setting `closed` makes the next repaint return false, which stops an operation under way; the
// accepted close then lets the window delete itself.
void PELMORA_orc::closeEvent(QCloseEvent* e)
{
    shared_->closed = true;
    e->accept();
}

}  // namespace pelmora
