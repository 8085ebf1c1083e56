#include "app/settings/SettingsLayer.h"

#include "app/credentials/SettingsCredentialsPage.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsAccountPage.h"
#include "app/settings/private/SettingsComputerPage.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/settings/private/SettingsHelpPage.h"
#include "app/settings/private/SettingsPermissionsPage.h"
#include "app/settings/private/SettingsUpdatesPage.h"
#include "app/settings/private/SettingsUsagePage.h"
#include "app/settings/private/SettingsWalletPage.h"
#include "app/signin/AccountMenuPopup.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Announcer.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Theme.h"
#include "core/account/UsageLoad.h"
#include "core/store/AccountStore.h"
#include "desktop/DesktopUpdates.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

namespace pelmar {

// ---- Navigation -------------------------------------------------------------

SettingsNavEntry::SettingsNavEntry(Theme& theme, QString title, QString symbol, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setText(std::move(title));
    setAccessibleName(text());
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void SettingsNavEntry::setCurrent(bool current)
{
    if (m_current == current)
        return;
    m_current = current;
    setAccessibleDescription(current ? QStringLiteral("selected") : QString());
    update();
}

void SettingsNavEntry::setDot(bool dot)
{
    if (m_dot == dot)
        return;
    m_dot = dot;
    setAccessibleDescription(dot ? tr("Update available") : QString());
    update();
}

QSize SettingsNavEntry::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(190), look.px(32)};
}

void SettingsNavEntry::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = look.plateFill();
    if (m_current || underMouse()) {
        const qreal radius = look.pt(8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_current ? fill : Look::withAlpha(fill, 0.6));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    const QColor ink = look.ink();
    const qreal pad = look.pt(10);
    const qreal side = look.pt(14);
    const QRectF symbolFrame(pad, 0, look.pt(20), height());
    Icons::paint(painter, QRectF(symbolFrame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_symbol,
                 ink);
    painter.setFont(look.font(13));
    painter.setPen(ink);
    const qreal textLeft = symbolFrame.right() + look.pt(10);
    const qreal dot = m_dot ? look.pt(7) : 0;
    const QRectF textRect(textLeft, 0, width() - textLeft - pad - (dot ? dot + look.pt(6) : 0), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.unread);
        painter.drawEllipse(QRectF(width() - pad - dot, (height() - dot) / 2, dot, dot));
    }
}

