#pragma once

namespace pelmar {

// A scroll view that holds controls is no stop of Tab: the keyboard goes
// through it to the control before or after, each control scrolled into
// sight as it takes the keyboard, so no silent frame stands between the
// controls of a page. A scroll view of text alone stays a stop, where the
// arrows scroll it. One rule for every window of the application.
namespace ScrollStops {

// Follows the focus of every window; once per application.
void install();

} // namespace ScrollStops

} // namespace pelmar
