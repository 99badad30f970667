// The file chooser: the drive list on Linux, and OK, double click, Cancel and minimising.
#include "gandrix/chooser/drag_pointers.h"
#include "gandrix/chooser/form3.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>
#include <set>

using platform::DriveWalk;
using gandrix::Form3;

namespace {
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Two mapped drives below a temporary folder: d: with a folder "data", e: without.
struct Drives {
    testsupport::TempFolder top;
    std::string d = top.file("d"), e = top.file("e");
    testsupport::ScopedEnv mapD{"SUITE_DRIVE_D", d.c_str()};
    testsupport::ScopedEnv mapE{"SUITE_DRIVE_E", e.c_str()};
    Drives()
    {
        QDir().mkpath(QString::fromStdString(d + "/data/sub/data"));
        QDir().mkpath(QString::fromStdString(e + "/other"));
        testsupport::writeFile(d + "/data/tv1234.00", "TV1234.00 title\r\n");
        testsupport::writeFile(d + "/data/tv1235.00", "TV1235.00 title\r\n");
    }
};

int indexOfLetter(const std::vector<platform::DriveEntry>& drives, char letter)
{
    for (size_t i = 0; i < drives.size(); ++i)
        if (drives[i].label.size() > 1 && drives[i].label[0] == letter && drives[i].label[1] == ':') return static_cast<int>(i);
    return -1;
}

struct HostLog {
    std::vector<std::string> fileBox;
    int plotted = 0, back = 0, minimised = 0;
    bool close = true;
    Form3* chooser = nullptr;
    std::string plottedName;
    gandrix::ChooserHost host()
    {
        return {[this](const std::string& f) { fileBox.push_back(f); },
                [this] { ++plotted; plottedName = chooser->chosenName(); },
                [this] { return close; },
                [this] { ++back; chooser->hide(); },
                [this] { ++minimised; }};
    }
};
}  // namespace

TEST(DriveList, RootMappedLettersAndHome)
{
    Drives drives;
    auto list = platform::driveEntries();
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].label, "/");
    int d = indexOfLetter(list, 'd'), e = indexOfLetter(list, 'e');
    ASSERT_GE(d, 0);
    ASSERT_GT(e, d);
    EXPECT_EQ(list[static_cast<size_t>(d)].folder, drives.d);
    EXPECT_EQ(list[static_cast<size_t>(d)].label, "d:  " + drives.d);
    EXPECT_EQ(platform::driveOfFolder(list, drives.d + "/data/sub"), d);
    EXPECT_EQ(platform::driveOfFolder(list, drives.d + "x"), platform::driveOfFolder(list, drives.top.path()));
    EXPECT_EQ(platform::driveOfFolder(list, "/"), 0);

    DriveWalk walk(list);
    EXPECT_EQ(walk.folderForDrive(d), drives.d + "/data");
    EXPECT_EQ(walk.folderForDrive(e), "");  // no data folder: the lists stay
    walk.folderShown(drives.d + "/data/sub");  // the drive's current folder moves
    EXPECT_EQ(walk.folderForDrive(d), drives.d + "/data/sub/data");
    EXPECT_EQ(walk.folderForDrive(99), "");
}

TEST(FileChooser, DoubleClickPlotsTheFileAndGoesBack)
{
    Drives drives;
    HostLog log;
    Form3 chooser;
    log.chooser = &chooser;
    chooser.setHost(log.host());
    EXPECT_EQ(chooser.windowTitle(), "Choose a file to add to graph");
    EXPECT_EQ(chooser.findChild<QLineEdit*>("Fnamtxt")->text(), "m:\\data\\tv9999.99");
    chooser.show();
    chooser.setDirPath(drives.d + "/data");
    ASSERT_TRUE(waitFor([&] { return chooser.selectFile("tv1234.00"); }));

    auto* list = chooser.findChild<QListView*>("Filelistbox");
    ASSERT_TRUE(waitFor([&] { return list->visualRect(list->currentIndex()).isValid(); }));
    QRect cell = list->visualRect(list->currentIndex());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(log.plotted, 1);
    EXPECT_EQ(log.plottedName, drives.d + "/data/tv1234.00");
    EXPECT_EQ(log.back, 1);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(log.fileBox.empty());  // the plot routine copies the name itself

    // Without the chooser's close flag the chooser stays.
    log.close = false;
    chooser.show();
    chooser.fileDoubleClicked();
    EXPECT_EQ(log.plotted, 2);
    EXPECT_EQ(log.back, 1);
}

