/*
 * Paints and places the buttons at the sidebar's top and foot. Disc supplies the round glass
 * shape, the circular click area and a label callback; the two factory functions fill in that
 * callback and connect the click, while AccountDisc replaces the painting to show initials or a
 * picture. Lengths and colours come from the theme's current Look, so the callbacks given to
 * followLook resize, repaint or lay out again. The head and the foot use no Qt layout: their
 * resizeEvent sets the geometry of their children, which must therefore exist before followLook is
 * called.
 */
#include "app/sidebar/SidebarHead.h"

#include "app/computer/RosterNotice.h"
#include "app/signin/AccountMenuPopup.h"
#include "app/state/AccountState.h"
#include "app/state/NewChatState.h"
#include "app/state/Pictures.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/account/Account.h"
#include "core/account/AccountMenu.h"
#include "core/store/ServiceLink.h"

#include <QEnterEvent>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QVariantAnimation>

namespace pelmar {

namespace {

// Looks text up under one fixed context, as a free function has no tr() of its own. Translations
// belong under SidebarHead, whichever widget shows the text.
QString sidebarHeadText(const char* text)
{
    return QCoreApplication::translate("SidebarHead", text);
}

void sidebarHeadSymbol(QPainter& painter, const QRectF& rect, QStringView symbol, const Look& look)
{
    // The symbol keeps this side whatever the size of the rectangle and is centred in it.
    const double side = look.pt(16);
    Icons::paint(painter, QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol,
                 look.symbolInk());
}

} // namespace

// ---- Disc -------------------------------------------------------------------

Disc::Disc(Theme& theme, double size, const QString& help, bool tooltip, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_size(size)
{
    setAccessibleName(help);
    if (tooltip)
        setToolTip(help);
    // Tab reaches it, and Return opens what it opens; a click leaves the
    // keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    pressOnReturn(this);
    setHandCursor(this);
    // m_size is kept in the look's units, so the pixel size has to be worked out again for each
    // look.
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(m_size), look.px(m_size));
        update();
    });
}

QSize Disc::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(m_size), look.px(m_size)};
}

bool Disc::hitButton(const QPoint& pos) const
{
    // Leaves the corners of the square widget dead to clicks. In a 40-pixel disc the centre is
    // (20, 20) and r² is 400: the point (2, 2) gives 324 + 324 = 648 and misses, while (20, 1)
    // gives 361 and hits.
    const QPointF centre = QRectF(rect()).center();
    const double r = width() / 2.0;
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void Disc::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    // The half-pixel inset keeps the antialiased rim inside the widget, where it is not cut off.
    circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintGlassSurface(painter, circle, look);
    // Calling an empty std::function throws, and a disc has no label until its maker sets one.
    if (label)
        label(painter, QRectF(rect()));
}

Disc* makeSearchDisc(const SidebarDiscModels& models, QWidget* parent)
{
    auto* disc = new Disc(models.theme, 40, sidebarHeadText("Search"), true, parent);
    disc->setObjectName(QStringLiteral("searchDisc"));
    // The lambdas bind to the objects that `models` refers to, not to `models` itself. The struct
    // may be gone once this returns, but the theme, search state, store and window have to outlive
    // the disc.
    Theme& theme = models.theme;
    disc->label = [&theme](QPainter& p, const QRectF& r) { sidebarHeadSymbol(p, r, u"magnifyingglass", theme.look()); };
    QObject::connect(disc, &QAbstractButton::clicked, disc, [&search = models.search, &store = models.store,
                                                             &window = models.window] { search.open(store, window); });
    return disc;
}

Disc* makeNewAgentDisc(const SidebarDiscModels& models, QWidget* parent)
{
    auto* disc = new Disc(models.theme, 40, sidebarHeadText("New Agent"), true, parent);
    disc->setObjectName(QStringLiteral("newAgentDisc"));
    Theme& theme = models.theme;
    disc->label = [&theme](QPainter& p, const QRectF& r) { sidebarHeadSymbol(p, r, u"square.and.pencil", theme.look()); };
    QObject::connect(disc, &QAbstractButton::clicked, disc, [&search = models.search, &newChat = models.newChat] {
        // The palette closes first, so the sheet is not opened under it.
        if (search.isOpen())
            search.close();
        newChat.openNewAgent();
    });
    return disc;
}

