// The XMLTV reader: its time format, what it makes of a listing's programmes and channels, and the
// listings it refuses (malformed, cut off, declaring entities, costly markup) or reads only in
// part, and the bounds of its input (size, a writer that stalls).
#include "listinginput.h"
#include "xmltvreader.h"

#include <QBuffer>
#include <QtTest>
#include <unistd.h>

using namespace qvpvr::guide;

namespace {

// One line per programme, the fields beside each other, so a failing row prints what was read.
QString lineOf(const Programme &p)
{
    return QStringList{p.channelId,
                       p.start.toString(Qt::ISODate),
                       p.stop.isValid() ? p.stop.toString(Qt::ISODate) : QStringLiteral("-"),
                       p.title,
                       p.subTitle,
                       p.description,
                       p.categories.join(u','),
                       p.episode}
        .join(u'|');
}

struct Read
{
    QStringList channels; // "id=name"
    QStringList programmes;
    ReadResult result;
};

Read readListing(QByteArray document)
{
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    Read read;
    read.result = XmltvReader::read(
        buffer, [&](Channel &&c) { read.channels.append(c.id + u'=' + c.name); },
        [&](Programme &&p) { read.programmes.append(lineOf(p)); });
    return read;
}

QByteArray inTv(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n" + body + "</tv>\n";
}

} // namespace

class TestXmltvReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void times_data();
    void times();
    void listings_data();
    void listings();
    void refused_data();
    void refused();
    void skipped_data();
    void skipped();
    void firstReasonsKept();
    void inputBounds_data();
    void inputBounds();
    void stalledWriter();
};

void TestXmltvReader::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("utc"); // invalid: no time
    const auto at = [](int y, int mo, int d, int h, int mi, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("offset after a blank") << "20261213183000 +0100" << at(2026, 12, 13, 17, 30);
    QTest::newRow("offset without blank") << "20261213183000+0100" << at(2026, 12, 13, 17, 30);
    QTest::newRow("negative half-hour offset, next day") << "20261213183000 -0530" << at(2026, 12, 14, 0, 0);
    QTest::newRow("no offset is UTC") << "20261213183015" << at(2026, 12, 13, 18, 30, 15);
    QTest::newRow("minutes") << "202612131830" << at(2026, 12, 13, 18, 30);
    QTest::newRow("hours") << "2026121318" << at(2026, 12, 13, 18, 0);
    QTest::newRow("date alone, offset into the day before") << "20261213 +0100" << at(2026, 12, 12, 23, 0);
    QTest::newRow("blanks around") << "  20261213183000 +0000 " << at(2026, 12, 13, 18, 30);
    QTest::newRow("leap day") << "20280229120000" << at(2028, 2, 29, 12, 0);
    QTest::newRow("bad month") << "20261313183000 +0100" << QDateTime();
    QTest::newRow("no such day") << "20270229120000" << QDateTime();
    QTest::newRow("hour 24") << "20261213240000" << QDateTime();
    QTest::newRow("odd digit count") << "2026121318300" << QDateTime();
    QTest::newRow("year alone") << "2026" << QDateTime();
    QTest::newRow("short offset") << "20261213183000 +01" << QDateTime();
    QTest::newRow("zone name") << "20261213183000 CET" << QDateTime();
    QTest::newRow("offset minutes 60") << "20261213183000 +0160" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("garbage") << "tomorrow evening" << QDateTime();
}

void TestXmltvReader::times()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);
    const auto parsed = parseXmltvTime(text);
    QCOMPARE(parsed.has_value(), utc.isValid());
    if (utc.isValid()) {
        QCOMPARE(*parsed, utc);
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
    }
}

