#pragma once

#include "core/account/AutoReviewInstructions.h"

#include <QAbstractButton>
#include <QList>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace pelmar {

class AppStore;
class DesktopLocalPermission;
class DesktopServices;
class GeneralSettingsModel;
class NewRuleLine;
class ServiceLink;
class SettingsGroup;
class SettingsLine;
class SettingsPill;
class SettingsSwitch;
class Spinner;
class Theme;

// The text box of a rule: 1 to 4 lines that grow with the text, never more
// than a rule's 1000 characters however the text arrives (typed, pasted or
// dropped). Return submits when the owner asks for it; Shift- or
// Alt-Return breaks the line. Boxed, it sits on a rounded field with a
// hairline border; plain, it is bare text.
class RuleField : public QWidget {
    Q_OBJECT

public:
    RuleField(Theme& theme, QString prompt, bool boxed = true, QWidget* parent = nullptr);

    QString text() const;
    // Shows `text` (cut to the limit) without reporting it as an edit.
    void setText(const QString& text);
    void setSubmit(std::function<void()> submit) { m_submit = std::move(submit); }
    QPlainTextEdit* editor() const { return m_editor; }
    // The lines the box shows now, 1 to 4.
    int visibleLines() const;

Q_SIGNALS:
    // The user changed the text; `text` is already cut to the limit.
    void edited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void fit();
    void changed();

    Theme& m_theme;
    QPlainTextEdit* m_editor = nullptr;
    std::function<void()> m_submit;
    bool m_boxed = true;
    bool m_quiet = false;
};

// The borderless pop-up that picks a rule's behaviour: its face is the
// chosen behaviour's label with a small chevron; the menu lists "Allow
// automatically" and "Ask first", the chosen one checked, and reports
// every choice, the checked one too.
class BehaviorMenu : public QAbstractButton {
    Q_OBJECT

public:
    using Behavior = AutoReviewInstructions::Behavior;

    BehaviorMenu(Theme& theme, Behavior value, QWidget* parent = nullptr);

    Behavior value() const { return m_value; }
    void setValue(Behavior value);
    // The menu as it opens now (the caller owns it).
    QMenu* buildMenu(QWidget* parent) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(AutoReviewInstructions::Behavior behavior);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void popUp();

    Theme& m_theme;
    Behavior m_value;
};

