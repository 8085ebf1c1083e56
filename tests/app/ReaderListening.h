#pragma once

namespace pelmar::test {

// A screen reader listening, as the desktop's accessibility bridge says so
// when one starts: from now on QAccessible::isActive() holds and the views
// tell assistive technology what they would tell a reader, until it stops
// (at the latest as this ends), as the bridge says when the reader quits.
class ReaderListening {
public:
    ReaderListening();
    ~ReaderListening();
    ReaderListening(const ReaderListening&) = delete;
    ReaderListening& operator=(const ReaderListening&) = delete;

    void stop();

private:
    bool m_listening = true;
};

} // namespace pelmar::test
