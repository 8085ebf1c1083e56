#include "core/account/PelmarConfig.h"

namespace pelmar::PelmarConfig {

QString trimTrailingSlashes(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u'/')
        --end;
    return text.left(end);
}

} // namespace pelmar::PelmarConfig
