// Prints, for a listing of 200 channels over 14 days (about 80,000 programmes): the median time of
// GuideStore::import into a fresh guide, beside a bare baseline built here (a streaming parse of
// the same elements and attributes, then one transaction of prepared inserts of the same rows into
// a database of the same schema, text index included; goal: within 1.5x), and the median time of a
// word-prefix title search over the whole guide (goal: 20 ms), and a full-HD page of the guide view
// read and painted offscreen (goal: 16 ms). Reports only.
#include "guidestore.h"
#include "guideview.h"
#include "xmltvlisting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

using namespace qvpvr;

namespace {

constexpr int kImportRounds = 3;
constexpr int kSearchRounds = 50;
constexpr int kPageRounds = 50;
constexpr double kPageGoalMs = 16;
constexpr double kImportGoal = 1.5; // import / (parse + insert)
constexpr double kSearchGoalMs = 20;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}


struct Row
{
    QString channel;
    qint64 start = 0; // UTC seconds
    qint64 stop = 0;  // UTC seconds
    QString title;
    QString subTitle;
    QString description;
    QString categories; // joined as the store joins them
    QString episode;
};

struct Parsed
{
    std::vector<std::pair<QString, QString>> channels; // id, display name
    std::vector<Row> rows;
};

// "20261213183000 +0100" as UTC seconds, with no checks beyond what the generated listing needs.
qint64 utcSeconds(QStringView text)
{
    const auto number = [&](qsizetype at, qsizetype length) { return text.mid(at, length).toInt(); };
    const qint64 day = QDate(number(0, 4), number(4, 2), number(6, 2)).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    qint64 seconds = day * 86400 + number(8, 2) * 3600 + number(10, 2) * 60 + number(12, 2);
    if (text.size() >= 20) {
        const int offset = number(16, 2) * 3600 + number(18, 2) * 60;
        seconds -= text.at(15) == u'-' ? -offset : offset;
    }
    return seconds;
}

QString textOf(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

// The listing read element by element, as the import reads it, into plain rows.
Parsed parse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    Parsed parsed;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"channel") {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            QString name;
            while (xml.readNextStartElement())
                if (xml.name() == u"display-name" && name.isEmpty())
                    name = textOf(xml);
                else
                    xml.skipCurrentElement();
            parsed.channels.emplace_back(id, name);
        } else if (xml.name() == u"programme") {
            const QXmlStreamAttributes a = xml.attributes();
            Row row;
            row.channel = a.value(QLatin1String("channel")).toString();
            row.start = utcSeconds(a.value(QLatin1String("start")));
            row.stop = utcSeconds(a.value(QLatin1String("stop")));
            while (xml.readNextStartElement()) {
                const QStringView name = xml.name();
                if (name == u"title")
                    row.title = textOf(xml);
                else if (name == u"sub-title")
                    row.subTitle = textOf(xml);
                else if (name == u"desc")
                    row.description = textOf(xml);
                else if (name == u"category")
                    row.categories += (row.categories.isEmpty() ? QString() : QString(QChar(0x1f))) + textOf(xml);
                else if (name == u"episode-num")
                    row.episode = textOf(xml);
                else
                    xml.skipCurrentElement();
            }
            parsed.rows.push_back(std::move(row));
        }
    }
    if (xml.hasError())
        qFatal("the listing does not parse: %s", qPrintable(xml.errorString()));
    return parsed;
}

