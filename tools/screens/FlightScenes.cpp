/*
 * These scenes cover a flight's way through the app: offers with airline logos, cards asking for
 * the travellers, the sheet and calendar for filling them in, and the checkout block. Cards and
 * offers go through the chat as decoded posts, while the sheet is presented over the window from a
 * card built by hand and the checkout blocks sit on a panel made for the scene. The calendar
 * scenes build on the sheet, which builds on the open chat. The logo scene has to swap the logo
 * fetcher before the chat opens.
 */
#include "Scenes.h"

#include "app/chat/ChatPane.h"
#include "app/flights/private/DesktopCalendar.h"
#include "app/flights/private/DesktopDayRow.h"
#include "app/flights/DesktopFlightCheckoutBlock.h"
#include "app/flights/private/DesktopTravellerGroup.h"
#include "app/flights/private/DesktopTravellersSheet.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/Pictures.h"
#include "app/state/RemoteLogos.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/ChatBook.h"
#include "core/wire/JSON.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

namespace pelmar::screens {

namespace {

// Leaves the first persona's chat open, which flightScenesArrive and flightScenesSheet rely on to
// find the agent.
void flightScenesOpen(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().window().select(DemoData::personas().at(0).id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
}

// Appends agent posts to the open chat; `extras` go on each entry itself.
void flightScenesArrive(Stage& stage, const QList<std::pair<JSON, JSON>>& posts)
{
    auto* pane = stage.window().findChild<ChatPane*>();
    if (!pane)
        return;
    ChatBook& chats = stage.context().chats();
    const QString agentId = pane->agentId();
    QList<Entry> entries = chats.transcript(agentId);
    const double now = stage.context().clock().nowMs();
    for (const auto& [message, extras] : posts) {
        // The id uses the list's current length, so posts added by one call get different ids as
        // each is appended.
        JSON raw = JSON::object({{"id", QStringLiteral("flight-scene-%1").arg(entries.size())},
                                 {"kind", "send-message"},
                                 {"timestampMs", now},
                                 {"author", JSON::object({{"id", agentId}, {"name", "Agent"}})},
                                 {"message", message}});
        // Extras that aren't a JSON object add nothing. Fields of an object go on the entry next
        // to "message": passengersState, for one, is not part of the flight request.
        if (const JSON::Object* fields = extras.objectPtr()) {
            for (const QString& key : fields->keys())
                raw = raw.setting(key, *fields->find(key));
        }
        // A post that can't be decoded is left out and the others still arrive.
        if (std::optional<Entry> entry = Entry::fromJSON(raw))
            entries.append(*entry);
    }
    chats.setTranscript(agentId, entries, false);
    stage.advance(std::chrono::milliseconds(900));
}

JSON flightScenesRequest(const JSON& flight)
{
    return JSON::object({{"type", "flight-passengers"}, {"flight", flight}});
}

// The demo's flight with three seats, one of them a child's.
JSON flightScenesThreeSeats()
{
    // Replaces only the passengers of the demo offer, so every other detail of the flight stays
    // the same as in the cards with the plain offer.
    return DemoData::flightOffer().setting(
        QStringLiteral("passengers"),
        JSON::array({JSON::object({{"id", "pas_1"}, {"type", "adult"}}), JSON::object({{"id", "pas_2"}, {"type", "adult"}}),
                     JSON::object({{"id", "pas_3"}, {"type", "child"}})}));
}

// Builds the card without going through the chat. The prefill holds one person for three seats,
// and only a name and an email for that one, so the sheet starts out incomplete on purpose of the
// scenes that send it.
FlightPassengersCard flightScenesSheetCard()
{
    Entry entry{QStringLiteral("flight-scene-sheet"), QStringLiteral("send-message"), JSON::object({})};
    const JSON message = flightScenesRequest(flightScenesThreeSeats())
                             .setting(QStringLiteral("prefill"),
                                      JSON::array({JSON::object({{"given_name", "Ann"},
                                                                 {"family_name", "Lee"},
                                                                 {"email", "ann.lee@example.com"}})}));
    // If the message can't be read as a card, an empty card is used, so the sheet is still
    // presented.
    return FlightPassengersCard::fromJSON(message, entry).value_or(FlightPassengersCard());
}

// The sheet over the chat, its first traveller's problem showing.
DesktopTravellersSheet* flightScenesSheet(Stage& stage)
{
    flightScenesOpen(stage);
    auto* pane = stage.window().findChild<ChatPane*>();
    AppContext& context = stage.context();
    // The id is the same one the card's entry carries in flightScenesSheetCard; keep the two
    // equal. Without a chat pane the agent id is empty.
    DesktopTravellersLayer* layer = DesktopTravellersLayer::present(
        {context.cards(), context.theme(), context.clock(), context.logos(), context.flags()}, &stage.window(),
        QStringLiteral("flight-scene-sheet"), pane ? pane->agentId() : QString(), flightScenesSheetCard());
    stage.settle();
    // Null when no layer was presented, so each caller checks before using the sheet.
    return layer ? layer->sheet() : nullptr;
}

// The birth-date calendar of the first traveller, open.
DesktopDayRow* flightScenesBirthCalendar(Stage& stage)
{
    // Set before the sheet is built, so neither the sheet nor the calendar is pictured halfway
    // through an animation.
    stage.context().theme().setReduceMotion(true);
    DesktopTravellersSheet* sheet = flightScenesSheet(stage);
    // first() below needs at least one traveller group.
    if (!sheet || sheet->groups().isEmpty())
        return nullptr;
    DesktopDayRow* row = sheet->groups().first()->bornRow();
    row->open();
    // Lets the popup finish opening before a caller works with its calendar or it is pictured.
    stage.settle();
    return row;
}

// A made-up logo for each demo airline, with transparent margins the
// fetcher crops.
QImage flightScenesLogo(const QString& code)
{
    // The canvas is transparent and the drawing keeps to the box, leaving 20 pixels free at the
    // left and right and 10 at the top and bottom.
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(20, 10, 120, 100);
    if (code == u"DL") {
        // The tip is at (80, 10) and the base runs from (20, 110) to (140, 110).
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(200, 16, 46));
    } else if (code == u"AS") {
        painter.setBrush(QColor(1, 66, 106));
        painter.setPen(Qt::NoPen);
        // Taking 10 off each side makes the box 100 by 100, so the ellipse comes out as a circle.
        painter.drawEllipse(box.adjusted(10, 0, -10, 0));
    } else if (code == u"F9") {
        painter.setBrush(QColor(0, 104, 71));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, 18, 18);
    } else {
        // Any other code ends up here. The box is cut to a height of 60 and its corners have a
        // radius of 30, which makes a pill; a disc 36 wide sits at its centre.
        painter.setBrush(QColor(48, 68, 155));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box.adjusted(0, 20, 0, -20), 30, 30);
        painter.setBrush(QColor(255, 191, 39));
        painter.drawEllipse(QRectF(box.center() - QPointF(18, 18), QSizeF(36, 36)));
    }
    // The shapes above may have left the painter without a pen, and text is drawn with the pen, so
    // it has to be set again here.
    painter.setPen(code == u"DL" ? QColor(Qt::black) : QColor(Qt::white));
    QFont font;
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    // Moving the top down by 30 shifts the middle of the text from 60 to 75, where the triangle is
    // wide enough to carry the letters.
    painter.drawText(box.adjusted(0, 30, 0, 0), Qt::AlignCenter, code);
    return image;
}

