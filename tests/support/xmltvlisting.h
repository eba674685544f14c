#pragma once
// Generated XMLTV listings for the guide's tests and benchmarks.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qvpvr::test {

struct ListingSpec
{
    int channels = 3;        // ids "c1.example" .. , display names "Channel 1" ..
    int days = 1;
    QDateTime from = QDateTime(QDate(2026, 12, 13), QTime(6, 0), Qt::UTC); // first programme's start
    QString offset = QStringLiteral("+0000"); // written after every time
};

// Every channel runs from `from` for `days` days without a gap: programmes of 30, 45 and 60
// minutes in turn, titles drawn from a fixed word list (so searches find something), a sub-title
// and a description on each; every day "News at Six" from 18:00 to 18:30 (the listing's own clock)
// on every channel. About 200 channels over 14 days make 80,000 programmes.
QByteArray xmltvListing(const ListingSpec &spec);

} // namespace qvpvr::test
