#include "app/render/StyledText.h"

namespace pelmar {

void StyledText::append(const QString& piece, TextSpan style)
{
    if (piece.isEmpty())
        return;
    style.start = text.size();
    style.length = piece.size();
    text += piece;
    spans.append(std::move(style));
}

void StyledText::append(const StyledText& other)
{
    const qsizetype base = text.size();
    text += other.text;
    for (TextSpan span : other.spans) {
        span.start += base;
        spans.append(std::move(span));
    }
}

} // namespace pelmar
