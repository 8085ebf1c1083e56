#include "app/composer/private/FieldChips.h"

#include "app/composer/ComposerLists.h"
#include "app/composer/private/MentionIcon.h"
#include "app/kit/AppLogoTile.h"
#include "app/ui/Capsule.h"
#include "app/ui/Icons.h"
#include "core/base/Graphemes.h"
#include "core/store/AgentRoster.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pelmar::FieldChips {

namespace {

const QChar fieldChipsObject(QChar::ObjectReplacementCharacter);

// Chip geometry in points: icon, gaps and padding around the title.
constexpr qreal fieldChipsIcon = 16;
constexpr qreal fieldChipsGap = 4;
constexpr qreal fieldChipsPadding = 5;
constexpr qreal fieldChipsHeight = 20;
// How far the capsule reaches under the text's baseline: the field font's
// descent and a point and a half more.
constexpr qreal fieldChipsDrop = 1.5;

qreal fieldChipsBelow(const QFont& font, const Look& look)
{
    return QFontMetricsF(font).descent() + look.pt(fieldChipsDrop);
}

} // namespace

QTextCharFormat chipFormat(const ComposerChip::Node& node, const QTextCharFormat& base)
{
    QTextCharFormat format = base;
    format.setObjectType(objectType);
    format.setProperty(nodeProperty, QVariant::fromValue(node));
    return format;
}

std::optional<ComposerChip::Node> nodeOf(const QTextFormat& format)
{
    if (format.objectType() != objectType || !format.hasProperty(nodeProperty))
        return std::nullopt;
    const QVariant value = format.property(nodeProperty);
    if (!value.canConvert<ComposerChip::Node>())
        return std::nullopt;
    return value.value<ComposerChip::Node>();
}

void renderText(QTextDocument& document, const QString& text, const QList<ComposerChip>& chips,
                const QTextCharFormat& base)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    qsizetype c = 0;
    for (const ComposerDocument::ChipSpan& span : ComposerDocument::chipSpans(text, chips, true)) {
        cursor.insertText(text.mid(c, span.from - c), base);
        cursor.insertText(QString(fieldChipsObject), chipFormat(chips[span.chip].node, base));
        c = span.to;
    }
    cursor.insertText(text.mid(c), base);
    cursor.endEditBlock();
}

ComposerDocument::Content readField(const QTextDocument& document, int from, int to)
{
    ComposerDocument::ContentWriter content;
    const int end = to < 0 ? document.characterCount() - 1 : to;
    QString run;
    const auto flush = [&] {
        run.remove(fieldChipsObject);
        // A line break typed inside a paragraph is a line separator here.
        run.replace(QChar::LineSeparator, u'\n');
        content.appendText(run);
        run.clear();
    };
    bool first = true;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= end;
         block = block.next()) {
        // The separator before a later block lies inside the range.
        if (!first)
            run += u'\n';
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int stop = std::min(fragment.position() + fragment.length(), end);
            if (start >= stop)
                continue;
            const QString piece = fragment.text().mid(start - fragment.position(), stop - start);
            if (const std::optional<ComposerChip::Node> node = nodeOf(fragment.charFormat())) {
                flush();
                for (const QChar c : piece) {
                    if (c == fieldChipsObject)
                        content.appendChip(*node);
                }
            } else {
                run += piece;
            }
        }
    }
    flush();
    return content.take();
}

bool showsSent(const QString& fieldText, const QString& sentTrimmed)
{
    const QString shown = fieldText.trimmed();
    if (sentTrimmed.isEmpty())
        return false;
    if (shown == sentTrimmed)
        return true;
    return Graphemes::count(shown) >= 2 && sentTrimmed.endsWith(shown);
}

ChipPainter::ChipPainter(const Look& look, const AgentRoster* store, QObject* parent)
    : QObject(parent), m_look(look), m_store(store)
{
}

