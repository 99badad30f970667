// The viewer's file chooser window.
#include "form3.h"

#include "drag_pointers.h"
#include "platform/fonts.h"
#include "platform/system.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDrag>
#include <QEvent>
#include <QShowEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QWindowStateChangeEvent>

namespace gandrix {

namespace {
// The files of a folder; a drag of one carries its URL and, under the chooser's own format,
// its full name.
class ChooserFileModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    // Empty means no extra entry is added to a drag; set through Form3::setDragFormat. Otherwise
    // it is the MIME type under which the full path of the first dragged file travels, as bytes in
    // the local 8-bit encoding.
    QString dragFormat;
    // Starts from the base model's data (the URL list) and adds the chooser's own entry only for
    // the first index. A null result from the base model is passed on unchanged.
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QMimeData* data = QFileSystemModel::mimeData(indexes);
        if (data && !dragFormat.isEmpty() && !indexes.isEmpty())
            data->setData(dragFormat, filePath(indexes.first()).toLocal8Bit());
        return data;
    }
};

// The file list, whose drags show the chooser's own pointers.
class ChooserFileList : public QListView {
public:
    // The chooser is not owned here; Form3 also passes itself as the parent, so it outlives the
    // list.
    ChooserFileList(Form3* chooser, QWidget* parent) : QListView(parent), chooser_(chooser) {}

protected:
    // Replaces the view's own drag with the one Form3::fileDrag builds, which carries the page
    // pointers and offers copy as the default action. When fileDrag returns null, no drag starts.
    void startDrag(Qt::DropActions supportedActions) override
    {
        if (QDrag* drag = chooser_->fileDrag()) drag->exec(supportedActions, Qt::CopyAction);
    }

private:
    Form3* chooser_;
};

// Paired with fromDisplay: paths are held as std::string in the local 8-bit encoding and become
// QString only at the widgets and models.
QString toDisplay(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string fromDisplay(const QString& s)
{
    QByteArray b = s.toLocal8Bit();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
}  // namespace

// The combobox entries follow the order of walk_.drives(), so a combobox index is also an index
// into drives(); setDirPath relies on this. The current directory is opened last, because
// setDirPath needs every widget and model to exist.
Form3::Form3(ChooserHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)), walk_(platform::driveEntries())
{
    setObjectName("Form3");
    platform::setFormFont(this);
    setWindowTitle("Choose a file to add to graph");
    resize(300, 380);

    drivebox_ = new QComboBox(this);
    drivebox_->setObjectName("Drivebox");
    for (const auto& d : walk_.drives()) drivebox_->addItem(toDisplay(d.label));

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // The folder model watches from the top. The tree's visible root is narrowed to the chosen
    // drive's folder in setDirPath.
    folders_->setRootPath("/");
    dirbox_ = new QTreeView(this);
    dirbox_->setObjectName("Dirbox");
    dirbox_->setModel(folders_);
    // Only the name column stays; size, type and date are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c) dirbox_->hideColumn(c);
    dirbox_->header()->hide();

    files_ = new ChooserFileModel(this);
    files_->setFilter(QDir::Files);
    filelistbox_ = new ChooserFileList(this, this);
    filelistbox_->setObjectName("Filelistbox");
    filelistbox_->setModel(files_);
    filelistbox_->setSelectionMode(QAbstractItemView::SingleSelection);
    filelistbox_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Dragged files leave as a list of URLs, which the graph box takes as a dropped file.
    filelistbox_->setDragEnabled(true);
    filelistbox_->setDragDropMode(QAbstractItemView::DragOnly);

    // Placeholder text, overwritten with the full name on the first file click.
    fnamtxt_ = new QLineEdit("m:\\data\\tv9999.99", this);
    fnamtxt_->setObjectName("Fnamtxt");
    filokcmd_ = new QPushButton("OK", this);
    filokcmd_->setObjectName("Filokcmd");
    filcclcmd_ = new QPushButton("Cancel", this);
    filcclcmd_->setObjectName("Filcclcmd");

    auto* grid = new QGridLayout(this);
    grid->addWidget(drivebox_, 0, 0, 1, 2);
    grid->addWidget(dirbox_, 1, 0, 1, 2);
    grid->addWidget(filelistbox_, 2, 0, 1, 2);
    grid->addWidget(fnamtxt_, 3, 0, 1, 2);
    grid->addWidget(filokcmd_, 4, 0);
    grid->addWidget(filcclcmd_, 4, 1);

    connect(files_, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        // Only the report for the current folder counts. setDirPath clears loadedFolder_ first, so
        // fileListReady stays false until the new folder's list has finished loading.
        if (folder == toDisplay(dirPath_)) loadedFolder_ = folder;
    });
    // The folders are read in the background and change on disk: whatever the model reports
    // (folders added, removed, moved, sorted), the list is opened down to the current folder
    // again and brings it back into view, once the model's report is complete.
    connect(folders_, &QAbstractItemModel::rowsInserted, this, [this] { followCurrentFolderLater(); });
    connect(folders_, &QAbstractItemModel::rowsRemoved, this, [this] { followCurrentFolderLater(); });
    connect(folders_, &QAbstractItemModel::rowsMoved, this, [this] { followCurrentFolderLater(); });
    connect(folders_, &QAbstractItemModel::layoutChanged, this, [this] { followCurrentFolderLater(); });
    connect(folders_, &QAbstractItemModel::modelReset, this, [this] { followCurrentFolderLater(); });
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] { followCurrentFolderLater(); });
    // Once the user opens folders or scrolls the list himself, it stays where he put it.
    connect(dirbox_, &QTreeView::expanded, this, [this] {
        // showCurrentFolder's own expand calls emit expanded too; without the openingToCurrent_
        // guard, following would switch itself off.
        if (!openingToCurrent_) followCurrent_ = false;
    });
    // actionTriggered comes only from user scrolling, not from scrollTo, so the automatic scroll
    // keeps following on.
    connect(dirbox_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { followCurrent_ = false; });
    // activated fires only on a user choice, not when setCurrentIndex changes the combobox in
    // code.
    connect(drivebox_, &QComboBox::activated, this, [this](int index) { driveChanged(index); });
    // One click selects a folder, a double click opens it: the file list follows.
    connect(dirbox_, &QTreeView::pressed, this, [this] { followCurrent_ = false; });
    connect(dirbox_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { setDirPath(fromDisplay(folders_->filePath(index))); });
    connect(filelistbox_, &QListView::pressed, this, [this] { fileClicked(); });
    connect(filelistbox_, &QListView::clicked, this, [this] { fileClicked(); });
    connect(filelistbox_, &QListView::doubleClicked, this, [this] { fileDoubleClicked(); });
    connect(filokcmd_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(filcclcmd_, &QPushButton::clicked, this, [this] { cancelClicked(); });

    setDirPath(platform::currentDirectory());
}

