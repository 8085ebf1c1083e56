#pragma once

#include "app/ui/AccessibleRows.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPainter;
class QVBoxLayout;

namespace pelmar {

class Pictures;
class ServiceLink;
class Spinner;
class Theme;
struct Look;

// The four fonts of the settings pages and sheets, at the look's zoom.
namespace SettingsFont {
QFont heading(const Look& look);
QFont sectionTitle(const Look& look);
QFont body(const Look& look);
QFont caption(const Look& look);
} // namespace SettingsFont

// The greys the blocks share.
namespace SettingsColours {
QColor text(const Look& look, double opacity = 1.0);
QColor cardFill(const Look& look);
QColor hoverFill(const Look& look);
QColor faceFill(const Look& look);
} // namespace SettingsColours

// The hairline between rows: 0.5 pt in text grey at 10 %, inset 18 pt on
// each side. Rows draw it over their top edge; the widget stands alone.
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(Theme& theme, QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRect& row, const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// One row: an optional symbol, the label with an optional detail under it,
// and the caller's trailing widget at its own size; padded 18/14, at least
// 56 pt high, with a divider over its top edge when divided.
class SettingsLine : public QWidget {
    Q_OBJECT

public:
    SettingsLine(Theme& theme, QString label, QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);
    // An empty detail draws no line.
    void setDetail(const std::optional<QString>& detail);
    QString detail() const;
    bool detailShown() const;
    void setDivided(bool divided);
    bool divided() const { return m_divided; }
    void setLabelTint(const std::optional<QColor>& tint);
    void setSymbol(const std::optional<QString>& symbol);
    // Replaces the trailing content (the line takes it; none removes it).
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }
    // Whether the trailing content stands under the label: a column too
    // narrow for both side by side.
    bool stacked() const { return m_stacked; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // Whether the hover fill lies behind the row now.
    virtual bool showsHoverFill() const { return false; }
    Theme& theme() const { return m_theme; }
    QHBoxLayout* row() const { return m_row; }

private:
    void restyle();
    // The narrowest each part of the line can be: its margins and symbol,
    // its texts, and its trailing content (none when hidden).
    struct Widths {
        int edges = 0;
        int text = 0;
        int trailing = 0;
        // Label and content side by side, and the content under the label.
        int beside(int spacing) const { return edges + text + (trailing ? spacing + trailing : 0); }
        int stacked() const { return edges + std::max(text, trailing); }
    };
    Widths widths() const;
    void placeTrailing();

    Theme& m_theme;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_symbolView = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_detail = nullptr;
    QWidget* m_trailing = nullptr;
    std::optional<QString> m_symbol;
    std::optional<QColor> m_labelTint;
    bool m_divided = false;
    bool m_stacked = false;
};

// The card of a group: rows stacked without spacing on a rounded fill that
// also bounds the rows' hover fills.
class SettingsCard : public QWidget {
    Q_OBJECT

public:
    explicit SettingsCard(Theme& theme, QWidget* parent = nullptr);
    void addRow(QWidget* row);
    void insertRow(int index, QWidget* row);
    QVBoxLayout* rows() const { return m_rows; }
    // The card's rounded shape in `widget`'s coordinates.
    QPainterPath shapeIn(const QWidget* widget) const;
    // The card a row lies in, if any.
    static const SettingsCard* of(const QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QVBoxLayout* m_rows = nullptr;
};

// A titled card of rows with an optional footer. An empty title keeps its
// line; an empty footer draws none.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    SettingsGroup(Theme& theme, std::optional<QString> title = std::nullopt, QWidget* parent = nullptr);

    void addRow(QWidget* row) { m_card->addRow(row); }
    SettingsCard* card() const { return m_card; }
    void setFooter(const std::optional<QString>& footer, const std::optional<QColor>& tint = std::nullopt);
    QLabel* titleLabel() const { return m_title; }
    QLabel* footerLabel() const { return m_footer; }
    bool footerShown() const;

private:
    void restyle();

    Theme& m_theme;
    QLabel* m_title = nullptr;
    SettingsCard* m_card = nullptr;
    QLabel* m_footer = nullptr;
    std::optional<QColor> m_footerTint;
};

// The switch-style toggle, tinted with the look's toggle tint when on.
class SettingsToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsToggle(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// A line whose trailing content is a toggle. Flipping it reports the new
// state through `flipped` and does nothing else; `disabled` dims only the
// toggle.
class SettingsSwitch : public SettingsLine {
    Q_OBJECT

public:
    SettingsSwitch(Theme& theme, QString label, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    void setDisabled(bool disabled);
    bool isDisabled() const;
    SettingsToggle* toggle() const { return m_toggle; }

Q_SIGNALS:
    void flipped(bool on);

private:
    SettingsToggle* m_toggle = nullptr;
};

// A clickable line with an optional value and a trailing mark: the given
// symbol, else "arrow.up.right" when it opens something outside, else
// "chevron.right".
class SettingsLinkRow : public SettingsLine {
    Q_OBJECT

public:
    SettingsLinkRow(Theme& theme, QString label, QWidget* parent = nullptr);

    void setValue(const std::optional<QString>& value);
    void setExternal(bool external);
    void setTrailingSymbol(const std::optional<QString>& symbol);
    // The symbol drawn at the end now.
    QString markSymbol() const;
    bool valueShown() const;
    bool isHovering() const { return m_hovering; }

Q_SIGNALS:
    void clicked();

protected:
    bool showsHoverFill() const override { return m_hovering; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Space, Return and Enter act as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyleMark();

    QLabel* m_value = nullptr;
    QWidget* m_mark = nullptr;
    std::optional<QString> m_trailingSymbol;
    bool m_external = false;
    bool m_hovering = false;
    bool m_pressed = false;
};

// A full-width action: its title in the action colour (danger when
// destructive, 40 % when disabled) and a spinner while busy. A button to
// the keyboard and to assistive technology, named by its title: Tab
// reaches it, Space, Return and Enter press it as a click does, and it
// takes no press while busy or disabled.
class SettingsActionRow : public QAbstractButton {
    Q_OBJECT

public:
    SettingsActionRow(Theme& theme, QString title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    void setDestructive(bool destructive);
    void setDivided(bool divided);
    void setBusy(bool busy);
    void setDisabled(bool disabled);
    bool isBusy() const { return m_busy; }
    bool isDisabled() const { return m_disabled; }
    bool isHovering() const { return m_hovering; }
    // The title's colour now.
    QColor titleColour() const;
    bool showsHoverFill() const { return m_hovering && !m_disabled; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    QString m_title;
    Spinner* m_spinner = nullptr;
    bool m_destructive = false;
    bool m_divided = false;
    bool m_busy = false;
    bool m_disabled = false;
    bool m_hovering = false;
};

// A text button in the action colour (80 % under the pointer, text grey at
// 40 % when disabled); no padding, fill or border.
class SettingsPill : public QAbstractButton {
    Q_OBJECT

public:
    SettingsPill(Theme& theme, QString title, QWidget* parent = nullptr);
    void setPrimary(bool primary) { m_primary = primary; }
    bool isPrimary() const { return m_primary; }
    QColor titleColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_primary = false;
};

// A pop-up menu's face: the text at 60 % and a small "chevron.down".
class SettingsMenuLabel : public QWidget {
    Q_OBJECT

public:
    SettingsMenuLabel(Theme& theme, QString text, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static QSize measure(const Look& look, const QString& text);
    static void paint(QPainter& painter, const QRect& rect, const Look& look, const QString& text, double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_text;
};

// The borderless button that shows a menu label and pops a menu.
class SettingsMenuButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsMenuButton(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // In a narrow column the face gives way down to its first letters and
    // an ellipsis, rather than pushing the line past the card.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// A line with a pop-up menu of options: the current value carries the
// check mark, disabled values show but cannot be chosen, `shown` replaces
// the face's text, and a pending change keeps the menu shut. Choosing
// another value reports it through `picked`; the menu never changes its
// own value.
class SettingsMenu : public SettingsLine {
    Q_OBJECT

public:
    using Options = QList<std::pair<QVariant, QString>>;

    SettingsMenu(Theme& theme, QString label, Options options, QVariant value, QWidget* parent = nullptr);

    void setOptions(Options options);
    void setValue(const QVariant& value);
    const QVariant& value() const { return m_value; }
    void setDisabledValues(QList<QVariant> disabled);
    void setShown(const std::optional<QString>& shown);
    void setPending(bool pending);
    // The face's text now.
    QString faceText() const;
    SettingsMenuButton* button() const { return m_button; }
    // The menu as it opens now (the caller owns it).
    QMenu* buildMenu(QWidget* parent) const;
    // Pops the menu under the button; none while pending.
    QMenu* popUp();

Q_SIGNALS:
    void picked(const QVariant& value);

private:
    void refresh();

    SettingsMenuButton* m_button = nullptr;
    Options m_options;
    QVariant m_value;
    QList<QVariant> m_disabled;
    std::optional<QString> m_shown;
    bool m_pending = false;
};

// A segmented row of symbols on a capsule; the selected one on a raised
// capsule. A click on another cell, or an arrow key, reports its value.
// Assistive technology reads it as a group of radio buttons under its
// title, as a desktop reads one: the keyboard is on the chosen one, and an
// arrow moves it with the choice, so the new choice is heard as it is made.
class SettingsSymbolPicker : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    struct Option {
        QVariant value;
        QString symbol;
        QString label;
    };

    SettingsSymbolPicker(Theme& theme, QList<Option> options, QVariant value, QWidget* parent = nullptr);

    void setValue(const QVariant& value);
    const QVariant& value() const { return m_value; }
    const QList<Option>& options() const { return m_options; }
    // What the picker chooses ("Mode"): the group's accessible name.
    void setTitle(const QString& title);
    // The cell under a point, or −1.
    int cellAt(const QPoint& point) const;
    QRect cellRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    qsizetype chosenIndex() const;
    qsizetype indexOfKey(const Key& key) const;
    void tellChosen();

    // What the picker tells assistive technology: one radio button a cell.
    QAccessible::Role listRole() const override { return QAccessible::Grouping; }
    QString listName() const override { return m_title; }
    QWidget* accessibleSurface() const override { return const_cast<SettingsSymbolPicker*>(this); }
    qsizetype accessibleCount() const override { return m_options.size(); }
    Entry accessibleEntry(qsizetype index) const override { return {QString::number(index)}; }
    bool holds(const Key& key) const override { return indexOfKey(key) >= 0; }
    QAccessible::Role elementRole(const Key&) const override { return QAccessible::RadioButton; }
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    QStringList elementActions(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;
    std::optional<Key> focusKey() const override;

    Theme& m_theme;
    QList<Option> m_options;
    QVariant m_value;
    QString m_title;
};

// The signed-in account's round face: its initials ("?" signed out) on the
// face fill, under its picture once that has loaded (https only).
class SettingsAccountFace : public QWidget {
    Q_OBJECT

public:
    SettingsAccountFace(Theme& theme, const ServiceLink& service, Pictures& pictures, qreal size, QWidget* parent = nullptr);
    // The letters drawn now.
    QString initialsText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    const ServiceLink& m_service;
    Pictures& m_pictures;
    qreal m_size;
    QUrl m_url;
};

} // namespace pelmar
