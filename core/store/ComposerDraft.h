#pragma once

#include "core/computer/ComposerChip.h"

#include <QList>
#include <QString>

namespace pelmar {

// A chat's unsent draft: the text the user typed and the chips that lie in
// it, each at its place in that text. One value, so that chips never stand
// beside a text they weren't made for.
struct ComposerDraft {
    QString text;
    QList<ComposerChip> chips;

    bool operator==(const ComposerDraft&) const = default;
};

} // namespace pelmar
