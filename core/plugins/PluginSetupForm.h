#pragma once

#include "core/plugins/PluginEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar::Plugins {

// Setup values: a field's key → the typed text.
using SetupValues = QHash<QString, QString>;

// Each key's default value, or an empty text; the first field of a key wins.
SetupValues initialSetupValues(const QList<PluginEntry::Field>& fields);
// Required fields left blank, in field order.
QList<PluginEntry::Field> missingRequiredFields(const QList<PluginEntry::Field>& fields, const SetupValues& values);
// Trimmed values; blank ones left out, never saved as blanks.
SetupValues cleanedSetupValues(const SetupValues& values);
QString setupNote(const QString& name, bool editing);
QString setupButtonTitle(const QString& name, bool editing);
QString requiredFieldText(const QString& label);
QString fillInRequiredText(qint64 missingCount);
bool canSaveSkill(bool agentOpen, bool changed, const QString& name, const QString& description,
                  const QString& body, bool working);
const QString& skillDescriptionHint();

// What the setup page keeps while it is open. Setup values are often
// secrets (keys, tokens), so the form holds them only until they are sent.
struct SetupForm {
    SetupValues values;
    // The button was pressed at least once: missing fields are flagged.
    bool tried = false;
    // The form replaces the values of an added plugin.
    bool editing = false;

    // Fills in the fields' defaults when nothing is typed yet.
    void start(const QList<PluginEntry::Field>& fields);
    // The button: the cleaned values to send, or none while required fields
    // are missing.
    std::optional<SetupValues> press(const QList<PluginEntry::Field>& fields);
    // Forgets the typed values once they were sent.
    void sent();
};

} // namespace pelmar::Plugins