SettingsNav::SettingsNav(Theme& theme, AccountStore& store, SettingsState& settings, DesktopSession& session,
                         DesktopUpdates* updates, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_settings(settings), m_updates(updates)
{
    setAccessibleName(tr("Settings sections"));
    m_column = new QVBoxLayout(this);
    m_logOut = new SettingsNavEntry(theme, tr("Log out"), QStringLiteral("rectangle.portrait.and.arrow.right"), this);
    FocusReturn::markNeverReturn(m_logOut);
    // It asks before signing out: Return opens the question, as Space does.
    pressOnReturn(m_logOut);
    connect(m_logOut, &QAbstractButton::clicked, this,
            [this, &session] { AccountMenu::confirmSignOut(session, m_settings, window()); });
    followLook(theme, this, [this](const Look& look) {
        m_column->setContentsMargins(look.px(10), look.px(18), look.px(10), look.px(14));
        m_column->setSpacing(look.px(2));
        setFixedWidth(look.px(210));
        update();
    });
    rebuild();
    store.onUsageChanged(this, [this] {
        if (pages(m_store.usage()) != m_listed)
            rebuild();
    });
    connect(&settings, &SettingsState::pageChanged, this, &SettingsNav::follow);
    if (m_updates)
        connect(m_updates, &DesktopUpdates::changed, this, &SettingsNav::follow);
}

QList<SettingsState::Page> SettingsNav::pages(const UsageLoad& usage)
{
    QList<SettingsState::Page> listed;
    for (SettingsState::Page page : SettingsState::allPages) {
        if (page == SettingsState::Page::account)
            continue;
        if (page == SettingsState::Page::usage && usage.summary() && !usage.showsUsage())
            continue;
        listed.append(page);
    }
    return listed;
}

void SettingsNav::rebuild()
{
    for (SettingsNavEntry* entry : std::as_const(m_entries))
        entry->deleteLater();
    m_entries.clear();
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item;
    m_listed = pages(m_store.usage());
    for (SettingsState::Page page : std::as_const(m_listed)) {
        auto* entry = new SettingsNavEntry(m_theme, SettingsState::title(page), SettingsState::symbol(page),
                                           this);
        entry->setProperty("page", int(page));
        connect(entry, &QAbstractButton::clicked, this, [this, page] { m_settings.setPage(page); });
        m_column->addWidget(entry);
        m_entries.append(entry);
    }
    m_column->addStretch(1);
    m_column->addWidget(m_logOut);
    // "Log out" was made before the pages' rows: Tab reaches it after
    // them, as it stands below them.
    QWidget* previous = nullptr;
    for (SettingsNavEntry* entry : std::as_const(m_entries)) {
        entry->installEventFilter(this);
        if (previous)
            QWidget::setTabOrder(previous, entry);
        previous = entry;
    }
    if (previous)
        QWidget::setTabOrder(previous, m_logOut);
    follow();
}

void SettingsNav::setStop(SettingsNavEntry* stop)
{
    for (SettingsNavEntry* entry : std::as_const(m_entries))
        entry->setFocusPolicy(entry == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool SettingsNav::eventFilter(QObject* watched, QEvent* event)
{
    auto* entry = qobject_cast<SettingsNavEntry*>(watched);
    const qsizetype at = entry ? m_entries.indexOf(entry) : -1;
    if (at < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && !entryHoldsKeyboard())
        follow();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::eventFilter(watched, event);
    qsizetype to = -1;
    switch (key->key()) {
    case Qt::Key_Up:
        to = std::max<qsizetype>(at - 1, 0);
        break;
    case Qt::Key_Down:
        to = std::min<qsizetype>(at + 1, m_entries.size() - 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = m_entries.size() - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        entry->click();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
    SettingsNavEntry* next = m_entries.at(to);
    setStop(next);
    next->setFocus(Qt::OtherFocusReason);
    return true;
}

bool SettingsNav::entryHoldsKeyboard() const
{
    for (SettingsNavEntry* entry : m_entries) {
        if (entry->hasFocus())
            return true;
    }
    return false;
}

SettingsNavEntry* SettingsNav::entry(SettingsState::Page page) const
{
    for (SettingsNavEntry* entry : m_entries) {
        if (entry->property("page").toInt() == int(page))
            return entry;
    }
    return nullptr;
}

void SettingsNav::follow()
{
    SettingsState::Page current = m_settings.page();
    // The account page belongs to General.
    if (current == SettingsState::Page::account)
        current = SettingsState::Page::general;
    const bool found = m_updates && m_updates->found().has_value();
    SettingsNavEntry* shown = nullptr;
    SettingsNavEntry* focused = nullptr;
    for (SettingsNavEntry* entry : std::as_const(m_entries)) {
        const auto page = SettingsState::Page(entry->property("page").toInt());
        entry->setCurrent(page == current);
        entry->setDot(page == SettingsState::Page::updates && found);
        if (page == current)
            shown = entry;
        if (entry->hasFocus())
            focused = entry;
    }
    // The stop stays where the keys are; away from the rows, it is the
    // shown page's.
    setStop(focused ? focused : shown ? shown : m_entries.value(0));
}

void SettingsNav::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.fillRect(QRectF(width() - look.pt(0.5), 0, look.pt(0.5), height()), look.ink(0.08));
}

// ---- Panel ------------------------------------------------------------------

namespace {

SettingsPageParts settingsPageParts(const SettingsParts& parts)
{
    return {parts.store,        parts.service,      parts.chats,         parts.computers,
            parts.basics.theme, parts.basics.clock, parts.basics.sleeper};
}

} // namespace

QWidget* SettingsPanel::makePage(SettingsState::Page page, const SettingsParts& parts, DesktopUpdates* updates)
{
    using Page = SettingsState::Page;
    Theme& theme = parts.basics.theme;
    switch (page) {
    case Page::general:
        return new SettingsGeneralPage(SettingsGeneralPage::Parts{parts.store, parts.service, theme, parts.basics.clock,
                                                                  parts.file, parts.settings, parts.services()});
    case Page::account:
        return new SettingsAccountPage(theme, parts.service, parts.accountStore, parts.pictures, parts.basics.sleeper);
    case Page::credentials:
        return new SettingsCredentialsPage(theme, parts.service, parts.settings, parts.ownerCheck());
    case Page::permissions:
        return new SettingsPermissionsPage(theme, parts.store, parts.service, parts.services());
    case Page::help:
        return new SettingsHelpPage(theme, parts.feedback);
    case Page::legal:
        return new SettingsLegalPage(theme);
    case Page::computer:
        return new SettingsComputerPage(
            SettingsComputerPage::Parts{parts.store, theme, parts.basics.window, parts.file, parts.services()});
    case Page::updates:
        return new SettingsUpdatesPage(settingsPageParts(parts), parts.settings, updates);
    case Page::usage:
        return new SettingsUsagePage(settingsPageParts(parts), parts.billing);
    case Page::wallet:
        return new SettingsWalletPage(theme, parts.apps, parts.settings, parts.plugins);
    }
    return new QWidget;
}

SettingsPanel::SettingsPanel(const SettingsParts& parts, DesktopUpdates* updates, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_updates(updates)
{
    Theme& theme = parts.basics.theme;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_nav = new SettingsNav(theme, parts.accountStore, parts.settings, parts.session, updates, this);
    row->addWidget(m_nav);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    m_back = new GlassDiscButton(theme, QStringLiteral("chevron.left"), tr("Back"), 32, false, m_header);
    connect(m_back, &QAbstractButton::clicked, this,
            [this] { m_parts.settings.setPage(SettingsState::Page::general); });
    m_title = new QLabel(m_header);
    AccessibleRoles::markHeading(m_title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Close"), 32, false, m_header);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_parts.settings.close(); });
    header->addWidget(m_back);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_close);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // No stop of its own between the close button and the page: Tab goes on
    // to the page's first control, each scrolled into sight as it takes the
    // keyboard.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    followLook(theme, this, [this](const Look&) { restyle(); });
    connect(&parts.settings, &SettingsState::pageChanged, this, &SettingsPanel::showPage);
    showPage();
}

void SettingsPanel::restyle()
{
    const Look& look = m_parts.basics.theme.look();
    auto* header = static_cast<QHBoxLayout*>(m_header->layout());
    header->setContentsMargins(look.px(28), look.px(18), look.px(18), 0);
    header->setSpacing(look.px(10));
    m_header->setFixedHeight(look.px(18 + 32));
    m_title->setFont(SettingsFont::heading(look));
    setInk(m_title, look.ink());
    if (m_pageView)
        m_pageView->setContentsMargins(look.px(28), look.px(16), look.px(28), look.px(32));
    update();
}

void SettingsPanel::showPage()
{
    const SettingsState::Page page = m_parts.settings.page();
    // Another page chosen while the keyboard stays on its row: a reader
    // hears which.
    if (m_pageView)
        Announcer::say(this, SettingsState::title(page));
    m_back->setVisible(page == SettingsState::Page::account);
    m_title->setText(SettingsState::title(page));
    // Every page starts fresh and at the top.
    QWidget* view = makePage(page, m_parts, m_updates);
    view->setObjectName(QStringLiteral("settingsPage"));
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(view);
    // The scroll area fills what it holds; the panel's ground shows here.
    view->setAutoFillBackground(false);
    m_pageView = view;
    // The page let go stays the panel's, hidden, until it goes: taken out
    // of the scroll area it would be a window of its own, which outlives
    // the panel and the models it reads when the panel goes first.
    if (old) {
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    m_scroll->verticalScrollBar()->setValue(0);
    restyle();
}

void SettingsPanel::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.basics.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(14);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(look.dark ? QPen(Qt::NoPen) : QPen(Look::grey(20, 0.15), 1));
    painter.setBrush(look.sheetFill());
    painter.drawRoundedRect(box, radius, radius);
}

void SettingsPanel::mousePressEvent(QMouseEvent* event)
{
    // A click on the panel never reaches the dimmed area.
    event->accept();
}

// ---- Layer ------------------------------------------------------------------

SettingsLayer::SettingsLayer(const SettingsParts& parts, QWidget* parent, DesktopUpdates* updates)
    : QWidget(parent), m_parts(parts), m_updates(updates ? updates : &DesktopUpdates::shared())
{
    setObjectName(QStringLiteral("settingsLayer"));
    // To assistive technology the overlay is one modal dialog holding the
    // panel's parts; the panel between them carries no name of its own.
    auto* keys = new DialogKeyboard(this, tr("Pelmar settings"));
    // The keyboard lands on the shown page's row, never on "Log out".
    keys->setFirst([this]() -> QWidget* {
        if (!m_panel)
            return nullptr;
        SettingsState::Page page = m_parts.settings.page();
        if (page == SettingsState::Page::account)
            page = SettingsState::Page::general;
        if (SettingsNavEntry* entry = m_panel->nav()->entry(page))
            return entry;
        const QList<SettingsNavEntry*> entries = m_panel->nav()->entries();
        return entries.isEmpty() ? nullptr : entries.first();
    });
    // From the pages' rows Tab goes into the page they show, then to "Log
    // out" and the close button: what a page was chosen for comes first.
    keys->setLast([this] {
        return m_panel ? QList<QWidget*>{m_panel->nav()->logOut(), m_panel->closeButton()} : QList<QWidget*>{};
    });
    SettingsState& settings = parts.settings;
    connect(&settings, &SettingsState::isOpenChanged, this, &SettingsLayer::follow);
    connect(&settings, &SettingsState::openingChanged, this, &SettingsLayer::follow);
    parts.accountStore.onUsageChanged(this, [this] { followUsage(); });
    connect(&parts.basics.theme, &Theme::lookChanged, this, [this] {
        place();
        update();
    });
    follow();
}

QSizeF SettingsLayer::panelSize(const QSizeF& window)
{
    return {std::max(0.0, std::min(window.width() - 48, 960.0)), std::max(0.0, std::min(window.height() - 64, 720.0))};
}

void SettingsLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_parts.settings.isOpen());
}

void SettingsLayer::follow()
{
    SettingsState& settings = m_parts.settings;
    if (!settings.isOpen()) {
        m_showsUsage.reset();
        setVisible(false);
        return;
    }
    // A new panel at every opening: hover, page state and scroll start over.
    if (!m_panel || m_builtFor != settings.opening()) {
        if (m_panel)
            m_panel->deleteLater();
        m_panel = new SettingsPanel(m_parts, m_updates, this);
        // A left press on the backdrop closes the overlay.
        auto* outside = new OutsideClickCatcher(m_panel, [this] { m_parts.settings.close(); }, true);
        outside->setBackdrop(this);
        outside->setButtons(Qt::LeftButton);
        m_builtFor = settings.opening();
        m_showsUsage = m_parts.accountStore.usage().showsUsage();
    }
    place();
    // The layer keeps its place in the window's stack, under the connectors
    // window, the palette and the computer's dialogs: a recovery asked from
    // the Computer page shows over it, with the keyboard.
    setVisible(true);
    m_panel->show();
}

void SettingsLayer::followUsage()
{
    if (!m_parts.settings.isOpen())
        return;
    const bool shows = m_parts.accountStore.usage().showsUsage();
    const std::optional<bool> before = m_showsUsage;
    m_showsUsage = shows;
    if (before == true && !shows && m_parts.settings.page() == SettingsState::Page::usage)
        m_parts.settings.setPage(SettingsState::Page::general);
}

void SettingsLayer::place()
{
    if (!m_panel)
        return;
    const Look& look = m_parts.basics.theme.look();
    const QSizeF points = panelSize(QSizeF(width() / look.scale, height() / look.scale));
    const QSize size(look.px(points.width()), look.px(points.height()));
    m_panel->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void SettingsLayer::resizeEvent(QResizeEvent*)
{
    place();
}

void SettingsLayer::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.basics.theme.look();
    QPainter painter(this);
    const QColor dim(0, 0, 0, 128);
    if (!m_panel) {
        painter.fillRect(rect(), dim);
        return;
    }
    // The panel is opaque: under it, all but its rounded corners, neither
    // the dim nor the shadow shows. Blending them there in software would
    // take most of a frame at every change of page, so they leave a hole.
    const int corner = qCeil(look.pt(14));
    const QRect hidden = m_panel->geometry().adjusted(corner, corner, -corner, -corner);
    for (const QRect& band : QRegion(rect()) - QRegion(hidden))
        painter.fillRect(band, dim);
    if (look.dark)
        return;
    // The panel's soft shadow, 30 pt below it.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = QRectF(m_panel->geometry()).translated(0, look.pt(30));
    const qreal radius = look.pt(14);
    const int steps = 10;
    QColor shade(20, 30, 60);
    shade.setAlphaF(0.45 / steps * 0.6);
    painter.setBrush(shade);
    for (int i = steps; i >= 1; --i) {
        const qreal grow = look.pt(28) * i / steps;
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(box.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2,
                            radius + grow / 2);
        // What falls in the hole lies under the panel either way.
        ring.addRect(QRectF(hidden).intersected(box.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2)));
        painter.drawPath(ring);
    }
}

// The backdrop's presses go to the panel's catcher; the layer only keeps
// them from the window below.
void SettingsLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace pelmar

#include "moc_SettingsLayer.cpp"