// The fetcher the logo scene uses: its disk cache holds a logo for each of
// the demo's airline addresses, as a launch after downloading them would.
RemoteLogos& flightScenesLogos()
{
    // Built once, on first use, and shared by later calls. Nothing here deletes the fetcher, so
    // the pointer given to the context stays valid after the scene, and the folder and picture
    // store it uses are static for the same reason.
    static RemoteLogos* logos = [] {
        static QTemporaryDir folder;
        static Pictures pictures(nullptr);
        auto* made = new RemoteLogos(pictures, RemoteLogos::Options{folder.filePath(QStringLiteral("airline-logos"))});
        // Saving an image doesn't create missing folders, so the cache folder has to exist first.
        QDir().mkpath(made->folder());
        for (const char* code : {"DL", "AS", "F9", "WN"}) {
            // The file's place in the cache is worked out from this address, so it must match the
            // "logo" in flightScenesOffer character for character. A code used there but absent
            // from this list would find no file in the cache.
            const QString address = QStringLiteral("https://images.example/airlines/%1.png").arg(QLatin1String(code));
            flightScenesLogo(QLatin1String(code)).save(made->filePath(address), "PNG");
        }
        return made;
    }();
    return *logos;
}

// The airline code serves only to build the logo address; the name shown is a separate argument.
// The duration is the same for every offer.
JSON flightScenesOffer(const char* airline, const char* code, const char* price, const char* depart,
                       const char* arrive, const char* stops)
{
    return JSON::object({{"airline", airline},
                         {"logo", QStringLiteral("https://images.example/airlines/%1.png").arg(QLatin1String(code))},
                         {"price", price},
                         {"depart", depart},
                         {"arrive", arrive},
                         {"duration", "2h 40m"},
                         {"stops", stops}});
}

} // namespace

