// The scale option: the factor a setting names, and the largest that fits a screen.
#include "scale.h"

#include <QtTest>

using namespace qvpvr;

class TestScale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixed_data();
    void fixed();
    void automatic_data();
    void automatic();
};

void TestScale::fixed_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<double>("factor"); // 0: fits the screen
    QTest::newRow("a number") << "2" << 2.0;
    QTest::newRow("a fraction, blanks around") << " 1.75 " << 1.75;
    QTest::newRow("the smallest") << "0.5" << 0.5;
    QTest::newRow("the largest") << "4" << 4.0;
    QTest::newRow("too small") << "0.25" << 0.0;
    QTest::newRow("too large") << "5" << 0.0;
    QTest::newRow("auto") << "auto" << 0.0;
    QTest::newRow("missing") << "no data" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("a locale's comma") << "1,5" << 0.0;
    QTest::newRow("not a number") << "nan" << 0.0;
}

void TestScale::fixed()
{
    QFETCH(QString, setting);
    QFETCH(double, factor);
    QCOMPARE(fixedScaleOf(setting).value_or(0.0), factor);
}

void TestScale::automatic_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<double>("factor");
    // The program's largest window: 624 x 420.
    QTest::newRow("full HD") << QSize(1920, 1080) << 2.5;
    QTest::newRow("full HD under a panel") << QSize(1920, 1040) << 2.25;
    QTest::newRow("1280 x 720") << QSize(1280, 720) << 1.5;
    QTest::newRow("4K: the largest factor") << QSize(3840, 2160) << 4.0;
    QTest::newRow("exactly twice") << QSize(1248, 840) << 2.0;
    QTest::newRow("800 x 600") << QSize(800, 600) << 1.25;
    QTest::newRow("smaller than the window") << QSize(600, 400) << 1.0;
    QTest::newRow("unknown") << QSize() << 1.0;
}

void TestScale::automatic()
{
    QFETCH(QSize, available);
    QTEST(autoScale(available, QSize(624, 420)), "factor");
}

QTEST_APPLESS_MAIN(TestScale)
#include "tst_scale.moc"
