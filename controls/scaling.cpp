#include "scaling.h"

#include "qvini.h"
#include "scale.h"
#include "twips.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace qvpvr {

double applyScaleOption(int &argc, char **argv, const QString &dataFolder)
{
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    const QString setting = IniRW(QDir(dataFolder).filePath(QStringLiteral("qvsched.ini")), QStringLiteral("read"),
                                  QStringLiteral("Options"), QStringLiteral("scale"), QString());
    double factor = 1.0;
    if (const std::optional<double> fixed = fixedScaleOf(setting)) {
        factor = *fixed;
    } else if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen")) {
        // The screen is only known to an application object; this one goes before the real one
        // is made, so the factor applies to it from the start.
        const QGuiApplication probe(argc, argv);
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
            factor = autoScale(screen->availableGeometry().size(), largestWindowSize());
    }
    if (factor != 1.0)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
    return factor;
}

} // namespace qvpvr
