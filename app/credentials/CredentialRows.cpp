/*
 * Draws the rows of a credentials list: a clickable line with a hover fill, an optional divider
 * and a chevron, and on top of it an add row and a row for one stored entry. An entry row hands
 * its data to a picture tile and a block of words; the tile asks for the site's icon on its first
 * paint and repaints when the picture arrives. Sizes come from the current look, so a look change
 * runs restyle() again, and each subclass extends that method by calling the base first. Icon
 * answers are matched to the tile by a generation number, because a tile can change its site while
 * a request is under way.
 */
#include "app/credentials/CredentialRows.h"

#include "app/kit/SettingsBlocks.h"
#include "app/state/Pictures.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/requests/SiteIcons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QColor credentialRowsTileFill(const Look& look)
{
    return look.washHover();
}

QColor credentialRowsHoverFill(const Look& look)
{
    return look.hoverFill();
}

// The hover fill, kept inside the group's rounded card.
void credentialRowsPaintHover(QPainter& painter, QWidget* row, const Look& look)
{
    // The clip is set between save and restore so that it does not reach the divider and chevron
    // drawn afterwards with the same painter. A row outside a card gets no clip and its whole
    // rectangle is filled.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const SettingsCard* card = SettingsCard::of(row))
        painter.setClipPath(card->shapeIn(row));
    painter.fillRect(row->rect(), credentialRowsHoverFill(look));
    painter.restore();
}

} // namespace

SiteIconLookup defaultSiteIconLookup()
{
    return [](QString site) { return SiteIcons::shared().icon(std::move(site)); };
}

// ---- Tile -------------------------------------------------------------------