void openAccountMenu(const AccountMenu::Models& models, QWidget* anchor)
{
    // Above the disc when it is in a window, else at the window's corner.
    if (!AccountMenu::openMenu(anchor, models)) {
        if (QWidget* window = anchor->window())
            AccountMenu::openMenu(QRect(), window, models);
    }
}

// ---- The account disc -------------------------------------------------------

AccountDisc::AccountDisc(Pictures& pictures, const ServiceLink& service, const AccountMenu::Models& menu,
                         QWidget* parent)
    : Disc(menu.theme, 32, AccountMenu::openMenuLabel(), false, parent), m_pictures(pictures), m_service(service),
      m_menu(menu)
{
    setObjectName(QStringLiteral("accountDisc"));
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(180);
    m_grow->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    service.onAccountChanged(this, [this] { follow(); });
    // Repaints only when the reported address is the account's own; without a picture m_url is
    // empty and the signal is ignored.
    connect(&pictures, &Pictures::changed, this, [this](const QString& url) {
        if (!m_url.isEmpty() && url == m_url.toString())
            update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { openAccountMenu(m_menu, this); });
    // Picks up the account that is already there; the connection above only covers later changes.
    follow();
}

void AccountDisc::follow()
{
    const std::optional<Account>& account = m_service.account();
    // Falls back to an empty URL when there is no account or no picture, so the previous account's
    // picture is no longer looked up. It is set before the request, so that a change signalled
    // during that call is already compared with the new address.
    m_url = account && account->pictureURL ? *account->pictureURL : QUrl();
    m_pictures.requestAccountPicture(m_url);
    update();
}

QString AccountDisc::initialsText() const
{
    const std::optional<Account>& account = m_service.account();
    return account ? account->initials() : QString();
}

bool AccountDisc::hasPicture() const
{
    // Asks for the image itself, so an address whose picture is not available yet counts as no
    // picture.
    return m_pictures.accountPicture(m_url).has_value();
}

void AccountDisc::grow(bool hovering)
{
    const double target = hovering ? 1.04 : 1.0;
    // With reduced motion the final scale is set at once, without an animation.
    if (m_theme.reduceMotion()) {
        m_scale = target;
        update();
        return;
    }
    m_grow->stop();
    // Starts from the scale reached so far, not from a resting value, so turning back midway does
    // not jump: a pointer that leaves at 1.02 shrinks the disc from 1.02 to 1.0.
    m_grow->setStartValue(m_scale);
    m_grow->setEndValue(target);
    m_grow->start();
}

void AccountDisc::enterEvent(QEnterEvent* event)
{
    grow(true);
    Disc::enterEvent(event);
}

void AccountDisc::leaveEvent(QEvent* event)
{
    grow(false);
    Disc::leaveEvent(event);
}

void AccountDisc::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the scaling work around the middle instead of
    // the top left corner.
    painter.translate(centre);
    // The hovered size is the one that fills the widget: 1.04 / 1.04 is 1, and at rest 1 / 1.04 is
    // about 0.96. The disc can thus grow without being clipped at its own edges.
    painter.scale(m_scale / 1.04, m_scale / 1.04);
    painter.translate(-centre);
    const QRectF circleRect = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath circle;
    circle.addEllipse(circleRect);
    paintGlassSurface(painter, circle, look);
    QFont font = look.font(12, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.24));
    painter.setFont(font);
    painter.setPen(look.headInitials());
    // Drawn whether or not there is a picture, so the initials show until one is available and are
    // then painted over.
    painter.drawText(circleRect, Qt::AlignCenter, initialsText());
    if (const std::optional<QImage> picture = m_pictures.accountPicture(m_url)) {
        // Set only now, as the clip is meant for the picture; it cuts the rectangular image to the
        // disc.
        painter.setClipPath(circle);
        // Aspect fill.
        const QSizeF size = QSizeF(picture->size()).scaled(circleRect.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture in a 31-pixel circle is scaled to 62 by 31 and centred, which cuts
        // 15.5 from the left and the right.
        painter.drawImage(QRectF(circleRect.center() - QPointF(size.width() / 2, size.height() / 2), size), *picture);
    }
}

