#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace pelmar {

// An inline chip of the message composer. Only what flattening the
// composer's text needs lives here so far.
struct ComposerChip {
    struct Mention {
        QString id;
        QString label;
        bool operator==(const Mention&) const = default;
    };
    struct Workflow {
        QString id;
        QString label;
        std::optional<QString> iconId;
        std::optional<QUrl> address;
        bool operator==(const Workflow&) const = default;
    };
    struct PullRequest {
        qint64 number = 0;
        std::optional<QString> title;
        QUrl address;
        bool operator==(const PullRequest&) const = default;
    };

    struct Node {
        std::variant<Mention, Workflow, PullRequest> content;

        // The plain text that stands for the chip: "#" and the number of a
        // pull request, "@" and the label of a mention or workflow.
        QString token() const;

        bool operator==(const Node&) const = default;
    };
};

} // namespace pelmar