DesktopSiteIconTile::DesktopSiteIconTile(Theme& theme, qreal side, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_side(side), m_lookup(defaultSiteIconLookup())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

// Only a change of site drops the icon and allows a new request. A new title or contact flag for
// the same site keeps the picture and just repaints, so refreshing an entry does not make its icon
// flicker. Raising the generation makes fetch() throw away an answer still on its way for the
// former site.
void DesktopSiteIconTile::set(std::optional<QString> site, QString title, bool contact)
{
    m_title = std::move(title);
    m_contact = contact;
    if (site != m_site) {
        m_site = std::move(site);
        m_icon = QImage();
        m_asked = false;
        ++m_generation;
    }
    update();
}

// Gives the upper-case first character, so "github" yields "G". A title starting with a character
// outside the basic plane takes two code units, since half a pair would not draw.
QString DesktopSiteIconTile::mark() const
{
    if (m_contact || m_title.isEmpty())
        return {};
    // The first character, a pair of surrogates kept whole.
    const qsizetype length = m_title.at(0).isHighSurrogate() && m_title.size() > 1 ? 2 : 1;
    return m_title.left(length).toUpper();
}

// Starts at most one request per site. The flag is set before the task runs and is not cleared
// when the request yields nothing, so a site without an icon is not asked again at each repaint;
// only set() with another site clears it. Without a site or a lookup nothing is marked as asked.
void DesktopSiteIconTile::lookUp()
{
    if (m_asked || !m_site || !m_lookup)
        return;
    m_asked = true;
    runDetached(fetch(QPointer<DesktopSiteIconTile>(this), m_lookup, *m_site, m_generation));
}

// Static, with all it needs passed by value: the coroutine's frame owns the lookup, the site and a
// guarded pointer, so the tile may be destroyed while the request is waiting. After the wait the
// tile is touched only if it still exists and its generation is the one the request began with.
// Missing or undecodable bytes leave the letter or symbol in place.
QCoro::Task<> DesktopSiteIconTile::fetch(QPointer<DesktopSiteIconTile> self, SiteIconLookup lookup, QString site,
                                         quint64 generation)
{
    auto call = lookup(site);
    const std::optional<QByteArray> bytes = co_await call;
    if (!self || self->m_generation != generation || !bytes)
        co_return;
    // The site's bytes come from the web: vetted like every picture.
    std::optional<QImage> picture = Pictures::decode(*bytes, Pictures::siteIcon());
    if (!picture)
        co_return;
    self->m_icon = std::move(*picture);
    self->update();
}

QSize DesktopSiteIconTile::sizeHint() const
{
    const int side = m_theme.look().px(m_side);
    return {side, side};
}

void DesktopSiteIconTile::paintEvent(QPaintEvent*)
{
    // Painting is what triggers the request, which is why it comes first. This paint still draws
    // the fallback unless the icon is already there; fetch() calls update() for the next one.
    lookUp();
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = std::min(width(), height());
    // The tile draws in the largest centred square that fits, so a widget stretched to 40 by 28
    // paints a 28 square with 6 free on the left and right.
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const qreal radius = 0.2237 * side;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.setClipPath(shape);
    if (!m_icon.isNull()) {
        painter.fillRect(box, look.iconPlate);
        // The icon keeps a margin of 12% on each side: a 28 tile leaves 28 - 2 * 3.36 = 21.28. A
        // 32 by 16 picture is then scaled to 21.28 by 10.64 and centred, never stretched out of
        // proportion.
        const QRectF inner = box.adjusted(0.12 * side, 0.12 * side, -0.12 * side, -0.12 * side);
        QSizeF fitted = QSizeF(m_icon.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.drawImage(target, m_icon);
    } else {
        painter.fillRect(box, credentialRowsTileFill(look));
        const QColor ink = SettingsColours::text(look, 0.6);
        if (m_contact) {
            const qreal symbol = 0.5 * side;
            Icons::paint(painter, QRectF(box.center().x() - symbol / 2, box.center().y() - symbol / 2, symbol, symbol),
                         u"person.fill", ink);
        } else if (const QString letter = mark(); !letter.isEmpty()) {
            // The size is derived from m_side, the unscaled side, since look.font() is given
            // unscaled sizes here as elsewhere; the measured side has already been through the
            // look's scale.
            QFont font = look.font(0.42 * m_side, QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(ink);
            painter.drawText(box, Qt::AlignCenter, letter);
        }
    }
    // Clipping ends before the outline so that the clip does not shave its smooth edge. A pen is
    // centred on its path, so the path moves in by half the line and its radius shrinks by as
    // much, which keeps the stroke within the tile and parallel to its corners.
    painter.setClipping(false);
    const qreal line = look.pt(0.5);
    painter.setPen(QPen(SettingsColours::text(look, look.dark ? 0.16 : 0.08), line));
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(edge, radius - line / 2, radius - line / 2);
}

// ---- Store line ---------------------------------------------------------------

DesktopStoreLine::DesktopStoreLine(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setAttribute(Qt::WA_Hover);
    setHandCursor(this);
    // Reached by Tab, a row opens by Return as by Space, as a list's row
    // does.
    pressOnReturn(this);
    // Narrower than its words when it must be (see minimumSizeHint).
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    m_row = new QHBoxLayout(this);
    m_leading = new QHBoxLayout;
    m_leading->setContentsMargins(0, 0, 0, 0);
    m_row->addLayout(m_leading);
    m_row->addStretch(1);
    // A virtual call made while this constructor runs reaches only this class's restyle(), not an
    // override. The subclasses therefore call restyle() themselves once their own members are
    // ready.
    followLook(theme, this, [this](const Look&) { restyle(); });
}

// With a chevron the right margin is 18 + 18 = 36. The chevron is 10 wide and ends 18 from the
// edge, so it takes 28 of that and leaves 8 between it and the content. It is painted, not laid
// out, so only this margin keeps the content off it.
void DesktopStoreLine::restyle()
{
    const Look& look = m_theme.look();
    m_row->setContentsMargins(look.px(18), look.px(10), look.px(18) + (hasChevron() ? look.px(18) : 0), look.px(10));
    m_row->setSpacing(look.px(12));
    m_leading->setSpacing(look.px(12));
    setMinimumHeight(look.px(56));
    updateGeometry();
    update();
}

void DesktopStoreLine::setDivided(bool divided)
{
    if (m_divided == divided)
        return;
    m_divided = divided;
    update();
}

QSize DesktopStoreLine::sizeHint() const
{
    const QSize laid = m_row->sizeHint();
    return {laid.width(), std::max(laid.height(), m_theme.look().px(56))};
}

QSize DesktopStoreLine::minimumSizeHint() const
{
    return {m_row->minimumSize().width(), sizeHint().height()};
}

void DesktopStoreLine::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopStoreLine::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// QAbstractButton has no painting of its own to call. The order matters: the hover fill goes down
// first so the divider and chevron stay visible over it, and a disabled row shows no hover even
// with the pointer inside.
void DesktopStoreLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    if (m_hovering && isEnabled())
        credentialRowsPaintHover(painter, this, look);
    if (m_divided)
        SettingsDivider::paint(painter, rect(), look);
    if (hasChevron()) {
        const qreal side = look.pt(10);
        const QRectF mark(width() - look.pt(18) - side, (height() - side) / 2, side, side);
        Icons::paint(painter, mark, u"chevron.right", SettingsColours::text(look, 0.4));
    }
}

// ---- Add row --------------------------------------------------------------------

DesktopStoreAddRow::DesktopStoreAddRow(Theme& theme, QString title, QWidget* parent)
    : DesktopStoreLine(theme, parent), m_title(std::move(title))
{
    setAccessibleName(m_title);
    restyle();
}

// The title is painted and not a child widget, so the layout knows nothing of its width. The
// minimum is built from the parts paintEvent() uses: 18 left, 16 symbol, 10 gap and 18 right, 62
// before scaling, plus the measured text. It is measured anew here because a new look may bring
// another font.
void DesktopStoreAddRow::restyle()
{
    DesktopStoreLine::restyle();
    const Look& look = theme().look();
    row()->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
    const QFontMetrics metrics(look.font(13));
    setMinimumWidth(look.px(18 + 16 + 10 + 18) + metrics.horizontalAdvance(m_title));
}

void DesktopStoreAddRow::paintEvent(QPaintEvent* event)
{
    // The base painter is gone when this call returns, so the second painter below is the only one
    // active on the widget.
    DesktopStoreLine::paintEvent(event);
    const Look& look = theme().look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal symbol = look.pt(16);
    const qreal left = look.pt(18);
    // The filled circle with its plus cut out of it, in the card's fill.
    const QRectF disc(left, (height() - symbol) / 2, symbol, symbol);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.action());
    painter.drawEllipse(disc);
    // Each arm reaches a quarter of the symbol from the centre: 4 either way for a 16 symbol, so
    // the plus spans 8 plus its round ends.
    const qreal arm = symbol * 0.25;
    painter.setPen(QPen(SettingsColours::cardFill(look), look.pt(1.6), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(disc.center().x() - arm, disc.center().y()), QPointF(disc.center().x() + arm, disc.center().y()));
    painter.drawLine(QPointF(disc.center().x(), disc.center().y() - arm), QPointF(disc.center().x(), disc.center().y() + arm));
    painter.setFont(look.font(13));
    painter.setPen(look.action());
    const qreal textLeft = left + symbol + look.pt(10);
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_title);
}

// ---- Credential line ------------------------------------------------------------

// The title and subtitle, painted one line each.
class DesktopCredentialLine::Words final : public QWidget {
public:
    Words(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void set(QString title, QString subtitle)
    {
        m_title = std::move(title);
        m_subtitle = std::move(subtitle);
        updateGeometry();
        update();
    }
    // The preferred width is that of the longer line, capped at 360 so that one long title does
    // not widen the page. An empty subtitle adds neither its line nor the gap of 2.
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetrics title(look.font(13));
        int height = title.height();
        int width = title.horizontalAdvance(m_title);
        if (!m_subtitle.isEmpty()) {
            const QFontMetrics subtitle(look.font(12));
            height += look.px(2) + subtitle.height();
            width = std::max(width, subtitle.horizontalAdvance(m_subtitle));
        }
        return {std::min(width, look.px(360)), height};
    }
    // A minimum width of zero lets the row shrink below its text; paintEvent() then cuts both
    // lines with an ellipsis.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        const QFont titleFont = look.font(13);
        const QFontMetrics title(titleFont);
        // Both lines are centred as one block: with a title 16 high, a gap of 2 and a subtitle 15
        // high, the block is 33 and starts at 3 in a widget 40 high. Text is placed by its
        // baseline, hence the added ascents.
        const int top = (height() - sizeHint().height()) / 2;
        painter.setFont(titleFont);
        painter.setPen(SettingsColours::text(look));
        painter.drawText(QPoint(0, top + title.ascent()), title.elidedText(m_title, Qt::ElideRight, width()));
        if (m_subtitle.isEmpty())
            return;
        const QFont subtitleFont = look.font(12);
        const QFontMetrics subtitle(subtitleFont);
        painter.setFont(subtitleFont);
        painter.setPen(SettingsColours::text(look, 0.6));
        painter.drawText(QPoint(0, top + title.height() + look.px(2) + subtitle.ascent()),
                         subtitle.elidedText(m_subtitle, Qt::ElideRight, width()));
    }

private:
    Theme& m_theme;
    QString m_title;
    QString m_subtitle;
};

