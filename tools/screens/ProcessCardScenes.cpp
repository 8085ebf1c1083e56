/*
 * Stages the cards an agent can post in a chat: handoffs to the user, purchases and products. A
 * scene opens the first demo persona's chat, builds a message as JSON and hands it to
 * processScenesArrive, which turns it into an entry and writes it to the ChatBook. A card view can
 * be looked up in the window only after that, so scenes that open a chooser or a sheet do so last.
 * The message holds what the card offers, while the entry's extra fields hold how far it has got,
 * such as purchaseState or boxResolution.
 */
#include "Scenes.h"

#include "app/cards/ProductsCardView.h"
#include "app/cards/PurchaseCardView.h"
#include "app/chat/ChatPane.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/agents/Entry.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/CardAnswers.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSON.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

namespace pelmar::screens {

namespace {

void processScenesOpen(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    // at(0) needs a demo with at least one persona. The selection follows the sign-in's 500 ms,
    // and the 800 ms after it let the chat pane come up, which processScenesAgent looks for.
    stage.context().window().select(DemoData::personas().at(0).id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
}

QString processScenesAgent(Stage& stage)
{
    // Asks the chat pane itself which agent it shows, so that posts go to the chat in view.
    // Without a pane the id is empty, which processScenesArrive takes as nothing to do.
    auto* pane = stage.window().findChild<ChatPane*>();
    return pane ? pane->agentId() : QString();
}

// Appends agent posts to the open chat, newest last; each post is its
// message and the fields of its entry.
void processScenesArrive(Stage& stage, const QList<std::pair<JSON, JSON>>& posts)
{
    const QString agentId = processScenesAgent(stage);
    if (agentId.isEmpty())
        return;
    ChatBook& chats = stage.context().chats();
    // The posts are added to a local list, and the whole list goes back in one setTranscript call
    // below, so the entries already in the chat have to be part of it.
    QList<Entry> entries = chats.transcript(agentId);
    // Read once, so posts that arrive together share one timestamp and their order rests on their
    // place in the list.
    const double now = stage.context().clock().nowMs();
    for (const auto& [message, extra] : posts) {
        // The number in the id is the length of the list so far: on a transcript of 5 entries the
        // first post becomes process-scene-5 and the second process-scene-6. This keeps ids apart
        // across several calls as well, as long as the transcript doesn't shrink.
        JSON raw = JSON::object({{"id", QStringLiteral("process-scene-%1").arg(entries.size())},
                                 {"kind", "send-message"},
                                 {"timestampMs", now},
                                 {"author", JSON::object({{"id", agentId}, {"name", "Agent"}})},
                                 {"message", message}});
        // The extra fields are laid over the finished entry at its top level, next to "message"
        // and not inside it. An empty object adds nothing, and a value that isn't an object is
        // passed over.
        if (const JSON::Object* fields = extra.objectPtr())
            for (const QString& key : fields->keys())
                raw = raw.setting(key, *fields->find(key));
        // A post that can't be read as an entry is left out without a word, so a scene that lacks
        // its card may have a wrong field in its JSON.
        if (std::optional<Entry> entry = Entry::fromJSON(raw))
            entries.append(*entry);
    }
    chats.setTranscript(agentId, entries, false);
    stage.advance(std::chrono::milliseconds(900));
}

// A made-up sign-in page, as a computer's screen snapshot.
QString processScenesSnapshot()
{
    // The format has no alpha, and the gradient below covers the full 800 by 500, so the image
    // needs no fill first.
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 500);
    sky.setColorAt(0, QColor(236, 241, 248));
    sky.setColorAt(1, QColor(214, 224, 238));
    painter.fillRect(image.rect(), sky);
    painter.fillRect(QRect(0, 0, 800, 44), QColor(38, 52, 84));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    // Centred across the page: (800 - 300) / 2 = 250. The fields and the button start at 280 and
    // are 240 wide, which leaves 30 on both sides of the panel.
    painter.drawRoundedRect(QRect(250, 110, 300, 280), 14, 14);
    painter.setBrush(QColor(226, 230, 238));
    painter.drawRoundedRect(QRect(280, 190, 240, 34), 6, 6);
    painter.drawRoundedRect(QRect(280, 240, 240, 34), 6, 6);
    painter.setBrush(QColor(37, 90, 147));
    painter.drawRoundedRect(QRect(280, 300, 240, 38), 8, 8);
    // The shapes above were drawn with no pen, but text is drawn with the pen, so without this
    // line the heading would not show.
    painter.setPen(QColor(29, 29, 31));
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(250, 130, 300, 40), Qt::AlignCenter, QStringLiteral("Northbank"));
    // Ends the painting before the writer reads the image.
    painter.end();
    QByteArray bytes;
    // Writes into bytes, which has to outlive the buffer; the result is an inline data URL, so the
    // snapshot needs no network.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

JSON processScenesCard(const char* id, const char* brand, const char* last4, const char* name = nullptr)
{
    JSON::Object card{{"id", id}, {"brand", brand}, {"last4", last4}};
    // A card without a name gets no "name" key at all, not a null one.
    if (name)
        card.insert("name", name);
    return JSON(card);
}

JSON processScenesPurchase(JSON::Object extra)
{
    JSON::Object purchase{{"merchant", "Northwind Outfitters"},
                          {"domain", "northwind.example"},
                          {"total", "$184.20"},
                          {"url", "https://northwind.example/checkout"},
                          {"items", JSON::array({JSON::object({{"name", "Merino hiking socks"}, {"quantity", 3}}),
                                                 JSON::object({{"name", "Trail running shoes"}, {"quantity", 1}})})}};
    // The scene's fields go in after the defaults. The flight scene counts on this: it gives its
    // own domain, a total of $412.80 in place of $184.20 and an empty item list.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        purchase.insert(it->key, it->value);
    return JSON::object({{"type", "purchase"}, {"purchase", JSON(purchase)}});
}

JSON processScenesProducts()
{
    // The link, the domain and the description are the same for all products; the rest comes from
    // the arguments. The ** in the description is markup inside the text, so it puts the card's
    // handling of bold words in the picture.
    auto product = [](const char* title, const char* price, const char* listPrice, double rating, int reviews,
                      const char* seller) {
        JSON::Object object{{"title", title},
                            {"url", "https://northwind.example/p/1"},
                            {"domain", "northwind.example"},
                            {"price", price},
                            {"seller", seller},
                            {"description", "Breathable mesh upper, a **cushioned** sole for long days, and a "
                                            "grippy outsole that holds on wet rock. Runs true to size; most "
                                            "people keep their usual size. Free returns within 30 days."},
                            {"rating", rating},
                            {"reviewCount", reviews}};
        // Without a list price the key is left out, as for the rain shell and the socks, so the
        // grid mixes products with and without one.
        if (listPrice)
            object.insert("listPrice", listPrice);
        return JSON(object);
    };
    return JSON::object(
        {{"type", "products"},
         {"products", JSON::array({product("Trail running shoes, men's", "$129.00", "$150.00", 4.6, 1284, "Northwind"),
                                   product("Lightweight rain shell", "$89.00", nullptr, 4.2, 311, "Harbor Gear"),
                                   product("Merino hiking socks, 3 pairs", "$36.00", nullptr, 4.8, 2290, "Northwind"),
                                   product("Insulated water bottle, 750 ml", "$24.50", "$29.00", 3.9, 86,
                                           "Summit Supply")})}});
}

QWidget* processScenesChooser(Stage& stage)
{
    // A shot function gets just the stage, so the card is looked up again here. With no card or no
    // open chooser the shot falls back to the whole window.
    auto* card = stage.window().findChild<PurchaseCardView*>();
    return card && card->chooserPopup() ? card->chooserPopup() : static_cast<QWidget*>(&stage.window());
}

} // namespace

QList<Scene> processCardScenes()
{
    return {
        {"cards-handoff-waiting", [](Stage& s) {
             processScenesOpen(s);
             const QString agentId = processScenesAgent(s);
             // The computer's handoff and the post below are tied by the id "r1": requestId here,
             // boxRequestId there. The handoff is applied first, so it is already known when the
             // post arrives. Change both ids together.
             s.context().link().apply(BackendEvent::Computer{JSON::object(
                 {{"agentId", agentId},
                  {"state", "running"},
                  {"handoff", JSON::object({{"requestId", "r1"},
                                            {"instruction", "Sign in to your Northbank account, then press I'm done."},
                                            {"snapshotDataUrl", processScenesSnapshot()}})}})});
             processScenesArrive(s, {{JSON::object({{"type", "text"}, {"content", "Sign in to the bank"}}),
                                      JSON::object({{"boxRequestId", "r1"}})}});
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        {"cards-handoff-answered", [](Stage& s) {
             processScenesOpen(s);
             // No computer event is needed here: the posts carry their own boxResolution, one
             // replied and one dismissed, so both outcomes are in one picture.
             processScenesArrive(
                 s, {{JSON::object({{"type", "text"}, {"content", "Approve the sign-in on your phone."}}),
                      JSON::object({{"boxRequestId", "r1"}, {"boxResolution", "replied"}})},
                     {JSON::object({{"type", "text"}, {"content", "Solve the captcha on the booking page."}}),
                      JSON::object({{"boxRequestId", "r2"}, {"boxResolution", "dismissed"}})}});
         }, {}},
        {"cards-purchase-chooser", [](Stage& s) {
             processScenesOpen(s);
             processScenesArrive(
                 s, {{processScenesPurchase({{"test", true},
                                             {"cards", JSON::array({processScenesCard("pm_1", "visa", "4242"),
                                                                    processScenesCard("pm_2", "mastercard", "5454"),
                                                                    processScenesCard("pm_3", "amex", "0005",
                                                                                      "Work card")})}}),
                      JSON::object({})}});
             // The view exists only once the post has been laid out, so the lookup has to follow
             // processScenesArrive. If there is none, the picture is of the chat as it is.
             if (auto* card = s.window().findChild<PurchaseCardView*>())
                 card->openChooser();
             s.settle();
         }, {}},
        {"cards-purchase-chooser-open", [](Stage& s) {
             processScenesOpen(s);
             processScenesArrive(
                 s, {{processScenesPurchase({{"cards", JSON::array({processScenesCard("pm_1", "visa", "4242"),
                                                                    processScenesCard("pm_2", "mastercard", "5454"),
                                                                    processScenesCard("pm_3", "amex", "0005",
                                                                                      "Work card")})}}),
                      JSON::object({})}});
             if (auto* card = s.window().findChild<PurchaseCardView*>()) {
                 // The pick is stored under the entry's id, and before the chooser opens, so that
                 // the chooser is built with pm_2 already chosen and not the first card.
                 s.context().cards().pickPurchaseCard(card->entryId(), QStringLiteral("pm_2"));
                 card->openChooser();
             }
             s.settle();
         }, processScenesChooser},
        {"cards-purchase-approving", [](Stage& s) {
             processScenesOpen(s);
             // From here on the purchase holds a single "card" in place of the "cards" to choose
             // from, and the entry's purchaseState sets the stage it has reached.
             processScenesArrive(
                 s, {{processScenesPurchase({{"card", JSON::object({{"brand", "visa"}, {"last4", "4242"}})}}),
                      JSON::object({{"purchaseState", "approving"},
                                    {"purchaseActionUrl", "https://link.example/approve/abc"}})}});
         }, {}},
        {"cards-purchase-ordered", [](Stage& s) {
             processScenesOpen(s);
             processScenesArrive(
                 s, {{processScenesPurchase({{"card", JSON::object({{"brand", "mastercard"}, {"last4", "5454"}})}}),
                      JSON::object({{"purchaseState", "ordered"}, {"purchaseOrder", "NW-20931"}})}});
         }, {}},
        {"cards-purchase-flight", [](Stage& s) {
             processScenesOpen(s);
             const JSON flight = JSON::object({{"offerId", "off_1"},
                                               {"route", "San Francisco \u2192 New York"},
                                               {"airline", "Delta Air Lines"},
                                               {"date", "Fri, Oct 16"},
                                               {"depart", "8:00 AM"},
                                               {"arrive", "4:35 PM"},
                                               {"stops", "Nonstop"},
                                               {"total", "$412.80"}});
             processScenesArrive(
                 s, {{processScenesPurchase({{"flight", flight},
                                             {"domain", "delta.example"},
                                             {"total", "$412.80"},
                                             {"items", JSON::array({})},
                                             {"card", JSON::object({{"brand", "visa"}, {"last4", "4242"}})}}),
                      JSON::object({{"purchaseState", "approved"}, {"purchaseStep", "verify"}})}});
         }, {}},
        {"cards-products-grid", [](Stage& s) {
             processScenesOpen(s);
             processScenesArrive(s, {{processScenesProducts(), JSON::object({{"productsBought", JSON::array({2})}})}});
         }, {}},
        {"cards-products-list", [](Stage& s) {
             // Resized before the chat is opened, so the card is laid out in the narrow window
             // from the start.
             s.window().resize(640, 760);
             processScenesOpen(s);
             // productsBuying is a single number, while productsBought in the grid scene is a
             // list.
             processScenesArrive(s, {{processScenesProducts(), JSON::object({{"productsBuying", 1}})}});
         }, {}},
        {"cards-product-sheet", [](Stage& s) {
             processScenesOpen(s);
             processScenesArrive(s, {{processScenesProducts(), JSON::object({})}});
             // first() must not be called on an empty list, hence the check on the tiles as well
             // as on the card.
             if (auto* card = s.window().findChild<ProductsCardView*>(); card && !card->tiles().isEmpty())
                 card->open(card->tiles().first()->product());
             s.settle();
         }, {}},
        // In the smallest window: the sheet takes the window less its
        // margins, the picture beside the words smaller, close and Buy in
        // sight.
        {"cards-product-sheet-512", [](Stage& s) {
             s.window().resize(512, 520);
             processScenesOpen(s);
             processScenesArrive(s, {{processScenesProducts(), JSON::object({})}});
             if (auto* card = s.window().findChild<ProductsCardView*>(); card && !card->tiles().isEmpty())
                 card->open(card->tiles().first()->product());
             s.settle();
         }, {}},
    };
}

} // namespace pelmar::screens
