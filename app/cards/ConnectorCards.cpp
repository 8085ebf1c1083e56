/*
 * Draws a column of connector cards for one chat entry and lets the user connect the apps it
 * names. Binding fetches the entry's shared state, starts a load of the apps, grows the pool of
 * cards and refreshes them; changes in the app catalogue or the connector run the same refresh. A
 * refresh hands name, reason and connected mark to a card, which looks the rest up in the
 * catalogue and sets its control. A click goes the other way: the host opens the app, and its
 * answer is written to the shared refusals, which turn "Connect" into "Retry". The cards read that
 * state, so it must be bound before they are filled.
 */
#include "app/cards/ConnectorCards.h"

#include "app/kit/AppLogoTile.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/state/DesktopConnector.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/PlainTip.h"
#include "core/base/Detach.h"
#include "core/connectors/CatalogApp.h"
#include "core/connectors/ConnectConsent.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/store/AppCatalog.h"
#include "core/store/ConnectedApp.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

// A free function has no tr() of its own, so the translation context is named here. A "%1" in the
// text survives the lookup and is filled in by the caller afterwards.
QString connectorWords(const char* text)
{
    return QCoreApplication::translate("ConnectorCards", text);
}

// The tile as a painted child of the card.
class ConnectorTile final : public QWidget {
public:
    explicit ConnectorTile(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Clicks on the tile fall through to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString name;
    Look look;
    // With the fixed size policy this hint is the tile's exact size. It follows the look, so a new
    // look must be followed by updateGeometry(), as apply() does.
    QSize sizeHint() const override { return {look.px(40), look.px(40)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAppLogoTile(painter, QRectF(rect()), name, look);
    }
};

} // namespace

// --- ConnectorControl ---------------------------------------------------------------

ConnectorControl::ConnectorControl(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

void ConnectorControl::set(Kind kind, const QString& words, bool spinning, const Look& look)
{
    // Refreshes come for many reasons that leave this control as it was; stopping here spares a
    // new layout and repaint. The words are compared with text() because that is where they are
    // kept.
    if (kind == m_kind && words == text() && spinning == m_spinning && look == m_look)
        return;
    m_kind = kind;
    m_spinning = spinning;
    m_look = look;
    setText(words);
    // The two badges are no buttons: they take neither mouse nor Tab focus. Both settings are made
    // on each change, because the same control can go from badge to button and back.
    setAttribute(Qt::WA_TransparentForMouseEvents, kind != Kind::connect);
    setFocusPolicy(kind == Kind::connect ? Qt::TabFocus : Qt::NoFocus);
    updateGeometry();
    update();
}

QSize ConnectorControl::sizeHint() const
{
    // The fonts measured here must be the ones paintEvent() draws with, or the words would not fit
    // their capsule. Rounding up keeps the last fraction of a pixel: words 62.3 wide with a
    // padding of 24 give 87, not 86.
    if (m_kind == Kind::connected) {
        const QFontMetricsF metrics(cardFont(m_look, 14, QFont::Medium));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(24))),
                int(std::ceil(metrics.height() + m_look.pt(12)))};
    }
    const QFontMetricsF metrics(m_look.font(13));
    // The width counts the words even while the spinner replaces them, so the button does not
    // change size when connecting starts or ends.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(26))), m_look.px(32)};
}

void ConnectorControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    Capsule::add(capsule, box);
    switch (m_kind) {
    case Kind::connected:
        painter.fillPath(capsule, m_look.statusWash(m_look.working));
        painter.setFont(cardFont(m_look, 14, QFont::Medium));
        painter.setPen(m_look.success());
        painter.drawText(box, Qt::AlignCenter, text());
        return;
    case Kind::comingSoon:
        painter.fillPath(capsule, m_look.wash());
        painter.setFont(m_look.font(13));
        painter.setPen(m_look.ink(0.4));
        painter.drawText(box, Qt::AlignCenter, text());
        return;
    case Kind::connect:
        break;
    }
    painter.fillPath(capsule, m_look.wash());
    const qreal line = m_look.pt(1);
    QPainterPath edge;
    // A pen paints half its width on either side of the path. Moving the path in by half a line
    // keeps the whole stroke inside the widget, where it would otherwise be cut off.
    const QRectF inner = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    Capsule::add(edge, inner);
    painter.setPen(QPen(m_look.ink(0.15), line));
    painter.drawPath(edge);
    if (m_spinning) {
        // A small spinner: an arc in ink.
        const qreal d = m_look.pt(14);
        const QRectF ring(box.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
        painter.setPen(QPen(m_look.ink(0.6), m_look.pt(1.5), Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counted from three o'clock, and a negative span
        // runs clockwise. The arc therefore goes from twelve o'clock round to nine and leaves the
        // last quarter open.
        painter.drawArc(ring, 90 * 16, -270 * 16);
        return;
    }
    // Only the words fade, as the capsule and its edge are already painted. The spinner has
    // returned before this, so it keeps its full strength although its button is disabled too.
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.setFont(m_look.font(13));
    painter.setPen(m_look.ink());
    painter.drawText(box, Qt::AlignCenter, text());
}

// --- ConnectorCard ---------------------------------------------------------------------

ConnectorControl::Kind ConnectorCard::controlFor(bool connected, bool comingSoon)
{
    // Connected wins over coming soon, so an app that is both shows the "Connected" badge.
    if (connected)
        return ConnectorControl::Kind::connected;
    return comingSoon ? ConnectorControl::Kind::comingSoon : ConnectorControl::Kind::connect;
}

std::optional<QString> ConnectorCard::toolLine(qint64 count)
{
    // A negative count is treated like 0 and gives no line.
    if (count <= 0)
        return std::nullopt;
    if (count == 1)
        return connectorWords("1 tool");
    return connectorWords("%1 tools").arg(count);
}

// The owner must be a ConnectorCards, since refused() and connectNow() cast it without a check,
// and it must outlive this widget. Texts, fonts and scaled sizes are left to apply(), because they
// depend on a look that is not known yet.
ConnectorCard::ConnectorCard(Card& owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);
    auto* row = new QHBoxLayout;
    m_tile = new ConnectorTile(m_shell);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    m_title = new CardText(m_shell);
    m_title->setOneLine();
    m_reason = new CardText(m_shell);
    m_reason->setOneLine();
    m_tools = new CardText(m_shell);
    m_tools->setOneLine();
    words->addWidget(m_title);
    words->addWidget(m_reason);
    words->addWidget(m_tools);
    row->addLayout(words, 1);
    m_control = new ConnectorControl(m_shell);
    row->addWidget(m_control, 0, Qt::AlignVCenter);
    connect(m_control, &QAbstractButton::clicked, this, &ConnectorCard::connectNow);
    // The row has to stay the first item of the shell's column: apply() finds it there by index to
    // set its spacing.
    m_shell->column()->addLayout(row);
}

// Reads the state of the owner, which exists only after its first bind. Names are matched exactly
// as the request spells them.
bool ConnectorCard::refused() const
{
    auto* cards = static_cast<ConnectorCards*>(&m_owner);
    return cards->state().refused.contains(m_name);
}

void ConnectorCard::set(const QString& name, const std::optional<QString>& reason, bool markedConnected,
                        const Look& look)
{
    m_name = name;
    m_reasonGiven = reason;
    m_marked = markedConnected;
    m_look = look;
    // Runs even when the arguments are the same as before, because the catalogue, the connector or
    // the refusals may have changed in the meantime.
    apply();
}

void ConnectorCard::apply()
{
    const Look& look = m_look;
    const AppCatalog& catalog = m_owner.host().apps;
    const std::optional<CatalogApp> entry = catalog.catalogApp(m_name);
    const QString title = entry ? entry->title : m_name;
    // Either source is enough: the request's own mark or the catalogue.
    const bool connected = m_marked || catalog.isAppConnected(m_name);
    const std::optional<QString>& connecting = m_owner.host().connector.connecting();
    qint64 tools = 0;
    // The first connected app with this name, in any case, gives the count. Without one it stays
    // 0, so a card connected only by the request's mark shows no tool line.
    for (const ConnectedApp& app : catalog.apps()) {
        if (app.name.compare(m_name, Qt::CaseInsensitive) == 0 && app.status == u"connected") {
            tools = app.toolCount;
            break;
        }
    }
    // A given reason wins even if it is empty, which hides the line; the catalogue's summary steps
    // in only when none was given.
    const QString reason = m_reasonGiven ? *m_reasonGiven : entry ? entry->summary : QString();

    m_shell->setLook(look);
    if (QLayout* row = m_shell->column()->itemAt(0)->layout())
        row->setSpacing(look.px(12));
    auto* tile = static_cast<ConnectorTile*>(m_tile);
    tile->name = title;
    tile->look = look;
    tile->updateGeometry();
    tile->update();
    m_title->set(title, cardFont(look, 13, QFont::Medium, -0.08), look.ink());
    m_title->setFixedLineHeight(look.pt(18));
    m_reason->set(reason, cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.6));
    m_reason->setFixedLineHeight(look.pt(18));
    m_reason->setToolTip(plainToolTip(reason));
    m_reason->setVisible(!reason.isEmpty());
    const std::optional<QString> line = connected ? toolLine(tools) : std::nullopt;
    m_tools->set(line.value_or(QString()), look.font(12), look.ink(0.4));
    m_tools->setFixedLineHeight(look.pt(16));
    m_tools->setVisible(line.has_value());

    const ConnectorControl::Kind kind = controlFor(connected, catalog.isAppComingSoon(m_name));
    const bool wasRefused = refused();
    QString words;
    switch (kind) {
    case ConnectorControl::Kind::connected:
        words = ConnectWords::connected();
        m_control->setAccessibleName(words);
        break;
    case ConnectorControl::Kind::comingSoon:
        words = AppsComingSoon::label();
        m_control->setAccessibleName(connectorWords("%1 is coming soon").arg(title));
        break;
    case ConnectorControl::Kind::connect:
        words = wasRefused ? ConnectWords::retry() : ConnectWords::connect();
        m_control->setAccessibleName(wasRefused ? ConnectWords::retry()
                                                : connectorWords("Connect %1").arg(m_name));
        break;
    }
    // The spinner belongs to the one card whose name is being connected; with nothing connecting,
    // the empty optional equals no name.
    m_control->set(kind, words, kind == ConnectorControl::Kind::connect && connecting == m_name, look);
    // While any connector is connecting, the controls of all cards are disabled, not just the
    // spinning one.
    m_control->setEnabled(!connecting.has_value());
}