TEST(FileChooser, OkTakesTheFileWithoutPlottingAndCancelOnlyGoesBack)
{
    Drives drives;
    HostLog log;
    Form3 chooser;
    log.chooser = &chooser;
    chooser.setHost(log.host());
    chooser.show();
    chooser.setDirPath(drives.d + "/data");
    ASSERT_TRUE(waitFor([&] { return chooser.selectFile("tv1235.00"); }));
    chooser.fileClicked();
    EXPECT_EQ(chooser.chosenName(), drives.d + "/data/tv1235.00");

    chooser.findChild<QPushButton*>("Filokcmd")->click();
    ASSERT_EQ(log.fileBox.size(), 1u);
    EXPECT_EQ(log.fileBox[0], drives.d + "/data/tv1235.00");
    EXPECT_EQ(log.plotted, 0);
    EXPECT_EQ(log.back, 1);

    chooser.findChild<QPushButton*>("Filcclcmd")->click();
    EXPECT_EQ(log.back, 2);
    EXPECT_EQ(log.fileBox.size(), 1u);

    // OK with nothing selected gives the folder and a separator; reading it fails later.
    chooser.setDirPath(drives.d);
    chooser.okClicked();
    EXPECT_EQ(log.fileBox.back(), drives.d + "/");
}

TEST(FileChooser, ChoosingADriveGoesToItsDataFolderOrStays)
{
    Drives drives;
    Form3 chooser;
    auto* drivebox = chooser.findChild<QComboBox*>("Drivebox");
    const auto list = platform::driveEntries();
    int d = indexOfLetter(list, 'd'), e = indexOfLetter(list, 'e');
    ASSERT_GE(e, 0);
    chooser.setDirPath(drives.e + "/other");
    EXPECT_EQ(drivebox->currentIndex(), e);

    chooser.driveChanged(d);
    EXPECT_EQ(chooser.dirPath(), drives.d + "/data");
    EXPECT_EQ(drivebox->currentIndex(), d);

    drivebox->setCurrentIndex(e);  // e: has no folder "data" below its current folder
    chooser.driveChanged(e);
    EXPECT_EQ(chooser.dirPath(), drives.d + "/data");
    EXPECT_EQ(drivebox->currentIndex(), d);
}

// The folder list of a chooser, and whether it shows a given folder selected and in view.
struct FolderList {
    QTreeView* dirbox;
    QFileSystemModel* model;
    explicit FolderList(Form3& chooser)
        : dirbox(chooser.findChild<QTreeView*>("Dirbox")), model(qobject_cast<QFileSystemModel*>(dirbox->model()))
    {
    }
    bool shows(const std::string& folder) const
    {
        const QModelIndex at = dirbox->currentIndex();
        return at.isValid() && model->filePath(at).toStdString() == folder && dirbox->isExpanded(at.parent()) &&
               dirbox->visualRect(at).intersects(dirbox->viewport()->rect());
    }
};

TEST(FileChooser, TheFolderListShowsTheCurrentFolderWhenShown)
{
    // Set while hidden, as at start-up: once shown, the folder list is open down to the
    // folder and shows it selected and in view.
    testsupport::TempFolder top;  // on the root drive, a few levels down
    const std::string folder = top.file("a/b/c");
    QDir().mkpath(QString::fromStdString(folder));
    Form3 chooser;
    FolderList list(chooser);
    ASSERT_NE(list.model, nullptr);
    // The folders on the way down, as the model reports them read.
    std::set<std::string> waiting;
    for (QDir up(QString::fromStdString(folder)); up.cdUp() && !up.isRoot();) waiting.insert(up.path().toStdString());
    QObject::connect(list.model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& path) { waiting.erase(QDir::cleanPath(path).toStdString()); });
    chooser.setDirPath(folder);
    chooser.show();
    ASSERT_TRUE(waitFor([&] { return list.shows(folder); }));
    // Still so once every folder on the way has been read (and sorted), whatever the order.
    ASSERT_TRUE(waitFor([&] { return waiting.empty(); }));
    EXPECT_TRUE(waitFor([&] { return list.shows(folder); }));
}

