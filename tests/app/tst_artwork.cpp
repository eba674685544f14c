// The main window's pictures: every file is a valid SVG of its size, every accessor draws something,
// the menu's states and styles can be told apart, and the list background stays light.
// With QVPVR_SHOT_DIR set, writes artwork.png there: every picture on one sheet, to look at.
#include "artwork.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using namespace qvpvr;
using artwork::Chrome;
using artwork::Mode;

// Scheduler mode has the programme guide and the week picture besides the six designed entries.
static int entriesOf(Mode mode)
{
    return mode == Mode::Scheduler ? 8 : 6;
}

class TestArtwork : public QObject
{
    Q_OBJECT
private:
    static QImage draw(const QIcon &icon, QSize size = QSize(32, 32))
    {
        return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static bool hasInk(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void filesAreValidSvg_data();
    void filesAreValidSvg();
    void resourcesHoldNothingElse();
    void iconsDraw_data();
    void iconsDraw();
    void highlightedTilesAreBrighter();
    void altMenuStylesDiffer();
    void listBackgroundIsLightAndTextured();
    void contactSheet();
};

void TestArtwork::filesAreValidSvg_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const auto sizeOf = [](const QString &path) {
        if (path.contains(QLatin1String("/list/background")))
            return QSize(64, 64);
        if (path.contains(QLatin1String("/title-band")))
            return QSize(120, 32);
        if (path.contains(QLatin1String("/menu/")) || path.contains(QLatin1String("/media/"))
            || path.contains(QLatin1String("/logo")))
            return QSize(32, 32);
        if (path.contains(QLatin1String("/sort/")))
            return QSize(12, 12);
        return QSize(16, 16);
    };
    const QStringList paths = artwork::allResourcePaths();
    QCOMPARE(paths.size(), 81);
    for (const QString &path : paths)
        QTest::newRow(qPrintable(path)) << path << sizeOf(path);
}

void TestArtwork::filesAreValidSvg()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    artwork::listBackground(); // registers the resources
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), size);
    QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
}

void TestArtwork::resourcesHoldNothingElse()
{
    artwork::listBackground();
    QStringList found;
    QDirIterator it(QStringLiteral(":/artwork"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    QStringList expected = artwork::allResourcePaths();
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestArtwork::iconsDraw_data()
{
    QTest::addColumn<QIcon>("icon");
    for (Mode mode : {Mode::Scheduler, Mode::Library}) {
        for (int alt : {0, 1}) {
            for (int entry = 1; entry <= entriesOf(mode); ++entry) {
                for (bool hi : {false, true}) {
                    QTest::addRow("menu %s alt %d entry %d%s", mode == Mode::Scheduler ? "scheduler" : "library",
                                  alt, entry, hi ? " highlighted" : "")
                        << artwork::menuIcon(mode, alt, entry, hi);
                }
            }
        }
    }
    for (int entry = 1; entry <= 6; ++entry) {
        QTest::addRow("media %d", entry) << artwork::mediaIcon(entry, false);
        QTest::addRow("media %d highlighted", entry) << artwork::mediaIcon(entry, true);
    }
    for (int index : {artwork::OwnRecordingIcon, artwork::OtherRecordingIcon, artwork::ReminderIcon,
                      artwork::VideoFileIcon, artwork::FileIcon})
        QTest::addRow("list %d", index) << artwork::listIcon(index);
    QTest::newRow("sort descending") << artwork::sortIcon(true);
    QTest::newRow("sort ascending") << artwork::sortIcon(false);
    QTest::newRow("close") << artwork::chromeIcon(Chrome::Close);
    QTest::newRow("minimize") << artwork::chromeIcon(Chrome::Minimize);
    QTest::newRow("options") << artwork::chromeIcon(Chrome::Options);
    QTest::newRow("logo") << artwork::chromeIcon(Chrome::Logo);
    QTest::newRow("title band") << artwork::chromeIcon(Chrome::TitleBand);
}

void TestArtwork::iconsDraw()
{
    QFETCH(QIcon, icon);
    QVERIFY(!icon.isNull());
    const QImage image = draw(icon);
    QVERIFY(!image.isNull());
    QVERIFY(hasInk(image));
}

void TestArtwork::highlightedTilesAreBrighter()
{
    const auto lightness = [](const QImage &image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                sum += QColor(image.pixel(x, y)).lightness();
        }
        return sum;
    };
    for (Mode mode : {Mode::Scheduler, Mode::Library}) {
        for (int alt : {0, 1}) {
            for (int entry = 1; entry <= entriesOf(mode); ++entry) {
                const QImage normal = draw(artwork::menuIcon(mode, alt, entry, false));
                const QImage hi = draw(artwork::menuIcon(mode, alt, entry, true));
                QVERIFY2(lightness(hi) > lightness(normal) * 11 / 10,
                         qPrintable(QStringLiteral("style %1 entry %2").arg(alt).arg(entry)));
            }
        }
    }
    for (int entry = 1; entry <= 6; ++entry)
        QVERIFY(lightness(draw(artwork::mediaIcon(entry, true))) > lightness(draw(artwork::mediaIcon(entry, false))) * 11 / 10);
}

void TestArtwork::altMenuStylesDiffer()
{
    for (Mode mode : {Mode::Scheduler, Mode::Library}) {
        for (int entry = 1; entry <= entriesOf(mode); ++entry) {
            for (bool hi : {false, true}) {
                const QImage blue = draw(artwork::menuIcon(mode, 0, entry, hi));
                QVERIFY(blue != draw(artwork::menuIcon(mode, 1, entry, hi)));
                // Only 1 chooses the other style; what else the setting may hold keeps the first.
                QCOMPARE(draw(artwork::menuIcon(mode, 2, entry, hi)), blue);
            }
            // The entries of a menu are told apart by their glyphs.
            for (int other = entry + 1; other <= entriesOf(mode); ++other)
                QVERIFY(draw(artwork::menuIcon(mode, 0, entry, false)) != draw(artwork::menuIcon(mode, 0, other, false)));
        }
    }
}

void TestArtwork::listBackgroundIsLightAndTextured()
{
    const QImage image = artwork::listBackground().toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int l = QColor(image.pixel(x, y)).lightness();
            darkest = qMin(darkest, l);
            lightest = qMax(lightest, l);
        }
    }
    // Text in the list's rows is drawn on it: anything darker than this shows through the rows.
    QVERIFY2(darkest >= 235, qPrintable(QString::number(darkest)));
    QVERIFY(lightest > darkest);
}

