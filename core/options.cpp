#include "options.h"

#include <cmath>
#include <limits>

namespace qvpvr {

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kNoData = QStringLiteral("no data");

qint32 toInt32(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::nearbyint(v);
    if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(v);
}

// The number under key, or 0 when the key is absent.
qint32 numberOf(const SettingsReader &read, const QString &key)
{
    const QString value = read(kOptions, key);
    return value == kNoData ? 0 : toInt32(leadingNumber(value));
}
} // namespace

const std::array<QString, 9> &defaultSlots()
{
    static const std::array<QString, 9> slots = {
        QStringLiteral("-ntod"), QStringLiteral("-nss"), QStringLiteral("-qdef"), QString(), QString(),
        QStringLiteral("-c"), QStringLiteral("-startr:"), QStringLiteral("-limit:"), QString()};
    return slots;
}

double leadingNumber(const QString &text)
{
    // Val(): blanks are skipped anywhere; a sign, digits, one decimal point and an exponent.
    QString compact;
    for (QChar c : text)
        if (c != u' ' && c != u'\t')
            compact.append(c);
    qsizetype i = 0;
    const qsizetype n = compact.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && compact.at(i).isDigit() && compact.at(i).unicode() < 128)
            ++i;
        return i - start;
    };
    if (i < n && (compact.at(i) == u'+' || compact.at(i) == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && compact.at(i) == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (compact.at(i) == u'e' || compact.at(i) == u'E')) {
        ++i;
        if (i < n && (compact.at(i) == u'+' || compact.at(i) == u'-'))
            ++i;
        if (digits() > 0)
            end = i;
    }
    bool ok = false;
    const double v = compact.left(end).toDouble(&ok);
    return ok ? v : 0;
}

QString Options::pickerFormat() const
{
    return TwentyFourHourPickers != 0 ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP");
}

Options GetOptions(const OptionsRequest &request, const SettingsReader &read)
{
    Options o;
    if (request.cmdWinTV)
        o.CmdWinTV = toInt32(leadingNumber(read(kOptions, QStringLiteral("cmdwintv"))));

    for (int i = 0; i <= 7; ++i) {
        QString value = read(kOptions, QStringLiteral("cmdline%1").arg(i));
        if (value.startsWith(u'"') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        if (value == kNoData)
            value.clear();
        const bool keep = !value.isEmpty() && (!request.cmdWinTV || o.CmdWinTV == 1 || i < 5);
        if (!keep)
            value = defaultSlots()[i];
        if (value == QLatin1String("N/A"))
            value.clear();
        o.slots[i] = value;
    }

    if (request.altMenu)
        o.AltMenu = numberOf(read, QStringLiteral("altmenu")) == 1 ? 1 : 0;
    if (request.wintvOff)
        o.wintvoff = numberOf(read, QStringLiteral("wintvoff"));
    if (request.wintvMute)
        o.wintvmute = numberOf(read, QStringLiteral("wintvmute"));
    if (request.conflictBypass)
        o.ConflictBypass = numberOf(read, QStringLiteral("conflictbypass"));
    if (request.pickers)
        o.TwentyFourHourPickers = numberOf(read, QStringLiteral("24hrpickers"));
    if (request.clashWeeks)
        o.ClashWeeks = clashWeeksOf(read(QStringLiteral("Options"), QStringLiteral("clashweeks")));
    return o;
}

int clashWeeksOf(const QString &setting)
{
    bool ok = false;
    const int weeks = setting.trimmed().toInt(&ok);
    return ok && weeks >= 1 && weeks <= 520 ? weeks : 8;
}

} // namespace qvpvr
