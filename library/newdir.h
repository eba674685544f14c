#pragma once
// The folder manager NewDir: browses the mounted volumes and their folders, lists the files of the
// chosen folder, creates a folder in the open one, sends the chosen folder to the trash and asks
// the file manager for the open folder's Properties. Opened modally by the main window in Library
// mode; it never changes the library folder itself.
#include "guard.h"
#include "services.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class xpButton;

class NewDir : public QDialog
{
    Q_OBJECT
public:
    explicit NewDir(const qvpvr::Services &services, QWidget *parent = nullptr, qvpvr::LogWriter log = {});
    ~NewDir() override;

    // Dir1.Path: the open folder, in its normalised form (absolute, no trailing "/").
    QString path() const { return m_path; }
    // Opens folder in Dir1, which runs Dir1_Change. Returns false, and changes nothing, when the
    // folder cannot be opened.
    bool setPath(const QString &folder);
    // Opens folder, or the nearest folder above it that can be opened, or the home folder.
    void openNearest(const QString &folder);

    // The designed procedures and handlers.
    void FillFileList();
    void Dir1_Change();
    void Dir1_Highlight(); // Enter (character 13) or a mouse press on Dir1
    void Drive1_Change();
    void xpButton1_Click(); // Create Dir
    void xpButton2_Click(); // Delete Dir
    void xpButton3_Click(); // Return
    void Command1_Click();  // Properties

    QComboBox *Drive1;      // the mounted volumes; each item keeps its mount point as data
    QTreeWidget *Dir1;      // the open folder's chain from the root, then its subfolders
    QListWidget *ListView1; // the files of File1
    QLineEdit *Text1;       // the chosen folder (full path)
    xpButton *xpButton1;    // Create Dir
    xpButton *xpButton2;    // Delete Dir
    xpButton *xpButton3;    // Return
    QPushButton *Command1;  // Properties
    // The hidden file list: the names of the files in the chosen folder, in list order. The design
    // never shows it, so it is kept as data rather than as a widget.
    QStringList File1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fillDrives();
    void selectDriveOf(const QString &folder);
    // Re-reads Dir1 for m_path; the entry for current becomes the current one when it is still
    // listed, else the open folder's.
    void refreshDir1(const QString &current);
    // The folder of Dir1's current entry ("" when none).
    QString currentEntry() const;
    // File1 pointed at folder and re-read, then ListView1 filled from it.
    void showFilesOf(const QString &folder);
    // Text1 from Dir1's current entry, and its files.
    void chooseCurrentEntry();
    void refuse(const QString &text) const;
    void writeLog(const QString &line) const;

    const qvpvr::Services m_services; // a copy: the bundle is shared pointers
    const qvpvr::LogWriter m_log;
    qvpvr::Guard m_guard;
    QString m_path; // Dir1.Path
};
