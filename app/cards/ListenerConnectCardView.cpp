#include "app/cards/ListenerConnectCardView.h"

#include "app/kit/AppLogoTile.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Links.h"
#include "app/ui/Shadows.h"
#include "app/ui/Spinner.h"
#include "core/base/Detach.h"
#include "core/store/AppCatalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QString listenerWords(const char* text)
{
    return QCoreApplication::translate("ListenerConnectCardView", text);
}

// The platform's mark, 18 pt, in a 30 pt box of ink at 0.06.
class ListenerLogo final : public QWidget {
public:
    explicit ListenerLogo(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    Look look;
    QString file;
    QSize sizeHint() const override { return {look.px(30), look.px(30)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), look.pt(8), look.pt(8));
        painter.fillPath(box, look.ink(0.06));
        if (file.isEmpty())
            return;
        const qreal side = look.pt(18);
        const QRectF area(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const qreal ratio = devicePixelRatioF();
        QPixmap mark = logoPixmap(file, (area.size() * ratio).toSize(), look.dark);
        painter.drawPixmap(area, mark, QRectF(mark.rect()));
    }
};

// "Connect": ink-filled, 24 pt high, its text in the ground's colour.
class ListenerConnectButton final : public QAbstractButton {
public:
    explicit ListenerConnectButton(QWidget* parent) : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        setHandCursor(this);
    }
    Look look;
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(look.font(13, QFont::Medium));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(20))), look.px(24)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
        if (!isEnabled())
            painter.setOpacity(0.5);
        painter.fillPath(shape, look.ink());
        painter.setFont(look.font(13, QFont::Medium));
        painter.setPen(look.onInk());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

