#pragma once

#include <memory>

namespace pelmar {

class AppContext;
class CallBannerWindow;

// What the composition root hands one window's models once they exist: the
// floating call banner (made here, following the store from the start),
// the owner check that asks for the person's password in a dialog, and the
// hooks through which a view reaches views it may not include (the message
// actions on the transcript's rows, a call from the chat header). Made
// right after the context and gone before it.
class WindowWiring final {
public:
    explicit WindowWiring(AppContext& context);
    ~WindowWiring();

    WindowWiring(const WindowWiring&) = delete;
    WindowWiring& operator=(const WindowWiring&) = delete;

private:
    AppContext& m_context;
    std::unique_ptr<CallBannerWindow> m_callBanner;
};

} // namespace pelmar
