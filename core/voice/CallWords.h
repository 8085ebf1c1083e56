#pragma once

#include <QString>

namespace pelmar {

// The status words of a call, in the application's language: looked up
// once, at first use, and kept for the run.
namespace CallWords {

// "Calling…"
const QString& calling();
// "Call ended"
const QString& callEnded();
// "Couldn't connect"
const QString& couldntConnect();
// "Out of credit for calls"
const QString& outOfCredit();
// "Calls aren't switched on yet"
const QString& notSwitchedOn();
// "Pelmar can't use the microphone"
const QString& microphoneRefused();

} // namespace CallWords

} // namespace pelmar
