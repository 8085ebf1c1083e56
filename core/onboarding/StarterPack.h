#pragma once

#include "core/sidebar/SidebarSection.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

class PackStore;

// A ready-made team of agents the service offers under an id. A
// "/v1/pack/add" link only names a pack for the starter-team dialog to show;
// agents are made only when the dialog's confirm calls `add`, and gathered in
// a sidebar section named after the pack's folder.
struct StarterPack {
    struct App {
        QString id;
        QString name;

        bool operator==(const App&) const = default;
    };

    struct Member {
        QString name;
        QString title;
        // The avatar shape; empty for none.
        QString face;
        // Shown in the dialog.
        QString summary;
        QList<App> apps;
        // The agent's description, from the member's "description".
        QString instructions;

        bool operator==(const Member&) const = default;
    };

    QString id;
    QString folder;
    QString title;
    QString summary;
    QList<Member> members;

    bool operator==(const StarterPack&) const = default;

    // 1 to 64 characters, each "a"-"z", "0"-"9" or "-".
    static bool isValidId(const QString& text);
    // None unless the id is valid, the folder non-empty and at least one
    // member has a name.
    static std::optional<StarterPack> decode(const JSON& value);
    // "pack-" + id.
    static QString sectionId(const QString& packId);
    // The pack id of `scheme`://app/v1/pack/add?id=… (scheme in any case,
    // exactly one query item); none for anything else.
    static std::optional<QString> idFromLink(const QUrl& url, const QString& scheme);

    // The pack from the service ("packs/" + id). Fails with "Sign in to
    // Pelmar first." (401) without a backend, "This team isn't available
    // anymore." (404) for an invalid id or an answer that is no pack, else
    // with the call's own error.
    static QCoro::Task<StarterPack> load(QString packId, PackStore& store);
    // The roster agents of the pack's section when it was added before, in
    // the section's order.
    static QStringList addedAgentIds(const QString& packId, const PackStore& store);
    // `sections` with the pack's section first, holding `createdIds`, named
    // after the folder, and normalised (a section of the same id before is
    // replaced; its other agents fall back to Unassigned).
    static QList<SidebarSection> withSection(const StarterPack& pack, const QStringList& createdIds,
                                             const QList<SidebarSection>& sections);
    // Creates every member in order; a member that fails leaves its reason in
    // the problem banner and the others go on. The created ids, in member
    // order; none without a backend.
    static QCoro::Task<QStringList> add(StarterPack pack, PackStore& store);
};

} // namespace pelmar
