#include "testservices.h"

#include "error.h"

#include <QFile>
#include <QtTest>

namespace qvpvr::test {

int ScriptedPrompter::message(const QString &text, int style, const QString &title)
{
    shown.append({QStringLiteral("message"), text, style, title, QString()});
    return answers.isEmpty() ? defaultAnswer(style) : answers.dequeue();
}

QString ScriptedPrompter::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    shown.append({QStringLiteral("input"), prompt, 0, title, defaultText});
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QString ScriptedPrompter::chooseFolder(const QString &title, const QString &startFolder)
{
    shown.append({QStringLiteral("folder"), title, 0, title, startFolder});
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QStringList ScriptedPrompter::messageTexts() const
{
    QStringList texts;
    for (const PromptRecord &r : shown)
        if (r.kind == QLatin1String("message"))
            texts.append(r.text);
    return texts;
}

bool RecordingProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                            const QString &workingFolder)
{
    started.append({program, arguments, workingFolder});
    return succeed;
}

TestServices::TestServices()
{
    if (!dir.isValid())
        qFatal("cannot create a temporary data folder");
    services = makeServices(ServiceParts{dir.path(), dir.filePath(QStringLiteral("bin")), prompter, clock, processes, nullptr});
    services.timeZones = timeZones;
    services.keyring = keyring;
    services.quitApplication = [quits = quits] { ++*quits; };
    services.makePlayer = players.factory();
}

std::optional<QString> MemoryKeyring::read(const QString &key)
{
    if (refuse || !secrets.contains(key))
        return std::nullopt;
    return secrets.value(key);
}

void MemoryKeyring::write(const QString &key, const QString &secret)
{
    if (refuse)
        throw PlatformError(QStringLiteral("no keyring"));
    secrets.insert(key, secret);
}

void MemoryKeyring::remove(const QString &key)
{
    if (refuse)
        throw PlatformError(QStringLiteral("no keyring"));
    secrets.remove(key);
}

void TestServices::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(name));
}

QByteArray TestServices::readFile(const QString &name) const
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace qvpvr::test
