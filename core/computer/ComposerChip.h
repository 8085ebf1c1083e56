#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

// An inline chip of the message composer: where its token begins in the
// plain text (in user-perceived characters) and what it stands for. The
// texts a rich-text document carried ("iconUrl", "url") are kept as texts,
// so a document read and written again keeps its bytes.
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
        std::optional<QString> iconUrl;
        bool operator==(const Workflow&) const = default;
    };
    struct PullRequest {
        qint64 number = 0;
        std::optional<QString> title;
        std::optional<QString> url;
        bool operator==(const PullRequest&) const = default;
    };

    struct Node {
        std::variant<Mention, Workflow, PullRequest> content;

        // The plain text that stands for the chip: "#" and the number of a
        // pull request, "@" and the label of a mention or workflow.
        QString token() const;

        bool operator==(const Node&) const = default;
    };

    qsizetype start = 0;
    Node node;

    QString token() const { return node.token(); }
    // `start` plus the token's length in characters.
    qsizetype end() const;

    bool operator==(const ComposerChip&) const = default;
};

} // namespace pelmar
