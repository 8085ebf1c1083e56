#include "app/signin/AccountMenuPopup.h"

#include "app/state/AccountState.h"
#include "app/state/DesktopSession.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/SettingsState.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWidgetAction>

#include <memory>

namespace pelmar {

namespace {

constexpr int accountMenuWidth = 228;

// What the open menu shows of the usage, shared by its building and its
// refresh.
struct AccountMenuApplied {
    std::optional<AccountMenu::Reading> reading;
};

std::optional<double> accountMenuReadAt(const AppStore& store)
{
    const std::optional<QDateTime> at = store.usageReadAt();
    return at ? std::optional<double>(double(at->toMSecsSinceEpoch())) : std::nullopt;
}

QWidgetAction* accountMenuFigure(Theme& theme, QMenu* menu, const QString& title,
                                 const std::optional<QString>& subtitle, const QString& value)
{
    auto* action = new QWidgetAction(menu);
    action->setText(title + QStringLiteral(", ") + value);
    auto* row = new UsageFigureRow(theme, title, subtitle, value);
    action->setDefaultWidget(row);
    action->setEnabled(false);
    return action;
}

// Shows `reading` in the menu: the entry with its badge and submenu first,
// or no entry without a reading. An equal reading changes nothing.
void accountMenuApply(QMenu* menu, QAction* entry, AccountMenuApplied& applied,
                      const std::optional<AccountMenu::Reading>& reading, SettingsState& settings, Theme& theme)
{
    const bool shown = menu->actions().contains(entry);
    if (!reading) {
        applied.reading.reset();
        if (shown)
            menu->removeAction(entry);
        return;
    }
    if (applied.reading == reading && shown)
        return;
    applied.reading = reading;
    // The percentage stands in the shortcut column.
    entry->setText(AccountMenu::weeklyUsage() + u'\t' + reading->percent);
    QMenu* old = entry->menu();
    entry->setMenu(AccountMenu::usageMenu(*reading, settings, theme, menu));
    if (old)
        old->deleteLater();
    if (!shown) {
        const QList<QAction*> actions = menu->actions();
        menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), entry);
    }
}

QCoro::Task<> accountMenuRefresh(QPointer<AppStore> store, const Clock* clock)
{
    if (!store)
        co_return;
    auto refreshing = store->refreshUsageIfStale(clock->now());
    co_await std::move(refreshing);
}

} // namespace

// --- UsageFigureRow ----------------------------------------------------------------------------

UsageFigureRow::UsageFigureRow(Theme& theme, QString title, std::optional<QString> subtitle, QString value,
                               QWidget* parent)
    : QWidget(parent), m_theme(theme), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_value(std::move(value))
{
    setAccessibleName(m_title + QStringLiteral(", ") + m_value);
    const Look& look = theme.look();
    setFixedSize(look.px(accountMenuWidth), look.px(m_subtitle ? 46 : 30));
}

QSize UsageFigureRow::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(accountMenuWidth), look.px(m_subtitle ? 46 : 30)};
}

void UsageFigureRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    const qreal pad = look.pt(14);
    QFont titleFont = look.font(13);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.08));
    const QFont valueFont = look.font(13);
    const QFontMetricsF valueMetrics(valueFont);
    const qreal valueWidth = valueMetrics.horizontalAdvance(m_value);
    const qreal textWidth = width() - 2 * pad - valueWidth - look.pt(8);
    const qreal block = look.pt(18) + (m_subtitle ? look.pt(16) : 0);
    qreal y = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(look.ink());
    painter.drawText(QRectF(pad, y, textWidth, look.pt(18)), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, textWidth));
    if (m_subtitle) {
        const QFont small = look.font(12);
        painter.setFont(small);
        painter.setPen(look.ink(0.4));
        painter.drawText(QRectF(pad, y + look.pt(18), textWidth, look.pt(16)), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(small).elidedText(*m_subtitle, Qt::ElideRight, textWidth));
    }
    painter.setFont(valueFont);
    painter.setPen(look.ink());
    painter.drawText(QRectF(width() - pad - valueWidth - 1, 0, valueWidth + 1, height()),
                     Qt::AlignRight | Qt::AlignVCenter, m_value);
}

// --- The menu ----------------------------------------------------------------------------------

