#include "app/search/private/ResultRow.h"

#include "app/kit/AgentMark.h"
#include "app/search/private/SearchMarks.h"
#include "app/state/Pictures.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"
#include "core/base/Detach.h"
#include "core/requests/LinkMetadataReader.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace pelmar {

namespace {

// The palette's greys: neutral 119 behind marks and caps, at the tile
// opacity of the scheme.
QColor resultRowTileFill(const Look& look)
{
    return look.rowHighlight();
}

void resultRowTile(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

// A symbol of `points` centred in `rect`.
void resultRowSymbol(QPainter& painter, const QRectF& rect, const QString& symbol, qreal points, const QColor& colour)
{
    const QRectF box(rect.center().x() - points / 2, rect.center().y() - points / 2, points, points);
    Icons::paint(painter, box, symbol, colour);
}

void resultRowSymbolTile(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& ink,
                         const QColor& fill, const Look& look)
{
    resultRowTile(painter, rect, look.pt(10), fill);
    resultRowSymbol(painter, rect, symbol, look.pt(15), ink);
}

} // namespace

// --- LinkTitle ---------------------------------------------------------------

LinkTitle& LinkTitle::shared()
{
    static LinkTitle* table = new LinkTitle;
    return *table;
}

std::optional<QString> LinkTitle::title(const QString& url) const
{
    const auto found = m_titles.constFind(url);
    if (found == m_titles.cend())
        return std::nullopt;
    return *found;
}

void LinkTitle::learn(const QString& url, const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || m_titles.value(url) == trimmed)
        return;
    m_titles.insert(url, trimmed);
    Q_EMIT titlesChanged();
}

// --- Keycap, tiles, leading marks --------------------------------------------

QSizeF Keycap::size(const QString& text, const Look& look)
{
    const QFontMetricsF metrics(look.font(12));
    const qreal inset = text.size() >= 2 ? look.pt(4) : 0;
    const qreal side = look.pt(20);
    return {std::max(side, metrics.horizontalAdvance(text) + 2 * inset), std::max(side, metrics.height())};
}

void Keycap::paint(QPainter& painter, const QRectF& rect, const QString& text, const Look& look)
{
    resultRowTile(painter, rect, look.pt(5), resultRowTileFill(look));
    painter.setFont(look.font(12));
    painter.setPen(look.ink(0.6));
    painter.drawText(rect, Qt::AlignCenter, text);
}

void FileKindTile::paint(QPainter& painter, const QRectF& rect, const QString& kind, const Look& look)
{
    const SearchMarks::FileKindMark mark = SearchMarks::fileKindMark(kind);
    const QColor colour = mark.tint ? *mark.tint : Look::grey(119);
    const qreal radius = look.pt(10);
    resultRowTile(painter, rect, radius, Look::withAlpha(colour, look.dark ? 0.173 : 0.09));
    // The edge lies inside the shape.
    const qreal stroke = look.pt(0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mark.tint ? Look::withAlpha(*mark.tint, 0.17) : look.ink(0.15), stroke));
    painter.drawRoundedRect(rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), radius, radius);
    resultRowSymbol(painter, rect, mark.symbol, look.pt(15), colour);
}

void LinkTile::paint(QPainter& painter, const QRectF& rect, const QPixmap& icon, const Look& look)
{
    const qreal radius = look.pt(10);
    resultRowTile(painter, rect, radius, look.panelFill());
    const qreal stroke = look.pt(0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.ink(0.1), stroke));
    painter.drawRoundedRect(rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), radius, radius);
    if (icon.isNull()) {
        resultRowSymbol(painter, rect, QStringLiteral("link"), look.pt(15), look.ink(0.6));
        return;
    }
    const qreal side = look.pt(18);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), icon,
                       QRectF(icon.rect()));
}

