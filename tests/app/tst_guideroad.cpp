// From a listing to a recording: `qvguide import` of a generated listing, the guide opened from the
// side menu, a programme chosen with the remote's keys, the creator filled with it and its Schedule
// pressed, then the task read back with `qvtasks show`.
#include "guideview.h"
#include "mainwindowfixture.h"
#include "qvschednew.h"
#include "whenmodal.h"
#include "xmltvlisting.h"
#include "xpbutton.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>

using namespace qvpvr;
using namespace qvpvr::test;

namespace {

QString bin(const QString &program)
{
    return QDir(qEnvironmentVariable("QVPVR_BIN_DIR")).filePath(program);
}

// Runs a command line of the program; its output, or the reason it failed.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(bin(program), arguments);
    if (!p.waitForFinished(60000))
        return QStringLiteral("did not finish");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

class TestGuideRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programmeScheduledFromTheGuide();
};

void TestGuideRoad::programmeScheduledFromTheGuide()
{
    Window f;
    f.t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n[Guide Channels]\nc1.example=1\nc2.example=2\n");
    ListingSpec spec;
    spec.from = QDateTime(kNow.date(), QTime(6, 0), Qt::UTC);
    f.t.writeFile(QStringLiteral("listing.xml"), xmltvListing(spec));
    int code = -1;
    const QString imported =
        run(QStringLiteral("qvguide"), {QStringLiteral("--home"), f.t.dir.path(), QStringLiteral("import"), f.t.path(QStringLiteral("listing.xml"))}, &code);
    QCOMPARE(code, 0);
    QVERIFY2(imported.startsWith(QStringLiteral("imported ")), qPrintable(imported));
    QVERIFY(f.open());

    // On channel 2 (Down), the programme after the one on air (Right), Enter: the creator comes
    // filled; its Schedule makes the recording.
    QString title;
    QDateTime start;
    QString minutes;
    QString channel;
    whenModal<ProgrammeGuide>([&](ProgrammeGuide *view) {
        whenModal<qvschednew>([&](qvschednew *creator) {
            title = creator->titlename->text();
            channel = creator->channel->text();
            start = creator->DTPicker1->dateTime();
            minutes = creator->txtduration->text();
            QTest::mouseClick(creator->xpButton1, Qt::LeftButton, {}, creator->xpButton1->rect().center());
        });
        QTest::keyClick(view->grid(), Qt::Key_Down);
        QTest::keyClick(view->grid(), Qt::Key_Right);
        const guide::Programme p = *view->grid()->focused();
        QTest::keyClick(view->grid(), Qt::Key_Return);
        // Back in the guide, the programme carries the mark of a scheduled recording.
        QVERIFY(view->grid()->isMarked(p));
        QTest::keyClick(view->grid(), Qt::Key_Escape);
    });
    f.clickEntry(7);
    QVERIFY(!title.isEmpty());
    QCOMPARE(channel, QStringLiteral("2"));
    QCOMPARE(start.time().second(), 0);
    QVERIFY(start > kNow);
    QVERIFY(minutes.toInt() >= 30);
    QVERIFY2(f.column(0).contains(title), qPrintable(f.column(0).join(u',')));

    // The task as the command line reads it: the title's name, the channel switch and the start.
    const QString shown = run(QStringLiteral("qvtasks"),
                              {QStringLiteral("--store"), f.t.services.taskStoreFolder(), QStringLiteral("show"), QStringLiteral("1")},
                              &code);
    QCOMPARE(code, 0);
    QVERIFY2(shown.contains(title + QStringLiteral("_") + start.toString(QStringLiteral("MMdd_yyyy_HHmm"))), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("-c2 ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Trigger 1: once from %1, %2 minutes")
                                .arg(start.toString(QStringLiteral("yyyy-MM-dd 'at' HH:mm")), minutes)),
             qPrintable(shown));
}

QTEST_MAIN(TestGuideRoad)
#include "tst_guideroad.moc"