namespace AccountMenu {

QMenu* usageMenu(const Reading& reading, SettingsState& settings, Theme& theme, QWidget* parent)
{
    auto* menu = new QMenu(weeklyUsage(), parent);
    menu->setMinimumWidth(theme.look().px(accountMenuWidth));
    menu->setSeparatorsCollapsible(false);
    menu->addAction(accountMenuFigure(theme, menu, weeklyUsage(), reading.reset, reading.percent));
    menu->addSeparator();
    if (reading.spend) {
        menu->addAction(accountMenuFigure(theme, menu, onDemand(), spendThisCycle(), *reading.spend));
        menu->addSeparator();
    }
    QPointer<SettingsState> held(&settings);
    menu->addAction(QObject::tr("Usage & Billing"), menu, [held] {
        if (held)
            held->open(SettingsState::Page::usage);
    });
    return menu;
}

QMenu* openMenu(QWidget* anchor, const Models& models)
{
    if (!anchor || !anchor->window())
        return nullptr;
    QWidget* window = anchor->window();
    return openMenu(QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size()), window, models);
}

QMenu* openMenu(QRect above, QWidget* window, const Models& models)
{
    Theme& theme = models.theme;
    const Look& look = theme.look();
    AppStore& store = models.store;
    SettingsState& settings = models.settings;

    auto* menu = new QMenu(title(), window);
    menu->setObjectName(menuName);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(look.px(accountMenuWidth));
    const QColor ink = look.ink(0.85);

    auto* entry = new QAction(weeklyUsage(), menu);
    entry->setObjectName(QStringLiteral("weeklyUsage"));
    entry->setIcon(Icons::icon(u"gauge.with.needle", ink));
    auto applied = std::make_shared<AccountMenuApplied>();
    accountMenuApply(menu, entry, *applied, reading(store.usage(), accountMenuReadAt(store)), settings, theme);

    QPointer<SettingsState> heldSettings(&settings);
    QPointer<AccountState> account(&models.account);
    QPointer<FeedbackSheets> feedback(&models.feedback);
    menu->addAction(Icons::icon(u"gearshape", ink), AccountMenu::settings(), menu, [heldSettings] {
        if (heldSettings)
            heldSettings->open(SettingsState::Page::general);
    });
    menu->addAction(Icons::icon(u"info.circle", ink), about(), menu, [account] {
        if (account)
            account->showAbout();
    });
    menu->addAction(Icons::icon(u"ladybug", ink), QObject::tr("Report an issue"), menu, [feedback] {
        if (feedback && feedback->showing() != FeedbackSheets::Kind::issue)
            feedback->setShowing(FeedbackSheets::Kind::issue);
    });
    menu->addSeparator();
    QPointer<QWidget> heldWindow(window);
    menu->addAction(Icons::icon(u"rectangle.portrait.and.arrow.right", ink), logOut(), menu,
                    [&session = models.session, &settings, heldWindow] {
                        confirmSignOut(session, settings, heldWindow.data());
                    });

    // Figures that arrive while the menu is open update it in place.
    QPointer<AppStore> heldStore(&store);
    store.onUsageChanged(menu, [=, &theme] {
        if (!heldStore || heldStore->usage().isLoading() || !heldSettings)
            return;
        accountMenuApply(menu, entry, *applied, reading(heldStore->usage(), accountMenuReadAt(*heldStore)),
                         *heldSettings, theme);
    });
    runDetached(accountMenuRefresh(heldStore, &models.clock));

    if (!window) {
        delete menu;
        return nullptr;
    }
    const int height = menu->sizeHint().height();
    const QPoint corner(above.left(), above.top() - look.px(4) - height);
    const QRect bottomLeft = above.isNull() ? QRect(0, window->height(), 0, 0) : above;
    const QPoint place = above.isNull() ? QPoint(bottomLeft.left(), bottomLeft.top() - look.px(4) - height) : corner;
    Menus::popup(menu, window->mapToGlobal(place));
    return menu;
}

QMessageBox* confirmSignOut(DesktopSession& desktopSession, SettingsState& settingsState, QWidget* window)
{
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("signOutQuestion"));
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setText(signOutTitle());
    box->setInformativeText(signOutMessage());
    QPushButton* signOut = box->addButton(signOutButton(), QMessageBox::AcceptRole);
    QPushButton* cancelButton = box->addButton(cancel(), QMessageBox::RejectRole);
    box->setDefaultButton(signOut);
    box->setEscapeButton(cancelButton);
    QPointer<DesktopSession> session(&desktopSession);
    QPointer<SettingsState> settings(&settingsState);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [=](QAbstractButton* button) {
        if (button != signOut || !session)
            return;
        if (settings && settings->isOpen()) {
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
            settings->setOpen(false);
        }
        runDetached(session->signOut());
    });
    if (window) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    return box;
}

} // namespace AccountMenu

} // namespace pelmar

#include "moc_AccountMenuPopup.cpp"
