#pragma once

#include "core/plugins/AgentSkill.h"

#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;

namespace pelmar {

class Description;
class LineText;
class PlateActionRow;
class PluginPill;
class PluginsState;
class Theme;
class WindowState;

// One labelled field of the skill page: a line, or a growing block of
// lines for the instructions.
class SkillField : public QWidget {
    Q_OBJECT

public:
    SkillField(Theme& theme, const QString& label, const QString& placeholder, bool lines, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    void setReadOnly(bool readOnly);
    QLineEdit* line() const { return m_line; }
    QPlainTextEdit* block() const { return m_block; }

Q_SIGNALS:
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme& m_theme;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_block = nullptr;
};

// A skill of the selected agent: its name, origin and description, and its
// name, description and instructions to edit and save for the agent, or to
// delete when it is private. A managed skill is read-only.
class SkillPage : public QWidget {
    Q_OBJECT

public:
    SkillPage(Theme& theme, PluginsState& plugins, WindowState& window, AgentSkill skill, QWidget* parent = nullptr);

    // A new value of the skill from a reload: fields the user has not
    // touched take its values; edited ones keep what the user typed.
    void setSkill(const AgentSkill& skill);
    const AgentSkill& skill() const { return m_skill; }

    // The header: the stored skill's name, origin and description (hidden
    // while empty), never the texts being edited.
    LineText* headName() const { return m_headName; }
    LineText* headSource() const { return m_headSource; }
    Description* headDescription() const { return m_headDescription; }
    SkillField* nameField() const { return m_name; }
    SkillField* descriptionField() const { return m_description; }
    SkillField* instructionsField() const { return m_instructions; }
    PluginPill* saveButton() const { return m_save; }
    PlateActionRow* deleteRow() const { return m_delete; }
    LineText* hint() const { return m_hint; }
    bool canSave() const;
    void save();

private:
    void refresh();
    void showHeader();
    static QCoro::Task<> saveFor(QPointer<SkillPage> page, QPointer<class PluginsModel> model, AgentSkill skill,
                                 QString name, QString description, QString body, QString agent);

    Theme& m_theme;
    PluginsState& m_plugins;
    WindowState& m_window;
    AgentSkill m_skill;
    bool m_managed;
    bool m_working = false;
    LineText* m_headName;
    LineText* m_headSource;
    Description* m_headDescription;
    SkillField* m_name;
    SkillField* m_description;
    SkillField* m_instructions;
    LineText* m_hint;
    PluginPill* m_save = nullptr;
    QWidget* m_deleteGroup = nullptr;
    PlateActionRow* m_delete = nullptr;
};

} // namespace pelmar
