#include "app/shell/DeepLinksLayer.h"

#include "app/shell/AppContext.h"
#include "app/shell/ViewParts.h"
#include "app/state/DesktopServices.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace pelmar {

namespace {

// Ink of the card: grey 252 on dark, grey 20 on light.
QColor deepLinksInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

// The round close button: an "xmark" that gets a faint disc under the
// pointer.
class DeepLinksCloseButton final : public HandButton {
public:
    DeepLinksCloseButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setAccessibleName(QObject::tr("Close"));
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(18);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.rowHighlight());
            painter.drawEllipse(QRectF(rect()));
        }
        const qreal symbol = look.pt(8);
        const QRectF box((width() - symbol) / 2, (height() - symbol) / 2, symbol, symbol);
        Icons::paint(painter, box, u"xmark", deepLinksInk(look, 0.4));
    }

private:
    Theme& m_theme;
};

// "Done": a light capsule on dark, a dark one on light.
class DeepLinksDoneButton final : public HandButton {
public:
    DeepLinksDoneButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setText(QObject::tr("Done"));
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetrics metrics(look.font(13));
        return {metrics.horizontalAdvance(text()) + look.px(26), look.px(30)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.solidFill());
        const QRectF box(rect());
        Capsule::draw(painter, box);
        painter.setPen(look.onSolid());
        painter.setFont(look.font(13));
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

// A value in monospace on a rounded field.
class DeepLinksValueLabel final : public QLabel {
public:
    DeepLinksValueLabel(Theme& theme, QWidget* parent) : QLabel(parent), m_theme(theme)
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(deepLinksInk(look, 0.1), 1));
        painter.setBrush(look.ground());
        painter.drawRoundedRect(box, look.pt(7), look.pt(7));
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    Theme& m_theme;
};

} // namespace

DeepLinksDialog::DeepLinksDialog(Theme& theme, DeepLink::Source source, std::function<void()> close,
                                 QWidget* parent)
    : QWidget(parent), m_theme(theme), m_source(source), m_close(std::move(close))
{
    setObjectName(QStringLiteral("deepLinksDialog"));
    setAccessibleName(tr("Deep Links"));
    AccessibleRoles::markDialog(this, true);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(tr("Deep Links"), this);
    AccessibleRoles::markHeading(m_title);
    m_subtitle = new QLabel(tr("Pelmar deep links are working"), this);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_closeButton = new DeepLinksCloseButton(theme, this);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_close(); });
    header->addWidget(m_closeButton, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* rows = new QVBoxLayout;
    const auto addRow = [&](const QString& label, const QString& value) {
        auto* row = new QVBoxLayout;
        row->setSpacing(4);
        auto* name = new QLabel(label, this);
        auto* shown = new DeepLinksValueLabel(theme, this);
        shown->setText(value);
        row->addWidget(name);
        row->addWidget(shown);
        rows->addLayout(row);
        m_rowLabels.append(name);
        m_values.append(shown);
        return shown;
    };
    addRow(tr("Route"), DesktopServices::scheme + QStringLiteral("://app/v1/info?topic=deep-links"));
    m_sourceValue = addRow(tr("Source"), sourceText(source));
    column->addLayout(rows);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_done = new DeepLinksDoneButton(theme, this);
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_close(); });
    footer->addWidget(m_done);
    column->addLayout(footer);

    followLook(theme, this, [this, header, rows, footer](const Look& look) {
        header->setContentsMargins(look.px(16), look.px(12), look.px(16), 0);
        rows->setContentsMargins(look.px(16), look.px(12), look.px(16), look.px(16));
        rows->setSpacing(look.px(10));
        footer->setContentsMargins(look.px(10), look.px(10), look.px(10), look.px(10));
        applyLook();
    });
}

QString DeepLinksDialog::sourceText(DeepLink::Source source)
{
    if (source == DeepLink::Source::https)
        return tr("HTTPS link");
    return tr("Custom protocol (%1://)").arg(DesktopServices::scheme);
}

QString DeepLinksDialog::sourceShown() const
{
    return m_sourceValue->text();
}

