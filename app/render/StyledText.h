#pragma once

#include "app/render/ChosenWord.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// A small picture inside a line of text: the avatar of a mention pill, the
// empty room at a pill's end, a brand mark or a site icon. In the text it is
// one no-break space made exactly as wide as the picture; the text view
// paints the picture over that room. Sizes are points; a negative baseline
// offset lowers the picture.
struct TextObject {
    enum class Kind : quint8 { none, avatar, spacer, brandMark, siteIcon };
    Kind kind = Kind::none;
    // The agent id (avatar), the brand key (mark) or the site key (icon).
    QString key;
    qreal width = 0;
    qreal height = 0;
    qreal baselineOffset = 0;
    // Brand marks: the brand colour, and whether the mark is a one-colour
    // template tinted with it.
    QColor tint;
    bool tinted = false;

    bool operator==(const TextObject&) const = default;
};

// The style of a stretch of message text, and what travels with it to the
// text view: link, mention pill, selectable word, picture.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    // No colour: the link colour.
    QColor colour;
    std::optional<QColor> background;
    QFont::Weight weight = QFont::Normal;
    bool italic = false;
    bool struck = false;
    bool mono = false;
    // Points; 0 is the text's own size.
    qreal size = 0;
    std::optional<QUrl> link;
    // Part of a link: its drawn rectangles are link spots.
    bool linkRun = false;
    // Part of a mention pill of this agent.
    QString mentionAgent;
    std::optional<ChosenWord> word;
    TextObject object;

    bool operator==(const TextSpan&) const = default;
};

// Text with its spans, which cover it in order without gaps.
struct StyledText {
    QString text;
    QList<TextSpan> spans;

    // Appends `piece` in `style` (its start and length are set here).
    void append(const QString& piece, TextSpan style);
    void append(const StyledText& other);
    // Applies `change` to every span from `firstSpan` on.
    template<typename F>
    void restyleFrom(qsizetype firstSpan, F change)
    {
        for (qsizetype i = firstSpan; i < spans.size(); ++i)
            change(spans[i]);
    }

    bool operator==(const StyledText&) const = default;
};

} // namespace pelmar