DesktopCredentialLine::DesktopCredentialLine(Theme& theme, StoredCredential entry, QWidget* parent)
    : DesktopStoreLine(theme, parent)
{
    m_tile = new DesktopSiteIconTile(theme, 28, this);
    m_words = new Words(theme, this);
    leading()->addWidget(m_tile);
    leading()->addWidget(m_words, 1);
    // The words take the room the chevron leaves.
    row()->setStretch(0, 1);
    row()->setStretch(1, 0);
    setEntry(std::move(entry));
    restyle();
}

// The one place where an entry reaches the tile, the words and the accessible name, so the three
// stay in step. "Shop" with the subtitle "me" is read as "Shop, me".
void DesktopCredentialLine::setEntry(StoredCredential entry)
{
    m_entry = std::move(entry);
    const QString title = m_entry.title();
    const QString subtitle = m_entry.subtitle();
    m_tile->set(m_entry.iconSite(), title, m_entry.kind == StoredCredential::Kind::Contact);
    m_words->set(title, subtitle);
    // A contact named by its e-mail shows it on both lines: read once.
    setAccessibleName(subtitle.isEmpty() || subtitle == title ? title : title + QStringLiteral(", ") + subtitle);
}

// The tile's size hint depends on the look, so its fixed size has to be taken again after each
// change.
void DesktopCredentialLine::restyle()
{
    DesktopStoreLine::restyle();
    if (m_tile)
        m_tile->setFixedSize(m_tile->sizeHint());
}

} // namespace pelmar

#include "moc_CredentialRows.cpp"
