#include "app/pane/private/ChannelsBody.h"

#include "app/kit/AppLogoTile.h"
#include "app/kit/PaneColours.h"
#include "app/kit/PaneTopBar.h"
#include "app/kit/PlateGroup.h"
#include "app/pane/private/ChannelsModel.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/store/AppCatalog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The round "plus" that opens the credential form.
class ChannelPlusMark final : public HandButton {
public:
    ChannelPlusMark(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setToolTip(QObject::tr("Connect"));
        followLook(theme, this, [this](const Look& look) { setFixedSize(look.px(28), look.px(28)); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        if (!isEnabled())
            painter.setOpacity(0.45);
        const qreal side = look.pt(16);
        Icons::paint(painter, QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side), u"plus",
                     look.ink());
    }

private:
    Theme& m_theme;
};

// The ink of a row's texts: 252 dark, 20 light.
QColor channelInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

} // namespace

// --- A row ------------------------------------------------------------------------------

ChannelRow::ChannelRow(AppCatalog& apps, Theme& theme, ChannelsModel& model, QString agentId,
                       ChannelsView::Manifest manifest, bool divided, QWidget* parent)
    : QWidget(parent), m_apps(apps), m_theme(theme), m_model(model), m_agentId(std::move(agentId)),
      m_manifest(std::move(manifest)), m_divided(divided)
{
    setObjectName(QStringLiteral("channelRow"));
    m_logo = new AppLogoTile(theme, m_manifest.displayName, 36, this, m_manifest.platform);
    m_name = new QLabel(this);
    m_detail = new QLabel(this);
    for (QLabel* label : {m_name, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    m_actions = new PaneIconButton(theme, QStringLiteral("ellipsis"), tr("Connection actions"),
                                   tr("Connection actions"), this);
    m_menuSpot.setView(m_actions);
    connect(m_actions, &QAbstractButton::clicked, this, &ChannelRow::showMenu);
    m_soon = new QLabel(L10n::string("Coming soon"), this);
    m_soon->setTextFormat(Qt::PlainText);
    m_spinner = new Spinner(this);
    m_plus = new ChannelPlusMark(theme, this);
    connect(m_plus, &QAbstractButton::clicked, this, [this] { showForm(true); });
    m_added = new QLabel(this);
    m_reconnect = new PlatePill(theme, tr("Reconnect"), false, this);
    connect(m_reconnect, &QAbstractButton::clicked, this, [this] { showForm(true); });

    auto* main = new QHBoxLayout;
    main->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_detail);
    main->addWidget(m_logo, 0, Qt::AlignVCenter);
    main->addLayout(texts, 1);
    main->addWidget(m_actions, 0, Qt::AlignVCenter);
    for (QWidget* control : std::initializer_list<QWidget*>{m_soon, m_spinner, m_plus, m_added, m_reconnect})
        main->addWidget(control, 0, Qt::AlignVCenter);

    m_form = new QWidget(this);
    auto* form = new QHBoxLayout(m_form);
    form->setSpacing(8);
    m_token = new QLineEdit(m_form);
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setFrame(false);
    m_cancel = new PlatePill(theme, tr("Cancel"), false, m_form);
    m_save = new PlatePill(theme, tr("Save"), true, m_form);
    form->addWidget(m_token, 1);
    form->addWidget(m_cancel);
    form->addWidget(m_save);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { showForm(false); });
    connect(m_save, &QAbstractButton::clicked, this, &ChannelRow::save);
    connect(m_token, &QLineEdit::returnPressed, this, &ChannelRow::save);
    connect(m_token, &QLineEdit::textChanged, this, &ChannelRow::refresh);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addLayout(main);
    column->addWidget(m_form);
    m_form->hide();

    connect(&model, &ChannelsModel::busyChanged, this, &ChannelRow::refresh);
    followLook(theme, this, [this, main, form, column](const Look& look) {
        main->setContentsMargins(look.px(18), look.px(10), look.px(18), look.px(10));
        main->setSpacing(look.px(12));
        form->setContentsMargins(look.px(66), 0, look.px(18), look.px(12));
        form->setSpacing(look.px(8));
        column->setContentsMargins(0, 0, 0, 0);
        restyle();
    });
}