QList<Scene> flightScenes()
{
    return {
        {"flights-traveller-card-open", [](Stage& s) {
             flightScenesOpen(s);
             // Two open cards: the demo offer with a note about the fare, and the three-seat
             // flight with no extra fields.
             flightScenesArrive(
                 s, {{flightScenesRequest(DemoData::flightOffer()),
                      JSON::object({{"passengersNote", "The fare went up by $12 since we spoke; it still fits the budget."}})},
                     {flightScenesRequest(flightScenesThreeSeats()), JSON::object({})}});
         }, {}},
        {"flights-traveller-card-saved", [](Stage& s) {
             flightScenesOpen(s);
             // Both cards are saved, but only the first says who travels; the second has no names
             // and also turns off the flight's "test" flag.
             flightScenesArrive(s, {{flightScenesRequest(DemoData::flightOffer()),
                                     JSON::object({{"passengersState", "saved"},
                                                   {"passengersNames", JSON::array({"Ann Lee", "Bo Lee"})}})},
                                    {flightScenesRequest(DemoData::flightOffer().setting(QStringLiteral("test"), false)),
                                     JSON::object({{"passengersState", "saved"}})}});
         }, {}},
        {"flights-traveller-card-canceled", [](Stage& s) {
             flightScenesOpen(s);
             // The change is part of the flight, inside the message, while the canceled state
             // belongs to the entry around it.
             flightScenesArrive(s, {{flightScenesRequest(DemoData::flightOffer().setting(
                                         QStringLiteral("changed"), "The departure moved to 3:10 PM.")),
                                     JSON::object({{"passengersState", "canceled"}})}});
         }, {}},
        {"flights-sheet", [](Stage& s) {
             if (DesktopTravellersSheet* sheet = flightScenesSheet(s)) {
                 // Sent while the first traveller has only a name and an email and the other two
                 // seats have nothing, so the sheet has problems to show.
                 sheet->send();
                 s.settle();
             }
         }, {}},
        // In the smallest window: the sheet takes the window less its
        // margins, its close button and "Continue" in sight, the groups
        // scrolled to the first problem.
        {"flights-sheet-512", [](Stage& s) {
             // The resize comes first, so the sheet is fitted to the small window when it is
             // presented.
             s.window().resize(512, 520);
             if (DesktopTravellersSheet* sheet = flightScenesSheet(s)) {
                 sheet->send();
                 s.settle();
             }
         }, {}},
        {"flights-birth-calendar", [](Stage& s) { flightScenesBirthCalendar(s); },
         [](Stage& s) -> QWidget* {
             // The layer is looked up from the window, as the row returned while preparing the
             // scene isn't passed on. With no layer or no traveller there is no popup to give, and
             // the answer is null.
             auto* layer = DesktopTravellersLayer::current(&s.window());
             if (!layer || layer->sheet()->groups().isEmpty())
                 return nullptr;
             return layer->sheet()->groups().first()->bornRow()->popup();
         }},
        {"flights-birth-years", [](Stage& s) {
             if (DesktopDayRow* row = flightScenesBirthCalendar(s)) {
                 // This call is all that sets the scene apart from the one before it: the same
                 // open calendar, switched to its choosing state.
                 if (DesktopCalendar* calendar = row->calendar())
                     calendar->setChoosing(true);
                 s.settle();
             }
         },
         [](Stage& s) -> QWidget* {
             auto* layer = DesktopTravellersLayer::current(&s.window());
             if (!layer || layer->sheet()->groups().isEmpty())
                 return nullptr;
             return layer->sheet()->groups().first()->bornRow()->popup();
         }},
        {"flights-checkout", [](Stage& s) {
             flightScenesOpen(s);
             const Look& look = s.context().theme().look();
             // A child of the window, laid over the chat and deleted with the window.
             auto* panel = new QWidget(&s.window());
             panel->setObjectName(QStringLiteral("flightScenesCheckout"));
             // Without this the palette's colour wouldn't be painted and the chat would show
             // through between the blocks.
             panel->setAutoFillBackground(true);
             QPalette palette = panel->palette();
             palette.setColor(QPalette::Window, look.dark ? QColor(44, 44, 46) : QColor(233, 233, 235));
             panel->setPalette(palette);
             auto* column = new QVBoxLayout(panel);
             // Of the panel's 600 pixels, 24 on each side go to the margins, which leaves 552 for
             // the blocks.
             column->setContentsMargins(24, 24, 24, 24);
             column->setSpacing(16);
             std::optional<BookedFlight> flight = BookedFlight::parse(DemoData::flightOffer());
             // The panel hasn't been shown yet, so leaving here keeps it hidden and the scene
             // shows just the chat.
             if (!flight)
                 return;
             auto* plain = new DesktopFlightCheckoutBlock(s.context().logos(), panel);
             // Clearing the travellers on a copy leaves `flight` whole for the second block, which
             // adds names and a change line to it.
             BookedFlight bare = *flight;
             bare.travellers.clear();
             plain->set(bare, look);
             column->addWidget(plain);
             auto* full = new DesktopFlightCheckoutBlock(s.context().logos(), panel);
             flight->travellers = {QStringLiteral("Ann Lee"), QStringLiteral("Bo Lee")};
             flight->changed = QStringLiteral("The airline moved the departure to 3:10 PM; the arrival is now 5:50 PM, "
                                              "40 minutes later than booked.");
             full->set(*flight, look);
             column->addWidget(full);
             // The change line wraps: the height follows the width.
             panel->setGeometry(220, 160, 600, column->totalHeightForWidth(600));
             // A child added to a window that is already visible stays hidden until it is shown,
             // and raise() puts it above the widgets around it.
             panel->show();
             panel->raise();
             s.settle();
         }, {}},
        {"flights-logos", [](Stage& s) {
             // Swapped before the chat opens, so views that take the fetcher while being built get
             // this one.
             s.context().setLogos(&flightScenesLogos());
             flightScenesOpen(s);
             const JSON block = JSON::object(
                 {{"title", "Seattle to Los Angeles"},
                  {"subtitle", "Sat, Oct 10 \u00b7 1 adult"},
                  {"offers", JSON::array({flightScenesOffer("Delta Air Lines", "DL", "$233", "2:30 PM", "5:10 PM", "Nonstop"),
                                          flightScenesOffer("Alaska Airlines", "AS", "$263", "7:05 AM", "9:48 AM", "Nonstop"),
                                          flightScenesOffer("Frontier Airlines", "F9", "$234", "6:00 AM", "8:35 AM", "Nonstop"),
                                          flightScenesOffer("Southwest Airlines", "WN", "$243", "10:15 AM", "3:05 PM",
                                                            "1 stop in Sacramento")})}});
             // The same fenced form as a flights message from an agent: the tag on the first line,
             // then the JSON, then the closing fence on its own line.
             const QString content = QStringLiteral("```pelmar-flights\n") + QString::fromUtf8(block.encodedData())
                 + QStringLiteral("\n```");
             flightScenesArrive(s, {{JSON::object({{"type", "text"}, {"content", content}}), JSON::object({})}});
             // The logos load from the disk cache off the GUI thread.
             for (int i = 0; i < 20; ++i) {
                 // Twenty turns of 20 ms give the loading at least 400 ms of real time, and the
                 // settle in each turn lets logos that have arrived be drawn.
                 QThread::msleep(20);
                 s.settle();
             }
         }, {}},
    };
}

} // namespace pelmar::screens
