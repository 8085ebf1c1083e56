/*
 * Builds the plain text a chip stands for and finds where it ends, in the same user-perceived
 * characters as `start`.
 */
#include "core/computer/ComposerChip.h"

#include "core/base/Graphemes.h"

namespace pelmar {

QString ComposerChip::Node::token() const
{
    if (const auto* pull = std::get_if<PullRequest>(&content))
        return u'#' + QString::number(pull->number);
    if (const auto* mention = std::get_if<Mention>(&content))
        return u'@' + mention->label;
    // Only a workflow is left here; a fourth kind of content without its own test would make
    // std::get throw.
    return u'@' + std::get<Workflow>(content).label;
}

qsizetype ComposerChip::end() const
{
    return start + Graphemes::count(token());
}

} // namespace pelmar
