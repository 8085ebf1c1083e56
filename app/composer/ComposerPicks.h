#pragma once

#include "app/composer/ComposerLists.h"
#include "core/agents/Emoji.h"
#include "core/computer/ComposerChip.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>
#include <variant>

class QSettings;

namespace pelmar {

class AppStore;

// A UTF-16 range of the field's text.
struct PickRange {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    bool operator==(const PickRange&) const = default;
};

// An open pick list's trigger: its kind, what was typed after it, the
// range from the trigger to the caret (what a choice replaces) and the
// trigger's rectangle in the field (where the list is placed).
struct PickRequest {
    enum class Kind { Mention, Slash, Pull, Emoji };
    Kind kind = Kind::Mention;
    QString query;
    PickRange range;
    QRectF anchor;
    bool operator==(const PickRequest&) const = default;
};

// One row of a pick list.
struct PickRow {
    std::variant<ComposerLists::MentionRow, ComposerLists::SlashItem, ComposerMenus::PullRequest, Emoji> value;

    // "m:", "s:", "p:" or "e:" and the payload's own id.
    QString id() const;
    bool operator==(const PickRow&) const = default;
};

enum class ListKey { Up, Down, Choose, Close };

// Where a chosen row goes: the composer's field and the command runner.
struct PickTarget {
    std::function<void(const ComposerChip::Node&, PickRange)> insertChip;
    std::function<void(const QString&, PickRange)> insertText;
    std::function<void(const QString& commandId)> runCommand;
};

// The pick state of one composer: the open request, the highlighted row,
// the trigger the user closed, the agent's skills and routines, the two
// flags that shape the slash actions, and the recents of mentions and emoji
// ("pelmar.mentionRecents", "pelmar.emojiRecents", kept in the settings).
class ComposerPicks final : public QObject {
    Q_OBJECT

public:
    static inline const QString newChatKey = QStringLiteral("__new-chat__");
    static inline const QString mentionRecentsKey = QStringLiteral("pelmar.mentionRecents");
    static inline const QString emojiRecentsKey = QStringLiteral("pelmar.emojiRecents");

    ComposerPicks(AppStore& store, QSettings& settings, QObject* parent = nullptr);

    const std::optional<PickRequest>& request() const { return m_request; }
    int selected() const { return m_selected; }
    std::optional<qsizetype> dismissedAt() const { return m_dismissedAt; }
    const QList<ComposerMenus::Skill>& skills() const { return m_skills; }
    const QList<ComposerMenus::Skill>& routines() const { return m_routines; }
    bool orgChartOn() const { return m_orgChartOn; }
    bool channelsOn() const { return m_channelsOn; }
    const QStringList& mentionRecents() const { return m_mentionRecents; }
    const QStringList& emojiRecents() const { return m_emojiRecents; }

    void setSelected(int selected);
    void setSkills(const QList<ComposerMenus::Skill>& skills);
    void setRoutines(const QList<ComposerMenus::Skill>& routines);
    void setOrgChartOn(bool on);
    void setChannelsOn(bool on);

    // A trigger found (or none) after an edit or a caret move.
    void update(const std::optional<PickRequest>& request);
    // Closes the list and remembers its trigger.
    void dismiss();
    // After a send: no list and nothing dismissed.
    void reset();

    QList<PickRow> rows(const QString& agentId) const;
    // The text for a list without rows; none shows no list at all.
    std::optional<QString> emptyText(const QString& agentId) const;
    QList<ComposerLists::Action> slashActions(const QString& agentId) const;

    // Asks whether the agent network and the agent's channels are on.
    // `direct` skips waking the agent's computer first.
    QCoro::Task<> refreshFlags(QString agentId, bool direct);
    // The agent's skills and routines from "getAgentWorkflows" (waking its
    // computer), then the flags.
    QCoro::Task<> loadWorkflows(QString agentId);

    void rememberMention(const QString& key);
    void rememberEmoji(const QString& id);

    // The composer's hooks. A trigger change: update, and refresh the flags
    // when a slash list opens.
    void handleTrigger(const std::optional<PickRequest>& request, const QString& agentId);
    // One list key; whether it was used.
    bool handleListKey(ListKey key, const QString& agentId, const PickTarget& target);
    void hover(int index) { setSelected(index); }
    // A chosen row goes into the field (or runs as a command).
    void choose(const PickRow& row, const PickTarget& target);

Q_SIGNALS:
    void requestChanged();
    void selectedChanged();
    void listsChanged();
    void flagsChanged();
    void recentsChanged();

private:
    void setRequest(const std::optional<PickRequest>& request);
    const QList<ComposerMenus::PullRequest>& chatPullRequests(const QString& agentId) const;

    AppStore& m_store;
    QSettings& m_settings;
    std::optional<PickRequest> m_request;
    int m_selected = 0;
    std::optional<qsizetype> m_dismissedAt;
    QList<ComposerMenus::Skill> m_skills;
    QList<ComposerMenus::Skill> m_routines;
    bool m_orgChartOn = false;
    bool m_channelsOn = false;
    QStringList m_mentionRecents;
    QStringList m_emojiRecents;

    // The pull requests a chat names, read again only after its transcript
    // changed (walking a long transcript on every keystroke would not keep
    // up with typing).
    struct PullCache {
        QString chatId;
        QList<ComposerMenus::PullRequest> pulls;
        bool valid = false;
    };
    mutable PullCache m_pulls;
};

} // namespace pelmar
