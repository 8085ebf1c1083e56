#pragma once

#include "app/render/FindLine.h"
#include "app/render/StyledText.h"
#include "app/state/ViewHooks.h"
#include "app/ui/Look.h"
#include "core/agents/MarkdownBlock.h"
#include "core/agents/Mentions.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The text style of one message's prose, copied into every block of it.
// Sizes are points.
struct MessageLine {
    qreal size = 14;
    qreal lineHeight = 20;
    QColor colour;
    Look look;
    // The agents whose names are drawn as pills, and how the window draws
    // their pictures (none: grey circles).
    QList<Mentions::AgentName> agents;
    const MentionPicture* mentionPicture = nullptr;
    // The signed-in person's name: never marked as an agent.
    std::optional<QString> personName;
    // Agent and brand names are marked and links get their site icons.
    bool marksNames = true;
    std::optional<FindMarks> find;
    // The agent who wrote the message; its own name stays plain unless the
    // message introduces it.
    std::optional<QString> speaker;
    bool introducing = false;
    // Words carry `ChosenWord` for the selection across messages (only
    // while a selection is active).
    bool marksWords = false;

    bool operator==(const MessageLine&) const = default;

    // The line of a transcript bubble: size 14 on 20, the bubble's colour.
    static MessageLine bubble(const Look& look, QColor colour);

    // Ink: the neutral grey of these views at an opacity.
    QColor ink(double opacity = 1.0) const { return look.ink(opacity); }
    // The grey tint behind inline code and empty avatars.
    QColor tint() const;

    // One plain run of prose: cut at find matches, split into words while
    // words are marked, styled by the flags. `offset` is the run's UTF-16
    // start in the paragraph's plain text; `matches` are the find ranges in
    // that text with the current index.
    StyledText plainRun(const QString& text, const QColor& colour, bool strong, bool emphasised, bool struck,
                        qsizetype offset, const FindLine& matches) const;

    // One line per block, each carrying the find mark's current index
    // shifted by the matches of the blocks before it.
    static QList<MessageLine> forBlocks(const QList<MarkdownBlock>& blocks, const MessageLine& line);
    static QList<MessageLine> forBlocks(const std::vector<MarkdownBlock>& blocks, const MessageLine& line);

    // A copy with size, line height and colour replaced.
    MessageLine with(qreal newSize, qreal newLineHeight, QColor newColour) const;
};

// The prose of one paragraph, heading or table cell.
struct Prose {
    StyledText text;
    // Agents mentioned, in order of first appearance, each once.
    QStringList agents;
    bool hasLinks = false;
};

// Builds the prose of `text` (inline Markdown) in `line`'s style: links,
// inline code, plain runs, agent pills and brand marks, find marks and
// selectable words.
Prose prose(const QString& text, const MessageLine& line);

// A text shown without Markdown (notices, folded long texts) with its find
// matches marked; with `choosable` its words carry `ChosenWord`.
StyledText findMarkedText(const QString& text, const std::optional<FindMarks>& marks, const Look& look,
                          bool choosable);

// The styled run of one link.
StyledText linkRunText(const QString& text, const QUrl& url, bool strong, bool emphasised, bool struck,
                       qsizetype offset, const FindLine& matches, const MessageLine& line);

// A brand's colour in the scheme ("#RRGGBB" or "#RRGGBBAA").
QColor brandColour(const BrandMention& brand, bool dark);

// Rounds to two decimals, halves away from zero.
qreal roundHundredths(qreal value);

} // namespace pelmar
