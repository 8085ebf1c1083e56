#include "core/agents/JoinedCard.h"

#include "core/wire/L10n.h"

namespace pelmar {

QString JoinedCard::headline(const QString& name)
{
    return L10n::string("%1 just joined your team").arg(name);
}

} // namespace pelmar
