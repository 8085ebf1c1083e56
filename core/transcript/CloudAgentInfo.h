#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace pelmar {

class JSON;

// What the service says about a cloud coding agent: a worker that writes
// code on a branch and may open a pull request.
struct CloudAgentInfo {
    enum class Status { Creating, Running, Finished, Error, Expired, Unknown };

    QString name;
    QString prompt;
    Status status = Status::Unknown;
    QString branch;
    // Only https addresses are kept: the card opens it in the browser.
    QString pullRequestURL;
    QString pullRequestState;
    std::optional<qint64> pullRequestNumber;
    qint64 filesChanged = 0;
    qint64 linesAdded = 0;
    qint64 linesRemoved = 0;

    // The outcome of one attempt to ask about the worker.
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct Failed {
        bool operator==(const Failed&) const = default;
    };
    using Read = std::variant<CloudAgentInfo, Empty, Failed>;

    static std::optional<Status> statusFromRaw(QStringView raw);
    static bool isLiveStatus(Status status);

    static std::optional<CloudAgentInfo> fromJSON(const JSON& value);
    // What the card shows before the first answer.
    static const CloudAgentInfo& placeholder();

    QString statusText() const;
    std::optional<QString> filesChangedText() const;
    bool isLive() const { return isLiveStatus(status); }
    QString pullRequestWord() const;

    // Seconds until the card asks again; none to stop asking.
    static std::optional<double> pollDelay(const Read& read, const std::optional<CloudAgentInfo>& lastInfo);
    // The worker's page in the web app.
    static std::optional<QUrl> agentPageURL(const QString& id, const QString& webAppBase = defaultWebAppBase());
    static QString defaultWebAppBase();

    bool operator==(const CloudAgentInfo&) const = default;
};

size_t qHash(const CloudAgentInfo& info, size_t seed = 0);

} // namespace pelmar
