#include "app/computer/private/HelperStrip.h"

#include "app/computer/ComputerModels.h"
#include "app/computer/private/ComputerScreenView.h"
#include "app/computer/private/ScreenEvents.h"
#include "app/state/ViewHooks.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

constexpr double helperTileWidth = 160;
constexpr double helperTileHeight = 100;
constexpr double helperStripHeight = 122;

void paintHelperTile(QPainter& painter, const QRectF& area, const Look& look, QColor fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = look.pt(8);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, fill);
    const double line = look.pt(0.5);
    painter.setPen(QPen(Look::grey(252, 0.102), line));
    painter.drawRoundedRect(area.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
}

// A tile's title: 12 pt, grey 252 at 0.6, one line cut at the end.
class HelperTitle final : public QWidget {
public:
    HelperTitle(Theme& theme, QString text, QWidget* parent) : QWidget(parent), m_theme(theme), m_text(std::move(text))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        return {look.px(helperTileWidth), look.px(16)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_theme.look().font(12));
        painter.setPen(Look::grey(252, 0.6));
        painter.drawText(rect(), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    Theme& m_theme;
    QString m_text;
};

// A tile: its face (a thumbnail or the "display" symbol) over its title;
// its whole rectangle takes clicks.
class HelperTile final : public HandButton {
public:
    HelperTile(Theme& theme, QWidget* face, const QString& title, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme.look().px(6));
        face->setParent(this);
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(face, 0, Qt::AlignHCenter);
        column->addWidget(new HelperTitle(theme, title, this), 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        return {look.px(helperTileWidth), look.px(helperStripHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    Theme& m_theme;
};

// The overflow tile's face: the "display" symbol on a faint rounded tile.
class HelperMoreFace final : public QWidget {
public:
    HelperMoreFace(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        const Look& look = theme.look();
        setFixedSize(look.px(helperTileWidth), look.px(helperTileHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        paintHelperTile(painter, QRectF(rect()), look, ComputerPalette::coverTile(0.051));
        const double side = look.pt(18);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), u"display",
                     Look::grey(252, 0.4));
    }

private:
    Theme& m_theme;
};

} // namespace

HelperThumb::HelperThumb(const ComputerModels& models, std::optional<QString> vncUrl, QWidget* parent)
    : QWidget(parent), m_theme(models.theme), m_events(std::make_shared<ScreenEvents>())
{
    const Look& look = m_theme.look();
    setFixedSize(look.px(helperTileWidth), look.px(helperTileHeight));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    if (!vncUrl)
        return;
    m_screen = new ComputerScreenView(models.computers, models.service, models.sleeper, models.clock, *vncUrl, false,
                                      m_events, models.hooks.liveScreens, this);
    m_screen->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_screen->hide();
    connect(m_screen, &ComputerScreenView::phaseWritten, this, [this](const QString& phase) {
        m_phase = phase;
        // Shown only while connected.
        m_screen->setVisible(phase == QLatin1String("connected"));
    });
}

bool HelperThumb::screenShown() const
{
    return m_screen && !m_screen->isHidden();
}

QSize HelperThumb::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(helperTileWidth), look.px(helperTileHeight)};
}

void HelperThumb::resizeEvent(QResizeEvent*)
{
    if (m_screen) {
        m_screen->setGeometry(rect());
        const Look& look = m_theme.look();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(8), look.pt(8));
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void HelperThumb::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    paintHelperTile(painter, QRectF(rect()), look, look.ground());
}

HelperStrip::HelperStrip(const ComputerModels& models, QList<ComputerHelper> helpers, std::optional<QString> vncUrl,
                         std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), m_theme(models.theme), m_helpers(std::move(helpers)), m_pick(std::move(pick))
{
    const ComputerHelper::Strip layout = ComputerHelper::strip(int(m_helpers.size()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m_theme.look().px(8));
    row->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    for (int i = 0; i < layout.shown && i < m_helpers.size(); ++i) {
        const ComputerHelper& helper = m_helpers.at(i);
        auto* tile = new HelperTile(m_theme, new HelperThumb(models, vncUrl, nullptr), helper.title, this);
        const QString label = tr("Switch to %1").arg(helper.title);
        tile->setToolTip(label);
        tile->setAccessibleName(label);
        connect(tile, &QAbstractButton::clicked, this, [this, id = helper.subagentId] {
            if (m_pick)
                m_pick(id);
        });
        row->addWidget(tile);
        m_tiles << tile;
    }
    if (layout.more > 0) {
        auto* tile = new HelperTile(m_theme, new HelperMoreFace(m_theme, nullptr), tr("and %1 more").arg(layout.more), this);
        tile->setToolTip(tr("%1 more screens").arg(layout.more));
        tile->setAccessibleName(tr("Show %1 more screens").arg(layout.more));
        connect(tile, &QAbstractButton::clicked, this, &HelperStrip::showMoreMenu);
        row->addWidget(tile);
        m_tiles << tile;
        m_more = tile;
    }
}

QMenu* HelperStrip::makeMoreMenu(QWidget* parent) const
{
    auto* menu = new QMenu(tr("More screens"), parent);
    const int shown = ComputerHelper::strip(int(m_helpers.size())).shown;
    for (int i = shown; i < m_helpers.size(); ++i) {
        const ComputerHelper& helper = m_helpers.at(i);
        QAction* action = menu->addAction(helper.title);
        connect(action, &QAction::triggered, this, [this, id = helper.subagentId] {
            if (m_pick)
                m_pick(id);
        });
    }
    return menu;
}

void HelperStrip::showMoreMenu()
{
    if (!m_more)
        return;
    QMenu* menu = makeMoreMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Its top-left corner 4 pt under the tile's bottom-left one.
    Menus::popup(menu, Menus::under(m_more, m_theme.look().px(4)));
}

QSize HelperStrip::sizeHint() const
{
    const Look& look = m_theme.look();
    const int n = int(m_tiles.size());
    return {n * look.px(helperTileWidth) + std::max(0, n - 1) * look.px(8), look.px(helperStripHeight)};
}

} // namespace pelmar

#include "private/moc_HelperStrip.cpp"