void ChannelRow::restyle()
{
    const Look& look = m_theme.look();
    m_name->setFont(look.font(13));
    setInk(m_name, channelInk(look));
    m_detail->setFont(look.font(12));
    m_detail->setMaximumHeight(m_detail->fontMetrics().lineSpacing() * 2 + 1);
    m_soon->setFont(look.font(12));
    setInk(m_soon, channelInk(look, 0.4));
    m_spinner->setColour(channelInk(look, 0.6));
    m_spinner->setFixedSize(look.px(15), look.px(15));
    m_added->setPixmap(Icons::pixmap(u"checkmark", look.pt(15), look.success(), devicePixelRatioF()));
    m_token->setFont(look.font(13));
    m_token->setFixedHeight(look.px(30));
    m_token->setTextMargins(look.px(10), 0, look.px(10), 0);
    // The border is stronger while the field has the keyboard; the style
    // sheet follows the focus as it comes and goes.
    m_token->setStyleSheet(QStringLiteral("QLineEdit { border-radius: %1px; border: 1px solid %2; background: %3; "
                                          "color: %4; } QLineEdit:focus { border-color: %5; }")
                               .arg(look.px(8))
                               .arg(channelInk(look, 0.1).name(QColor::HexArgb))
                               .arg(look.dark ? QStringLiteral("#141414") : QStringLiteral("#ffffff"))
                               .arg(channelInk(look).name(QColor::HexArgb))
                               .arg(channelInk(look, 0.2).name(QColor::HexArgb)));
    setMinimumHeight(look.px(56));
    refresh();
}

void ChannelRow::setView(const ChannelsView& view, const ChannelsView::Manifest& manifest, bool divided)
{
    m_view = view;
    m_manifest = manifest;
    m_divided = divided;
    refresh();
}

bool ChannelRow::isBusy() const
{
    return m_model.isBusy(m_manifest.platform);
}

QString ChannelRow::detailText() const
{
    return m_view.detailLine(m_manifest);
}

bool ChannelRow::hasActions() const
{
    const auto& value = state().value;
    return std::holds_alternative<ChannelsView::RowState::Connected>(value)
        || std::holds_alternative<ChannelsView::RowState::Connecting>(value)
        || std::holds_alternative<ChannelsView::RowState::Error>(value);
}

void ChannelRow::refresh()
{
    const Look& look = m_theme.look();
    const ChannelsView::RowState rowState = state();
    const auto& value = rowState.value;
    const bool busy = isBusy();
    const bool soon = std::holds_alternative<ChannelsView::RowState::ComingSoon>(value);
    const bool error = std::holds_alternative<ChannelsView::RowState::Error>(value);
    m_name->setText(m_manifest.displayName);
    m_detail->setText(detailText());
    setInk(m_detail, error ? look.danger() : channelInk(look, 0.6));
    // A platform to come is dimmed; its logo and controls are not.
    setInk(m_name, channelInk(look, soon ? 0.6 : 1.0));
    if (!error && soon)
        setInk(m_detail, channelInk(look, 0.36));

    if (soon)
        m_control = Control::soon;
    else if (std::holds_alternative<ChannelsView::RowState::Available>(value))
        m_control = busy ? Control::spinner : Control::plus;
    else if (std::holds_alternative<ChannelsView::RowState::Connected>(value))
        m_control = Control::added;
    else if (std::holds_alternative<ChannelsView::RowState::Connecting>(value))
        m_control = Control::spinner;
    else
        m_control = Control::reconnect;
    m_soon->setVisible(m_control == Control::soon);
    m_spinner->setVisible(m_control == Control::spinner);
    m_plus->setVisible(m_control == Control::plus);
    m_plus->setEnabled(!m_formOpen);
    m_plus->setAccessibleName(tr("Connect %1").arg(m_manifest.displayName));
    m_added->setVisible(m_control == Control::added);
    m_added->setToolTip(L10n::string("Connected"));
    m_reconnect->setVisible(m_control == Control::reconnect);
    m_reconnect->setEnabled(!busy && !m_formOpen);

    const bool actions = hasActions();
    m_actions->setVisible(actions && (m_hovering || m_menuOpen));
    QSizePolicy policy = m_actions->sizePolicy();
    policy.setRetainSizeWhenHidden(actions);
    m_actions->setSizePolicy(policy);

    m_form->setVisible(m_formOpen && !soon);
    m_token->setPlaceholderText(m_manifest.credentialTitle());
    m_save->setEnabled(!m_token->text().trimmed().isEmpty() && !busy);
    update();
}