// ---- Connect apps -----------------------------------------------------------

ConnectApps::ConnectApps(Theme& theme, PluginsState& plugins, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_plugins(plugins)
{
    setObjectName(QStringLiteral("connectApps"));
    setText(sidebarHeadText("Connect apps"));
    setAccessibleName(text());
    // Tab reaches it; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    // The size hint depends on the look's font, so a new look calls for updateGeometry as well as
    // a repaint.
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { m_plugins.openMarketplace(); });
}

QSize ConnectApps::sizeHint() const
{
    const Look& look = m_theme.look();
    // Font, letter spacing and gaps repeat those in paintEvent. Change them together, or the text
    // and tiles no longer match the width asked for.
    QFont font = look.font(15, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -look.pt(0.075));
    const double text = QFontMetricsF(font).horizontalAdvance(this->text());
    // Three 26-point tiles overlapping by 4.
    const double tiles = 3 * 26 - 2 * 4;
    // The tiles take 70, so at one pixel per point a text 100 wide gives 8 + 100 + 10 + 70 + 8 =
    // 196. Rounding up keeps a fraction from being lost.
    return {int(std::ceil(look.pt(8) + text + look.pt(10) + look.pt(tiles) + look.pt(8))), look.px(32)};
}

void ConnectApps::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ConnectApps::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ConnectApps::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = look.font(15, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -look.pt(0.075));
    painter.setFont(font);
    painter.setPen(m_hovering ? look.accentHover() : look.accent());
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    painter.drawText(QRectF(look.pt(8), 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    struct Tile {
        const char16_t* image;
        double turn;
    };
    static constexpr Tile tiles[] = {{u"gmail", -7}, {u"google-calendar", 0}, {u"google-drive", 7}};
    double x = look.pt(8) + textWidth + look.pt(10);
    const double side = look.pt(26);
    // Painted left to right, so a tile covers the right edge of the one before it. Inside the loop
    // the origin is the tile's centre, which lets it turn about its middle; restore undoes that
    // for the next tile.
    for (const Tile& tile : tiles) {
        painter.save();
        const QPointF centre(x + side / 2, height() / 2.0);
        painter.translate(centre);
        painter.rotate(tile.turn);
        const QRectF box(-side / 2, -side / 2, side, side);
        const double radius = look.pt(7);
        painter.setPen(Qt::NoPen);
        // The drop goes first and one point lower, so the raised fill leaves only its lower edge
        // visible.
        painter.setBrush(look.tileDrop());
        painter.drawRoundedRect(box.translated(0, look.pt(1)), radius, radius);
        painter.setBrush(look.raisedFill());
        painter.drawRoundedRect(box, radius, radius);
        // A pen is centred on its path. Pushing the path out by half the pen's width puts the rim
        // just outside the fill, and the radius grows from 7 to 7.5 to keep the corners parallel.
        const double grow = look.pt(0.5);
        painter.setPen(QPen(look.tileRim(), look.pt(1)));

        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        QSvgRenderer logo(QStringLiteral(":/core/brands/") + QString::fromUtf16(tile.image) + QStringLiteral(".svg"));
        const double w = look.pt(17);
        // A logo without a usable default size fills the 17-point square; otherwise it is fitted
        // inside, so 24 by 12 becomes 17 by 8.5.
        QSizeF size = logo.defaultSize().isEmpty() ? QSizeF(w, w) : QSizeF(logo.defaultSize()).scaled(w, w, Qt::KeepAspectRatio);
        logo.render(&painter, QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()));
        painter.restore();
        // Steps of 22 put the tiles at 0, 22 and 44, and the last ends at 70, the width that
        // sizeHint counts.
        x += side - look.pt(4);
    }
}

// ---- Head and feet ------------------------------------------------------------

