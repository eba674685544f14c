// The options screen's Test button with the test backend: five seconds are recorded, and the
// screen reports the file's size and how long it plays.
#include "optionswindow.h"
#include "testservices.h"
#include "xpbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::recorder;
using namespace qvpvr::test;

class TestOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fiveSecondsOfTestPicture();
};

void TestOptionsTest::fiveSecondsOfTestPicture()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed (scripts/deps.sh installs it)");
    TestServices t;
    const QByteArray settings = "[Options]\nlibpath=" + QFile::encodeName(t.dir.path()) + "\n";
    t.writeFile(QStringLiteral("qvsched.ini"), settings);
    OptionsWindow w(t.services);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *backend = w.findChild<QComboBox *>(QStringLiteral("Backend"));
    QVERIFY(backend);
    backend->setCurrentIndex(backend->findText(QStringLiteral("test")));

    QSignalSpy finished(&w, &OptionsWindow::testFinished);
    auto *test = w.findChild<xpButton *>(QStringLiteral("Test"));
    QVERIFY(test);
    QTest::mouseClick(test, Qt::LeftButton);
    QVERIFY(!test->Enabled()); // one test at a time
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY2(finished[0][0].toBool(), qPrintable(finished[0][1].toString()));

    const QString text = finished[0][1].toString();
    const auto m = QRegularExpression(QStringLiteral("^The test recording has (\\d+) KB and plays (\\d+\\.\\d) s\\.$")).match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QVERIFY2(m.captured(1).toInt() > 10, qPrintable(text));
    const double seconds = m.captured(2).toDouble();
    QVERIFY2(seconds >= 4.5 && seconds <= 5.5, qPrintable(text));
    QCOMPARE(t.prompter->messageTexts(), QStringList{text});
    QCOMPARE(t.prompter->shown[0].style, int(MsgStyle::Information));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("testResult"))->text(), text);
    QVERIFY(test->Enabled());
    // The test file goes with its temporary folder; the library and the settings are untouched.
    QCOMPARE(QDir(t.dir.path()).entryList(QDir::Files), QStringList{"qvsched.ini"});
    QCOMPARE(t.readFile(QStringLiteral("qvsched.ini")), settings);
}

QTEST_MAIN(TestOptionsTest)
#include "tst_optionstest.moc"