void ChannelRow::showForm(bool open)
{
    m_token->clear();
    m_formOpen = open;
    refresh();
    if (open && m_form->isVisible())
        m_token->setFocus(Qt::OtherFocusReason);
}

void ChannelRow::save()
{
    const QString token = m_token->text().trimmed();
    if (token.isEmpty() || isBusy())
        return;
    m_token->clear();
    m_formOpen = false;
    refresh();
    const std::shared_ptr<ConnectorStore> store = m_apps.connectors();
    const QString agentId = m_agentId;
    const QString platform = m_manifest.platform;
    ChannelsModel::Action connect = [store, agentId, platform, token] {
        return ChannelsView::connect(store, agentId, platform, token);
    };
    runDetached(ChannelsModel::run(QPointer<ChannelsModel>(&m_model), store, platform, agentId, connect));
}

void ChannelRow::startAction(bool disconnect)
{
    const std::shared_ptr<ConnectorStore> store = m_apps.connectors();
    const QString agentId = m_agentId;
    const QString platform = m_manifest.platform;
    ChannelsModel::Action action = [store, agentId, platform, disconnect] {
        return disconnect ? ChannelsView::disconnect(store, agentId, platform)
                          : ChannelsView::refresh(store, agentId, platform);
    };
    runDetached(ChannelsModel::run(QPointer<ChannelsModel>(&m_model), store, platform, agentId, action));
}

QMenu* ChannelRow::makeMenu(QWidget* parent)
{
    const Look& look = m_theme.look();
    auto* menu = new QMenu(tr("Connection actions"), parent);
    menu->setMinimumWidth(look.px(200));
    const bool enabled = !isBusy();
    const auto& value = state().value;
    if (std::holds_alternative<ChannelsView::RowState::Connected>(value)
        || std::holds_alternative<ChannelsView::RowState::Connecting>(value)) {
        QAction* refresh = menu->addAction(Icons::icon(u"arrow.clockwise", look.ink()), tr("Refresh"));
        refresh->setEnabled(enabled);
        connect(refresh, &QAction::triggered, this, [this] { startAction(false); });
    }
    QAction* disconnect = menu->addAction(Icons::icon(u"powerplug", look.danger()), tr("Disconnect"));
    disconnect->setEnabled(enabled);
    connect(disconnect, &QAction::triggered, this, [this] { startAction(true); });
    return menu;
}

void ChannelRow::showMenu()
{
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menuOpen = true;
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_menuOpen = false;
        refresh();
    });
    const QRect anchor = m_menuSpot.rectInWindow();
    QWidget* window = this->window();
    const QPoint at = window->mapToGlobal(QPoint(anchor.left(), anchor.bottom() + 1 + m_theme.look().px(4)));
    Menus::popup(menu, at);
    refresh();
}

void ChannelRow::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    refresh();
}

void ChannelRow::leaveEvent(QEvent*)
{
    m_hovering = false;
    refresh();
}

void ChannelRow::paintEvent(QPaintEvent*)
{
    if (!m_divided)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.fillRect(QRectF(look.pt(18), 0, width() - look.pt(18), look.pt(0.5)), channelInk(look, 0.1));
}

