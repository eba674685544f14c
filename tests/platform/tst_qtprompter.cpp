// The desktop's dialogs of the real prompter: the folder picker as the design draws it.
#include "prompter.h"
#include "qtprompter.h"

#include <QFileDialog>
#include <QLabel>
#include <QtTest>
#include <memory>

using namespace qvpvr;

class TestQtPrompter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderPickerNamesTheProgramAndTheQuestion();
};

void TestQtPrompter::folderPickerNamesTheProgramAndTheQuestion()
{
    QTemporaryDir dir;
    const std::unique_ptr<QFileDialog> dialog(
        QtPrompter::makeFolderDialog(nullptr, QStringLiteral("Select A Directory"), dir.path()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("DU ZUR Ozureruza"));
    QCOMPARE(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Select A Directory"));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(dir.path()).absolutePath());
    // The text stands on the dialog, above the folders, where a person reads it.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    bool shown = false;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        shown = shown || (label->isVisible() && label->text() == QStringLiteral("Select A Directory"));
    QVERIFY(shown);
}

QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