TEST(FileChooser, TheFolderListKeepsTheCurrentFolderInViewWhenFoldersAboveItGo)
{
    // Other programs add and remove folders beside the current one's way while the list is
    // shown; the rows above it move, and the list follows.
    testsupport::TempFolder top;
    const std::string folder = top.file("x/c");
    QDir().mkpath(QString::fromStdString(folder));
    std::vector<std::string> above;
    for (char name = 'a'; name <= 'h'; ++name) above.push_back(top.file(std::string(1, name)));
    for (const auto& f : above) QDir().mkpath(QString::fromStdString(f));
    Form3 chooser;
    FolderList list(chooser);
    chooser.setDirPath(folder);
    chooser.show();
    auto allThere = [&] {
        for (const auto& f : above)
            if (!list.model->index(QString::fromStdString(f)).isValid()) return false;
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return allThere() && list.shows(folder); }));
    // The current folder at the top of the list, with the folders that go above it.
    const QModelIndex at = list.dirbox->currentIndex();
    list.dirbox->scrollTo(at, QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(list.shows(folder));
    for (const auto& f : above) QDir().rmdir(QString::fromStdString(f));
    auto allGone = [&] {
        for (const auto& f : above)
            if (list.model->index(QString::fromStdString(f)).isValid()) return false;
        return true;
    };
    ASSERT_TRUE(waitFor(allGone));  // as the model reports them
    EXPECT_TRUE(waitFor([&] { return list.shows(folder); }));
}

TEST(FileChooser, MinimisingMinimisesTheViewerInstead)
{
    HostLog log;
    Form3 chooser;
    log.chooser = &chooser;
    chooser.setHost(log.host());
    chooser.show();
    chooser.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(waitFor([&] { return log.minimised > 0; }));
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(waitFor([&] { return !(chooser.windowState() & Qt::WindowMinimized); }));
    EXPECT_EQ(log.minimised, 1);
}

TEST(FileChooser, ADraggedFileCarriesItsNameAndItsUrl)
{
    Drives drives;
    Form3 chooser;
    chooser.setDragFormat("application/x-test-chooser-file");
    chooser.setDirPath(drives.d + "/data");
    ASSERT_TRUE(waitFor([&] { return chooser.selectFile("tv1234.00"); }));
    auto* list = chooser.findChild<QListView*>("Filelistbox");
    std::unique_ptr<QMimeData> data(list->model()->mimeData({list->currentIndex()}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-test-chooser-file").toStdString(), drives.d + "/data/tv1234.00");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), drives.d + "/data/tv1234.00");
    EXPECT_TRUE(list->dragEnabled());
}

TEST(FileChooser, OneClickSelectsAFolderADoubleClickOpensIt)
{
    Drives drives;
    Form3 chooser;
    FolderList list(chooser);
    chooser.setDirPath(drives.d + "/data");
    chooser.show();
    const QModelIndex sub = list.model->index(QString::fromStdString(drives.d + "/data/sub"));
    ASSERT_TRUE(sub.isValid());
    ASSERT_TRUE(waitFor([&] {
        list.dirbox->scrollTo(sub);
        return list.dirbox->visualRect(sub).isValid() && list.dirbox->visualRect(sub).intersects(list.dirbox->viewport()->rect());
    }));
    const QPoint at = list.dirbox->visualRect(sub).center();

    QTest::mouseClick(list.dirbox->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list.dirbox->currentIndex(), sub);          // selected
    EXPECT_EQ(chooser.dirPath(), drives.d + "/data");     // not opened: the file list stays
    ASSERT_TRUE(waitFor([&] { return chooser.selectFile("tv1234.00"); }));

    QTest::mouseDClick(list.dirbox->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(chooser.dirPath(), drives.d + "/data/sub");
    EXPECT_TRUE(waitFor([&] { return chooser.fileListReady(); }));
    EXPECT_FALSE(chooser.selectFile("tv1234.00"));
}

TEST(FileChooser, ADraggedFileShowsOnePointerOverTheGraphAndAnotherOffIt)
{
    Drives drives;
    Form3 chooser;
    chooser.setDragFormat("application/x-test-chooser-file");
    chooser.setDirPath(drives.d + "/data");
    EXPECT_EQ(chooser.fileDrag(), nullptr);  // nothing selected, nothing to drag
    ASSERT_TRUE(waitFor([&] { return chooser.selectFile("tv1234.00"); }));
    std::unique_ptr<QDrag> drag(chooser.fileDrag());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->data("application/x-test-chooser-file").toStdString(), drives.d + "/data/tv1234.00");

    // Over the graph the drop is taken (the graph accepts the proposed copy); elsewhere it is refused.
    const QImage over = gandrix::dragPointerOverGraph().toImage();
    const QImage off = gandrix::dragPointerOffGraph().toImage();
    EXPECT_NE(over, off);
    EXPECT_EQ(drag->dragCursor(Qt::CopyAction).toImage(), over);
    EXPECT_EQ(drag->dragCursor(Qt::MoveAction).toImage(), over);
    EXPECT_EQ(drag->dragCursor(Qt::IgnoreAction).toImage(), off);
    // Both are drawn, 32 pixels square, and neither is blank.
    for (const QImage& image : {over, off}) {
        EXPECT_EQ(image.size(), QSize(32, 32));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 200);
    }
}
