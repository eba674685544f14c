// The push button on a desktop scaled to 200%, as on a TV: its face is painted at the screen's
// pixel ratio, keeps its look, shows sharp captions, and is painted afresh when its window goes to
// a screen of another ratio.
#include "xpbutton.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int W = 75; // pixels
constexpr int H = 25; // pixels

// A button alone in a shown window. It takes the focus there, so its ring is switched off to show
// the plain edges.
xpButton *showAlone(QWidget &window, const QString &caption)
{
    auto *b = new xpButton(&window);
    b->setGeometry(0, 0, W, H);
    b->setCaption(caption);
    b->setFocusRing(false);
    window.resize(W + 10, H + 10);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("window not exposed");
    return b;
}

// The 2 x 2 blocks of device pixels inside area (button pixels) whose pixels are not all alike.
// A face painted at ratio 1 and shown at ratio 2 has none: every button pixel is one block.
int splitBlocks(const QImage &image, const QRect &area)
{
    int split = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(2 * x, 2 * y);
            if (image.pixel(2 * x + 1, 2 * y) != p || image.pixel(2 * x, 2 * y + 1) != p
                || image.pixel(2 * x + 1, 2 * y + 1) != p)
                ++split;
        }
    }
    return split;
}

} // namespace

class TestXpButtonHiDpi : public QObject
{
    Q_OBJECT

public:
    // Before the application exists: the whole desktop scaled by 2, and two offscreen screens,
    // the second with a platform ratio of 1.5 (3 once scaled).
    static void initMain()
    {
        static QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        const QByteArray json = R"({"screens": [
            {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "dpr": 1.0},
            {"name": "two", "x": 800, "y": 0, "width": 800, "height": 600, "dpr": 1.5}]})";
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            qFatal("cannot write the screen configuration");
        file.close();
        qputenv("QT_SCALE_FACTOR", "2");
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }

private Q_SLOTS:
    void faceHasTheScreensPixels();
    void looksAsAtRatioOne_data();
    void looksAsAtRatioOne();
    void captionIsSharp();
    void anotherScreenPaintsAfresh();
};

void TestXpButtonHiDpi::faceHasTheScreensPixels()
{
    QWidget window;
    xpButton *b = showAlone(window, QStringLiteral("&Schedule"));
    QCOMPARE(b->devicePixelRatioF(), 2.0);
    QCOMPARE(b->face().size(), QSize(2 * W, 2 * H));
    QCOMPARE(b->face().devicePixelRatio(), 2.0);
    // The shape stays in button pixels.
    QVERIFY(!b->mask().contains(QPoint(0, 0)));
    QVERIFY(b->mask().contains(QPoint(2, 0)));
    QVERIFY(b->mask().contains(QPoint(W - 3, H - 1)));
    QVERIFY(!b->mask().contains(QPoint(W - 1, H - 1)));
}

void TestXpButtonHiDpi::looksAsAtRatioOne_data()
{
    QTest::addColumn<QPoint>("point"); // button pixels
    QTest::addColumn<QColor>("expected");

    const int mid = W / 2;
    QTest::newRow("frame top") << QPoint(mid, 0) << QColor(0, 60, 115);
    QTest::newRow("frame left") << QPoint(0, 10) << QColor(0, 60, 115);
    QTest::newRow("corner") << QPoint(1, 1) << QColor(16, 77, 123);
    QTest::newRow("edge top") << QPoint(mid, 1) << QColor(255, 255, 255);
    QTest::newRow("edge bottom") << QPoint(mid, H - 2) << QColor(192, 192, 180);
    QTest::newRow("edge right") << QPoint(W - 2, 10) << QColor(204, 204, 195);
    QTest::newRow("face row 3") << QPoint(3, 3) << QColor(237, 237, 237);
    QTest::newRow("face row 21") << QPoint(W - 4, 21) << QColor(219, 219, 214);
}

void TestXpButtonHiDpi::looksAsAtRatioOne()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    QWidget window;
    xpButton *b = showAlone(window, QString());
    const QImage image = b->grab().toImage();
    QCOMPARE(image.size(), QSize(2 * W, 2 * H));
    // Each button pixel is two by two device pixels of the same colour.
    for (const QPoint &d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        QCOMPARE(QColor(image.pixel(2 * point + d)), expected);
}

void TestXpButtonHiDpi::captionIsSharp()
{
    QWidget window;
    xpButton *b = showAlone(window, QStringLiteral("&Schedule"));
    const QImage image = b->grab().toImage();
    QCOMPARE(image.size(), QSize(2 * W, 2 * H));
    // A face painted at ratio 1 and scaled up would split no block; glyph edges drawn at ratio 2
    // split many. The face around the caption splits none.
    const QRect caption = b->captionRect() & xpButton::faceRect(b->size());
    QVERIFY(!caption.isEmpty());
    const int split = splitBlocks(image, caption);
    QVERIFY2(split >= 20, qPrintable(QStringLiteral("%1 split blocks in the caption").arg(split)));
    QCOMPARE(splitBlocks(image, QRect(3, 3, caption.left() - 3, H - 6)), 0);
}

void TestXpButtonHiDpi::anotherScreenPaintsAfresh()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QWidget window;
    xpButton *b = showAlone(window, QStringLiteral("&Schedule"));
    QCOMPARE(b->face().devicePixelRatio(), 2.0);

    window.windowHandle()->setScreen(screens.at(1));
    QTRY_COMPARE(b->devicePixelRatioF(), 3.0);
    // No event tells a button of the new ratio before Qt 6.6; its next paint finds out.
    const QImage image = b->grab().toImage();
    QCOMPARE(b->face().devicePixelRatio(), 3.0);
    QCOMPARE(b->face().size(), QSize(3 * W, 3 * H));
    QCOMPARE(image.size(), QSize(3 * W, 3 * H));
    QCOMPARE(QColor(image.pixel(3 * (W / 2) + 1, 3 * 1 + 1)), QColor(255, 255, 255));
}

QTEST_MAIN(TestXpButtonHiDpi)
#include "tst_xpbutton_hidpi.moc"
