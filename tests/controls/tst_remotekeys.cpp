// The remote's keys as every window reads them, and the focus mark that shows where they go.
#include "remotekeys.h"
#include "xpbutton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qvpvr;

namespace {

// One control of each kind a window of the program has, in a dialog the remote drives.
struct Controls
{
    // The window is a QDialog, so the "Back" row can see it closed with the Rejected result.
    QDialog window;
    QPushButton *first = nullptr; // where the focus waits while another control is looked at

    // Controls are added in order, and Qt's default tab order follows the order children are
    // created. That order gives the neighbours in keys_data: Left from "rows" reaches "xpButton"
    // and Right reaches "date". remotekeys::attach is called last, with every control already in
    // the window.
    Controls()
    {
        auto *layout = new QVBoxLayout(&window);
        first = new QPushButton(QStringLiteral("First"), &window);
        first->setObjectName(QStringLiteral("first"));
        layout->addWidget(first);
        const auto add = [&](QWidget *w, const char *name) {
            w->setObjectName(QLatin1String(name));
            layout->addWidget(w);
        };
        add(new QPushButton(QStringLiteral("Push"), &window), "push");
        auto *xp = new xpButton(&window);
        xp->setCaption(QStringLiteral("Skin"));
        xp->setMinimumSize(80, 24);
        add(xp, "xpButton");
        auto *rows = new QListWidget(&window);
        rows->addItems({QStringLiteral("one"), QStringLiteral("two")});
        rows->setCurrentRow(0);
        add(rows, "rows");
        add(new QDateEdit(QDate(2026, 12, 13), &window), "date");
        add(new QTimeEdit(QTime(18, 30), &window), "time");
        add(new QSpinBox(&window), "spin");
        auto *bar = new QScrollBar(Qt::Vertical, &window);
        // A scroll bar takes no focus by default, so StrongFocus is set to let it take the focus
        // and be tested like the rest.
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->setMinimumHeight(60);
        add(bar, "scroll");
        auto *combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("UTC"), QStringLiteral("Europe/Paris")});
        add(combo, "combo");
        add(new QCheckBox(QStringLiteral("Check"), &window), "check");
        add(new QRadioButton(QStringLiteral("Option"), &window), "option");
        add(new QLineEdit(QStringLiteral("text"), &window), "text");
        auto *picture = new QLabel(&window);
        QPixmap blue(24, 24);
        blue.fill(Qt::darkBlue);
        picture->setPixmap(blue);
        // A QLabel takes no focus by default; TabFocus puts the picture in the focus chain.
        picture->setFocusPolicy(Qt::TabFocus);
        add(picture, "picture");
        remotekeys::attach(&window);
    }

    // Returns a bool instead of using QVERIFY, which can only be used in a function returning
    // void; callers wrap the result in QVERIFY.
    bool open()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
    }
};

// The pixels around control, its ring's width beyond it on every side.
QImage around(QWidget *window, QWidget *control)
{
    // The rectangle is in window coordinates and grows by FocusWidth + 1 on every side. The window
    // is grabbed rather than the control, so a ring painted outside the control's own area is
    // still caught. RGB32 drops any alpha before colours are read.
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    const int m = remotekeys::FocusWidth + 1;
    return window->grab(r.adjusted(-m, -m, m, m)).toImage().convertToFormat(QImage::Format_RGB32);
}

// A pixel counts when the summed per-channel distance from FocusColor is below 60. A pixel 20 off
// in each channel sums to exactly 60 and is not counted.
int markPixels(const QImage &image)
{
    const QColor mark = remotekeys::FocusColor;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - mark.red()) + qAbs(c.green() - mark.green()) + qAbs(c.blue() - mark.blue()) < 60)
                ++count;
        }
    return count;
}

} // namespace

class TestRemoteKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void focusIsSeen_data();
    void focusIsSeen();
    void keys_data();
    void keys();
};