// The check mark in the working green and "Connected".
class ListenerConnected final : public QWidget {
public:
    explicit ListenerConnected(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    Look look;
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(look.font(12, QFont::Medium));
        return {int(std::ceil(look.pt(17) + metrics.horizontalAdvance(listenerWords("Connected")))) + 1, look.px(20)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal d = look.pt(13);
        const QRectF disc(0, (height() - d) / 2, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.working);
        painter.drawEllipse(disc);
        const qreal glyph = d * 0.62;
        Icons::paint(painter, QRectF(disc.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                     u"checkmark", look.onAccent);
        painter.setFont(look.font(12, QFont::Medium));
        painter.setPen(look.ink());
        painter.drawText(QRectF(d + look.pt(4), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         listenerWords("Connected"));
    }
};

} // namespace

QString ListenerConnectCardView::platformName(const QString& platform)
{
    return platform == u"slack" ? QStringLiteral("Slack") : QStringLiteral("GitHub");
}

QString ListenerConnectCardView::message(const QString& platform, const std::optional<QString>& reason)
{
    const QString name = platformName(platform);
    if (reason)
        return listenerWords("Connect %1 %2.").arg(name, *reason);
    return listenerWords("Connect %1 so this routine can fire.").arg(name);
}

ListenerConnectCardView::ListenerConnectCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* row = new QHBoxLayout(this);
    m_logo = new ListenerLogo(this);
    row->addWidget(m_logo, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    m_title = new CardText(this);
    m_message = new CardText(this);
    words->addWidget(m_title);
    words->addWidget(m_message);
    words->addStretch(1);
    row->addLayout(words, 1);
    auto* button = new ListenerConnectButton(this);
    m_connect = button;
    m_connect->setText(listenerWords("Connect"));
    connect(m_connect, &QAbstractButton::clicked, this, &ListenerConnectCardView::connectNow);
    row->addWidget(m_connect, 0, Qt::AlignTop);
    m_spinner = new Spinner(this);
    m_spinner->setAccessibleName(listenerWords("Checking connection status"));
    row->addWidget(m_spinner, 0, Qt::AlignTop);
    m_connectedMark = new ListenerConnected(this);
    m_connectedMark->setAccessibleName(listenerWords("Connected"));
    row->addWidget(m_connectedMark, 0, Qt::AlignTop);
    // A connection made or removed anywhere (the Connectors window, another
    // device, the service) shows here: the card asks again, showing what it
    // knew until the answer comes.
    host.apps.onAppsChanged(this, [this] {
        if (m_checkedKey.isEmpty() || isMeasuring())
            return;
        ++m_checks;
        check();
    });
}

void ListenerConnectCardView::bind(const QString& entryId, const QString&, const ChatRow::ListenerConnect& card,
                                   const Look&)
{
    m_card = card;
    m_state = viewState().get<State>(entryId, version());
    // The check belongs to the row shown: a new row (or platform) checks
    // anew and drops what an earlier one would still answer.
    const QString key = entryId + u'|' + card.platform;
    if (key != m_checkedKey && !isMeasuring()) {
        m_checkedKey = key;
        m_state->connected.reset();
        ++m_checks;
        check();
    }
    apply();
}

void ListenerConnectCardView::check()
{
    auto task = [](QPointer<ListenerConnectCardView> self, AppCatalog& apps, QString platform, quint64 check,
                   std::shared_ptr<State> state) -> QCoro::Task<> {
        const std::optional<bool> answer = co_await apps.listenerConnected(platform);
        if (!self || self->m_checks != check)
            co_return;
        state->connected = answer.value_or(false);
        self->apply();
        self->contentChanged();
    };
    runDetached(task(QPointer<ListenerConnectCardView>(this), host().apps, m_card.platform, m_checks, m_state));
}

void ListenerConnectCardView::refresh()
{
    apply();
    contentChanged();
}

void ListenerConnectCardView::apply()
{
    const Look& look = this->look();
    const int pad = look.px(12);
    layout()->setContentsMargins(pad, pad, pad, pad + look.px(1.5));
    layout()->setSpacing(look.px(10));
    if (auto* words = layout()->itemAt(1)->layout())
        words->setSpacing(look.px(3));
    auto* logo = static_cast<ListenerLogo*>(m_logo);
    logo->look = look;
    const QString file = QStringLiteral(":/core/brands/") + m_card.platform + QStringLiteral(".svg");
    logo->file = QFile::exists(file) ? file : QString();
    logo->update();
    const QString name = platformName(m_card.platform);
    m_title->set(listenerWords("Connect %1").arg(name), look.font(12, QFont::DemiBold), look.ink());
    m_message->set(message(m_card.platform, m_card.reason), look.font(12), look.ink(0.6));
    static_cast<ListenerConnectButton*>(m_connect)->look = look;
    m_connect->updateGeometry();
    m_connect->setAccessibleName(listenerWords("Connect"));
    const std::optional<bool> connected = m_state->connected;
    m_connect->setVisible(connected == false);
    m_connect->setEnabled(!m_state->opening);
    m_spinner->setColour(look.ink(0.6));
    m_spinner->setVisible(!connected.has_value());
    static_cast<ListenerConnected*>(m_connectedMark)->look = look;
    m_connectedMark->setVisible(connected == true);
    update();
}

void ListenerConnectCardView::paintEvent(QPaintEvent*)
{
    const Look& look = this->look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF panel = QRectF(rect()).adjusted(0, contentsMargins().top(), 0, 0);
    panel.adjust(0, 0, 0, -look.pt(1.5));
    const qreal radius = look.pt(14);
    if (!look.dark) {
        Shadows::paintDrop(painter, panel, radius, QPointF(0, look.pt(1)), Look::cardDrop());
    }
    QPainterPath shape;
    shape.addRoundedRect(panel, radius, radius);
    painter.fillPath(shape, CardShell::fill(look));
}

void ListenerConnectCardView::connectNow()
{
    if (m_state->opening)
        return;
    m_state->opening = true;
    apply();
    auto task = [](AppCatalog& apps, QString platform, QString entryId, std::shared_ptr<State> state,
                   QPointer<CardViewState> states, QPointer<QWidget> card) -> QCoro::Task<> {
        const std::optional<QUrl> address = co_await apps.listenerConnectURL(platform);
        // Only the service's https page is opened.
        if (address && address->isValid() && address->scheme() == u"https")
            Links::open(*address, card);
        state->opening = false;
        if (states)
            states->touch(entryId);
    };
    runDetached(task(host().apps, m_card.platform, entryId(), m_state, QPointer<CardViewState>(&viewState()),
                     QPointer<QWidget>(this)));
}

Card::Spoken ListenerConnectCardView::spoken() const
{
    // The message may begin with the title's own words: read once. Whether
    // it is connected is checked as the card shows, no news to announce.
    const QString title = m_title->text();
    const QString message = m_message->text();
    QString name = message.isEmpty() ? title : message.startsWith(title) ? message : title + u": " + message;
    if (m_state->connected == true)
        name += u", " + listenerWords("Connected");
    return {name, {}};
}

} // namespace pelmar

#include "moc_ListenerConnectCardView.cpp"
