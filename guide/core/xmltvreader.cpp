#include "xmltvreader.h"

#include "listinginput.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace qvpvr::guide {

namespace {

constexpr int kReasonsKept = 10;

// The value of count ASCII digits from index, or -1 when one of them is no digit.
int digitsAt(QStringView text, qsizetype index, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[index + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

using Token = QXmlStreamReader::TokenType;

class ListingReader
{
public:
    explicit ListingReader(ListingInput &input) : m_input(input), m_xml(&input) {}

    [[noreturn]] void fail(const QString &reason) const
    {
        // Qt counts columns from 0 past the last character read: that character's column from 1.
        throw GuideError(QStringLiteral("line %1, column %2: %3")
                             .arg(m_xml.lineNumber())
                             .arg(std::max<qint64>(1, m_xml.columnNumber()))
                             .arg(reason));
    }

    // Every token passes here, so no entity trick slips through a text or a skipped element.
    Token next()
    {
        for (;;) {
            const Token token = m_xml.readNext();
            // The input stopped the bytes (too many, too slow, costly markup): that is the reason.
            if (!m_input.failure().isEmpty())
                throw GuideError(m_input.failure());
            if (token == QXmlStreamReader::Invalid)
                fail(m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                         ? QStringLiteral("the listing is cut off")
                         : m_xml.errorString());
            if (token == QXmlStreamReader::DTD
                && (!m_xml.entityDeclarations().isEmpty() || m_xml.text().contains(u"<!ENTITY")))
                fail(QStringLiteral("the listing declares entities, which are not read"));
            // Qt would give every element the default attributes an internal subset declares
            // (<!ATTLIST programme channel CDATA "x">): a listing says what it means in its elements.
            if (token == QXmlStreamReader::DTD && m_xml.text().contains(u'['))
                fail(QStringLiteral("the listing's DOCTYPE has declarations of its own, which are not read"));
            if (token == QXmlStreamReader::EntityReference)
                fail(QStringLiteral("the entity &%1; is not known").arg(m_xml.name()));
            return token;
        }
    }

    void skipElement()
    {
        for (int depth = 1; depth > 0;) {
            const Token token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
        }
    }

    // The text of the current element, at most MostTextChars of it; child elements are left out.
    // A listing is no place for megabytes of description: the cap keeps a huge or hostile file
    // from filling the memory one text at a time.
    QString elementText()
    {
        QString text;
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::Characters:
                if (text.size() < MostTextChars)
                    text += m_xml.text().left(MostTextChars - text.size());
                break;
            case QXmlStreamReader::StartElement: skipElement(); break;
            case QXmlStreamReader::EndElement: return text.trimmed();
            default: break;
            }
        }
    }

    ReadResult read(const XmltvReader::ChannelSink &channel, const XmltvReader::ProgrammeSink &programme)
    {
        Token token;
        while ((token = next()) != QXmlStreamReader::StartElement)
            ;
        if (m_xml.name() != u"tv")
            fail(QStringLiteral("the listing starts with <%1>, not <tv>").arg(m_xml.name()));
        while ((token = next()) != QXmlStreamReader::EndElement) {
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.name() == u"programme")
                readProgramme(programme);
            else if (m_xml.name() == u"channel")
                readChannel(channel);
            else
                skipElement();
        }
        // What follows </tv> must still be well-formed.
        while (next() != QXmlStreamReader::EndDocument)
            ;
        return m_result;
    }

private:
    void readChannel(const XmltvReader::ChannelSink &sink)
    {
        Channel channel;
        channel.id = m_xml.attributes().value(QLatin1String("id")).toString().trimmed();
        while (next() != QXmlStreamReader::EndElement) {
            if (m_xml.tokenType() != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.name() == u"display-name" && channel.name.isEmpty())
                channel.name = elementText();
            else
                skipElement();
        }
        if (channel.id.isEmpty())
            return;
        if (channel.name.isEmpty())
            channel.name = channel.id;
        ++m_result.channels;
        sink(std::move(channel));
    }