void TestRemoteKeys::focusIsSeen_data()
{
    QTest::addColumn<QString>("control");
    for (const char *name : {"push", "xpButton", "rows", "date", "time", "spin", "scroll", "combo", "check", "option",
                             "text", "picture"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The same area is counted twice, once with the focus elsewhere and once with it on the control.
// The difference must reach the control's perimeter, so a 100x30 control needs 260 more mark
// pixels.
void TestRemoteKeys::focusIsSeen()
{
    // The focused control wears a ring in the mark's colour all around it, which the unfocused
    // one does not: at least one pixel's line along its whole outline.
    QFETCH(QString, control);
    Controls c;
    QVERIFY(c.open());
    auto *w = c.window.findChild<QWidget *>(control);
    QVERIFY(w);
    // Focusing "first" beforehand makes "before" count any mark-coloured pixels that belong to the
    // control's unfocused look.
    c.first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), c.first);
    const int before = markPixels(around(&c.window, w));
    w->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w);
    const int after = markPixels(around(&c.window, w));
    const int outline = 2 * (w->width() + w->height());
    QVERIFY2(after - before >= outline, qPrintable(QStringLiteral("%1 pixels of the mark, %2 wanted").arg(after - before).arg(outline)));
}

// "focus" names the control expected to hold the focus after the key, and is empty when the dialog
// closes. "result" says what else to check.
void TestRemoteKeys::keys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");  // where the focus is afterwards
    QTest::addColumn<QString>("result"); // "closed", "checked", or empty
    QTest::newRow("Back is Escape") << "push" << int(Qt::Key_Back) << "" << "closed";
    QTest::newRow("Select on a check box ticks") << "check" << int(Qt::Key_Select) << "check" << "checked";
    QTest::newRow("Enter on a check box ticks") << "check" << int(Qt::Key_Return) << "check" << "checked";
    QTest::newRow("Enter on an option chooses") << "option" << int(Qt::Key_Enter) << "option" << "checked";
    QTest::newRow("Right leaves a list") << "rows" << int(Qt::Key_Right) << "date" << "";
    QTest::newRow("Left leaves a list") << "rows" << int(Qt::Key_Left) << "xpButton" << "";
    QTest::newRow("Left leaves a date at its first part") << "date" << int(Qt::Key_Left) << "rows" << "";
    QTest::newRow("Right leaves a spin box") << "spin" << int(Qt::Key_Right) << "scroll" << "";
    QTest::newRow("Left leaves a scroll bar") << "scroll" << int(Qt::Key_Left) << "spin" << "";
    QTest::newRow("Down chooses in a combo box") << "combo" << int(Qt::Key_Down) << "combo" << "";
    QTest::newRow("Right leaves a combo box") << "combo" << int(Qt::Key_Right) << "check" << "";
    QTest::newRow("Down leaves a text box") << "text" << int(Qt::Key_Down) << "picture" << "";
    QTest::newRow("Down leaves a picture") << "picture" << int(Qt::Key_Down) << "first" << "";
    QTest::newRow("Up leaves a push button") << "push" << int(Qt::Key_Up) << "first" << "";
}

// A "closed" row stops after checking the hidden dialog and its Rejected result, without reading
// the focus. A "checked" row casts the starting control to QAbstractButton, which holds only for
// the check box and option rows.
void TestRemoteKeys::keys()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    Controls c;
    QVERIFY(c.open());
    auto *w = c.window.findChild<QWidget *>(from);
    w->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w);
    QTest::keyClick(w, Qt::Key(key));
    QFETCH(QString, result);
    if (result == QLatin1String("closed")) {
        QTRY_VERIFY(!c.window.isVisible());
        QCOMPARE(c.window.result(), int(QDialog::Rejected));
        return;
    }
    QFETCH(QString, focus);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    if (result == QLatin1String("checked"))
        QVERIFY(static_cast<QAbstractButton *>(w)->isChecked());
}

QTEST_MAIN(TestRemoteKeys)
#include "tst_remotekeys.moc"