void exec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// The parsed rows into a fresh database of the guide's schema, in one transaction.
void insert(const Parsed &parsed, const QString &databasePath)
{
    const QString connection = QStringLiteral("baseline");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(databasePath));
        QSqlQuery query(db);
        exec(query, QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(query, QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(query, QStringLiteral("PRAGMA cache_size=-65536")); // as the guide's own connection
        for (const QString &sql : guide::schema()) // the text index and its triggers with it
            exec(query, sql);
        db.transaction();
        QSqlQuery channel(db);
        channel.prepare(QStringLiteral("INSERT INTO channel(id, name, position) VALUES (?, ?, ?)"));
        int position = 0;
        for (const auto &[id, name] : parsed.channels) {
            channel.bindValue(0, id);
            channel.bindValue(1, name);
            channel.bindValue(2, position++);
            if (!channel.exec())
                qFatal("%s", qPrintable(channel.lastError().text()));
        }
        QSqlQuery programme(db);
        programme.prepare(QStringLiteral("INSERT INTO programme(channel, start, stop, title, subtitle, description, "
                                         "categories, episode) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const Row &r : parsed.rows) {
            programme.bindValue(0, r.channel);
            programme.bindValue(1, r.start);
            programme.bindValue(2, r.stop);
            programme.bindValue(3, r.title);
            programme.bindValue(4, r.subTitle);
            programme.bindValue(5, r.description);
            programme.bindValue(6, r.categories);
            programme.bindValue(7, r.episode);
            if (!programme.exec())
                qFatal("%s", qPrintable(programme.lastError().text()));
        }
        if (!db.commit())
            qFatal("%s", qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// One page of the guide view at full HD: the programmes of the channels that fit over three hours
// read from the guide and painted offscreen, a different page each time.
void timePagePaint(const QString &databasePath)
{
    guide::GuideStore store(databasePath);
    const std::vector<guide::Channel> channels = store.channels();
    GuideGrid grid(store, channels);
    grid.resize(1920, 1080);
    const QDateTime first(QDate(2026, 12, 14), QTime(6, 0), Qt::UTC);
    QImage picture(grid.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int round = 0; round < kPageRounds; ++round) {
        grid.showPage(first.addSecs(qint64(round % 80) * 3 * 3600));
        QElapsedTimer timer;
        timer.start();
        grid.paintPage(picture);
        times.push_back(msSince(timer));
    }
    std::printf("\nguide page at 1920x1080 (%d channels by 3 hours), read and painted offscreen\n"
                "(median of %d; goal: %.0f ms)                %7.2f ms\n",
                grid.shownChannels(), kPageRounds, kPageGoalMs, median(times));
}

} // namespace

int main(int argc, char **argv)
{
    // The page is painted offscreen, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("cannot make a temporary folder");

    test::ListingSpec spec;
    spec.channels = 200;
    spec.days = 14;
    const QByteArray xml = test::xmltvListing(spec);
    const QString listingPath = folder.filePath(QStringLiteral("listing.xml"));
    {
        QFile file(listingPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            qFatal("cannot write %s", qPrintable(listingPath));
    }
    std::printf("listing: %d channels x %d days, %lld programmes, %.1f MB\n", spec.channels, spec.days,
                qlonglong(xml.count("<programme ")), xml.size() / 1e6);

    std::vector<double> imports, parses, inserts;
    QString guidePath;
    int imported = 0;
    for (int round = 0; round < kImportRounds; ++round) {
        guidePath = folder.filePath(QStringLiteral("guide-%1.sqlite").arg(round));
        {
            QFile listing(listingPath);
            if (!listing.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(listingPath));
            QElapsedTimer timer;
            timer.start();
            guide::GuideStore store(guidePath);
            imported = store.import(listing).programmes;
            imports.push_back(msSince(timer));
        }

        QElapsedTimer timer;
        timer.start();
        const Parsed parsed = parse(listingPath);
        parses.push_back(msSince(timer));
        timer.restart();
        insert(parsed, folder.filePath(QStringLiteral("baseline-%1.sqlite").arg(round)));
        inserts.push_back(msSince(timer));
        if (int(parsed.rows.size()) != imported)
            std::fprintf(stderr, "the baseline read %d programmes, the import stored %d\n", int(parsed.rows.size()),
                         imported);
    }
    const double import = median(imports), parsing = median(parses), inserting = median(inserts);
    std::printf("\nimport into a fresh guide (median of %d)      %9.1f ms   (%d programmes)\n", kImportRounds, import,
                imported);
    std::printf("baseline: streaming parse                      %9.1f ms\n", parsing);
    std::printf("baseline: prepared inserts, one transaction    %9.1f ms\n", inserting);
    std::printf("import / (parse + insert)                      %9.2f     (goal: within %.1fx)\n",
                import / (parsing + inserting), kImportGoal);

    std::printf("\ntitle search over the guide, word prefix, as the program asks it (at most 1000 shown;\n"
                "median of %d; goal: %.0f ms)\n",
                kSearchRounds, kSearchGoalMs);
    {
        guide::GuideStore store(guidePath);
        for (const char *word : {"foot", "news", "rock", "opera"}) {
            std::vector<double> times;
            size_t found = 0;
            for (int round = 0; round < kSearchRounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                found = store.search(QString::fromLatin1(word), true).size();
                times.push_back(msSince(timer));
            }
            // How many the limit left out: they are matched and sorted all the same.
            const size_t matching =
                store.search(QString::fromLatin1(word), true, std::numeric_limits<int>::max()).size();
            std::printf("  %-8s %6zu shown of %6zu matching   %7.2f ms\n", word, found, matching, median(times));
        }
    }

    timePagePaint(guidePath);
    return 0;
}