void TestXmltvReader::listings_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QStringList>("programmes");

    QTest::newRow("every field") << inTv(R"(<channel id="one.example"><display-name lang="en">One</display-name>
  <display-name>One HD</display-name><icon src="one.png"/></channel>
<programme start="20261213183000 +0100" stop="20261213190000 +0100" channel="one.example">
  <title lang="en">Quiz</title><title lang="de">Ratespiel</title>
  <sub-title>Final</sub-title><desc>
    Who wins?
  </desc>
  <credits><presenter>Ann</presenter></credits>
  <category>Game show</category><category>Entertainment</category>
  <episode-num system="xmltv_ns">1.4.0/1</episode-num><episode-num system="onscreen">S2E5</episode-num>
</programme>
)") << QStringList{"one.example=One"}
                                 << QStringList{"one.example|2026-12-13T17:30:00Z|2026-12-13T18:00:00Z|Quiz|Final|Who "
                                                "wins?|Game show,Entertainment|xmltv_ns:1.4.0/1"};
    QTest::newRow("no stop, episode without system, channel without name") << inTv(R"(<channel id="two.example"/>
<programme start="202612131830" channel="two.example"><title>News</title><episode-num>5</episode-num></programme>
)") << QStringList{"two.example=two.example"} << QStringList{"two.example|2026-12-13T18:30:00Z|-|News||||5"};
    QTest::newRow("entities and character references") << inTv(
        R"(<programme start="20261213" stop="20261214" channel="a&amp;b"><title>Tom &amp; Jerry &lt;3 &#233;&#x4E2D;</title></programme>
)") << QStringList{}
                                                       << QStringList{
                                                              QStringLiteral("a&b|2026-12-13T00:00:00Z|2026-12-14T00:"
                                                                             "00:00Z|Tom & Jerry <3 \u00e9\u4e2d||||")};
    QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<tv><programme "
                                              "start=\"20261213\" stop=\"20261214\" channel=\"c\"><title>Caf\xe9 "
                                              "M\xfcller</title></programme></tv>")
                                << QStringList{}
                                << QStringList{QStringLiteral(
                                       "c|2026-12-13T00:00:00Z|2026-12-14T00:00:00Z|Caf\u00e9 M\u00fcller||||")};
    QTest::newRow("no doctype, comments, unknown elements") << QByteArray(
        R"(<tv><!-- grabbed --><extra><programme start="20261213" stop="20261214" channel="x"><title>Hidden</title></programme></extra>
<programme start="20261213" stop="20261214" channel="c"><title>Shown</title></programme></tv>)")
                                                            << QStringList{}
                                                            << QStringList{"c|2026-12-13T00:00:00Z|2026-12-14T00:00:"
                                                                           "00Z|Shown||||"};
    // Qt keeps an unknown entity of an attribute as written: nothing is expanded.
    QTest::newRow("unknown entity in an attribute, as written")
        << inTv("<programme start=\"20261213\" stop=\"20261214\" channel=\"&c;\"><title>A</title></programme>\n")
        << QStringList{} << QStringList{"&c;|2026-12-13T00:00:00Z|2026-12-14T00:00:00Z|A||||"};
    QTest::newRow("empty listing") << QByteArray("<tv/>") << QStringList{} << QStringList{};
    // A text beyond the cap is cut there, however the parser hands it over.
    const QByteArray huge(3 * MostTextChars, 'x');
    QTest::newRow("huge description cut")
        << inTv("<programme start=\"20261213\" stop=\"20261214\" channel=\"c\"><title>A</title><desc>" + huge
                + "</desc></programme>\n")
        << QStringList{}
        << QStringList{QStringLiteral("c|2026-12-13T00:00:00Z|2026-12-14T00:00:00Z|A||%1||")
                           .arg(QString(MostTextChars, u'x'))};
}

void TestXmltvReader::listings()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, channels);
    QFETCH(QStringList, programmes);
    const Read read = readListing(document);
    QCOMPARE(read.channels, channels);
    QCOMPARE(read.programmes, programmes);
    QCOMPARE(read.result.channels, channels.size());
    QCOMPARE(read.result.programmes, programmes.size());
    QCOMPARE(read.result.skipped, 0);
}

void TestXmltvReader::refused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message"); // the start of the error's message

    QTest::newRow("mismatched tag") << QByteArray("<tv>\n<programme start=\"20261213\">\n<title>A</programme>\n</tv>")
                                    << "line 3, column 20: Opening and ending tag mismatch.";
    QTest::newRow("billion laughs") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE tv [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]>