// files_ is created as a ChooserFileModel in the constructor, which is what this cast assumes.
void Form3::setDragFormat(const QString& mimeType) { static_cast<ChooserFileModel*>(files_)->dragFormat = mimeType; }

// An empty or missing folder leaves every list as it was. The path is cleaned, so "C:/data/../tv"
// becomes "C:/tv". Then the drive is picked, unless driveChanged has already set it, the tree is
// rooted at that drive's folder, and following is turned back on. Last, the file list is pointed
// at the new folder and its selection is cleared.
void Form3::setDirPath(const std::string& folder)
{
    if (folder.empty() || !platform::directoryExists(folder)) return;
    QString path = QDir::cleanPath(toDisplay(folder));
    dirPath_ = fromDisplay(path);
    walk_.folderShown(dirPath_);
    if (!settingDrive_) drivebox_->setCurrentIndex(platform::driveOfFolder(walk_.drives(), dirPath_));

    const std::string& driveFolder = walk_.drives()[static_cast<size_t>(drivebox_->currentIndex())].folder;
    dirbox_->setRootIndex(folders_->index(toDisplay(driveFolder)));
    followCurrent_ = true;
    showCurrentFolder();

    // Cleared before the root changes, so a directoryLoaded report that arrives for the new folder
    // is not lost.
    loadedFolder_.clear();
    files_->setRootPath(path);
    filelistbox_->setRootIndex(files_->index(path));
    filelistbox_->clearSelection();
}

// A burst of model signals schedules one showCurrentFolder; the zero timer runs it from the event
// loop after the model has finished its update.
void Form3::followCurrentFolderLater()
{
    if (!followCurrent_ || followPending_) return;
    followPending_ = true;
    QTimer::singleShot(0, this, [this] {
        followPending_ = false;
        showCurrentFolder();
    });
}

// Opens every ancestor from the parent upward, stopping at the tree's root. While the folder is
// still not loaded, its index is invalid and nothing happens; the next model signal tries again.
void Form3::showCurrentFolder()
{
    if (dirPath_.empty() || !followCurrent_) return;
    const QModelIndex here = folders_->index(toDisplay(dirPath_));
    if (!here.isValid()) return;
    openingToCurrent_ = true;
    for (QModelIndex up = here.parent(); up.isValid() && up != dirbox_->rootIndex(); up = up.parent())
        dirbox_->expand(up);
    openingToCurrent_ = false;
    dirbox_->setCurrentIndex(here);
    dirbox_->scrollTo(here);
}

