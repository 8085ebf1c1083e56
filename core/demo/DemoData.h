#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/wire/JSON.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pelmar {

// The scripted world the demo starts from: a small company getting a
// product ready for a Thursday launch, its four agents, their group, their
// chats and, on request, one chat holding a card of every kind the client
// draws. Everything is stamped relative to the moment the world is built,
// so the chats always look recent. Pure values: nothing here keeps state.
namespace DemoData {

// The moment `minutes` before `nowMs`, in whole milliseconds.
double stamp(double minutes, double nowMs);

// The demo roster and each agent's chat, oldest entry first.
struct Seed {
    QList<Agent> agents;
    QHash<QString, QList<Entry>> transcripts;
};

// One of the four scripted agents.
struct Persona {
    QString id;
    QString name;
    QString title;
    QString description;
    QString colour;
    // How long ago the agent was last active.
    double minutes = 0;
};

// The chief of staff, the bookkeeper, the help desk and the researcher, in
// sidebar order.
const QList<Persona>& personas();

// The demo account's one person and the sample values that stand for the
// outside world. Every address lies under the reserved ".example" domain,
// so nothing in the demo can reach a real site.
namespace Sample {
QString firstName();
QString fullName();
QString email();
QString phone();
// The maker's web site, without a trailing slash.
QString website();
// The password of the seeded login: an obvious fake.
QString password();
} // namespace Sample

// The roster and chats; with `gallery` the "cards" chat as well. Depends
// only on its arguments.
Seed seed(bool gallery, double nowMs);

Agent personaAgent(const Persona& persona, double nowMs);

// The entry with "author" {"id", "name"} added: the name from the personas,
// or the id itself for an agent that is not one of them.
JSON withAuthor(const JSON& entry, const QString& agentId);

// Seattle to Los Angeles on Delta, the one flight the demo books. Built once.
const JSON& flightOffer();
// The purchase message that checks out that flight: `flight` is the offer
// with its travellers, `url` the merchant's page the card links to.
JSON flightPurchaseMessage(const JSON& flight, const QString& url);

// Entry builders. Each stamps "timestampMs" = now − minutes × 60,000,
// rounded to the millisecond.
JSON textEntry(const QString& id, const QString& text, double minutes, double nowMs);
// A file the agent sent: "file:///home/box/" and the path, percent-encoded
// as a URL path.
JSON attachmentEntry(const QString& id, const QString& path, double minutes, double nowMs);
// The event that tells a routine was created.
JSON automationEntry(const QString& id, const QString& routineName, double minutes, double nowMs);

// One spoken line of a finished call: who said it, and what.
struct CallLine {
    bool byUser = false;
    QString text;
};
// A finished voice call as chat messages, one per line: ids `idPrefix` and
// the line's index, the person's lines "from" the call party and the
// agent's lines "to" it.
QList<JSON> voiceCallEntries(const QString& idPrefix, const QString& callId, qint64 number,
                             const QList<CallLine>& lines, double minutes, double nowMs);

// The "cards" chat: 21 entries, one of each card and message kind.
QList<JSON> cardsTranscript(double nowMs);

// The routine the chief of staff starts with.
JSON seededRoutine();
// The stored login and contact card the demo account starts with.
QList<JSON> seededCredentials();
// A few everyday auto-review rules, as the service keeps them: things
// agents do unasked, things they ask about. The demo account starts with
// none; gallery scenes and benchmarks that show the lists filled give it
// these.
JSON seededAutoReview();

// The chats of the seed as entry objects, keyed by agent id (the gallery
// is not among them).
QHash<QString, QList<JSON>> seededChats(double nowMs);

} // namespace DemoData

} // namespace pelmar
