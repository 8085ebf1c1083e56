#pragma once

namespace pelmar {

// Settles the web engine's command line before it starts (its first
// profile): no page of the application talks WebRTC, so UDP that no proxy
// carries is off and a page's script can't send packets past the request
// filter; as root, where Chromium can't start its sandbox, the sandbox is
// off (a normal user keeps it); offscreen, with no screen to compose on,
// the engine draws without the GPU. Flags already given are kept. Safe to
// call more than once.
void prepareWebEngine();

} // namespace pelmar