// --- The section ------------------------------------------------------------------------

ChannelsBody::ChannelsBody(AppCatalog& apps, Theme& theme, Sleeper& sleeper, const QString& agentId, QWidget* parent)
    : QWidget(parent), m_apps(apps), m_theme(theme), m_sleeper(sleeper), m_agentId(agentId),
      m_model(new ChannelsModel(this)), m_card(new PlateGroup(theme, std::nullopt, this)),
      m_empty(new QLabel(ChannelsView::noConnectorsText(), this)),
      m_active([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
    setObjectName(QStringLiteral("channelsBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_card);
    column->addWidget(m_empty);
    m_empty->setTextFormat(Qt::PlainText);
    followLook(theme, this, [this](const Look& look) {
        m_empty->setFont(look.font(13));
        setInk(m_empty, look.ink(0.4));
    });
    connect(m_model, &ChannelsModel::viewChanged, this, &ChannelsBody::rebuild);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            activated();
    });
    rebuild();
    runDetached(poll(QPointer<ChannelsBody>(this), apps.connectors(), agentId, sleeper, m_polling));
}

ChannelsBody::~ChannelsBody()
{
    m_polling.cancel();
}

QList<ChannelRow*> ChannelsBody::rows() const
{
    QList<ChannelRow*> shown;
    if (const std::optional<ChannelsView>& view = m_model->view()) {
        for (const ChannelsView::Manifest& manifest : view->manifests) {
            if (ChannelRow* each = m_rows.value(manifest.platform))
                shown.append(each);
        }
    }
    return shown;
}

void ChannelsBody::activated()
{
    runDetached(ChannelsModel::load(QPointer<ChannelsModel>(m_model), m_apps.connectors(), m_agentId, false));
}

QCoro::Task<> ChannelsBody::poll(QPointer<ChannelsBody> body, std::shared_ptr<ConnectorStore> store, QString agentId,
                                 Sleeper& sleeper, CancelToken token)
{
    if (!body)
        co_return;
    auto first = ChannelsModel::load(QPointer<ChannelsModel>(body->m_model), store, agentId, true);
    co_await std::move(first);
    while (!token.isCancelled()) {
        try {
            auto wait = sleeper.sleep(pollEvery, token);
            co_await std::move(wait);
        } catch (...) {
            co_return;
        }
        if (!body || token.isCancelled())
            co_return;
        if (!body->m_active())
            continue;
        QPointer<ChannelsModel> model(body->m_model);
        const int number = model->issue();
        auto fetch = ChannelsView::fetch(store, agentId, false);
        const std::optional<ChannelsView> answer = co_await std::move(fetch);
        if (model)
            model->apply(number, answer);
    }
}

void ChannelsBody::rebuild()
{
    const std::optional<ChannelsView>& view = m_model->view();
    const bool listed = view && !view->manifests.isEmpty();
    m_card->setVisible(listed);
    m_empty->setVisible(view && view->manifests.isEmpty());
    if (!view)
        return;
    // Rows are kept by platform, so an open form keeps its text.
    QHash<QString, ChannelRow*> next;
    for (qsizetype i = 0; i < view->manifests.size(); ++i) {
        const ChannelsView::Manifest& manifest = view->manifests[i];
        if (next.contains(manifest.platform))
            continue;
        ChannelRow* each = m_rows.take(manifest.platform);
        if (!each)
            each = new ChannelRow(m_apps, m_theme, *m_model, m_agentId, manifest, i > 0, m_card);
        each->setView(*view, manifest, i > 0);
        next.insert(manifest.platform, each);
    }
    for (ChannelRow* gone : std::as_const(m_rows))
        delete gone;
    m_rows = next;
    for (const ChannelsView::Manifest& manifest : view->manifests) {
        ChannelRow* each = m_rows.value(manifest.platform);
        m_card->rows()->removeWidget(each);
        m_card->addRow(each);
        each->show();
    }
}

} // namespace pelmar

#include "private/moc_ChannelsBody.cpp"
