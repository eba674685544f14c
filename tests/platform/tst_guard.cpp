// The edge of the program: a guarded handler that fails shows a box and writes the log, and what
// escapes a handler without a guard ends at the application object; the window stays up.
#include "guard.h"
#include "testservices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qvpvr;

namespace {

// None lets fail return normally. The other two values make it throw one of two exception types.
// The data rows carry these values as int and cast them back.
enum class Failure { None, Platform, Standard };

void fail(Failure failure)
{
    if (failure == Failure::Platform)
        throw PlatformError(QStringLiteral("The folder /srv/tv cannot be read."));
    if (failure == Failure::Standard)
        throw std::runtime_error("vector too long");
}

// A window with one button, its clicks guarded, and the log lines the guard wrote.
struct Window
{
    // Records every box the guard shows. It is shared, so the guard and the test read the same
    // records.
    std::shared_ptr<test::ScriptedPrompter> prompter = std::make_shared<test::ScriptedPrompter>();
    QStringList log;
    // Declared after prompter and log because members are built in declaration order, and the
    // guard needs both. Each line the guard writes is appended to log.
    Guard guard{prompter, [this](const QString &line) { log.append(line); }};
    QWidget widget;
    // Owned by widget through its parent, so nothing deletes it separately.
    QPushButton *button = new QPushButton(QStringLiteral("Schedule"), &widget);

    Window()
    {
        widget.resize(200, 60);
        button->setGeometry(10, 10, 100, 30);
    }
    void show()
    {
        widget.show();
        // A failing QVERIFY here only returns from show, not from the calling test.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// Throws from event() itself for the user event, as no guard can catch.
class ThrowingWidget : public QWidget
{
public:
    // Chooses what a QEvent::User event throws. None lets that event fall through to
    // QWidget::event.
    Failure failure = Failure::Platform;
    int later = 0; // user events of the second kind handled

protected:
    // The QEvent::User event throws before any handling. The User + 1 event is counted and
    // accepted, so a test can see that delivery went on after a throw.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            fail(failure);
        if (event->type() == QEvent::Type(QEvent::User + 1)) {
            ++later;
            return true;
        }
        return QWidget::event(event);
    }
};

struct Receiver
{
    int clicks = 0;
    void onClick() { ++clicks; }
};

} // namespace

class TestGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guardedClick_data();
    void guardedClick();
    void guardedRunReportsWhetherItFinished();
    void signalArgumentsReachTheHandler();
    void unguardedEventHandlerEndsAtNotify_data();
    void unguardedEventHandlerEndsAtNotify();
    void unguardedClickEndsAtNotify();
};

// The message column is both the expected box text and the tail of the log line. An empty message
// marks the row where nothing fails.
void TestGuard::guardedClick_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("platform error") << int(Failure::Platform) << "The folder /srv/tv cannot be read.";
    QTest::newRow("other exception") << int(Failure::Standard) << "vector too long";
    QTest::newRow("no failure") << int(Failure::None) << "";
}