namespace {

struct LinkTileIcons {
    QHash<QString, QPixmap> icons;
    QSet<QString> asked;
};

LinkTileIcons& linkTileIcons()
{
    static LinkTileIcons icons;
    return icons;
}

QCoro::Task<> linkTileRead(QString link)
{
    auto reading = LinkMetadataReader::shared().metadata(link);
    const std::optional<LinkMetadata> metadata = co_await std::move(reading);
    if (!metadata)
        co_return;
    std::optional<QImage> favicon;
    if (metadata->favicon)
        favicon = Pictures::decode(*metadata->favicon, Pictures::siteIcon());
    if (favicon) {
        linkTileIcons().icons.insert(link, QPixmap::fromImage(*favicon));
        Q_EMIT LinkTitle::shared().iconsChanged();
    }
    LinkTitle::shared().learn(link, metadata->title);
}

} // namespace

QPixmap LinkTile::icon(const QString& link)
{
    LinkTileIcons& state = linkTileIcons();
    if (const auto found = state.icons.constFind(link); found != state.icons.cend())
        return *found;
    if (!state.asked.contains(link)) {
        state.asked.insert(link);
        runDetached(linkTileRead(link));
    }
    return {};
}

QString Leading::symbol(const Jump::Row& row, const SearchState::Listing& listing)
{
    if (std::holds_alternative<Jump::AgentRow>(row.value))
        return {};
    if (const MessageHit* message = row.asMessage())
        return listing.agentsById.contains(message->agentId) ? QString() : QStringLiteral("bubble.left");
    if (const Jump::Command* command = row.asCommand())
        return SearchMarks::commandSymbol(command->icon);
    if (const FileHit* file = row.asFile())
        return SearchMarks::fileKindMark(file->kind).symbol;
    if (std::holds_alternative<Jump::LinkRow>(row.value))
        return QStringLiteral("link");
    return QStringLiteral("clock");
}

void Leading::paint(QPainter& painter, const QRectF& rect, const Jump::Row& row, const SearchState::Listing& listing,
                    const Look& look)
{
    const QColor tileFill = resultRowTileFill(look);
    if (const auto* agentRow = std::get_if<Jump::AgentRow>(&row.value)) {
        AgentMark::paint(painter, rect, agentRow->agent(), listing.roster, look);
    } else if (const MessageHit* message = row.asMessage()) {
        if (const auto found = listing.agentsById.constFind(message->agentId); found != listing.agentsById.cend())
            AgentMark::paint(painter, rect, *found, listing.roster, look);
        else
            resultRowSymbolTile(painter, rect, symbol(row, listing), look.ink(0.6), tileFill, look);
    } else if (row.asCommand()) {
        resultRowSymbolTile(painter, rect, symbol(row, listing), look.ink(0.6), tileFill, look);
    } else if (const FileHit* file = row.asFile()) {
        FileKindTile::paint(painter, rect, file->kind, look);
    } else if (std::holds_alternative<Jump::LinkRow>(row.value)) {
        LinkTile::paint(painter, rect, LinkTile::icon(std::get<Jump::LinkRow>(row.value).link), look);
    } else {
        resultRowSymbolTile(painter, rect, symbol(row, listing), look.violet(),
                            look.jumpWash(), look);
    }
}

// --- ResultRow ---------------------------------------------------------------

ResultRow::ResultRow() = default;
ResultRow::~ResultRow() = default;

QString ResultRow::title() const
{
    return m_title ? m_title->text() : QString();
}

QStringList ResultRow::boldRuns() const
{
    QStringList runs;
    if (!m_title)
        return runs;
    for (const QTextLayout::FormatRange& range : m_title->formats()) {
        if (range.format.fontWeight() >= QFont::DemiBold)
            runs.append(m_title->text().mid(range.start, range.length));
    }
    return runs;
}

