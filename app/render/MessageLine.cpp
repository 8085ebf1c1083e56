#include "app/render/MessageLine.h"

#include "app/render/private/FindText.h"
#include "app/render/InlineMarkdown.h"
#include "app/render/private/LinkIcons.h"
#include "app/render/private/LinkPieces.h"
#include "core/common/RGB.h"

#include <cmath>

namespace pelmar {

namespace {

constexpr char16_t lineNoBreakSpace = 0x00A0;
constexpr char16_t lineNarrowNoBreakSpace = 0x202F;
constexpr char16_t lineThinSpace = 0x2009;
constexpr char16_t lineWordJoiner = 0x2060;

qreal lineRoundWhole(qreal value)
{
    return std::round(value);
}

QColor lineFromRGB(const RGB& rgb)
{
    return QColor::fromRgbF(float(rgb.r), float(rgb.g), float(rgb.b), float(rgb.a));
}

void lineMark(TextSpan& span, FindLine::Mark mark, const Look& look, bool recolour)
{
    if (mark == FindLine::Mark::match) {
        span.background = Look::withAlpha(look.warn, 0.3);
    } else if (mark == FindLine::Mark::current) {
        span.background = look.warn;
        if (recolour)
            span.colour = look.onWarn;
    }
}

// A picture placeholder: one no-break space the text view widens.
StyledText lineObject(const TextObject& object, const QString& agent)
{
    StyledText out;
    TextSpan span;
    span.object = object;
    span.mentionAgent = agent;
    out.append(QString(QChar(lineNoBreakSpace)), span);
    return out;
}

} // namespace

QColor brandColour(const BrandMention& brand, bool dark)
{
    return lineFromRGB(RGB::fromHex(dark ? brand.dark : brand.light));
}

qreal roundHundredths(qreal value)
{
    return std::round(value * 100.0) / 100.0;
}

MessageLine MessageLine::bubble(const Look& look, QColor colour)
{
    MessageLine line;
    line.look = look;
    line.colour = colour;
    return line;
}

QColor MessageLine::tint() const
{
    return look.rowHighlight();
}

MessageLine MessageLine::with(qreal newSize, qreal newLineHeight, QColor newColour) const
{
    MessageLine copy = *this;
    copy.size = newSize;
    copy.lineHeight = newLineHeight;
    copy.colour = newColour;
    return copy;
}

StyledText MessageLine::plainRun(const QString& text, const QColor& runColour, bool strong, bool emphasised,
                                 bool struck, qsizetype offset, const FindLine& matches) const
{
    StyledText out;
    const QList<FindLine::Piece> pieces = matches.ranges.isEmpty()
        ? QList<FindLine::Piece>{{text, FindLine::Mark::none}}
        : matches.pieces(text, offset);
    qsizetype at = offset;
    for (const FindLine::Piece& piece : pieces) {
        TextSpan style;
        style.colour = runColour;
        lineMark(style, piece.mark, look, true);
        if (strong)
            style.weight = QFont::DemiBold;
        style.italic = emphasised;
        style.struck = struck;
        if (marksWords) {
            for (const QString& word : ChosenWord::split(piece.text)) {
                TextSpan wordStyle = style;
                wordStyle.word = ChosenWord{at, word};
                out.append(word, wordStyle);
                at += word.size();
            }
        } else {
            out.append(piece.text, style);
            at += piece.text.size();
        }
    }
    return out;
}

namespace {

template<typename Blocks>
QList<MessageLine> lineForBlocks(const Blocks& blocks, const MessageLine& line)
{
    QList<MessageLine> out;
    out.reserve(qsizetype(blocks.size()));
    if (!line.find || !line.find->current || blocks.empty()) {
        for (size_t i = 0; i < size_t(blocks.size()); ++i)
            out.append(line);
        return out;
    }
    int before = 0;
    for (const MarkdownBlock& block : blocks) {
        MessageLine copy = line;
        copy.find->current = *line.find->current - before;
        out.append(std::move(copy));
        before += FindLine::count(findText(block), line.find->needle);
    }
    return out;
}

} // namespace

QList<MessageLine> MessageLine::forBlocks(const QList<MarkdownBlock>& blocks, const MessageLine& line)
{
    return lineForBlocks(blocks, line);
}

QList<MessageLine> MessageLine::forBlocks(const std::vector<MarkdownBlock>& blocks, const MessageLine& line)
{
    return lineForBlocks(blocks, line);
}

StyledText linkRunText(const QString& text, const QUrl& url, bool strong, bool emphasised, bool struck,
                       qsizetype offset, const FindLine& matches, const MessageLine& line)
{
    StyledText link;
    const QList<FindLine::Piece> pieces = matches.ranges.isEmpty()
        ? QList<FindLine::Piece>{{text, FindLine::Mark::none}}
        : matches.pieces(text, offset);
    for (const FindLine::Piece& piece : pieces) {
        TextSpan style;
        style.link = url;
        style.linkRun = true;
        // Link text keeps the link colour, also on the current match.
        lineMark(style, piece.mark, line.look, false);
        if (strong)
            style.weight = QFont::DemiBold;
        style.italic = emphasised;
        style.struck = struck;
        if (line.marksWords)
            style.word = ChosenWord{offset, text};
        link.append(piece.text, style);
    }
    if (!line.marksNames)
        return link;
    const std::optional<LinkIcons::Icon> icon = LinkIcons::shared().icon(url);
    if (!icon)
        return link;
    const qreal size = lineRoundWhole(line.size * 1.05);
    if (!siteIconImage(icon->key, icon->data, qRound(line.look.pt(size))))
        return link;
    TextObject object;
    object.kind = TextObject::Kind::siteIcon;
    object.key = icon->key;
    object.width = object.height = size;
    object.baselineOffset = -0.18 * line.size;
    StyledText out = lineObject(object, {});
    out.spans.back().link = url;
    out.spans.back().linkRun = true;
    TextSpan gap;
    gap.link = url;
    gap.linkRun = true;
    out.append(QString(QChar(lineNarrowNoBreakSpace)), gap);
    out.append(link);
    return out;
}

namespace {

StyledText lineCodeRun(const QString& code, qsizetype offset, const FindLine& matches, const MessageLine& line)
{
    StyledText out;
    TextSpan base;
    base.mono = true;
    base.size = roundHundredths(line.size * 0.93);
    base.colour = line.look.danger();
    base.background = line.tint();
    out.append(QString(QChar(lineThinSpace)), base);
    const QList<FindLine::Piece> pieces = matches.ranges.isEmpty()
        ? QList<FindLine::Piece>{{code, FindLine::Mark::none}}
        : matches.pieces(code, offset);
    for (const FindLine::Piece& piece : pieces) {
        TextSpan style = base;
        lineMark(style, piece.mark, line.look, true);
        out.append(piece.text, style);
    }
    out.append(QString(QChar(lineThinSpace)), base);
    if (line.marksWords) {
        const ChosenWord word{offset, out.text};
        for (TextSpan& span : out.spans)
            span.word = word;
    }
    return out;
}

StyledText lineBrandRun(const BrandMention& brand, const QString& written, bool strong, bool emphasised, bool struck,
                        qsizetype offset, const FindLine& matches, const MessageLine& line)
{
    QString shown = written;
    shown.replace(u' ', QChar(lineNoBreakSpace));
    const QColor colour = brandColour(brand, line.look.dark);
    StyledText name = line.plainRun(shown, colour, strong, emphasised, struck, offset, matches);
    for (TextSpan& span : name.spans)
        span.weight = strong ? QFont::DemiBold : QFont::Medium;
    const qreal size = lineRoundWhole(line.size * 1.05);
    if (!brandImage(brand.key, qRound(line.look.pt(size))))
        return name;
    TextObject mark;
    mark.kind = TextObject::Kind::brandMark;
    mark.key = brand.key;
    mark.width = mark.height = size;
    mark.baselineOffset = -0.18 * line.size;
    mark.tint = colour;
    mark.tinted = brand.mono;
    StyledText out = lineObject(mark, {});
    out.append(QString(QChar(lineNarrowNoBreakSpace)), TextSpan{});
    out.append(name);
    return out;
}

StyledText lineAgentRun(const QString& id, const QString& written, bool strong, bool emphasised, bool struck,
                        qsizetype offset, const FindLine& matches, const MessageLine& line)
{
    const qreal s = line.size;
    QString shown = written;
    shown.replace(u' ', QChar(lineNoBreakSpace));
    TextObject avatar;
    avatar.kind = TextObject::Kind::avatar;
    avatar.key = id;
    avatar.width = lineRoundWhole(s * 0.22) + lineRoundWhole(s * 1.1) + lineRoundWhole(s * 0.24);
    avatar.height = lineRoundWhole(s * 1.1);
    avatar.baselineOffset = -0.2 * s;
    StyledText out = lineObject(avatar, id);
    TextSpan joiner;
    joiner.mentionAgent = id;
    out.append(QString(QChar(lineWordJoiner)), joiner);
    StyledText name = line.plainRun(shown, line.look.accent(), strong, emphasised, struck, offset, matches);
    for (TextSpan& span : name.spans) {
        span.weight = QFont::DemiBold;
        span.mentionAgent = id;
    }
    out.append(name);
    out.append(QString(QChar(lineWordJoiner)), joiner);
    TextObject spacer;
    spacer.kind = TextObject::Kind::spacer;
    spacer.width = lineRoundWhole(s * 0.36);
    spacer.height = lineRoundWhole(s * 1.1);
    spacer.baselineOffset = -0.2 * s;
    out.append(lineObject(spacer, id));
    return out;
}

} // namespace

Prose prose(const QString& text, const MessageLine& line)
{
    Prose out;
    const QList<InlineMarkdown::Run> runs = InlineMarkdown::runs(text);
    QString plain;
    for (const InlineMarkdown::Run& run : runs)
        plain += run.text;
    FindLine matches;
    if (line.find) {
        matches.ranges = FindLine::find(plain, line.find->needle);
        matches.current = line.find->current;
    }
    qsizetype offset = 0;
    for (const InlineMarkdown::Run& run : runs) {
        if (run.link) {
            const QUrl url(*run.link);
            out.text.append(linkRunText(run.text, url, run.strong, run.emphasised, run.struck, offset, matches, line));
            out.hasLinks = true;
        } else if (run.code) {
            out.text.append(lineCodeRun(run.text, offset, matches, line));
        } else {
            qsizetype pieceOffset = offset;
            for (const LinkPiece& piece : linkPieces(run.text)) {
                if (piece.url) {
                    out.text.append(linkRunText(piece.text, *piece.url, run.strong, run.emphasised, run.struck,
                                                pieceOffset, matches, line));
                    out.hasLinks = true;
                } else {
                    const QColor colour = run.struck ? line.ink(0.4) : line.colour;
                    if (!line.marksNames) {
                        out.text.append(line.plainRun(piece.text, colour, run.strong, run.emphasised, run.struck,
                                                      pieceOffset, matches));
                    } else {
                        const QList<Mentions::Match> found =
                            Mentions::find(plain, Mentions::Range{pieceOffset, piece.text.size()}, line.agents,
                                           line.personName, line.speaker, line.introducing);
                        qsizetype cursor = pieceOffset;
                        const qsizetype pieceEnd = pieceOffset + piece.text.size();
                        for (const Mentions::Match& match : found) {
                            if (match.location > cursor)
                                out.text.append(line.plainRun(plain.mid(cursor, match.location - cursor), colour,
                                                              run.strong, run.emphasised, run.struck, cursor, matches));
                            const QString written = plain.mid(match.location, match.length);
                            if (const auto* brand = std::get_if<BrandMention>(&match.kind)) {
                                out.text.append(lineBrandRun(*brand, written, run.strong, run.emphasised, run.struck,
                                                             match.location, matches, line));
                            } else if (const auto* agent = std::get_if<Mentions::AgentRef>(&match.kind)) {
                                if (!out.agents.contains(agent->id))
                                    out.agents.append(agent->id);
                                out.text.append(lineAgentRun(agent->id, written, run.strong, run.emphasised, run.struck,
                                                             match.location, matches, line));
                            }
                            cursor = std::max(cursor, match.location + match.length);
                        }
                        if (cursor < pieceEnd)
                            out.text.append(line.plainRun(plain.mid(cursor, pieceEnd - cursor), colour, run.strong,
                                                          run.emphasised, run.struck, cursor, matches));
                    }
                }
                pieceOffset += piece.text.size();
            }
        }
        offset += run.text.size();
    }
    return out;
}

StyledText findMarkedText(const QString& text, const std::optional<FindMarks>& marks, const Look& look,
                          bool choosable)
{
    StyledText out;
    QList<FindLine::Piece> pieces{{text, FindLine::Mark::none}};
    if (marks) {
        FindLine line{FindLine::find(text, marks->needle), marks->current};
        if (!line.ranges.isEmpty())
            pieces = line.pieces(text, 0);
    }
    qsizetype at = 0;
    for (const FindLine::Piece& piece : pieces) {
        TextSpan style;
        lineMark(style, piece.mark, look, true);
        if (choosable) {
            for (const QString& word : ChosenWord::split(piece.text)) {
                TextSpan wordStyle = style;
                wordStyle.word = ChosenWord{at, word};
                out.append(word, wordStyle);
                at += word.size();
            }
        } else {
            out.append(piece.text, style);
            at += piece.text.size();
        }
    }
    return out;
}

} // namespace pelmar
