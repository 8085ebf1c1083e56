#pragma once

#include <QString>
#include <QTextDocument>

namespace pelmar {

// `text` as a tooltip shows it, whatever it holds. Qt renders a tip that
// looks like markup as rich text (an agent's "<img src=…>" in a name would
// load a file of this computer into the tip), so a name that agents or
// services chose and that could pass for markup goes in escaped, its spaces
// and line breaks kept; any other text goes in as it is.
inline QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace pelmar
