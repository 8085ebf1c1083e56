#pragma once

#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginSetupForm.h"

#include <QLineEdit>
#include <QWidget>

namespace pelmar {

class LineText;
class PluginPill;
class PluginsState;
class Theme;
class WindowState;

// One setup value's field: masked for a secret, its placeholder (else its
// key) as prompt; its border red when invalid, blue while focused.
class SetupField : public QLineEdit {
    Q_OBJECT

public:
    enum class Border : quint8 { invalid, focused, darkPlain, lightPlain };
    static Border border(bool invalid, bool focused, bool dark);

    SetupField(Theme& theme, const PluginEntry::Field& field, QWidget* parent = nullptr);
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }
    Border border() const { return border(m_invalid, hasFocus(), m_dark); }
    const PluginEntry::Field& field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Theme& m_theme;
    PluginEntry::Field m_field;
    bool m_invalid = false;
    bool m_dark = false;
};

// The form of an entry's setup values: first values before adding, or new
// values of an added entry. Required fields left blank are marked after the
// first press; values go to the model trimmed, blanks left out, and leave
// the form once sent.
class SetupPage : public QWidget {
    Q_OBJECT

public:
    SetupPage(Theme& theme, PluginsState& plugins, WindowState& window, PluginEntry entry, bool editing,
              QWidget* parent = nullptr);

    QList<SetupField*> fields() const { return m_fields; }
    PluginPill* pill() const { return m_pill; }
    LineText* missingLine() const { return m_missing; }
    // The text under a field: its required text, its hint or empty.
    QString noteOf(qsizetype index) const;
    // The pill and Return in any field.
    void submit();

private:
    void refresh();

    Theme& m_theme;
    PluginsState& m_plugins;
    WindowState& m_window;
    PluginEntry m_entry;
    QList<PluginEntry::Field> m_fieldList;
    Plugins::SetupForm m_form;
    QList<SetupField*> m_fields;
    QList<LineText*> m_notes;
    LineText* m_missing;
    PluginPill* m_pill;
};

} // namespace pelmar
