#pragma once

#include "core/wire/JSON.h"

#include <QString>

namespace pelmar {

// The service's answer to a computer reset or update request.
struct RecreateAnswer {
    enum class Kind {
        Started,     // accepted; `text` is the operation id to follow
        Rejected,    // refused; `text` is the sentence to show
        Untrackable, // accepted without an operation id
    };
    Kind kind = Kind::Untrackable;
    QString text;

    static RecreateAnswer started(QString operationId) { return {Kind::Started, std::move(operationId)}; }
    static RecreateAnswer rejected(QString sentence) { return {Kind::Rejected, std::move(sentence)}; }
    static RecreateAnswer untrackable() { return {Kind::Untrackable, {}}; }

    // Reads the answer of "RecreateTarnBox" (`update` true: the data-keeping
    // update) or "ForceRecreateTarnBox" (`update` false: the reset). Never
    // fails: anything but an accepted answer is a rejection.
    static RecreateAnswer fromJSON(const JSON& answer, bool update);

    bool operator==(const RecreateAnswer&) const = default;
};

} // namespace pelmar