    void readProgramme(const XmltvReader::ProgrammeSink &sink)
    {
        const qint64 line = m_xml.lineNumber();
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QStringView startText = attributes.value(QLatin1String("start"));
        const QStringView stopText = attributes.value(QLatin1String("stop"));
        Programme p;
        p.channelId = attributes.value(QLatin1String("channel")).toString().trimmed();
        const auto start = parseXmltvTime(startText);
        const auto stop = stopText.isEmpty() ? std::nullopt : parseXmltvTime(stopText);
        bool hasSubTitle = false, hasDescription = false, hasEpisode = false;
        while (next() != QXmlStreamReader::EndElement) {
            if (m_xml.tokenType() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = m_xml.name();
            if (name == u"title" && p.title.isEmpty()) {
                p.title = elementText();
            } else if (name == u"sub-title" && !hasSubTitle) {
                p.subTitle = elementText();
                hasSubTitle = true;
            } else if (name == u"desc" && !hasDescription) {
                p.description = elementText();
                hasDescription = true;
            } else if (name == u"category") {
                if (QString category = elementText(); !category.isEmpty())
                    p.categories.append(std::move(category));
            } else if (name == u"episode-num" && !hasEpisode) {
                const QString system = m_xml.attributes().value(QLatin1String("system")).toString();
                const QString number = elementText();
                p.episode = system.isEmpty() ? number : system + u':' + number;
                hasEpisode = true;
            } else {
                skipElement();
            }
        }

        const QString named =
            p.title.isEmpty() ? QStringLiteral("a programme") : QStringLiteral("programme \"%1\"").arg(p.title);
        QString why;
        if (!start)
            why = QStringLiteral("%1 has no valid start time \"%2\"").arg(named, startText);
        else if (!stopText.isEmpty() && !stop)
            why = QStringLiteral("%1 has no valid stop time \"%2\"").arg(named, stopText);
        else if (stop && *stop <= *start)
            why = QStringLiteral("%1 stops before it starts").arg(named);
        else if (p.channelId.isEmpty())
            why = QStringLiteral("%1 names no channel").arg(named);
        else if (p.title.isEmpty())
            why = QStringLiteral("a programme on %1 has no title").arg(p.channelId);
        if (!why.isEmpty()) {
            ++m_result.skipped;
            if (m_result.skippedWhy.size() < kReasonsKept)
                m_result.skippedWhy.append(QStringLiteral("line %1: %2").arg(line).arg(why));
            return;
        }
        p.start = *start;
        if (stop)
            p.stop = *stop;
        ++m_result.programmes;
        sink(std::move(p));
    }

    ListingInput &m_input;
    QXmlStreamReader m_xml;
    ReadResult m_result;
};

} // namespace

std::optional<QDateTime> parseXmltvTime(QStringView text)
{
    text = text.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9')
        ++digits;
    if (digits < 8 || digits > 14 || digits % 2 != 0)
        return std::nullopt;
    const auto field = [&](qsizetype index) { return index < digits ? digitsAt(text, index, 2) : 0; };
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2));
    const QTime time(field(8), field(10), field(12));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const QStringView zone = text.mid(digits).trimmed();
    int offset = 0; // seconds east of UTC
    if (!zone.isEmpty()) {
        if (zone.size() != 5 || (zone[0] != u'+' && zone[0] != u'-'))
            return std::nullopt;
        const int hours = digitsAt(zone, 1, 2);
        const int minutes = digitsAt(zone, 3, 2);
        if (hours < 0 || minutes < 0 || hours > 14 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

ReadResult XmltvReader::read(QIODevice &device, const ChannelSink &channel, const ProgrammeSink &programme)
{
    if (auto *input = dynamic_cast<ListingInput *>(&device))
        return ListingReader(*input).read(channel, programme);
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        throw GuideError(QStringLiteral("the listing cannot be read: %1").arg(device.errorString()));
    ListingInput input(device, ListingLimits{});
    return ListingReader(input).read(channel, programme);
}

} // namespace qvpvr::guide