ChipPainter* ChipPainter::install(QTextDocument& document, const Look& look, const AgentRoster* store)
{
    auto* painter = new ChipPainter(look, store, &document);
    document.documentLayout()->registerHandler(objectType, painter);
    return painter;
}

QString ChipPainter::title(const ComposerChip::Node& node)
{
    if (const auto* pull = std::get_if<ComposerChip::PullRequest>(&node.content))
        return u'#' + QString::number(pull->number);
    if (const auto* mention = std::get_if<ComposerChip::Mention>(&node.content))
        return mention->label;
    return std::get<ComposerChip::Workflow>(node.content).label;
}

QSizeF ChipPainter::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const std::optional<ComposerChip::Node> node = nodeOf(format);
    if (!node)
        return {};
    const QFontMetricsF metrics(format.toCharFormat().font());
    const qreal width = m_look.pt(fieldChipsPadding + fieldChipsIcon + fieldChipsGap + fieldChipsPadding)
        + metrics.horizontalAdvance(title(*node));
    // The layout stands an object on the baseline; the part under it is
    // painted below the object's box, inside the line's descent.
    const qreal below = fieldChipsBelow(format.toCharFormat().font(), m_look);
    return QSizeF(std::ceil(width), m_look.pt(fieldChipsHeight) - below);
}

void ChipPainter::drawObject(QPainter* painter, const QRectF& box, QTextDocument*, int, const QTextFormat& format)
{
    const std::optional<ComposerChip::Node> node = nodeOf(format);
    if (!node)
        return;
    const QRectF rect(box.left(), box.top(), box.width(),
                      box.height() + fieldChipsBelow(format.toCharFormat().font(), m_look));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    Capsule::add(pill, rect);
    painter->fillPath(pill, m_look.washHover());

    const QRectF icon(rect.left() + m_look.pt(fieldChipsPadding), rect.center().y() - m_look.pt(fieldChipsIcon) / 2,
                      m_look.pt(fieldChipsIcon), m_look.pt(fieldChipsIcon));
    using Row = ComposerLists::MentionRow;
    const auto symbol = [&](QStringView name, qreal points, const QColor& colour) {
        Icons::paint(*painter, QRectF(icon.center().x() - m_look.pt(points) / 2, icon.center().y() - m_look.pt(points) / 2,
                                      m_look.pt(points), m_look.pt(points)),
                     name, colour);
    };
    if (const auto* mention = std::get_if<ComposerChip::Mention>(&node->content)) {
        if (mention->id == ComposerLists::everyoneId || !(m_store && m_store->agent(mention->id)))
            MentionIcon::paint(*painter, icon,
                               mention->id == ComposerLists::everyoneId ? Row::Icon{Row::EveryoneIcon{}} : Row::Icon{Row::GroupIcon{}},
                               m_look, m_store);
        else
            MentionIcon::paint(*painter, icon, Row::Icon{Row::AgentIcon{mention->id}}, m_look, m_store);
    } else if (const auto* workflow = std::get_if<ComposerChip::Workflow>(&node->content)) {
        if (workflow->id.startsWith(u"mcp:")) {
            const qsizetype cut = workflow->label.indexOf(QStringLiteral(" ("));
            const QString name = cut < 0 ? workflow->label : workflow->label.left(cut);
            paintAppLogoTile(*painter, icon, name, m_look);
        } else {
            symbol(u"sparkles", 11, m_look.ink(0.6));
        }
    } else {
        symbol(u"arrow.triangle.pull", 11, m_look.ink(0.6));
    }

    const QTextCharFormat text = format.toCharFormat();
    painter->setFont(text.font());
    painter->setPen(text.foreground().style() != Qt::NoBrush ? text.foreground().color() : m_look.ink());
    const qreal left = icon.right() + m_look.pt(fieldChipsGap);
    painter->drawText(QRectF(left, rect.top(), rect.right() - left, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      title(*node));
    painter->restore();
}

} // namespace pelmar::FieldChips

#include "private/moc_FieldChips.cpp"