void DeepLinksDialog::setSource(DeepLink::Source source)
{
    m_source = source;
    m_sourceValue->setText(sourceText(source));
}

void DeepLinksDialog::applyLook()
{
    const Look& look = m_theme.look();
    setFixedWidth(look.px(420));
    QFont title = look.font(14);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * look.scale);
    m_title->setFont(title);
    setInk(m_title, deepLinksInk(look));
    m_subtitle->setFont(look.font(14));
    setInk(m_subtitle, deepLinksInk(look, 0.4));
    for (QLabel* label : std::as_const(m_rowLabels)) {
        label->setFont(look.font(12));
        setInk(label, deepLinksInk(look, 0.6));
    }
    for (QLabel* value : std::as_const(m_values)) {
        value->setFont(look.monoFont(12));
        value->setContentsMargins(look.px(8), look.px(4), look.px(8), look.px(4));
        setInk(value, deepLinksInk(look, 0.6));
    }
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, deepLinksInk(look, 0.1));
    m_divider->setPalette(line);
    m_closeButton->setFixedSize(m_closeButton->sizeHint());
    m_done->setFixedSize(m_done->sizeHint());
    update();
}

void DeepLinksDialog::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(look.dark ? QPen(Qt::NoPen) : QPen(Look::grey(20, 0.15), 1));
    painter.setBrush(look.panelFill());
    painter.drawRoundedRect(box, look.pt(14), look.pt(14));
}

bool DeepLinksDialog::handleKey(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key.key() != Qt::Key_Escape && key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // A card on its way out takes nothing more.
    if (!isVisible())
        return false;
    m_close();
    return true;
}

void DeepLinksDialog::mousePressEvent(QMouseEvent* event)
{
    // Clicks on the card stay on the card.
    event->accept();
}

DeepLinksLayer::DeepLinksLayer(AppContext& context, DesktopServices& services, QWidget* parent)
    : CardLayer(context.theme(), parent), m_context(context), m_services(services)
{
    setObjectName(QStringLiteral("deepLinksLayer"));
    context.keyHooks().deepLinkInfoShown = [&services] { return services.deepLinkInfo().has_value(); };
    connect(&services, &DesktopServices::deepLinkInfoChanged, this, &DeepLinksLayer::follow);
    follow();
}

DeepLinksLayer::~DeepLinksLayer()
{
    m_context.keyHooks().deepLinkInfoShown = nullptr;
}

void DeepLinksLayer::follow()
{
    const std::optional<DeepLink::Source>& info = m_services.deepLinkInfo();
    if (!info) {
        if (m_dialog) {
            m_dialog->hide();
            m_dialog->deleteLater();
            m_dialog = nullptr;
            // The keyboard goes back to what had it before the card.
            if (QWidget* before = std::exchange(m_focusBefore, nullptr); before && before->isVisible())
                before->setFocus(Qt::OtherFocusReason);
        }
    } else if (m_dialog) {
        m_dialog->setSource(*info);
    } else {
        m_dialog = new DeepLinksDialog(m_context.theme(), *info, [this] { m_services.closeDeepLinkInfo(); }, this);
        // The card hears the window's keys before any layer under it, and
        // those layers hear none while it is up; the starter-team card and a
        // connector's consent lie over it and keep theirs.
        new ViewerKeys(viewerLocks(m_context), m_dialog, true, [this, dialog = m_dialog](QKeyEvent& key) {
            const KeyHooks& hooks = m_context.keyHooks();
            if ((hooks.packAskShown && hooks.packAskShown()) || (hooks.consentAsking && hooks.consentAsking()))
                return false;
            return dialog->handleKey(key);
        });
        if (QWidget* focus = QApplication::focusWidget(); focus && !isAncestorOf(focus))
            m_focusBefore = focus;
        followCard();
        m_dialog->show();
        m_dialog->setFocus(Qt::OtherFocusReason);
    }
    followCard();
    place();
}


QWidget* DeepLinksLayer::card() const
{
    return m_dialog;
}

void DeepLinksLayer::backdropPressed()
{
    m_services.closeDeepLinkInfo();
}

} // namespace pelmar

#include "moc_DeepLinksLayer.cpp"
