#pragma once

namespace pelmar {

class RequestCards;
class TranscriptRows;

// The transcript's row kinds and the request cards: which view draws each
// case of `ChatRow` and of `RequestCard`. The registries' types are
// declared where the transcript and the cards read them; only the
// composition root knows every feature's views, so it fills them, once, and
// hands them to the panes that show a transcript.
const TranscriptRows& standardRows();
const RequestCards& standardRequestCards();

} // namespace pelmar
