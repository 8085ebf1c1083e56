#pragma once

#include "core/wire/JSON.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace pelmar {

struct Agent;
struct DeviceFacts;
class ServiceLink;

// An agent a report may name: one the user works with, never a group, a
// hidden agent or one the application made for a job of its own.
struct FeedbackAgent {
    QString id;
    QString name;
    // Never empty: a title of blanks only is none.
    std::optional<QString> title;

    bool operator==(const FeedbackAgent& other) const { return id == other.id; }

    // The roster's agents a report may name, in the roster's order.
    static QList<FeedbackAgent> choices(const QList<Agent>& agents);
    // "Name · Title", or the name alone.
    QString label() const;
};

// What an issue report may be about. The id is the English wording and is
// what goes to the service; the title is its translation.
struct FeedbackTopic {
    QString id;
    // A symbol name of the shell's icon table.
    QString symbol;

    QString title() const;

    // Every topic, in the order the sheet shows them.
    static const QList<FeedbackTopic>& all();
};

// What the feedback sheet fills in and sends.
class FeedbackReport {
public:
    enum class Kind { feedback, issue };
    static constexpr qsizetype maxMessageLength = 5000;
    static constexpr qsizetype maxScreenshots = 4;

    static std::optional<Kind> kindFrom(QStringView raw);
    static QString rawKind(Kind kind);

    explicit FeedbackReport(Kind kind) : kind(kind) {}

    Kind kind;
    QString message;
    std::optional<FeedbackAgent> agent;
    // Topic ids in the order they were chosen.
    QStringList topics;
    // JPEG pictures in the order they were added.
    QList<QByteArray> screenshots;
    bool includesDiagnostics = false;

    // Something written, and at most 5000 characters as the user counts
    // them (before trimming).
    bool isReady() const;
    qsizetype screenshotsLeft() const;
    void toggleTopic(const QString& id);
    JSON requestBody(const DeviceFacts& facts, const std::optional<QString>& diagnostics) const;

    // Posts the report to the account API's desktop "feedback" path. Signed
    // out, it throws a 401 PelmarAPIError at once and sends nothing; any
    // failure of the call is passed on as it is.
    QCoro::Task<> send(DeviceFacts facts, std::optional<QString> diagnostics, ServiceLink& store) const;
};

} // namespace pelmar
