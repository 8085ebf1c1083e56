#pragma once

#include "core/base/Error.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct AgentDraft;
struct AgentFace;
struct VoiceChoice;

// Creating, editing and removing agents and groups: profiles, faces,
// voices, members and routines' workflows. Roster edits show at once
// (`agentChanged(id)`) and stay when the service refuses them, until the
// next roster read. Main thread only.
class AgentEditing {
public:
    virtual QCoro::Task<> updateAgent(QString agentId, QString name, QString title, QString description,
                              std::optional<QString> colour = std::nullopt,
                              std::optional<QString> voiceId = std::nullopt) = 0;
    // Through the backend's own profile call; the roster is read again after.
    virtual QCoro::Task<> updateAgentDetails(QString agentId, QString name, QString title, QString description) = 0;
    virtual QCoro::Task<> setAgentNotifyOnUpdates(QString agentId, bool enabled) = 0;
    // Creates the agent with the draft's face, voice and own picture; its id,
    // or none after a failure shown in the banner.
    virtual QCoro::Task<std::optional<QString>> createAgentFromDraft(QString name, AgentDraft draft) = 0;
    // A group of two or more agents, named after its members (60 characters
    // at most); its id, or none.
    virtual QCoro::Task<std::optional<QString>> startGroup(QStringList memberIds) = 0;
    // The voice the avatar editor turns to for an agent without a usable
    // voice of its own.
    static inline const QString defaultVoiceId = QStringLiteral("ljX1ZrXuDIIRVcmiVSyR");
    // The voice provider's voices, read at most once per 600 seconds while
    // the list is not empty; an empty list on any failure. A sample is
    // kept only at an https address.
    virtual QCoro::Task<QList<VoiceChoice>> loadVoiceChoices() = 0;
    // The voice an agent speaks with: its own when usable, else the one the
    // shared assignment gives it.
    virtual QCoro::Task<std::optional<QString>> agentVoice(QString agentId) = 0;
    // Creation of agents and groups: the new id once the roster holds it.
    // The views' forms throw only `CreateFailure`; the plain forms throw the
    // service's error as it comes.
    class CreateFailure : public Error {
    public:
        enum class Kind {
            // `text` is what the user is shown.
            other,
            // The account holds the service's maximum number of agents.
            limit,
        };
        static CreateFailure other(const QString& text) { return CreateFailure(Kind::other, text); }
        static CreateFailure limit() { return CreateFailure(Kind::limit, {}); }
        Kind kind() const { return m_kind; }
        QString text() const { return m_message; }
        bool operator==(const CreateFailure& other) const
        {
            return m_kind == other.m_kind && m_message == other.m_message;
        }

    private:
        CreateFailure(Kind kind, const QString& text) : Error(text), m_kind(kind) {}
        Kind m_kind;
    };
    virtual QCoro::Task<QString> createAgent(QString name, bool isKickstartRequested, bool isIntroductionSuppressed) = 0;
    virtual QCoro::Task<QString> createGroup(QString name, QStringList memberIds) = 0;
    static CreateFailure createFailure(const std::exception_ptr& error);
    virtual QCoro::Task<QString> createAgentDirect(QString name, QString description,
                                           std::optional<bool> isKickstartRequested = std::nullopt,
                                           bool isIntroductionSuppressed = false) = 0;
    virtual QCoro::Task<QString> createGroupDirect(QString name, QStringList memberIds) = 0;
    virtual QCoro::Task<> kickstartAgent(QString agentId) = 0;
    virtual QCoro::Task<bool> deleteAgents(QStringList ids) = 0;
    virtual QCoro::Task<> deleteAgentsDirect(QStringList ids) = 0;
    virtual QCoro::Task<std::optional<QString>> duplicateAgent(QString agentId) = 0;
    virtual QCoro::Task<> setAgentFace(QString agentId, AgentFace face) = 0;
    virtual QCoro::Task<std::optional<AgentFace>> nextAgentFace(QString agentId, QString gender) = 0;
    virtual QCoro::Task<std::optional<AgentFace>> restoreDefaultFace(QString agentId) = 0;
    virtual const QHash<QString, AgentFace>& pendingFaces() const = 0;
    // Profiles, pictures, voices and members.
    virtual QCoro::Task<> updateAgentProfile(QString agentId, QString name, QString description,
                                     std::optional<QString> title = std::nullopt) = 0;
    virtual QCoro::Task<> renameAgent(QString agentId, QString name) = 0;
    virtual QCoro::Task<> setAgentVoice(QString agentId, QString voiceId) = 0;
    virtual QCoro::Task<> setAgentAvatarBytes(QString agentId, std::optional<QByteArray> png) = 0;
    virtual QCoro::Task<QByteArray> generateAvatarPicture(QString description) = 0;
    virtual QCoro::Task<> setGroupMembers(QString groupId, QStringList memberIds) = 0;
    // Routines: every answer replaces the agent's whole list.
    virtual QCoro::Task<bool> getAgentAutomations(QString agentId) = 0;

protected:
    ~AgentEditing() = default;
};

} // namespace pelmar