void ConnectorCard::connectNow()
{
    auto* cards = static_cast<ConnectorCards*>(&m_owner);
    // This method is public and can be called without the button, so the disabled control alone
    // would not stop a second attempt.
    if (m_owner.host().connector.connecting())
        return;
    std::shared_ptr<ConnectorCards::State> state = cards->sharedState();
    QPointer<CardViewState> states(&m_owner.viewState());
    const QString name = m_name;
    const QString entry = m_owner.entryId();
    // The answer may come after this card is gone or has been given another name. The callback
    // therefore holds copies of the name and entry, shares ownership of the state and watches the
    // view state through a QPointer, and must not capture this.
    m_owner.host().opens.app(name, [state, states, name, entry](bool refused) {
        if (refused)
            state->refused.insert(name);
        else
            state->refused.remove(name);
        if (states)
            states->touch(entry);
    });
}

// --- ConnectorCards --------------------------------------------------------------------

ConnectorCards::ConnectorCards(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // These four signals cover what apply() reads from outside the card. One may arrive before the
    // first bind, which refresh() allows for.
    host.apps.onAppsChanged(this, [this] { refresh(); });
    host.apps.onCatalogChanged(this, [this] { refresh(); });
    host.apps.onAppsComingSoonChanged(this, [this] { refresh(); });
    connect(&host.connector, &DesktopConnector::connectingChanged, this, [this] { refresh(); });
}

void ConnectorCards::bind(const QString& entryId, const QString&, const ChatRow::Connectors& card, const Look& look)
{
    m_card = card;
    m_state = viewState().get<State>(entryId, version());
    // A bind made just for measuring starts no load and leaves the flag unset, so the first real
    // bind still does it. The flag is set before the load begins, so binding the entry again
    // meanwhile does not start another.
    if (!m_state->loaded && !isMeasuring()) {
        m_state->loaded = true;
        runDetached(host().apps.loadApps(true));
    }
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setSpacing(look.px(8));
    // The pool only grows. Going from three names to two keeps the third card, hidden by
    // refresh(), ready for a later bind.
    while (m_cards.size() < card.names.size()) {
        auto* one = new ConnectorCard(*this, this);
        column->addWidget(one);
        m_cards.append(one);
    }
    refresh();
}

QList<ConnectorCard*> ConnectorCards::cards() const
{
    QList<ConnectorCard*> shown;
    // Stops at the shorter of the two lists, so spare hidden cards are left out: three cards and
    // two names give the first two.
    for (qsizetype i = 0; i < m_cards.size() && i < m_card.names.size(); ++i)
        shown.append(m_cards[i]);
    return shown;
}

void ConnectorCards::refresh()
{
    if (!m_state)
        return;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const bool used = i < m_card.names.size();
        m_cards[i]->setVisible(used);
        // The request carries one reason and one connected mark, which go to each card alike.
        if (used)
            m_cards[i]->set(m_card.names[i], m_card.reason, m_card.connected, look());
    }
    contentChanged();
}

Card::Spoken ConnectorCards::spoken() const
{
    // What each card shows: the connector's title, why it is asked for, and
    // where it stands ("Connected", "Coming soon", or nothing while it
    // waits to be connected).
    QStringList names;
    QStringList states;
    QString reason;
    for (const ConnectorCard* card : cards()) {
        names.append(card->title()->text());
        // isVisibleTo() asks whether the line would show if its card did, so the reason is found
        // even while the card itself is not on screen. The first one found speaks for all.
        if (reason.isEmpty() && card->reason()->isVisibleTo(card))
            reason = card->reason()->text();
        if (card->control()->kind() != ConnectorControl::Kind::connect)
            states.append(names.size() > 1 || cards().size() > 1 ? card->title()->text() + u' ' + card->control()->text()
                                                                  : card->control()->text());
    }
    // Where each stands is part of the name: it comes with the apps,
    // loaded as the card shows, which is no news to announce.
    QString name = connectorWords("Connect %1").arg(names.join(QStringLiteral(", ")));
    if (!reason.isEmpty())
        name += u": " + reason;
    if (!states.isEmpty())
        name += u", " + states.join(QStringLiteral(", "));
    return {name, {}};
}

} // namespace pelmar

#include "moc_ConnectorCards.cpp"
