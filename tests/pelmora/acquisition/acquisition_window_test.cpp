// The acquisition dialogue's window: its controls, a read-out over the simulated electronics seen
// through the window, and the main window closed in the middle of one.
#include "pelmora/pelmora_orc.h"
#include "platform/ieee488_simulator.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using pelmora::MapRecord;
using pelmora::PELMORA_orc;

struct Seen {
    bool encours = false;
    bool buttons = false;
};

struct Window {
    MapRecord record;
    QPointer<QWidget> main = new QWidget;
    platform::SimulatedIeee488Board* board = nullptr;
    QPointer<PELMORA_orc> dialog;
    std::vector<std::string> acquired;
    bool closing = false;

    Window()
    {
        record.acquisition = {1000, 13, 0, 13, 128, 128, 6, 0, 1};
        record.resizeMap(2, 2);
        auto simulated = std::make_unique<platform::SimulatedIeee488Board>();
        simulated->fillWithPeak();
        board = simulated.get();
        pelmora::AcquisitionHost host;
        host.mapAcquired = [this](const std::string& text2) { acquired.push_back(text2); };
        host.fileReadRunning = [] { return false; };
        host.closing = [this] { return closing; };
        dialog = new PELMORA_orc(record, host, main, std::move(simulated));
        dialog->showModeless();
    }
    ~Window() { delete main; }
};

TEST(AcquisitionWindow, EveryControlHasItsName)
{
    Window w;
    for (const char* name :
         {"Label7", "Text_timeout", "Label8", "Text_eoi1", "Text_eoi2", "Label9", "Text_eol", "Command_inieee",
          "Command_cleartext", "Text_suivi", "Label_timeout", "Label6", "Text_ncarte", "Text_comande",
          "Command_envoyer", "Command_lire", "Option_wonly", "Option_wr", "Label5", "Text_ncartedma", "Label2",
          "Text_pointx", "Label3", "Text_pointy", "Label1", "Text_decalage", "Label4", "Combo_decalage",
          "Command_litplot", "Label_pb", "Label_encours"})
        EXPECT_NE(w.dialog->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(w.dialog->windowTitle(), "Dialogue Orchane");
    EXPECT_EQ(w.dialog->Text_timeout->text(), " 1000");
    EXPECT_EQ(w.dialog->Text_ncartedma->text(), "6");
    EXPECT_EQ(w.dialog->Combo_decalage->currentText(), "1 bit");
    EXPECT_EQ(w.dialog->Combo_decalage->count(), 4);
    EXPECT_FALSE(w.dialog->Label_pb->isVisibleTo(w.dialog));

    w.dialog->Text_pointx->setText("2049");
    EXPECT_TRUE(w.dialog->Label_pb->isVisibleTo(w.dialog));
    w.dialog->Text_pointx->setText("128");
    EXPECT_FALSE(w.dialog->Label_pb->isVisibleTo(w.dialog));
}

// A slip in a point box changes nothing while typed; "Lit / Plot" logs it by name and reads nothing.
TEST(AcquisitionWindow, ASlipInAPointBoxIsLoggedAndNothingIsRead)
{
    Window w;
    w.dialog->Text_pointy->setText("12O");
    EXPECT_FALSE(w.dialog->Label_pb->isVisibleTo(w.dialog));
    EXPECT_EQ(w.record.acquisition.pointsY, 128);
    w.dialog->Command_litplot->click();
    EXPECT_TRUE(w.dialog->Text_suivi->toPlainText().endsWith(
        QString::fromLatin1("\n Pb : Nb de points en Y \xAB 12O \xBB n'est pas un nombre")))
        << w.dialog->Text_suivi->toPlainText().toStdString();
    EXPECT_EQ(w.dialog->Text_pointy->text(), "12O");
    EXPECT_TRUE(w.dialog->Command_litplot->isEnabled());
    EXPECT_TRUE(w.acquired.empty());
    EXPECT_EQ(w.record.nx(), 2);
}

TEST(AcquisitionWindow, AReadOutShowsItsLabelsDisablesTheButtonsAndFillsTheMap)
{
    Window w;
    std::vector<Seen> seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        seen.push_back({w.dialog->Label_encours->isVisibleTo(w.dialog), w.dialog->Command_litplot->isEnabled()});
    });
    watcher.start(0);
    w.dialog->Command_litplot->click();
    watcher.stop();

    ASSERT_EQ(w.acquired.size(), 1u);
    EXPECT_EQ(w.acquired[0].rfind(" Min = 10   Max = 910   en  X= 60  et Y= 70", 0), 0u);
    EXPECT_EQ(w.record.nx(), 128);
    EXPECT_EQ(w.record.map.at(60, 70), 910);
    bool busySeen = false;
    for (const Seen& s : seen)
        busySeen = busySeen || (s.encours && !s.buttons);
    EXPECT_TRUE(busySeen);
    EXPECT_TRUE(w.dialog->Command_litplot->isEnabled());
    EXPECT_FALSE(w.dialog->Label_encours->isVisibleTo(w.dialog));
    QString log = w.dialog->Text_suivi->toPlainText();
    EXPECT_TRUE(log.startsWith("Affichage\n\nS=,1  (pour carte 6)\nS=,1\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Erreur 32 : Successful transfert ended with EOI")) << log.toStdString();
    EXPECT_EQ(w.board->shift(), 1);
}

