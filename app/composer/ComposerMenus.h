#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace pelmar {

class JSON;

// What the composer offers besides mentions: the agent's workflows (skills
// without a trigger, routines with one) read from "getAgentWorkflows", and
// the pull requests that links in a text point to.
namespace ComposerMenus {

struct Skill {
    QString id;
    QString name;
    std::optional<QString> subtitle;
    std::optional<QString> summary;
    std::optional<QString> iconId;
    std::optional<QString> iconUrl;
    bool operator==(const Skill&) const = default;
};

struct PullRequest {
    qint64 number = 0;
    QString url;
    std::optional<QString> title;
    bool operator==(const PullRequest&) const = default;
};

enum class WorkflowKind { Skills, Routines };

// The skills or the routines of an answer (an array of workflow objects, or
// an object whose "workflows" is one), in its order, each id once.
QList<Skill> skills(const JSON& answer, WorkflowKind kind);

// The host of the maker's code-review site, a compile-time setting
// (PELMAR_REVIEW_HOST); empty leaves those links out.
QStringView reviewHost();

// Pull requests of the links in a text, in order of appearance; the same
// pull request twice gives two entries.
QList<PullRequest> pullRequestLinks(QStringView text, QStringView reviewHost = ComposerMenus::reviewHost());
// One matched link: trailing ".,;:!?" dropped, then a GitHub pull-request
// page (or the review host's "/github/pr/owner/repo/n"); none otherwise.
std::optional<PullRequest> pullRequestFromLink(QStringView link, QStringView reviewHost = ComposerMenus::reviewHost());

} // namespace ComposerMenus

} // namespace pelmar