void TestGuard::guardedClick()
{
    QFETCH(int, failure);
    QFETCH(QString, message);

    Window w;
    int ran = 0;
    // The guarded wrapper is connected with widget as its context. The lambda counts runs and then
    // fails as the row says.
    QObject::connect(w.button, &QPushButton::clicked, &w.widget, w.guard([&] {
        ++ran;
        fail(Failure(failure));
    }));
    w.show();
    // Twice: the button still answers after a failure.
    QTest::mouseClick(w.button, Qt::LeftButton);
    QTest::mouseClick(w.button, Qt::LeftButton);

    // Two runs in every row show that a throw does not cut the connection.
    QCOMPARE(ran, 2);
    QVERIFY(w.widget.isVisible());
    if (message.isEmpty()) {
        QVERIFY(w.prompter->shown.isEmpty());
        QVERIFY(w.log.isEmpty());
        return;
    }
    // One box for each failed click.
    QCOMPARE(w.prompter->shown.size(), 2);
    // Every box has the same kind, style and title whichever exception was thrown; only the text
    // differs.
    for (const test::PromptRecord &box : std::as_const(w.prompter->shown)) {
        QCOMPARE(box.kind, QStringLiteral("message"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.style, 48);
        QCOMPARE(box.title, QStringLiteral("DU ZUR Ozureruza"));
    }
    // One line for each failure, for example "error: vector too long" twice in the other-exception
    // row.
    QCOMPARE(w.log, QStringList(2, QStringLiteral("error: ") + message));
}

void TestGuard::guardedRunReportsWhetherItFinished()
{
    test::ScriptedPrompter prompter;
    // guarded returns true when the function finishes and false when it throws.
    QVERIFY(guarded(prompter, {}, [] {}));
    QVERIFY(!guarded(prompter, {}, [] { fail(Failure::Platform); }));
    // Only the failing call left a box; the one that finished showed nothing.
    QCOMPARE(prompter.messageTexts(), QStringList{QStringLiteral("The folder /srv/tv cannot be read.")});
}

void TestGuard::signalArgumentsReachTheHandler()
{
    Window w;
    auto *edit = new QLineEdit(&w.widget);
    QString typed;
    // The guarded lambda receives the QString the signal carries.
    QObject::connect(edit, &QLineEdit::textChanged, &w.widget, w.guard([&](const QString &text) { typed = text; }));
    // A handler taking nothing gets a signal that carries something.
    Receiver receiver;
    QObject::connect(w.button, &QPushButton::clicked, &w.widget, w.guard(&receiver, &Receiver::onClick));
    int ignoring = 0;
    // A second guarded handler on the same signal takes no arguments and still runs once for the
    // one setText.
    QObject::connect(edit, &QLineEdit::textChanged, &w.widget, w.guard([&] { ++ignoring; }));

    edit->setText(QStringLiteral("News"));
    w.button->click();
    QCOMPARE(typed, QStringLiteral("News"));
    QCOMPARE(ignoring, 1);
    QCOMPARE(receiver.clicks, 1);
    QVERIFY(w.prompter->shown.isEmpty());
}

void TestGuard::unguardedEventHandlerEndsAtNotify_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("message");
    QTest::newRow("platform error, sent") << int(Failure::Platform) << false << "The folder /srv/tv cannot be read.";
    QTest::newRow("other exception, sent") << int(Failure::Standard) << false << "vector too long";
    QTest::newRow("platform error, through the event loop") << int(Failure::Platform) << true << "The folder /srv/tv cannot be read.";
}

void TestGuard::unguardedEventHandlerEndsAtNotify()
{
    QFETCH(int, failure);
    QFETCH(bool, posted);
    QFETCH(QString, message);

    // Only the program's Application, built in main, has the notify these checks depend on.
    QVERIFY(dynamic_cast<Application *>(QCoreApplication::instance()));
    ThrowingWidget widget;
    widget.setObjectName(QStringLiteral("picker"));
    widget.failure = Failure(failure);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    // The expected critical line is built from the event type, the class and the object name set
    // above. For the sent platform row it ends with ": The folder /srv/tv cannot be read."
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("an error escaped the User handler of QWidget \"picker\": ") + message));
    if (posted) {
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
        // Posted after the throwing event, so later reaching 1 proves the loop kept delivering.
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::Type(QEvent::User + 1)));
        // The loop goes on to the next event.
        QTRY_COMPARE(widget.later, 1);
    } else {
        QEvent event(QEvent::User);
        // sendEvent is expected to return false once notify has stopped the exception.
        QVERIFY(!QCoreApplication::sendEvent(&widget, &event));
    }
    QVERIFY(widget.isVisible());
}

void TestGuard::unguardedClickEndsAtNotify()
{
    Window w;
    int ran = 0;
    // A plain lambda with no guard, so the exception leaves the click handling.
    QObject::connect(w.button, &QPushButton::clicked, &w.widget, [&] {
        ++ran;
        fail(Failure::Platform);
    });
    w.show();
    // The button has no object name, hence the empty quotes. The handler name is
    // MouseButtonRelease because clicked fires on the release.
    const QString line = QStringLiteral("an error escaped the MouseButtonRelease handler of QPushButton \"\": "
                                        "The folder /srv/tv cannot be read.");
    // One ignored line for each of the two clicks.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
    QTest::mouseClick(w.button, Qt::LeftButton);
    QTest::mouseClick(w.button, Qt::LeftButton);
    QCOMPARE(ran, 2);
    QVERIFY(w.widget.isVisible());
    // After the throw inside its release handling, the button is not left pressed down.
    QVERIFY(!w.button->isDown());
}

// The application object of the program, so that its notify is the one every event passes.
int main(int argc, char **argv)
{
    // Built here rather than by QTEST_MAIN, so that the program's Application is the application
    // object every event passes through.
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guard.moc"
