#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/backend/TranscriptPage.h"
#include "core/wire/JSON.h"

#include <QList>

namespace pelmar {

// Lenient readers of the gateway's answers: a shape they cannot use reads as
// empty, never as a failure.
namespace AnswerReading {

// The answer itself when it is an array, else its "agents" array; the
// elements that decode as agents, in order.
QList<Agent> roster(const JSON& answer);
// The answer's "entries" array, else the answer itself when it is an array;
// the elements that decode as entries, in order.
QList<Entry> entries(const JSON& answer);
// The entries and, as older marker, "nextBeforeSeq" rounded to a whole
// number when it is a finite number within 64 bits.
TranscriptPage page(const JSON& answer);
// The answer when it is an array, else its "automations" array, else empty.
QList<JSON> automations(const JSON& answer);

} // namespace AnswerReading

} // namespace pelmar
