#include "processstarter.h"

#include <QProcess>

namespace qvpvr {

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // The started program must not hold our standard streams: a test runner or a terminal
    // waiting for them to close would wait for the started program as well.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

QStringList splitWindowsCommandLine(const QString &line)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = line.at(i);
        if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (inArgument) {
                args.append(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < n && line.at(i) == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line.at(i) == u'"') {
                current.append(QString(slashes / 2, u'\\'));
                if (slashes % 2) {
                    current.append(u'"');
                    ++i;
                }
                // an even count leaves the quote to the next round, where it opens or closes
            } else {
                current.append(QString(slashes, u'\\'));
            }
            continue;
        }
        if (c == u'"') {
            if (inQuotes && i + 1 < n && line.at(i + 1) == u'"') {
                current.append(u'"'); // "" inside quotes is a literal quote
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current.append(c);
        ++i;
    }
    if (inArgument)
        args.append(current);
    return args;
}

} // namespace qvpvr