<tv><programme start="20261213" stop="20261214" channel="c"><title>&lol3;</title></programme></tv>)")
                                    << "line 6, column 2: the listing declares entities";
    QTest::newRow("external entity") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE tv [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<tv><programme start="20261213" stop="20261214" channel="c"><title>&secret;</title></programme></tv>)")
                                     << "line 2, column 60: the listing declares entities";
    QTest::newRow("unknown entity with an external DTD")
        << inTv("<programme start=\"20261213\" stop=\"20261214\" channel=\"c\"><title>&nbsp;</title></programme>\n")
        << "line 4, column 69: the entity &nbsp; is not known";
    QTest::newRow("unknown entity in a skipped element")
        << inTv("<extra><deep>&copy;</deep></extra>\n") << "line 4, column 19: the entity &copy; is not known";
    QTest::newRow("unknown entity without a DTD") << QByteArray("<tv><programme><title>&nbsp;</title></programme></tv>")
                                                  << "line 1, column 28: Entity 'nbsp' not declared.";
    QTest::newRow("cut off") << inTv("<programme start=\"20261213\" stop=\"20261214\" "
                                     "channel=\"c\"><title>A</title></programme>\n<programme start=\"2026")
                                    .chopped(7)
                             << "line 5, column 21: the listing is cut off";
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<rss><channel/></rss>")
                                << "line 2, column 5: the listing starts with <rss>, not <tv>";
    QTest::newRow("content after the root")
        << QByteArray("<tv></tv><tv></tv>") << "line 1, column 13: Extra content at end of document.";
    QTest::newRow("empty") << QByteArray() << "line 1, column 1: the listing is cut off";

    // Qt compares each attribute of a tag with every other: 300,000 of them took minutes.
    QByteArray attributes = "<programme";
    qint64 column = attributes.size();
    for (int i = 0; i < 300'000; ++i) {
        const QByteArray attribute = " a" + QByteArray::number(i) + "=\"1\"";
        attributes += attribute;
        if (i <= MostAttributes)
            column += attribute.size();
    }
    QTest::newRow("an element of countless attributes")
        << inTv(attributes + "/>\n")
        << QStringLiteral("line 4, column %1: an element with more than 64 attributes").arg(column);
    QTest::newRow("a text of megabytes")
        << inTv("<x>" + QByteArray(3 << 20, 'x') + "</x>\n")
        << QStringLiteral("line 4, column %1: a text longer than 1 MiB").arg(3 + MostTokenBytes + 1);
    QTest::newRow("a comment of megabytes") << inTv("<!--" + QByteArray(3 << 20, 'c') + "-->\n")
                                            << QStringLiteral("line 4, column %1: markup longer than 1 MiB")
                                                   .arg(MostTokenBytes + 1);
    // Qt would give each programme the channel the DOCTYPE declares as its default.
    QTest::newRow("default attributes of a DOCTYPE")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE tv [<!ATTLIST programme channel CDATA \"injected\">]>\n"
                      "<tv><programme start=\"20261213\" stop=\"20261214\"><title>A</title></programme></tv>\n")
        << "line 2, column 61: the listing's DOCTYPE has declarations of its own";
}

void TestXmltvReader::refused()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    try {
        readListing(document);
        QFAIL("the listing was read");
    } catch (const GuideError &e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
}

void TestXmltvReader::skipped_data()
{
    QTest::addColumn<QByteArray>("programme");
    QTest::addColumn<QString>("why");
    QTest::newRow("no start") << QByteArray(R"(<programme stop="20261213" channel="c"><title>A</title></programme>)")
                              << R"(line 5: programme "A" has no valid start time "")";
    QTest::newRow("bad start") << QByteArray(R"(<programme start="20261232" channel="c"><title>A</title></programme>)")
                               << R"(line 5: programme "A" has no valid start time "20261232")";
    QTest::newRow("bad stop") << QByteArray(
        R"(<programme start="20261213" stop="soon" channel="c"><title>A</title></programme>)")
                              << R"(line 5: programme "A" has no valid stop time "soon")";
    QTest::newRow("stop before start") << QByteArray(
        R"(<programme start="20261213180000 +0000" stop="20261213183000 +0100" channel="c"><title>A</title></programme>)")
                                       << R"(line 5: programme "A" stops before it starts)";
    QTest::newRow("stop at start") << QByteArray(
        R"(<programme start="20261213" stop="20261213" channel="c"><title>A</title></programme>)")
                                   << R"(line 5: programme "A" stops before it starts)";
    QTest::newRow("no channel") << QByteArray(
        R"(<programme start="20261213" stop="20261214"><title>A</title></programme>)")
                                << R"(line 5: programme "A" names no channel)";
    QTest::newRow("no title") << QByteArray(
        R"(<programme start="20261213" stop="20261214" channel="c"><desc>A</desc></programme>)")
                              << R"(line 5: a programme on c has no title)";
}

