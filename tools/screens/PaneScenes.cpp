/*
 * Stages the side pane next to a chat: profile, channels, a group's members and a flight offer.
 * paneOn does the shared part in a fixed order: sign in, select an agent from the roster, open the
 * section, wait for the sidebar. The flight scene starts from that same state, closes the pane and
 * opens it again on a hand-made offer, whose logo is drawn in memory.
 */
#include "Scenes.h"

#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/PaneState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Signs in and selects the first single agent of the demo roster (or the
// group) with the pane open on `section`.
void paneOn(Stage& s, PaneState::Section section, bool group)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
    AppStore& store = s.context().store();
    AgentRoster& roster = s.context().roster();
    // Takes the first agent whose isGroup equals the flag, so false gives a single agent and true
    // a group. With no match the loop ends without a call to select.
    for (const Agent& agent : roster.agents()) {
        if (agent.isGroup == group) {
            s.context().window().select(agent.id, store);
            break;
        }
    }
    s.advance(300ms);
    s.context().pane().open(section, s.context().layout());
    s.advance(2s);
    // The sidebar folds to its rail on the animation clock.
    QElapsedTimer folding;
    folding.start();
    // QElapsedTimer counts real time, so this costs at least 400 ms per scene; events are handled
    // in slices of about 20 ms so that the animation's timers can fire.
    while (folding.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    s.settle();
}

// A made-up airline logo as an inline picture: the marks decode it without
// the network.
QString paneSceneLogo()
{
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the fill is what makes the corners around the disc
    // come out clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 51, 160));
    painter.drawEllipse(QRectF(8, 8, 80, 80));
    painter.setBrush(Qt::white);
    // The bar is centred on the disc: 20 + 56 / 2 = 48 across and 44 + 8 / 2 = 48 down, the middle
    // of a 96 pixel square.
    painter.drawRect(QRectF(20, 44, 56, 8));
    painter.end();
    QByteArray png;
    // The buffer writes straight into png, so png has to be declared first and outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

FlightOffer paneSceneOffer()
{
    FlightLeg out;
    out.from = QStringLiteral("SFO");
    out.to = QStringLiteral("ORD");
    out.carrier = QStringLiteral("United Airlines");
    out.flight = QStringLiteral("UA 1281");
    out.cabin = QStringLiteral("Economy");
    out.duration = QStringLiteral("4h 10m");
    out.depart = QStringLiteral("7:05 AM");
    out.departDay = QStringLiteral("Sat, 12 Jul");
    out.arrive = QStringLiteral("1:15 PM");
    out.arriveDay = QStringLiteral("Sat, 12 Jul");
    // Agrees with the times of the two legs: in at 1:15 PM, out again at 2:25 PM.
    out.layover = QStringLiteral("1h 10m in Chicago");
    // Starts as a copy of the first leg, so the carrier, the cabin and both days carry over; a
    // change to those above reaches this leg too.
    FlightLeg hop = out;
    hop.from = QStringLiteral("ORD");
    hop.to = QStringLiteral("JFK");
    hop.flight = QStringLiteral("UA 512 · operated by Republic");
    hop.duration = QStringLiteral("2h 5m");
    hop.depart = QStringLiteral("2:25 PM");
    hop.arrive = QStringLiteral("5:30 PM");
    FlightLeg back = out;
    back.heading = QStringLiteral("Return · Sun, 20 Jul");
    back.from = QStringLiteral("JFK");
    back.to = QStringLiteral("SFO");
    back.flight = QStringLiteral("UA 2045");
    back.duration = QStringLiteral("6h 35m");
    back.depart = QStringLiteral("9:30 PM");
    back.departDay = QStringLiteral("Sun, 20 Jul");
    back.arrive = QStringLiteral("12:05 AM +1");
    back.arriveDay = QStringLiteral("Mon, 21 Jul");
    FlightOffer offer;
    offer.airline = QStringLiteral("United Airlines");
    offer.from = QStringLiteral("SFO");
    offer.to = QStringLiteral("JFK");
    offer.price = QStringLiteral("$642.30");
    offer.priceNote = QStringLiteral("Total for 1 adult, taxes included");
    offer.date = QStringLiteral("Sat, 12 Jul");
    offer.stops = QStringLiteral("1 stop · ORD");
    offer.duration = QStringLiteral("9h 5m");
    offer.refundable = QStringLiteral("No refund");
    offer.changeable = QStringLiteral("$75 fee");
    offer.bags = QStringLiteral("1 carry-on included");
    offer.soldBy = QStringLiteral("United");
    offer.offerId = QStringLiteral("off_demo");
    offer.logo = paneSceneLogo();
    offer.legs = {out, hop, back};
    return offer;
}

} // namespace

QList<Scene> paneScenes()
{
    return {
        {"pane-profile", [](Stage& s) { paneOn(s, PaneState::Section::profile, false); }, {}},
        {"pane-channels", [](Stage& s) { paneOn(s, PaneState::Section::channels, false); }, {}},
        {"pane-members", [](Stage& s) { paneOn(s, PaneState::Section::computer, true); }, {}},
        {"pane-flight", [](Stage& s) {
             paneOn(s, PaneState::Section::profile, false);
             PaneState& pane = s.context().pane();
             // Read before the pane is closed, then handed on to showFlight; an empty string when
             // nothing is selected.
             const QString agent = s.context().window().selected().value_or(QString());
             pane.close(s.context().layout());
             s.advance(300ms);
             pane.showFlight(QStringLiteral("row:0"), paneSceneOffer(), agent, s.context().layout());
             s.advance(500ms);
         }, {}},
    };
}

} // namespace pelmar::screens
