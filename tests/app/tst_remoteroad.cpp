// The road a viewer takes on the sofa, under a real window manager, with the real message boxes and
// nothing but a remote's keys: each key goes to the control that has the focus, as the remote's
// receiver delivers it. Runs on the window manager's desktop only.
#include "mainwindowfixture.h"

#include "guideview.h"
#include "optionswindow.h"
#include "qtprompter.h"
#include "qvkey.h"
#include "qvschededit.h"
#include "qvschednew.h"
#include "xmltvlisting.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

using namespace qvpvr;
using namespace qvpvr::test;

namespace {

// Starts the options screen in this process, as `qvsched options` would show it, and tells when
// it has closed.
class OptionsStarter : public RecordingProcessStarter
{
public:
    explicit OptionsStarter(const Services &services) : m_services(services) {}
    QPointer<recorder::OptionsWindow> screen;

    bool startWatched(const QString &program, const QStringList &arguments, std::function<void()> ended) override
    {
        startDetached(program, arguments, QString());
        screen = new recorder::OptionsWindow(m_services);
        screen->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(screen, &QObject::destroyed, [ended] { ended(); });
        screen->show();
        return true;
    }

private:
    Services m_services;
};

// A list of steps, each waiting for its moment (a box up, the focus somewhere) and then acting.
// The steps go on inside the modal loops the acts open: a step counts as taken before it acts.
class Road
{
public:
    void then(const QString &what, std::function<bool()> ready, std::function<void()> act)
    {
        m_steps.append({what, std::move(ready), std::move(act)});
    }

    // Walks the steps; false, with the step that never came in failure, when one waits too long.
    bool walk(int stepTimeoutMs)
    {
        m_timeout = stepTimeoutMs;
        m_waited.start();
        tick();
        QElapsedTimer whole;
        whole.start();
        while (!finished() && whole.elapsed() < qint64(stepTimeoutMs) * (m_steps.size() + 1))
            QTest::qWait(20);
        m_stopped = true;
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        return finished() && failure.isEmpty();
    }

    QString failure;

private:
    struct Step
    {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    bool finished() const { return (m_at >= m_steps.size() && m_acting == 0) || !failure.isEmpty(); }

    // Each look is a timer of its own: a timer whose handler opened a modal loop does not fire
    // again inside that loop, and the next step must come from in there.
    void tick()
    {
        if (m_stopped)
            return;
        if (!failure.isEmpty()) {
            // Every box and dialog still up is closed, so that the walk can end.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modal->close();
                QTimer::singleShot(20, &m_context, [this] { tick(); });
            }
            return;
        }
        if (finished())
            return;
        QTimer::singleShot(20, &m_context, [this] { tick(); });
        if (m_at >= m_steps.size())
            return;
        if (m_waited.elapsed() > m_timeout) {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = qobject_cast<QMessageBox *>(modal);
            failure = QStringLiteral("waited in vain for: %1 (in front: %2 %3; active: %4; focus: %5)")
                          .arg(m_steps.at(m_at).what, modal ? QString::fromLatin1(modal->metaObject()->className()) : QString(),
                               box ? box->text() : QString(),
                               QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString(),
                               QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            tick(); // closes what is up, rather than hang
            return;
        }
        const Step step = m_steps.at(m_at);
        if (!step.ready())
            return;
        ++m_at;
        m_waited.restart();
        qInfo("%s", qPrintable(step.what));
        // With QVPVR_ROAD_SHOTS naming a folder, what the viewer sees at each step.
        if (const QString shots = qEnvironmentVariable("QVPVR_ROAD_SHOTS"); !shots.isEmpty())
            if (QWidget *seen = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                  : QApplication::activeWindow())
                seen->grab().save(QDir(shots).filePath(QStringLiteral("%1.png").arg(m_at, 2, 10, QLatin1Char('0'))));
        ++m_acting;
        step.act();
        --m_acting;
    }

