#include "launcherline.h"

#include "options.h"

#include <algorithm>

namespace qvpvr::recording {

namespace {

const QString kNameEnd = QStringLiteral("QV.mpg");

// Where word starts a word of text (at its start or after a blank), from `from` on; -1 when nowhere.
qsizetype wordAt(const QString &text, const QString &word, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(word, from); at >= 0; at = text.indexOf(word, at + 1))
        if (at == 0 || text.at(at - 1) == u' ')
            return at;
    return -1;
}

bool startsWord(QStringView text, qsizetype at, QStringView word)
{
    if (!text.mid(at).startsWith(word))
        return false;
    const qsizetype after = at + word.size();
    return after == text.size() || text.at(after) == u' ';
}

struct Word
{
    qsizetype at = 0;
    QString text;
};

QList<Word> wordsOf(const QString &text)
{
    QList<Word> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text.at(i) == u' ')
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text.at(i) != u' ')
            ++i;
        if (i > start)
            words.append({start, text.mid(start, i - start)});
    }
    return words;
}

} // namespace

LauncherLine parseLauncherLine(const QString &line, const OptionSlots &slots)
{
    LauncherLine r;
    const QString &channelSwitch = slots[5];
    const QString &fileSwitch = slots[6];
    const QString limitSwitch = slots[7].trimmed();

    // The word in front: "-remind" for a reminder, "off" for the launcher's recording; the TV
    // application's line starts with a blank instead.
    qsizetype pos = 0;
    while (pos < line.size() && line.at(pos) == u' ')
        ++pos;
    if (startsWord(line, pos, u"-remind")) {
        r.head = LauncherLine::Head::Remind;
        pos += 7;
    } else if (startsWord(line, pos, u"off")) {
        r.head = LauncherLine::Head::Off;
        pos += 3;
    }
    const QString rest = line.mid(pos);

    // The file name starts at the first file switch: only switches stand before it, and a title
    // holding the switch comes after it.
    qsizetype switchAt = -1;
    qsizetype nameStart = -1;
    const QList<Word> words = wordsOf(rest);
    if (!fileSwitch.isEmpty()) {
        switchAt = wordAt(rest, fileSwitch);
        if (switchAt < 0) {
            r.error = QStringLiteral("the parameter line has no file switch \"%1\"").arg(fileSwitch);
            return r;
        }
        nameStart = switchAt + fileSwitch.size();
    } else {
        // Switched off, the file switch is written as nothing: the name is the first word after
        // the channel that is not a switch.
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (!words[i].text.startsWith(u'-')) {
                switchAt = nameStart = words[i].at;
                break;
            }
        }
        if (nameStart < 0) {
            r.error = QStringLiteral("the parameter line names no recording file");
            return r;
        }
    }

    // The name runs to the last "QV.mpg", so a title holding blanks, "QV.mpg" or the length
    // switch stays whole. A name of another form ends where the length switch starts.
    qsizetype nameEnd = rest.lastIndexOf(kNameEnd);
    if (nameEnd >= nameStart) {
        nameEnd += kNameEnd.size();
    } else {
        nameEnd = limitSwitch.isEmpty() ? rest.lastIndexOf(u' ') : rest.lastIndexOf(u' ' + limitSwitch);
        if (nameEnd < nameStart)
            nameEnd = rest.size();
    }
    r.fileName = rest.mid(nameStart, nameEnd - nameStart);
    if (r.fileName.trimmed().isEmpty()) {
        r.error = QStringLiteral("the parameter line has no recording file name after \"%1\"").arg(fileSwitch);
        return r;
    }

    // The length: the length switch and the seconds, right after the name.
    const QString tail = rest.mid(nameEnd);
    const QList<Word> tailWords = wordsOf(tail);
    const QString first = tailWords.isEmpty() ? QString() : tailWords.first().text;
    if (first.isEmpty() || !first.startsWith(limitSwitch)) {
        r.error = QStringLiteral("the parameter line has no recording length (\"%1\" and the seconds after the file name)")
                      .arg(limitSwitch);
        return r;
    }
    const QString number = first.mid(limitSwitch.size());
    bool isNumber = !number.isEmpty()
                    && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int seconds = isNumber ? number.toInt(&isNumber) : 0;
    if (!isNumber || seconds <= 0) {
        r.error = QStringLiteral("the recording length \"%1\" is not a whole number of seconds").arg(first);
        return r;
    }
    r.limit = seconds;

    // What stands before the file switch: the channel first, then the recorder's switches.
    QStringList known;
    for (int i = 0; i <= 4; ++i) {
        for (const QString &s : {slots[i].trimmed(), defaultSlots()[i]})
            if (!s.isEmpty() && !known.contains(s))
                known.append(s);
    }
    known.append(QStringLiteral("-mute"));
    std::sort(known.begin(), known.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });

    const QString before = rest.left(switchAt);
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < before.size() && before.at(i) == u' ')
            ++i;
    };
    skipBlanks();
    if (i < before.size()) {
        qsizetype end = before.indexOf(u' ', i);
        if (end < 0)
            end = before.size();
        const QString word = before.mid(i, end - i);
        if (word.startsWith(channelSwitch)) {
            r.channel = word.mid(channelSwitch.size());
            i = end;
        }
    }
    for (skipBlanks(); i < before.size(); skipBlanks()) {
        const auto match = std::find_if(known.cbegin(), known.cend(),
                                        [&](const QString &s) { return startsWord(before, i, s); });
        if (match != known.cend()) {
            if (*match == QLatin1String("-mute"))
                r.mute = true;
            else
                r.switches.append(*match);
            i += match->size();
            continue;
        }
        qsizetype end = before.indexOf(u' ', i);
        if (end < 0)
            end = before.size();
        r.unknown.append(before.mid(i, end - i));
        i = end;
    }
    for (qsizetype w = 1; w < tailWords.size(); ++w)
        r.unknown.append(tailWords[w].text);
    return r;
}

QString titleOfFileName(const QString &fileName)
{
    QString name = fileName;
    if (name.endsWith(QLatin1String(".mpg"), Qt::CaseInsensitive))
        name.chop(4);
    if (!name.endsWith(QLatin1String("QV")) || name.size() < NameSuffixLength)
        return name;
    name.chop(NameSuffixLength);
    if (name.endsWith(RecurringMark))
        name.chop(RecurringMark.size());
    return name;
}

} // namespace qvpvr::recording