// A bad programme between two good ones: left out with its reason, its neighbours read.
void TestXmltvReader::skipped()
{
    QFETCH(QByteArray, programme);
    QFETCH(QString, why);
    const QByteArray good =
        R"(<programme start="20261212" stop="20261213" channel="c"><title>Good</title></programme>)";
    const Read read = readListing(inTv(good + "\n" + programme + "\n" + good + "\n"));
    QCOMPARE(read.result.programmes, 2);
    QCOMPARE(read.programmes.size(), 2);
    QCOMPARE(read.result.skipped, 1);
    QCOMPARE(read.result.skippedWhy, QStringList{why});
}

void TestXmltvReader::firstReasonsKept()
{
    QByteArray body;
    for (int i = 1; i <= 12; ++i)
        body += "<programme start=\"soon\" channel=\"c\"><title>P" + QByteArray::number(i) + "</title></programme>\n";
    const Read read = readListing(inTv(body));
    QCOMPARE(read.result.skipped, 12);
    QCOMPARE(read.result.skippedWhy.size(), 10);
    QCOMPARE(read.result.skippedWhy.last(),
             QStringLiteral("line 13: programme \"P10\" has no valid start time \"soon\""));
}

void TestXmltvReader::inputBounds_data()
{
    QTest::addColumn<qint64>("mostBytes");
    QTest::addColumn<QString>("message"); // empty: read whole
    const QByteArray listing =
        inTv(R"(<programme start="20261213" stop="20261214" channel="c"><title>A</title></programme>)" "\n");
    QTest::newRow("the bound exactly") << qint64(listing.size()) << QString();
    QTest::newRow("a byte past the bound") << qint64(listing.size() - 1)
                                           << QStringLiteral("the listing is larger than %1 bytes").arg(listing.size() - 1);
    QTest::newRow("a bound in megabytes") << qint64(0) << QStringLiteral("the listing is larger than 0 MB");
}

void TestXmltvReader::inputBounds()
{
    QFETCH(qint64, mostBytes);
    QFETCH(QString, message);
    QByteArray listing =
        inTv(R"(<programme start="20261213" stop="20261214" channel="c"><title>A</title></programme>)" "\n");
    QBuffer buffer(&listing);
    ListingLimits limits;
    limits.mostBytes = mostBytes;
    ListingInput input(buffer, limits);
    int programmes = 0;
    try {
        XmltvReader::read(input, [](Channel &&) {}, [&](Programme &&) { ++programmes; });
        QVERIFY2(message.isEmpty(), "the listing was read");
        QCOMPARE(programmes, 1);
    } catch (const GuideError &e) {
        QCOMPARE(e.message(), message);
    }
}

// A writer that sent half a listing and then neither writes nor closes.
void TestXmltvReader::stalledWriter()
{
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    const auto closeEnds = qScopeGuard([&] {
        ::close(ends[0]);
        ::close(ends[1]);
    });
    const QByteArray half = inTv("<programme start=\"20261213\" stop=\"20261214\" channel=\"c\">").chopped(6);
    QCOMPARE(::write(ends[1], half.constData(), size_t(half.size())), ssize_t(half.size()));
    ListingLimits limits;
    limits.readTimeout = 1;
    ListingInput input(ends[0], limits);
    try {
        XmltvReader::read(input, [](Channel &&) {}, [](Programme &&) {});
        QFAIL("the listing was read");
    } catch (const GuideError &e) {
        QCOMPARE(e.message(), QStringLiteral("nothing more came for 1 s (ReadTimeout= of [Guide] bounds the wait)"));
    }
}

QTEST_GUILESS_MAIN(TestXmltvReader)
#include "tst_xmltvreader.moc"
