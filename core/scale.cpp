#include "scale.h"

#include <cmath>

namespace qvpvr {

std::optional<double> fixedScaleOf(const QString &setting)
{
    bool ok = false;
    const double factor = setting.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(factor) || factor < SmallestScale || factor > LargestScale)
        return std::nullopt;
    return factor;
}

double autoScale(const QSize &available, const QSize &designed)
{
    if (available.isEmpty() || designed.isEmpty())
        return 1.0;
    double best = 1.0;
    for (double factor = 1.25; factor <= LargestScale; factor += 0.25) {
        if (designed.width() * factor > available.width() || designed.height() * factor > available.height())
            break;
        best = factor;
    }
    return best;
}

} // namespace qvpvr