    QList<Step> m_steps;
    qsizetype m_at = 0;
    int m_acting = 0;
    int m_timeout = 0;
    bool m_stopped = false;
    QElapsedTimer m_waited;
    QObject m_context; // the looks still to come go with the road
};

QWidget *focused()
{
    return QApplication::focusWidget();
}

bool focusIs(const char *name)
{
    return focused() && focused()->objectName() == QLatin1String(name) && focused()->window()->isActiveWindow();
}

template<typename T>
T *modal()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

bool boxSays(const QString &text)
{
    auto *box = modal<QMessageBox>();
    return box && box->isActiveWindow() && box->text().contains(text) && focused() && focused()->window() == box;
}

// Whether box stands centred over window: its centre in the window's middle.
bool centredOver(const QWidget *box, const QWidget *window)
{
    if (!window)
        return false;
    const QRect frame = window->frameGeometry();
    const QPoint offset = box->frameGeometry().center() - frame.center();
    return qAbs(offset.x()) <= frame.width() / 6 && qAbs(offset.y()) <= frame.height() / 6;
}

} // namespace

class TestRemoteRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void road();
    void guideRoad();

private:
    // Walks a road again when a box waited for in vain (see road()), three times at most.
    void walkRetried(void (TestRemoteRoad::*walk)(bool *, QString *));
    void walkOnce(bool *walked, QString *failure);
    void walkGuide(bool *walked, QString *failure);
    // A key of the remote to the control that has the focus; a road where none has it is broken.
    void press(Road &road, int key)
    {
        QWidget *to = focused();
        if (!to) {
            road.failure = QStringLiteral("no control has the focus for key %1").arg(key);
            return;
        }
        if (key == ':' || key == ';')
            QTest::keyClick(to, char(key));
        else
            QTest::keyClick(to, Qt::Key(key));
    }
    // Presses key until the focus is on name; the names passed on the way are noted in path.
    void pressTo(Road &road, int key, const char *name, QStringList *path = nullptr, int most = 80)
    {
        for (int i = 0; i < most && road.failure.isEmpty(); ++i) {
            if (focusIs(name))
                return;
            press(road, key);
            QCoreApplication::processEvents();
            if (path && focused() && (path->isEmpty() || path->constLast() != focused()->objectName()))
                *path << focused()->objectName();
        }
        if (!focusIs(name) && road.failure.isEmpty())
            road.failure = QStringLiteral("%1 never reached %2; the focus is on %3")
                               .arg(key)
                               .arg(QLatin1String(name), focused() ? focused()->objectName() : QStringLiteral("nothing"));
    }
};

void TestRemoteRoad::init()
{
    if (!qEnvironmentVariableIsSet("QVPVR_WINDOW_MANAGER"))
        QSKIP("walked on the desktop with a window manager (the wmdesktop fixture)");
}

void TestRemoteRoad::road()
{
    walkRetried(&TestRemoteRoad::walkOnce);
}

void TestRemoteRoad::guideRoad()
{
    walkRetried(&TestRemoteRoad::walkGuide);
}

void TestRemoteRoad::walkRetried(void (TestRemoteRoad::*walk)(bool *, QString *))
{
    // The test's keys do not pass through the X server, so the window manager's focus-stealing
    // prevention sees no user at work: on a busy machine it now and then refuses a new box the
    // focus, which a real remote's keys do not cause. A road that waited in vain for such a box
    // is walked again, three times at most; a wrong result fails at once.
    QString failure;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        bool walked = false;
        (this->*walk)(&walked, &failure);
        if (QTest::currentTestFailed() || walked)
            return;
        qWarning("walk %d of 3: %s", attempt, qPrintable(failure));
        QTest::qWait(500);
    }
    QFAIL(qPrintable(failure));
}