void ResultRow::prepare(const Input& input, qreal width, const Look& look)
{
    const Jump::Row& row = *input.row;
    const auto* link = std::get_if<Jump::LinkRow>(&row.value);
    const std::optional<QString> linkTitle = link ? LinkTitle::shared().title(link->link) : std::nullopt;
    QString subtitle;
    if (link)
        subtitle = linkTitle ? Jump::linkDisplay(link->link) : QString();
    else
        subtitle = Jump::subtitle(row, input.listing->agentsById, input.now);
    Key key{width,
            look.generation,
            look.scale,
            look.dark,
            input.query,
            input.tab,
            input.shortcuts,
            input.index,
            row,
            subtitle,
            linkTitle.value_or(QString()),
            input.now.toSecsSinceEpoch() / 60};
    if (m_key == key && m_title)
        return;
    m_key = key;

    // Texts by kind.
    const QString titleText = link ? linkTitle.value_or(Jump::linkDisplay(link->link)) : row.title();
    m_subtitle = std::move(subtitle);
    const auto* agentRow = std::get_if<Jump::AgentRow>(&row.value);
    m_hidden = agentRow && agentRow->hidden;
    const Jump::Command* command = row.asCommand();
    m_checkmark = command && command->isActive;
    m_agentTitle.clear();
    if (agentRow && !agentRow->agent().isGroup && !agentRow->agent().title.trimmed().isEmpty())
        m_agentTitle = agentRow->agent().displayTitle();

    // Trailing part: the caps, the kind word, or a routine's date.
    m_caps.clear();
    m_trailing.clear();
    if (input.shortcuts && input.index <= 8) {
        m_caps = {QStringLiteral("Ctrl"), QString::number(input.index + 1)};
    } else if (input.tab == SearchTab::All) {
        m_trailing = row.kindLabel();
    } else if (const std::optional<double> time = row.routineTime()) {
        m_trailing = recentTimeLabel(QDateTime::fromMSecsSinceEpoch(qint64(*time), Qt::UTC), input.now,
                                     ChatCalendar::current(), clockLocale());
    }

    // Widths, from the right: trailing, badges, then the text column.
    const qreal inset = look.pt(12);
    const qreal gap = look.pt(12);
    qreal right = width - inset;
    if (!m_caps.isEmpty()) {
        qreal caps = 0;
        for (const QString& cap : m_caps)
            caps += Keycap::size(cap, look).width();
        right -= caps + look.pt(2) * (m_caps.size() - 1) + gap;
    } else if (!m_trailing.isEmpty()) {
        right -= QFontMetricsF(look.font(12)).horizontalAdvance(m_trailing) + gap;
    }
    if (m_hidden)
        right -= QFontMetricsF(look.font(11)).horizontalAdvance(L10n::string("Hidden")) + look.pt(8) + gap;
    if (m_checkmark)
        right -= look.pt(12) + gap;
    const qreal left = inset + look.pt(36) + gap;
    m_textWidth = std::max<qreal>(0, right - left);

    // The title: matched runs semibold, cut at the tail with an ellipsis.
    const QList<Jump::Run> runs = Jump::highlight(titleText, input.query);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::DemiBold);
    for (const Jump::Run& run : runs) {
        if (run.matched)
            formats.append({int(text.size()), int(run.text.size()), bold});
        text += run.text;
    }
    text.replace(u'\n', u' ');
    const QFont titleFont = look.font(14);
    const QFontMetricsF titleMetrics(titleFont);
    m_title = std::make_unique<QTextLayout>(text, titleFont);
    m_title->setFormats(formats);
    m_title->beginLayout();
    QTextLine line = m_title->createLine();
    line.setLineWidth(1e6);
    m_title->endLayout();
    if (line.naturalTextWidth() > m_textWidth) {
        const QString ellipsis = QStringLiteral("…");
        const qreal room = std::max<qreal>(0, m_textWidth - titleMetrics.horizontalAdvance(ellipsis));
        const int cut = line.xToCursor(room, QTextLine::CursorOnCharacter);
        const QString shortened = text.left(std::max(0, cut)) + ellipsis;
        QList<QTextLayout::FormatRange> kept;
        for (QTextLayout::FormatRange range : formats) {
            if (range.start >= cut)
                continue;
            range.length = std::min(range.length, cut - range.start);
            kept.append(range);
        }
        m_title = std::make_unique<QTextLayout>(shortened, titleFont);
        m_title->setFormats(kept);
        m_title->beginLayout();
        QTextLine again = m_title->createLine();
        again.setLineWidth(1e6);
        m_title->endLayout();
    }
    const qreal titleWidth = m_title->lineAt(0).naturalTextWidth();

    // The agent's title gives way to the name.
    m_agentTitleX = titleWidth + look.pt(6);
    if (!m_agentTitle.isEmpty()) {
        const qreal room = m_textWidth - m_agentTitleX;
        m_agentTitle = room > look.pt(20)
            ? QFontMetricsF(look.font(12)).elidedText(m_agentTitle, Qt::ElideRight, room)
            : QString();
    }
    m_subtitle.replace(u'\n', u' ');
    m_subtitle = QFontMetricsF(look.font(13)).elidedText(m_subtitle, Qt::ElideRight, m_textWidth);
}

