#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace pelmar {

// What the window's key handling asks of views that come and go (the
// composer, the transcript, the consent card, the dialogs of links and
// teams, the recipient field). Each owner sets its hooks when it exists;
// an unset hook answers "no".
struct KeyHooks {
    // The consent card of a connector is up.
    std::function<bool()> consentAsking;
    // The deep-link help dialog or the starter-team question is up.
    std::function<bool()> deepLinkInfoShown;
    std::function<bool()> packAskShown;
    // The widget is a composer's message field.
    std::function<bool(QWidget* focus)> isComposerField;
    // The composer field's own editing keys (paste, copy, cut, select all);
    // whether it took the key.
    std::function<bool(QWidget* field, QKeyEvent& event)> composerEditingKey;
    // The window's one visible, editable composer field, or none when there
    // is none or several.
    std::function<QWidget*(QWidget* window)> soleComposerField;
    // Copies the transcript's selection across messages; whether it copied.
    std::function<bool(QWidget* focus)> copyTranscriptSelection;
    // The widget is the new-chat recipient field.
    std::function<bool(QWidget* focus)> isRecipientField;
    // A viewer's or dialog's own keys answered this press at its shortcut
    // override. With a screen reader listening, the press itself was held
    // and comes again later as a copy with no time stamp, when the viewer
    // that answered it may be gone: the copy goes to nobody.
    std::function<void(const QKeyEvent& answered)> pressAnswered;
};

} // namespace pelmar