void TestRemoteRoad::walkOnce(bool *walked, QString *failure)
{
    Window f;
    f.t.services.prompter = std::make_shared<QtPrompter>();
    auto starter = std::make_shared<OptionsStarter>(f.t.services);
    f.t.services.processes = starter;
    QVERIFY(QDir().mkpath(f.t.path(QStringLiteral("bin"))));
    f.t.writeFile(QStringLiteral("bin/qvsched"), "#!/bin/sh\n"); // the recorder the options screen belongs to
    QFile(f.t.path(QStringLiteral("bin/qvsched"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    addRecording(f.t, QStringLiteral("Evening News"), 4, QTime(18, 0), 30, TriggerType::Daily);
    QVERIFY(f.open());
    QWidget *window = f.w.get();
    QVERIFY(focusIs("ListView2"));
    auto *menu = f.child<QListWidget>("ListView2");
    QStringList creatorPath;
    QString newTitle;

    Road road;
    const auto always = [] { return true; };
    // The side menu (two pictures a row: Create Edit / Delete Refresh / Switch Exit) and the list,
    // both ways, in both modes.
    const auto entryIs = [&](int entry) { return focusIs("ListView2") && menu->currentRow() == entry - 1; };
    road.then("the side menu", [&] { return entryIs(1); }, [&] {
        press(road, Qt::Key_Right);
        press(road, Qt::Key_Right);
    });
    road.then("the list of recordings", [] { return focusIs("ListTasks"); }, [&] {
        QCOMPARE(f.list()->currentIndex().row(), 0); // a row is current from the start
        press(road, Qt::Key_Left);
    });
    road.then("the side menu again", [&] { return entryIs(2); }, [&] {
        press(road, Qt::Key_Left);
        press(road, Qt::Key_Down);
        press(road, Qt::Key_Down);
        press(road, Qt::Key_Return); // "Switch to Library Mode"
    });
    road.then("library mode", [&] { return f.child<QWidget>("ListLibrary")->isVisible() && entryIs(5); }, [&] {
        press(road, Qt::Key_Right);
        press(road, Qt::Key_Right);
    });
    road.then("the library", [] { return focusIs("ListLibrary"); }, [&] { press(road, Qt::Key_Left); });
    road.then("the side menu in library mode", [&] { return entryIs(6); }, [&] {
        press(road, Qt::Key_Left);
        press(road, Qt::Key_Return); // back to the recordings
    });
    // Delete right after the start: the confirmation names the recording; No keeps it.
    road.then("scheduler mode", [&] { return f.list()->isVisible() && entryIs(5); }, [&] {
        press(road, Qt::Key_Up); // "Delete"
        press(road, Qt::Key_Return);
    });
    // (A window manager may place a box a moment after it has the focus: its place is waited for.)
    road.then("the delete confirmation, centred over the window",
              [&] {
                  return boxSays(QStringLiteral("Are you sure you want to delete: Evening News"))
                      && centredOver(modal<QMessageBox>(), window);
              },
              [&] {
                  auto *box = modal<QMessageBox>();
                  QAbstractButton *no = box->button(QMessageBox::No);
                  for (int i = 0; i < 4 && focused() != no; ++i)
                      press(road, Qt::Key_Right);
                  QCOMPARE(focused(), static_cast<QWidget *>(no));
                  press(road, Qt::Key_Return);
              });
    // The creator, from the side menu, through every field to Schedule.
    road.then("the side menu after No", [&] { return !modal<QWidget>() && entryIs(3); }, [&] {
        QCOMPARE(f.column(0), QStringList{"Evening News"});
        press(road, Qt::Key_Up); // "Create"
        press(road, Qt::Key_Return);
    });
    road.then("the creator", [] { return modal<qvschednew>() && focusIs("titlename"); }, [&] {
        press(road, ';'); // to the keyboard
        QVERIFY(focusIs("xpButton4"));
        press(road, Qt::Key_Return);
    });
    road.then("the on-screen keyboard", [] { return modal<qvkey>() && focused() && focused()->window() == modal<qvkey>(); },
              [&] {
                  pressTo(road, Qt::Key_Down, "xpButton2"); // Clr
                  press(road, Qt::Key_Return);
                  pressTo(road, Qt::Key_Up, "xpButton1_0"); // A
                  press(road, Qt::Key_Return);
                  press(road, Qt::Key_Right);
                  press(road, Qt::Key_Return); // B
                  pressTo(road, Qt::Key_Down, "xpButton5"); // Done
                  press(road, Qt::Key_Return);
              });
    road.then("back on the keyboard button", [] { return modal<qvschednew>() && focusIs("xpButton4"); }, [&] {
        auto *creator = modal<qvschednew>();
        newTitle = creator->titlename->text();
        QCOMPARE(newTitle, QStringLiteral("AB"));
        pressTo(road, Qt::Key_Right, "VScroll2", &creatorPath);
        press(road, ':'); // one channel up
        pressTo(road, Qt::Key_Right, "OptPeriod_0", &creatorPath);
        press(road, Qt::Key_Down); // Daily
        pressTo(road, Qt::Key_Right, "xpButton1", &creatorPath);
        QVERIFY(creator->OptPeriod[1]->isChecked());
        // (The end date is asked for with Daily and Weekly only, and Daily came after it.)
        for (const char *field : {"station", "VScroll3", "channel", "VScroll2", "DTPicker1", "DTPicker3", "txtduration",
                                  "VScroll1", "DTPicker4", "OptPeriod_0", "ChkEndDate", "ChkReminder",
                                  "chkwintvoff", "chkmute", "ListTasks"})
            QVERIFY2(creatorPath.contains(QLatin1String(field)), field);
        press(road, Qt::Key_Return); // Schedule
    });
    road.then("the success box, centred over the creator",
              [] {
                  return boxSays(QStringLiteral("Your show has been scheduled"))
                      && centredOver(modal<QMessageBox>(), modal<QMessageBox>()->parentWidget());
              },
              [&] { press(road, Qt::Key_Return); });
    // The focus is back in the main window's list, on the new recording.
    road.then("the list with the new recording", [] { return !modal<QWidget>() && focusIs("ListTasks"); }, [&] {
        QCOMPARE(f.list()->model()->rowCount(), 2);
        QCOMPARE(f.cell(f.list()->currentIndex().row(), 0), newTitle);
        press(road, Qt::Key_Return); // edit it
    });
    road.then("the editor", [] { return modal<qvschededit>() && focused() && focused()->window() == modal<qvschededit>(); },
              [&] {
                  pressTo(road, Qt::Key_Right, "xpButton1");
                  press(road, Qt::Key_Return); // Save Changes
              });
    road.then("the box after saving", [] { return boxSays(QStringLiteral("Your show has been scheduled")); },
              [&] { press(road, Qt::Key_Return); });
    road.then("the list after saving", [] { return !modal<QWidget>() && focusIs("ListTasks"); }, [&] {
        QCOMPARE(f.cell(f.list()->currentIndex().row(), 0), newTitle);
        press(road, Qt::Key_Left);
        press(road, Qt::Key_Left); // the options picture
    });
    // The options screen, opened with OK and closed with Back.
    road.then("the options picture", [] { return focusIs("Image6"); }, [&] { press(road, Qt::Key_Return); });
    road.then("the options screen",
              [&] { return starter->screen && starter->screen->isActiveWindow() && focused() && focused()->window() == starter->screen; },
              [&] { press(road, Qt::Key_Escape); });
    // The options screen stands in here for another program's window, in this process: when it
    // closes, openbox now and then leaves no window of the process active for a while, which a
    // real second program does not cause. The notice is looked for in front of the window, and
    // the focus inside the window.
    road.then("the notice after the options screen, centred over the window",
              [&] {
                  auto *box = modal<QMessageBox>();
                  return box && box->isVisible() && box->text().contains(QStringLiteral("Some options require"))
                      && centredOver(box, window);
              },
              [&] {
                  auto *box = modal<QMessageBox>();
                  QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
              });
    road.then("the options picture again",
              [&] { return !modal<QWidget>() && window->focusWidget() == f.child<QWidget>("Image6"); }, always);

    *walked = road.walk(20000);
    *failure = road.failure;
}

// From the side menu into the guide, a programme recorded with Enter through the creator, and out
// again: the focus where the remote needs it at every step.
void TestRemoteRoad::walkGuide(bool *walked, QString *failure)
{
    Window f;
    f.t.services.prompter = std::make_shared<QtPrompter>();
    f.t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n[Guide Channels]\nc1.example=1\n");
    {
        guide::GuideStore store(guide::GuideStore::pathIn(f.t.dir.path()));
        ListingSpec spec;
        spec.from = QDateTime(kNow.date(), QTime(6, 0), Qt::UTC);
        QByteArray listing = xmltvListing(spec);
        QBuffer buffer(&listing);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        store.import(buffer);
    }
    QVERIFY(f.open());
    QVERIFY(focusIs("ListView2"));
    auto *menu = f.child<QListWidget>("ListView2");
    QString title;

    Road road;
    road.then("the side menu", [&] { return focusIs("ListView2") && menu->currentRow() == 0; }, [&] {
        for (int i = 0; i < 3; ++i)
            press(road, Qt::Key_Down); // two pictures a row: the seventh entry
        QCOMPARE(menu->currentRow(), 6);
        QCOMPARE(f.label("Label16"), QStringLiteral("Program guide"));
        press(road, Qt::Key_Return);
    });
    road.then("the guide, its grid focused", [] { return modal<ProgrammeGuide>() && focusIs("guidegrid"); }, [&] {
        press(road, Qt::Key_Right); // the programme after the one on air
        title = modal<ProgrammeGuide>()->grid()->focused()->title;
        press(road, Qt::Key_Return);
    });
    road.then("the creator, filled", [] { return modal<qvschednew>() && focused() && focused()->window() == modal<qvschednew>(); },
              [&] {
                  auto *creator = modal<qvschednew>();
                  QCOMPARE(creator->titlename->text(), title);
                  QCOMPARE(creator->channel->text(), QStringLiteral("1"));
                  pressTo(road, Qt::Key_Right, "xpButton1");
                  press(road, Qt::Key_Return); // Schedule
              });
    road.then("the success box", [] { return boxSays(QStringLiteral("Your show has been scheduled")); },
              [&] { press(road, Qt::Key_Return); });
    road.then("the guide again, the programme marked",
              [] { return modal<ProgrammeGuide>() && focusIs("guidegrid"); },
              [&] {
                  GuideGrid *grid = modal<ProgrammeGuide>()->grid();
                  QCOMPARE(grid->focused()->title, title);
                  QVERIFY(grid->isMarked(*grid->focused()));
                  press(road, Qt::Key_Escape);
              });
    road.then("the side menu after the guide", [&] { return !modal<QWidget>() && focusIs("ListView2"); }, [&] {
        QCOMPARE(f.column(0), QStringList{title});
    });

    *walked = road.walk(20000);
    *failure = road.failure;
}

QTEST_MAIN(TestRemoteRoad)
#include "tst_remoteroad.moc"
