/*
 * Holds the rules and words of the plugin setup page, plus a few for editing a skill. A SetupForm
 * is filled by start, checked and read by press, and emptied by sent. Press leaves the typed
 * values in place, so a failed send can be tried again without retyping.
 */
#include "core/plugins/PluginSetupForm.h"

#include "core/common/L10n.h"

namespace pelmar::Plugins {

SetupValues initialSetupValues(const QList<PluginEntry::Field>& fields)
{
    SetupValues values;
    for (const PluginEntry::Field& field : fields) {
        // QHash::insert would overwrite, so this check is what lets the first field of a repeated
        // key win.
        if (!values.contains(field.key))
            values.insert(field.key, field.defaultValue.value_or(QString()));
    }
    return values;
}

QList<PluginEntry::Field> missingRequiredFields(const QList<PluginEntry::Field>& fields, const SetupValues& values)
{
    QList<PluginEntry::Field> missing;
    for (const PluginEntry::Field& field : fields) {
        // A key absent from the values reads as an empty text, so it counts as missing just like
        // one holding only spaces.
        if (field.isRequired && values.value(field.key).trimmed().isEmpty())
            missing.append(field);
    }
    return missing;
}

SetupValues cleanedSetupValues(const SetupValues& values)
{
    SetupValues cleaned;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // " abc " is stored as "abc", while "  " drops its key altogether.
        if (QString value = it.value().trimmed(); !value.isEmpty())
            cleaned.insert(it.key(), std::move(value));
    }
    return cleaned;
}

QString setupNote(const QString& name, bool editing)
{
    if (editing)
        return L10n::string("Saving replaces all of %1's setup values and applies them to its connectors. Current "
                            "values aren't shown; a field left blank is cleared.")
            .arg(name);
    return L10n::string("%1 needs a few values before it can be added").arg(name);
}

QString setupButtonTitle(const QString& name, bool editing)
{
    return editing ? L10n::string("Save Values") : L10n::string("Add %1").arg(name);
}

QString requiredFieldText(const QString& label)
{
    return L10n::string("%1 is required").arg(label);
}

QString fillInRequiredText(qint64 missingCount)
{
    // Zero also gets the singular wording.
    return missingCount < 2 ? L10n::string("Fill in the required field to continue")
                            : L10n::string("Fill in the required fields to continue");
}

bool canSaveSkill(bool agentOpen, bool changed, const QString& name, const QString& description,
                  const QString& body, bool working)
{
    return agentOpen && changed && !working && !name.trimmed().isEmpty() && !description.trimmed().isEmpty() &&
           !body.trimmed().isEmpty();
}

const QString& skillDescriptionHint()
{
    static const QString hint = L10n::string("Required. Describe when to use this skill.");
    return hint;
}

void SetupForm::start(const QList<PluginEntry::Field>& fields)
{
    // Anything already in the form is kept, so starting again does not overwrite typed text with
    // defaults.
    if (values.isEmpty())
        values = initialSetupValues(fields);
}

std::optional<SetupValues> SetupForm::press(const QList<PluginEntry::Field>& fields)
{
    // Set before the check, so that a refused press also flags the missing fields.
    tried = true;
    if (!missingRequiredFields(fields, values).isEmpty())
        return std::nullopt;
    // May be an empty hash when all fields are optional and blank; that still means "send", unlike
    // the nullopt above.
    return cleanedSetupValues(values);
}

void SetupForm::sent()
{
    values.clear();
    tried = false;
}

} // namespace pelmar::Plugins