SidebarHead::SidebarHead(SidebarDiscModels models, QWidget* parent) : QWidget(parent), m_theme(models.theme)
{
    setObjectName(QStringLiteral("sidebarHead"));
    // Made before the discs: later siblings stack above earlier ones, so the discs get their
    // clicks although this area fills the whole strip.
    m_drag = new WindowDragArea(this);
    m_search = makeSearchDisc(models, this);
    m_newAgent = makeNewAgentDisc(models, this);
    // The handler does not read its event, so it can be called with null to place the discs again
    // when only the look has changed.
    followLook(models.theme, this, [this](const Look&) { resizeEvent(nullptr); });
}

void SidebarHead::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    m_drag->setGeometry(rect());
    const int disc = look.px(40);
    const int y = (height() - disc) / 2;
    // Placed from the right: at one pixel per point and a width of 300, this is 288, the new-agent
    // disc starts at 248 and the search disc at 198.
    const int right = width() - look.px(12);
    m_newAgent->setGeometry(right - disc, y, disc, disc);
    m_search->setGeometry(right - disc - look.px(10) - disc, y, disc, disc);
}

SidebarFoot::SidebarFoot(const SidebarFootModels& models, bool rail, QWidget* parent)
    : QWidget(parent), m_theme(models.discs.theme), m_rail(rail)
{
    setObjectName(rail ? QStringLiteral("railFoot") : QStringLiteral("sidebarFoot"));
    // The search and new-agent pointers stay null in the full form, and the connect and pill
    // pointers in the rail, so resizeEvent must branch on m_rail before using them.
    if (rail) {
        m_search = makeSearchDisc(models.discs, this);
        m_newAgent = makeNewAgentDisc(models.discs, this);
    }
    m_account = new AccountDisc(models.pictures, models.discs.service, models.menu, this);
    if (!rail) {
        m_connect = new ConnectApps(models.discs.theme, models.plugins, this);
        m_pill = new ComputerUpdatePill(models.discs.store, models.discs.theme, models.discs.window, this);
    }
    followLook(m_theme, this, [this](const Look&) { resizeEvent(nullptr); });
}

int SidebarFoot::footHeight() const
{
    const Look& look = m_theme.look();
    // These sums mirror the steps in resizeEvent and have to change with them: 140 for the rail
    // with 8 left below, 46 for the full form with 12 below.
    if (m_rail)
        return look.px(40 + 10 + 40 + 10 + 32 + 8);
    return look.px(2 + 32 + 12);
}

void SidebarFoot::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    if (m_rail) {
        const int disc = look.px(40);
        // At one pixel per point the discs start at 0, 50 and 100.
        int y = 0;
        m_search->setGeometry((width() - disc) / 2, y, disc, disc);
        y += disc + look.px(10);
        m_newAgent->setGeometry((width() - disc) / 2, y, disc, disc);
        y += disc + look.px(10);
        const int account = look.px(32);
        m_account->setGeometry((width() - account) / 2, y, account, account);
        return;
    }
    const int top = look.px(2);
    const int line = look.px(32);
    int x = look.px(12);
    m_account->setGeometry(x, top, line, line);
    x += line + look.px(8);
    const QSize pill = m_pill->sizeHint();
    // isVisibleTo asks whether the pill would show along with the foot. Plain isVisible is false
    // while the window is still hidden and would give the pill no width. A hidden pill leaves its
    // room to the connect button.
    const int pillWidth = m_pill->isVisibleTo(this) ? pill.width() : 0;
    // The button gives way first: with a width of 260 and a pill of 70, x is 52 and 126 remain,
    // even if its hint is 196. The inner max keeps a very narrow foot from giving a negative
    // width.
    const int connectWidth = std::min(m_connect->sizeHint().width(), std::max(0, width() - look.px(12) - x - pillWidth));
    m_connect->setGeometry(x, top, connectWidth, line);
    m_pill->setGeometry(width() - look.px(12) - pillWidth, top + (line - pill.height()) / 2, pillWidth, pill.height());
}

} // namespace pelmar

#include "moc_SidebarHead.cpp"
