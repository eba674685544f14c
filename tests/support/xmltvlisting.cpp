#include "xmltvlisting.h"

#include <algorithm>
#include <array>

namespace qvpvr::test {

namespace {

const std::array<const char *, 16> kWords = {"Football",    "Gardening", "Mystery",  "Cooking", "Science", "Travel",
                                             "Rock & Roll", "History",   "Wildlife", "Quiz",    "Drama",   "Comedy",
                                             "Weather",     "Motors",    "Art",      "Opera"};
const std::array<int, 3> kLengths = {30, 45, 60}; // minutes

int offsetSeconds(const QString &offset)
{
    if (offset.size() != 5)
        return 0;
    const int seconds = offset.mid(1, 2).toInt() * 3600 + offset.mid(3, 2).toInt() * 60;
    return offset.startsWith(u'-') ? -seconds : seconds;
}

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

void appendEscaped(QByteArray &out, const char *text)
{
    for (; *text; ++text) {
        switch (*text) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.append(*text);
        }
    }
}

class Writer
{
public:
    explicit Writer(const ListingSpec &spec) : m_offset(offsetSeconds(spec.offset)), m_zone(spec.offset.toLatin1()) {}

    // localSeconds: the listing's own clock, as seconds since 1970 on it.
    void time(qint64 localSeconds)
    {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(localSeconds, Qt::UTC);
        const QDate d = t.date();
        const QTime h = t.time();
        appendDigits(out, d.year(), 4);
        appendDigits(out, d.month(), 2);
        appendDigits(out, d.day(), 2);
        appendDigits(out, h.hour(), 2);
        appendDigits(out, h.minute(), 2);
        appendDigits(out, h.second(), 2);
        out.append(' ').append(m_zone);
    }

    void programme(const QByteArray &channel, qint64 start, qint64 stop, const char *title, const char *second,
                   int number)
    {
        out.append("  <programme start=\"");
        time(start);
        out.append("\" stop=\"");
        time(stop);
        out.append("\" channel=\"").append(channel).append("\">\n    <title lang=\"en\">");
        appendEscaped(out, title);
        if (second) {
            out.append(' ');
            appendEscaped(out, second);
        }
        out.append("</title>\n    <sub-title>Part ");
        out.append(QByteArray::number(number));
        out.append("</sub-title>\n    <desc>A programme about ");
        appendEscaped(out, second ? second : title);
        out.append(" and more, shown on ").append(channel).append(".</desc>\n    <category>");
        appendEscaped(out, title);
        out.append("</category>\n  </programme>\n");
    }

    int offset() const { return m_offset; }
    QByteArray out;

private:
    int m_offset;
    QByteArray m_zone;
};

} // namespace

QByteArray xmltvListing(const ListingSpec &spec)
{
    Writer w(spec);
    w.out.reserve(qsizetype(spec.channels) * spec.days * 33 * 330 + 1024);
    w.out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                 "<tv generator-info-name=\"qvpvr tests\">\n");
    for (int c = 1; c <= spec.channels; ++c)
        w.out.append("  <channel id=\"c")
            .append(QByteArray::number(c))
            .append(".example\">\n    <display-name>Channel ")
            .append(QByteArray::number(c))
            .append("</display-name>\n  </channel>\n");

    constexpr qint64 day = 24 * 3600;
    const qint64 begin = spec.from.toSecsSinceEpoch() + w.offset(); // on the listing's clock
    const qint64 end = begin + spec.days * day;
    for (int c = 1; c <= spec.channels; ++c) {
        const QByteArray channel = "c" + QByteArray::number(c) + ".example";
        qint64 at = begin;
        int n = c; // each channel its own mix of titles and lengths
        qint64 news = (begin / day) * day + 18 * 3600;
        if (news + 30 * 60 <= begin)
            news += day;
        else if (news < begin)
            news = begin;
        while (at < end) {
            if (at >= news) {
                const qint64 newsStop = std::min(news - news % day + 18 * 3600 + 30 * 60, end);
                w.programme(channel, at, newsStop, "News at Six", nullptr, n);
                at = newsStop;
                news = news - news % day + 18 * 3600 + day;
                continue;
            }
            const qint64 stop = std::min({at + kLengths[size_t(n % 3)] * 60, news, end});
            w.programme(channel, at, stop, kWords[size_t(n % 16)], kWords[size_t((n * 7 + 3) % 16)], n);
            at = stop;
            ++n;
        }
    }
    w.out.append("</tv>\n");
    return w.out;
}

} // namespace qvpvr::test