void ResultRow::paint(QPainter& painter, const QRectF& rect, const Input& input, const Look& look) const
{
    if (!m_title)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (input.lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.washHover());
        painter.drawRoundedRect(rect, look.pt(14), look.pt(14));
    }
    const qreal inset = look.pt(12);
    const qreal gap = look.pt(12);
    const qreal side = look.pt(36);
    const QRectF leading(rect.left() + inset, rect.center().y() - side / 2, side, side);
    Leading::paint(painter, leading, *input.row, *input.listing, look);

    // The text column, centred as a block.
    const qreal left = leading.right() + gap;
    const QFontMetricsF titleMetrics(look.font(14));
    const QFontMetricsF subtitleMetrics(look.font(13));
    const qreal spacing = look.pt(2);
    const qreal blockHeight =
        titleMetrics.height() + (m_subtitle.isEmpty() ? 0 : spacing + subtitleMetrics.height());
    const qreal top = rect.center().y() - blockHeight / 2;
    painter.setPen(look.ink());
    m_title->draw(&painter, QPointF(left, top));
    if (!m_agentTitle.isEmpty()) {
        const QFont small = look.font(12);
        painter.setFont(small);
        painter.setPen(look.accent());
        const qreal baseline = top + titleMetrics.ascent();
        painter.drawText(QPointF(left + m_agentTitleX, baseline), m_agentTitle);
    }
    if (!m_subtitle.isEmpty()) {
        painter.setFont(look.font(13));
        painter.setPen(look.ink(0.6));
        painter.drawText(QPointF(left, top + titleMetrics.height() + spacing + subtitleMetrics.ascent()), m_subtitle);
    }

    // From the right edge: trailing, then the badges.
    qreal right = rect.right() - inset;
    if (!m_caps.isEmpty()) {
        for (qsizetype i = m_caps.size() - 1; i >= 0; --i) {
            const QSizeF size = Keycap::size(m_caps[i], look);
            const QRectF cap(right - size.width(), rect.center().y() - size.height() / 2, size.width(), size.height());
            Keycap::paint(painter, cap, m_caps[i], look);
            right = cap.left() - look.pt(2);
        }
        right -= gap - look.pt(2);
    } else if (!m_trailing.isEmpty()) {
        const QFont small = look.font(12);
        const qreal width = QFontMetricsF(small).horizontalAdvance(m_trailing);
        painter.setFont(small);
        painter.setPen(look.ink(0.4));
        painter.drawText(QRectF(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter | Qt::AlignRight,
                         m_trailing);
        right -= width + gap;
    }
    if (m_checkmark) {
        const qreal box = look.pt(12);
        resultRowSymbol(painter, QRectF(right - box, rect.center().y() - box / 2, box, box), QStringLiteral("checkmark"),
                        look.pt(10), look.ink(0.4));
        right -= box + gap;
    }
    if (m_hidden) {
        const QFont small = look.font(11);
        const QString word = L10n::string("Hidden");
        const qreal width = QFontMetricsF(small).horizontalAdvance(word) + look.pt(8);
        const QRectF badge(right - width, rect.center().y() - look.pt(8), width, look.pt(16));
        resultRowTile(painter, badge, look.pt(3), resultRowTileFill(look));
        painter.setFont(small);
        painter.setPen(look.ink(0.4));
        painter.drawText(badge, Qt::AlignCenter, word);
    }
    painter.restore();
}

} // namespace pelmar

#include "private/moc_ResultRow.cpp"
