#include "app/settings/private/SettingsWalletPage.h"

#include "app/kit/AppLogoTile.h"
#include "app/kit/SettingsBlocks.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/connectors/CatalogApp.h"
#include "core/store/AppCatalog.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>

namespace pelmar {

namespace {

// A symbol centred in its own square, in one colour.
class SettingsWalletSymbol final : public QWidget {
public:
    SettingsWalletSymbol(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLook(qreal side, const QColor& colour)
    {
        m_colour = colour;
        setFixedSize(qCeil(side), qCeil(side));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Icons::paint(painter, QRectF(rect()), m_symbol, m_colour);
    }

private:
    QString m_symbol;
    QColor m_colour;
};

QLabel* settingsWalletText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// ---- Line -------------------------------------------------------------------

WalletLine::WalletLine(Theme& theme, AppCatalog& store, int index, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_store(store)
{
    const Wallet& wallet = wallets.at(std::size_t(index));
    m_id = QString::fromUtf16(wallet.id);
    m_name = QString::fromUtf16(wallet.name);
    m_divided = wallet.divided;
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_row = new QHBoxLayout(this);
    m_tile = new AppLogoTile(theme, m_name, 28, this, m_id);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameText = settingsWalletText(m_name, this);
    m_connectedMark = new QWidget(this);
    m_connectedMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* mark = new QHBoxLayout(m_connectedMark);
    mark->setContentsMargins(0, 0, 0, 0);
    m_check = new SettingsWalletSymbol(QStringLiteral("checkmark"), m_connectedMark);
    m_connectedText = settingsWalletText(tr("Connected"), m_connectedMark);
    mark->addWidget(m_check);
    mark->addWidget(m_connectedText);
    m_chevron = new SettingsWalletSymbol(QStringLiteral("chevron.right"), this);
    m_add = settingsWalletText(tr("Add"), this);

    m_row->addWidget(m_tile);
    m_row->addWidget(m_nameText);
    m_row->addStretch(1);
    m_row->addWidget(m_connectedMark);
    m_row->addWidget(m_chevron);
    m_row->addWidget(m_add);

    followLook(theme, this, [this](const Look&) { restyle(); });
    store.onAppsChanged(this, [this] { follow(); });
    store.onCatalogChanged(this, [this] { follow(); });
    follow();
}

QString WalletLine::displayName() const
{
    // The catalogue entry of this very id; its title may differ in more
    // than case from the name shown.
    for (const CatalogApp& app : m_store.catalog()) {
        if (app.id == m_id)
            return app.title;
    }
    return m_name;
}

QString WalletLine::stateText() const
{
    return m_connected ? m_connectedText->text() : m_add->text();
}

void WalletLine::follow()
{
    const QString shown = displayName();
    m_connected = m_store.isAppConnected(shown);
    m_tile->setName(shown, m_id);
    m_connectedMark->setVisible(m_connected);
    m_chevron->setVisible(m_connected);
    m_add->setVisible(!m_connected);
    setAccessibleName(m_connected ? tr("%1, connected").arg(m_name) : tr("Add %1").arg(m_name));
}

void WalletLine::restyle()
{
    const Look& look = m_theme.look();
    m_row->setContentsMargins(look.px(18), look.px(10), look.px(18), look.px(10));
    m_row->setSpacing(look.px(12));
    m_connectedMark->layout()->setSpacing(look.px(4));
    const QFont body = SettingsFont::body(look);
    for (QLabel* text : {m_nameText, m_connectedText, m_add})
        text->setFont(body);
    setInk(m_nameText, SettingsColours::text(look));
    setInk(m_connectedText, look.success());
    setInk(m_add, look.action());
    static_cast<SettingsWalletSymbol*>(m_check)->setLook(look.pt(10), look.success());
    static_cast<SettingsWalletSymbol*>(m_chevron)->setLook(look.pt(10), SettingsColours::text(look, 0.4));
    updateGeometry();
    update();
}

QSize WalletLine::sizeHint() const
{
    const Look& look = m_theme.look();
    const QSize laid = m_row->sizeHint();
    return {laid.width(), std::max(laid.height(), look.px(56))};
}

void WalletLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        if (const SettingsCard* card = SettingsCard::of(this))
            painter.setClipPath(card->shapeIn(this));
        painter.fillRect(rect(), SettingsColours::hoverFill(look));
        painter.setClipping(false);
    }
    if (m_divided)
        SettingsDivider::paint(painter, rect(), look);
}

void WalletLine::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void WalletLine::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

// ---- Page -------------------------------------------------------------------

SettingsWalletPage::SettingsWalletPage(Theme& theme, AppCatalog& store, SettingsState& settings, PluginsState& plugins,
                                       QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_settings(settings), m_plugins(plugins)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_description = new QLabel(tr("Add a way to pay so your agents can make secure purchases for you. Each purchase "
                                  "waits for your approval."),
                               this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    m_group = new SettingsGroup(theme, tr("Payment methods"), this);
    for (int index = 0; index < int(WalletLine::wallets.size()); ++index) {
        auto* line = new WalletLine(theme, store, index);
        const QString id = line->id();
        connect(line, &QAbstractButton::clicked, this, [this, id] { open(id); });
        m_group->addRow(line);
        m_lines.append(line);
    }
    column->addWidget(m_group);
    column->addStretch(1);
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void SettingsWalletPage::restyle()
{
    const Look& look = m_theme.look();
    layout()->setSpacing(look.px(22));
    m_description->setFont(SettingsFont::body(look));
    setInk(m_description, SettingsColours::text(look));
}

void SettingsWalletPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        runDetached(m_store.loadApps(true));
}

void SettingsWalletPage::open(const QString& id)
{
    // The two overlays never show together: settings go first.
    SettingsState& settings = m_settings;
    if (settings.isOpen())
        settings.close();
    m_plugins.openPlugin(id);
}

} // namespace pelmar

#include "private/moc_SettingsWalletPage.cpp"
