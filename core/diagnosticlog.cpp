#include "diagnosticlog.h"

#include <QDateTime>
#include <QLocale>

namespace qvpvr {

bool DiagnosticLog::create(const QString &fileName)
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(fileName);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void DiagnosticLog::write(const QString &line)
{
    if (!m_file.isOpen())
        return;
    m_file.write(line.toUtf8() + "\r\n");
    m_file.flush();
}

QString generalDateTime(const QDateTime &value)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(value.time(), QLocale::ShortFormat);
}

} // namespace qvpvr
