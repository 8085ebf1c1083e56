#pragma once

#include "app/ui/Controls.h"
#include "core/agents/Agent.h"
#include "core/agents/VoiceChoice.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class AvatarEditorModel;
class SamplePlayer;
class Spinner;
class Theme;

// The button that opens the voice list: the shown voice's name and an
// up-down chevron on a shade pill, 30 points high, full width.
class VoiceMenu final : public HandButton {
    Q_OBJECT

public:
    VoiceMenu(Theme& theme, QWidget* parent = nullptr);

    void setVoices(const QList<VoiceChoice>& voices, const std::optional<QString>& chosen);
    // The name shown: the chosen voice's, empty when none or unknown.
    QString shownName() const;
    // The list that opens on a click (built afresh each time).
    QMenu* makeMenu();
    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(const QString& voiceId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    QList<VoiceChoice> m_voices;
    std::optional<QString> m_chosen;
    bool m_hovering = false;
};

// The 30-point play or stop button beside the voice menu.
class VoicePlayButton final : public HandButton {
    Q_OBJECT

public:
    VoicePlayButton(Theme& theme, QWidget* parent = nullptr);

    void setPlaying(bool playing);
    // "play.fill" or "stop.fill".
    QString symbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_playing = false;
};

// The voice an agent speaks with, under the faces: a menu of the service's
// voices and a button that plays the shown voice's sample. An existing
// agent's choice is saved at once (and put back with a note when that
// fails); a draft's only changes the draft. The picker goes away when no
// voice can be had.
class VoicePicker final : public QWidget {
    Q_OBJECT

public:
    VoicePicker(Theme& theme, AgentEditing& edits, const AgentRoster& roster, std::shared_ptr<AvatarEditorModel> editor,
                Agent agent, QWidget* parent = nullptr);
    ~VoicePicker() override;

    void setAgent(const Agent& agent);

    const QList<VoiceChoice>& voices() const { return m_voices; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString>& chosen() const { return m_chosen; }
    const std::optional<QString>& note() const { return m_note; }
    SamplePlayer& player() const { return *m_player; }
    // Replaces the sample player (tests give one with their own output).
    void setPlayer(std::unique_ptr<SamplePlayer> player);
    // The voice shown: a draft's resolved voice, else the choice.
    std::optional<QString> shownVoiceId() const;
    void pick(const QString& voiceId);
    // Plays or stops the shown voice's sample; nothing without an https one.
    void pressPlay();

    VoiceMenu* menu() const { return m_menu; }
    VoicePlayButton* playButton() const { return m_play; }
    QLabel* noteLabel() const { return m_noteLabel; }
    Spinner* spinner() const { return m_spinner; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    friend struct VoicePickerTasks;
    void load();
    void refresh();
    const VoiceChoice* currentVoice() const;
    std::optional<QUrl> sampleURL() const;

    Theme& m_theme;
    AgentEditing& m_edits;
    const AgentRoster& m_roster;
    std::shared_ptr<AvatarEditorModel> m_editor;
    Agent m_agent;
    QList<VoiceChoice> m_voices;
    bool m_loaded = false;
    std::optional<QString> m_chosen;
    std::optional<QString> m_note;
    std::unique_ptr<SamplePlayer> m_player;
    int m_loadSerial = 0;
    QLabel* m_title = nullptr;
    QLabel* m_noteLabel = nullptr;
    QWidget* m_row = nullptr;
    VoiceMenu* m_menu = nullptr;
    VoicePlayButton* m_play = nullptr;
    QWidget* m_loading = nullptr;
    Spinner* m_spinner = nullptr;
};

} // namespace pelmar