TEST(AcquisitionWindow, ClosingTheMainWindowMidReadOutStopsIt)
{
    Window w;
    int fires = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (++fires == 2) {
            w.closing = true;
            w.main->close();
            w.main->deleteLater();
        }
    });
    watcher.start(0);
    w.dialog->Command_litplot->click();
    watcher.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.acquired.empty());
    EXPECT_EQ(w.record.nx(), 2);
    EXPECT_TRUE(w.main.isNull());
    EXPECT_TRUE(w.dialog.isNull());
}

TEST(AcquisitionWindow, TheInstalledParameterFileGivesTheDesignSettings)
{
    pelmoratest::MainWindow w;
    w.window->Command12->click();
    PELMORA_orc* dialog = w.window->acquisitionDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        QLineEdit* box;
        const char* text;
    } cases[] = {
        {dialog->Text_timeout, " 1000"}, {dialog->Text_eoi1, " 13"},    {dialog->Text_eoi2, " 0"},
        {dialog->Text_eol, " 13"},       {dialog->Text_pointx, " 128"}, {dialog->Text_pointy, " 128"},
        {dialog->Text_ncartedma, "6"},   {dialog->Text_decalage, " 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.box->text().toStdString(), c.text) << c.box->objectName().toStdString();
    EXPECT_EQ(dialog->Combo_decalage->currentIndex(), 0);
}

TEST(AcquisitionWindow, FromTheMainWindowAReadOutIsPlottedAndItsSettingsSavedAtExit)
{
    testsupport::ScopedEnv simulated("SUITE_IEEE488", "simulated");
    pelmoratest::MainWindow w;
    w.window->Command12->click();
    PELMORA_orc* dialog = w.window->acquisitionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Text_ncartedma->text(), "6");
    dialog->Text_ncartedma->setText("6");
    dialog->Combo_decalage->setCurrentIndex(3);
    emit dialog->Combo_decalage->activated(3);
    dialog->Command_litplot->click();
    EXPECT_EQ(w.window->Text2->toPlainText().toStdString(), " Min = 10   Max = 910   en  X= 60  et Y= 70");
    EXPECT_EQ(w.window->record().mapLoaded, 1);
    EXPECT_EQ(w.window->record().nx(), 128);
    EXPECT_NE(w.cellColour(60, 70), w.cellColour(1, 1));   // the peak drawn by the linear plot

    // The same dialog shows again; closing the main window closes it and saves the settings.
    w.window->Command12->click();
    EXPECT_EQ(w.window->acquisitionDialog(), dialog);
    QPointer<PELMORA_orc> watched = dialog;
    w.window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    std::string saved = testsupport::readFile(w.folder.file("pelmora.par"));
    EXPECT_NE(saved.find(" 128 \r\n 128 \r\n 6 \r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.substr(saved.size() - 5), " 3 \r\n");
}

}  // namespace
