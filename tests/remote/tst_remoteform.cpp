// The remote scheduler's rules as tables: the names of a listing, the PC box's prefix, what the
// remembered settings show, and an earlier version's scrambled password read back.
#include "remoteform.h"

#include <QtTest>

using namespace qvpvr;

class TestRemoteForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverNames_data();
    void serverNames();
    void pcPrefix_data();
    void pcPrefix();
    void shownSetting_data();
    void shownSetting();
    void unscramble_data();
    void unscramble();
};

void TestRemoteForm::serverNames_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two") << "PC1,PC2," << QStringList{"PC1", "PC2"};
    QTest::newRow("one") << "PC1," << QStringList{"PC1"};
    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("empty name stops") << "PC1,,PC3," << QStringList{"PC1"};
    QTest::newRow("leading comma") << ",PC1," << QStringList();
    QTest::newRow("last without comma") << "PC1,PC2" << QStringList{"PC1", "PC2"};
    QTest::newRow("case kept") << "den,Kitchen," << QStringList{"den", "Kitchen"};
}

void TestRemoteForm::serverNames()
{
    QFETCH(QString, listing);
    QFETCH(QStringList, names);
    QCOMPARE(remote::serverNames(listing), names);
}

void TestRemoteForm::pcPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "PC1"
                           << "\\\\PC1";
    QTest::newRow("prefixed") << "\\\\PC1"
                              << "\\\\PC1";
    QTest::newRow("one backslash") << "\\PC1"
                                   << "\\\\\\PC1";
    QTest::newRow("empty") << ""
                           << "\\\\";
}

void TestRemoteForm::pcPrefix()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(remote::withPcPrefix(typed), stored);
}

void TestRemoteForm::shownSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("value") << "home"
                           << "home";
    QTest::newRow("never written") << "no data"
                                   << "";
    QTest::newRow("written empty") << "Error"
                                   << "";
}

void TestRemoteForm::shownSetting()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(remote::shownSetting(stored), shown);
}

void TestRemoteForm::unscramble_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::newRow("three characters in twelve") << "QWaERTbYUIcO"
                                                << "abc";
    QTest::newRow("punctuation fillers") << "[]x^`_y\\"
                                         << "xy";
    QTest::newRow("one") << "ABzC"
                         << "z";
    QTest::newRow("cut short") << "ABzCDE"
                               << "z";
    QTest::newRow("never written") << "no data"
                                   << "";
    QTest::newRow("written empty") << "Error"
                                   << "";
}

void TestRemoteForm::unscramble()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QCOMPARE(remote::unscramblePassword(stored), password);
}

QTEST_GUILESS_MAIN(TestRemoteForm)
#include "tst_remoteform.moc"
