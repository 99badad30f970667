// The viewer's file chooser: drive, folder and file lists; its choice becomes the current data
// set's file (by OK), is plotted at once (by a double click) or is dragged onto the graph.
#pragma once

#include "platform/drive_list.h"

#include <QWidget>

#include <functional>
#include <string>

class QComboBox;
class QDrag;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

namespace gandrix {

// What the chooser asks of the rest of the viewer.
struct ChooserHost {
    std::function<void(const std::string&)> setFileBox;  // the main window's file box := text
    std::function<void()> addFileAndPlot;                // the current set takes Fnamtxt and is drawn
    std::function<bool()> closeChooser;                  // the CloseChooser flag
    std::function<void()> backToMain;                    // give the main window the focus
    std::function<void()> minimiseMain;                  // minimise the main window
};

class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(ChooserHost host = {}, QWidget* parent = nullptr);
    void setHost(ChooserHost host) { host_ = std::move(host); }
    // A file dragged from the list carries its full name under this format (besides its URL),
    // so that the graph can tell the chooser's file from one of the file manager.
    void setDragFormat(const QString& mimeType);

    // The folder list's path; setting it makes the file list follow.
    std::string dirPath() const { return dirPath_; }
    void setDirPath(const std::string& folder);
    // The file list's selected file name (empty when none), and selecting one by name (false
    // when the list does not hold it, for example before the folder has been read).
    std::string selectedFile() const;
    bool selectFile(const std::string& name);
    // The folder list's path, a separator and the selected file name.
    std::string fullName() const;
    // A drag of the selected file (null when none): its full name and URL, with the pointer
    // over the graph (where the drop is taken) and the pointer elsewhere (where it is refused).
    QDrag* fileDrag();
    // The full name of the chosen file, as the box Fnamtxt shows it.
    std::string chosenName() const;
    // True once the file list shows the content of the current folder.
    bool fileListReady() const;

    // The events of the chooser, as its controls raise them.
    void driveChanged(int index);
    void fileClicked();
    void fileDoubleClicked();
    void okClicked();
    void cancelClicked();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void goBack();
    // The folder list opened down to the current folder, which it shows selected.
    void showCurrentFolder();
    // The same, once the events now queued (the rest of a model's report) have been handled.
    void followCurrentFolderLater();

    ChooserHost host_;
    platform::DriveWalk walk_;
    std::string dirPath_;
    QString loadedFolder_;
    bool settingDrive_ = false;
    bool followCurrent_ = true;     // the folder list keeps the current folder in view
    bool openingToCurrent_ = false;  // the list is being opened down to it
    bool followPending_ = false;     // a return to the current folder is queued
    bool unminimising_ = false;      // a minimised chooser is being hidden instead
    QComboBox* drivebox_;
    QTreeView* dirbox_;
    QListView* filelistbox_;
    QLineEdit* fnamtxt_;
    QPushButton* filokcmd_;
    QPushButton* filcclcmd_;
    QFileSystemModel* folders_;
    QFileSystemModel* files_;
};

}  // namespace gandrix