void TestArtwork::contactSheet()
{
    const QString dir = qEnvironmentVariable("QVPVR_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("QVPVR_SHOT_DIR is not set");

    const int cell = 72;
    QImage sheet(40 + 12 * cell, 1060, QImage::Format_ARGB32);
    sheet.fill(QColor(0xd6, 0xd8, 0xdc));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    int y = 10;
    const auto caption = [&](const QString &text) {
        p.setPen(Qt::black);
        p.drawText(20, y + 14, text);
        y += 22;
    };
    const auto row = [&](const QList<QIcon> &icons, int size) {
        int x = 20;
        for (const QIcon &icon : icons) {
            p.drawPixmap(x, y, icon.pixmap(size, size));
            x += size + (size >= 48 ? 8 : 6);
        }
        y += size + 10;
    };

    for (Mode mode : {Mode::Scheduler, Mode::Library}) {
        for (int alt : {0, 1}) {
            caption(QStringLiteral("%1 menu, AltMenu %2: normal and highlighted, 64 and 32 pixels")
                        .arg(mode == Mode::Scheduler ? QStringLiteral("Scheduler") : QStringLiteral("Library"))
                        .arg(alt));
            QList<QIcon> icons;
            for (int entry = 1; entry <= 6; ++entry)
                icons << artwork::menuIcon(mode, alt, entry, false) << artwork::menuIcon(mode, alt, entry, true);
            row(icons, 64);
            row(icons, 32);
        }
    }
    caption(QStringLiteral("Media menu"));
    QList<QIcon> media;
    for (int entry = 1; entry <= 6; ++entry)
        media << artwork::mediaIcon(entry, false) << artwork::mediaIcon(entry, true);
    row(media, 64);

    caption(QStringLiteral("List icons at 16 and 48 on the list background; sort arrows at 12 and 36"));
    const QPixmap background = artwork::listBackground();
    p.drawTiledPixmap(QRect(20, y, 12 * cell - 20, 76), background);
    const QList<int> list{artwork::OwnRecordingIcon, artwork::OtherRecordingIcon, artwork::ReminderIcon,
                          artwork::VideoFileIcon, artwork::FileIcon};
    int x = 28;
    for (int index : list) {
        p.drawPixmap(x, y + 6, artwork::listIcon(index).pixmap(16, 16));
        p.drawPixmap(x + 22, y + 6, artwork::listIcon(index).pixmap(48, 48));
        x += 84;
    }
    for (bool descending : {true, false}) {
        p.drawPixmap(x, y + 6, artwork::sortIcon(descending).pixmap(12, 12));
        p.drawPixmap(x + 18, y + 6, artwork::sortIcon(descending).pixmap(36, 36));
        x += 64;
    }
    p.setPen(Qt::black);
    p.drawText(x + 10, y + 26, QStringLiteral("News_1204_2026_1830  20:15  60 min"));
    p.drawText(x + 10, y + 50, QStringLiteral("Film_2412_2026_2015  Recording"));
    y += 86;

    caption(QStringLiteral("Window chrome at 16 and 32; logo at 32 and 64; title band at 120x32 and 240x64"));
    x = 20;
    for (Chrome which : {Chrome::Close, Chrome::Minimize, Chrome::Options}) {
        p.drawPixmap(x, y, artwork::chromeIcon(which).pixmap(16, 16));
        p.drawPixmap(x + 22, y, artwork::chromeIcon(which).pixmap(32, 32));
        x += 64;
    }
    p.drawPixmap(x, y, artwork::chromeIcon(Chrome::Logo).pixmap(32, 32));
    p.drawPixmap(x + 40, y, artwork::chromeIcon(Chrome::Logo).pixmap(64, 64));
    x += 114;
    p.drawPixmap(x, y, artwork::chromeIcon(Chrome::TitleBand).pixmap(QSize(120, 32)));
    p.drawPixmap(x + 130, y, artwork::chromeIcon(Chrome::TitleBand).pixmap(QSize(240, 64)));
    y += 74;
    p.end();

    QVERIFY(QDir().mkpath(dir));
    const QString file = QDir(dir).filePath(QStringLiteral("artwork.png"));
    QVERIFY(sheet.copy(0, 0, sheet.width(), y).save(file));
    qInfo("contact sheet: %s", qPrintable(file));
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
