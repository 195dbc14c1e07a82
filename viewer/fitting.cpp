#include "viewer/fitting.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Fitting {

std::optional<int> nearest(double twips) {
    const double rounded = std::nearbyint(twips);
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max()))
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<Placement> place(double pw, double ph, double fw, double fh) {
    const std::optional<int> source = nearest(ph);
    if (!source)
        return std::nullopt;
    Placement p;
    p.sourceHeight = *source;
    if (pw < fw && ph < fh) {
        p.width = pw;
        p.height = *source;
        p.x = (fw - pw) / 2;
        p.y = (fh - ph) / 2;
        return p;
    }
    const double r = pw >= ph ? fw / pw : fh / ph;
    const std::optional<int> h = nearest(r * ph);
    if (!h)
        return std::nullopt;
    p.width = r * pw;
    p.height = *h;
    p.x = (fw - r * pw) / 2;
    p.y = (fh - r * ph) / 2;
    if (pw >= ph && p.height > fh) {
        const double r2 = fh / p.height;
        const std::optional<int> h2 = nearest(r2 * p.height);
        if (!h2)
            return std::nullopt;
        p.x = (fw - r2 * p.width) / 2;
        p.y = (fh - r2 * p.height) / 2;
        p.width = r2 * p.width;
        p.height = *h2;
    }
    return p;
}

} // namespace Fitting