void Form3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing starts by following the current folder again, even if the user had moved the
    // tree earlier.
    followCurrent_ = true;
    followCurrentFolderLater();
}

std::string Form3::selectedFile() const
{
    QModelIndex index = filelistbox_->currentIndex();
    // A current index can outlive its selection, for example after setDirPath clears the
    // selection, so the selection is checked too; then the result is empty.
    if (!index.isValid() || !filelistbox_->selectionModel()->isSelected(index)) return {};
    return fromDisplay(files_->fileName(index));
}

bool Form3::selectFile(const std::string& name)
{
    QModelIndex index = files_->index(QDir(toDisplay(dirPath_)).filePath(toDisplay(name)));
    // Only files directly in the shown folder can be selected; any other path leaves the selection
    // unchanged and returns false.
    if (!index.isValid() || index.parent() != filelistbox_->rootIndex()) return false;
    filelistbox_->setCurrentIndex(index);
    return true;
}

std::string Form3::fullName() const
{
    std::string folder = dirPath_;
    // With "C:/data" and "a.txt" this gives "C:/data/a.txt"; a folder already ending in '/' such
    // as "C:/" gets no second slash. With nothing selected, the result is just the folder with its
    // slash.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + selectedFile();
}

QDrag* Form3::fileDrag()
{
    const QModelIndex index = filelistbox_->currentIndex();
    // Returns null when there is no current file or no MIME data, and the list then starts no
    // drag.
    if (!index.isValid()) return nullptr;
    QMimeData* data = files_->mimeData({index});
    if (!data) return nullptr;
    auto* drag = new QDrag(filelistbox_);
    drag->setMimeData(data);
    const QPixmap over = dragPointerOverGraph();
    // The same over-graph pointer stands for copy, move and link; only the ignored drop shows the
    // barred page.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) drag->setDragCursor(over, action);
    drag->setDragCursor(dragPointerOffGraph(), Qt::IgnoreAction);
    return drag;
}

std::string Form3::chosenName() const { return fromDisplay(fnamtxt_->text()); }

bool Form3::fileListReady() const { return !loadedFolder_.isEmpty(); }

void Form3::driveChanged(int index)
{
    std::string folder = walk_.folderForDrive(index);
    if (folder.empty()) {
        // No such folder (or the drive is not there): the lists stay, the drive goes back.
        drivebox_->setCurrentIndex(platform::driveOfFolder(walk_.drives(), dirPath_));
        return;
    }
    // settingDrive_ stops setDirPath from working out the drive again from the folder, so the
    // entry the user picked stays selected.
    settingDrive_ = true;
    drivebox_->setCurrentIndex(index);
    setDirPath(folder);
    settingDrive_ = false;
}

void Form3::fileClicked() { fnamtxt_->setText(toDisplay(fullName())); }

void Form3::fileDoubleClicked()
{
    fnamtxt_->setText(toDisplay(fullName()));
    // Every host callback is optional. closeChooser's answer decides whether the chooser hands
    // back to the main window.
    if (host_.addFileAndPlot) host_.addFileAndPlot();
    if (host_.closeChooser && host_.closeChooser()) goBack();
}

void Form3::okClicked()
{
    fnamtxt_->setText(toDisplay(fullName()));
    // The name box has just been refilled, so setFileBox receives the full name of the selected
    // file.
    if (host_.setFileBox) host_.setFileBox(chosenName());
    goBack();
}

void Form3::cancelClicked() { goBack(); }

void Form3::goBack()
{
    if (host_.backToMain) host_.backToMain();
}

void Form3::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // unminimising_ ignores the further state reports caused by hiding the window and clearing the
    // state.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && !unminimising_) {
        // Minimising the chooser minimises the viewer instead. The window system may report the
        // state again once the chooser is hidden: that report only clears the state.
        unminimising_ = true;
        // Read before the deferred hide, so the viewer is minimised only if the chooser was on
        // screen.
        const bool shown = isVisible();
        QTimer::singleShot(0, this, [this, shown] {
            hide();
            setWindowState(windowState() & ~Qt::WindowMinimized);
            unminimising_ = false;
            if (shown && host_.minimiseMain) host_.minimiseMain();
        });
    }
}

}  // namespace gandrix