// A small square icon button of a rule row: the symbol at 60 % ink, full ink
// on a grey square under the pointer. Veiled, it draws nothing but keeps
// its place.
class RuleIcon : public QAbstractButton {
    Q_OBJECT

public:
    RuleIcon(Theme& theme, QString symbol, const QString& label, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setVeiled(bool veiled);
    bool isVeiled() const { return m_veiled; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_veiled = false;
};

// One rule: its text with edit and delete icons that show under the
// pointer, or, while it is the rule being edited, the inline editor (text,
// behaviour, the limit note when moving into a full list, "Cancel" and
// "Save Rule").
class RuleLine : public QWidget {
    Q_OBJECT

public:
    using Rule = AutoReviewInstructions::Rule;

    RuleLine(Theme& theme, GeneralSettingsModel& model, AppStore& store, Rule rule, QWidget* parent = nullptr);

    const Rule& rule() const { return m_rule; }
    void setDivided(bool divided);
    bool divided() const { return m_divided; }
    bool isEditing() const;
    bool isHovering() const { return m_hovering; }

    SettingsLine* line() const { return m_line; }
    RuleIcon* editIcon() const { return m_edit; }
    RuleIcon* deleteIcon() const { return m_delete; }
    // The inline editor and its parts: none until the rule is first edited.
    QWidget* editorView() const { return m_editor; }
    RuleField* field() const { return m_field; }
    BehaviorMenu* behaviorMenu() const { return m_menu; }
    QLabel* limitNote() const { return m_note; }
    SettingsPill* cancelPill() const { return m_cancel; }
    SettingsPill* savePill() const { return m_save; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow();
    void restyle();
    void buildEditor();
    void restyleEditor();
    void setHovering(bool hovering);

    Theme& m_theme;
    GeneralSettingsModel& m_model;
    AppStore& m_store;
    Rule m_rule;
    bool m_divided = false;
    bool m_hovering = false;
    SettingsLine* m_line = nullptr;
    RuleIcon* m_edit = nullptr;
    RuleIcon* m_delete = nullptr;
    QWidget* m_editor = nullptr;
    RuleField* m_field = nullptr;
    BehaviorMenu* m_menu = nullptr;
    QLabel* m_note = nullptr;
    SettingsPill* m_cancel = nullptr;
    SettingsPill* m_save = nullptr;
};

// The add row at the end of a list: a plus, then the draft field with
// "Add" (and a spinner while the draft is being written), or, once the list
// holds 20 rules, only the limit note.
class NewRuleLine : public QWidget {
    Q_OBJECT

public:
    using Behavior = AutoReviewInstructions::Behavior;

    NewRuleLine(Theme& theme, GeneralSettingsModel& model, AppStore& store, Behavior behavior,
                QWidget* parent = nullptr);

    Behavior behavior() const { return m_behavior; }
    void setDivided(bool divided);
    bool divided() const { return m_divided; }
    bool isFull() const;
    RuleField* field() const { return m_field; }
    SettingsPill* addPill() const { return m_add; }
    QLabel* limitNote() const { return m_note; }
    Spinner* spinner() const { return m_spinner; }
    // The plus's colour now.
    QColor plusColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void restyle();

    Theme& m_theme;
    GeneralSettingsModel& m_model;
    AppStore& m_store;
    Behavior m_behavior;
    bool m_divided = false;
    QWidget* m_plus = nullptr;
    QLabel* m_note = nullptr;
    RuleField* m_field = nullptr;
    Spinner* m_spinner = nullptr;
    SettingsPill* m_add = nullptr;
};

// One titled list of rules ("Allow automatically" or "Ask first") with its
// add row and footer.
class RuleList : public QWidget {
    Q_OBJECT

public:
    using Behavior = AutoReviewInstructions::Behavior;

    RuleList(Theme& theme, GeneralSettingsModel& model, AppStore& store, Behavior behavior,
             QWidget* parent = nullptr);

    Behavior behavior() const { return m_behavior; }
    SettingsGroup* group() const { return m_group; }
    const QList<RuleLine*>& lines() const { return m_lines; }
    NewRuleLine* addLine() const { return m_add; }

private:
    void follow();

    Theme& m_theme;
    GeneralSettingsModel& m_model;
    AppStore& m_store;
    Behavior m_behavior;
    SettingsGroup* m_group = nullptr;
    QList<RuleLine*> m_lines;
    NewRuleLine* m_add = nullptr;
};

// The permissions page: the auto-review switch and, while it is on and the
// settings were read, the allow and ask lists. It owns its settings model,
// reads it when first shown, and reads again when the connection comes up
// while nothing has been read yet.
class SettingsPermissionsPage : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        // The local permission; the application's when none.
        DesktopLocalPermission* local = nullptr;
    };

    // The desktop's services, when the application made them, hold its
    // local permission.
    SettingsPermissionsPage(Theme& theme, AppStore& store, ServiceLink& service, DesktopServices* services,
                            QWidget* parent = nullptr);
    SettingsPermissionsPage(Theme& theme, AppStore& store, ServiceLink& service, DesktopServices* services, Setup setup,
                            QWidget* parent = nullptr);

    GeneralSettingsModel& model() const { return *m_model; }
    SettingsGroup* switchGroup() const { return m_switchGroup; }
    SettingsSwitch* autoReview() const { return m_switch; }
    // The two lists: none until the rules were read with auto-review on.
    RuleList* allowList() const { return m_allow; }
    RuleList* askList() const { return m_ask; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void load();

    Theme& m_theme;
    AppStore& m_store;
    ServiceLink& m_service;
    GeneralSettingsModel* m_model = nullptr;
    SettingsGroup* m_switchGroup = nullptr;
    SettingsSwitch* m_switch = nullptr;
    RuleList* m_allow = nullptr;
    RuleList* m_ask = nullptr;
    bool m_shown = false;
};

} // namespace pelmar
