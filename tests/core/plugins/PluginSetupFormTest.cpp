/*
 * Checks how the values a plugin asks for are seeded, tested for gaps, trimmed and worded, and how
 * the form holding them behaves over one submission. Most tests feed literal fields and values to
 * free functions. The last one drives a single form through start, a refused press, an accepted
 * press and sent; that order matters, because each step works on the values the one before it left
 * behind.
 */
#include "core/plugins/PluginSetupForm.h"

#include <gtest/gtest.h>

namespace PluginSetupFormTests {

using namespace pelmar;
using Field = PluginEntry::Field;

TEST(PluginSetupForm, InitialValuesFirstFieldOfAKeyWins)
{
    // Key "a" comes twice, with defaults "x" and "y"; the result must hold "x". Key "b" has no
    // default and still gets an entry, an empty string.
    const QList<Field> fields{{.key = "a", .label = "A", .defaultValue = QStringLiteral("x")},
                              {.key = "b", .label = "B"},
                              {.key = "a", .label = "A2", .defaultValue = QStringLiteral("y")}};
    EXPECT_EQ(Plugins::initialSetupValues(fields), (Plugins::SetupValues{{"a", "x"}, {"b", ""}}));
    EXPECT_TRUE(Plugins::initialSetupValues({}).isEmpty());
}

TEST(PluginSetupForm, BlankValuesAreMissingAndNeverSaved)
{
    // "opt" is blank too but not required, so it is not reported. "absent" has no entry in the
    // values at all, which counts the same as blank.
    const QList<Field> fields{{.key = "req", .label = "Token", .isRequired = true, .isSecret = true},
                              {.key = "opt", .label = "Region"},
                              {.key = "absent", .label = "Other", .isRequired = true}};
    const Plugins::SetupValues values{{"req", " \n"}, {"opt", " \n"}, {"name", "  two words  "}};
    QStringList missing;
    for (const Field& f : Plugins::missingRequiredFields(fields, values))
        missing.append(f.key);
    EXPECT_EQ(missing, (QStringList{"req", "absent"}));
    // Only the ends are trimmed, so the two inner words keep their space.
    EXPECT_EQ(Plugins::cleanedSetupValues(values), (Plugins::SetupValues{{"name", "two words"}}));
    EXPECT_TRUE(Plugins::missingRequiredFields({}, {}).isEmpty());
    EXPECT_TRUE(Plugins::cleanedSetupValues({}).isEmpty());
}

TEST(PluginSetupForm, Texts)
{
    EXPECT_EQ(Plugins::setupButtonTitle("Jira", true), u"Save Values");
    EXPECT_EQ(Plugins::setupButtonTitle("Jira", false), u"Add Jira");
    EXPECT_EQ(Plugins::setupNote("Jira", false), u"Jira needs a few values before it can be added");
    EXPECT_TRUE(Plugins::setupNote("Jira", true).startsWith(u"Saving replaces all of Jira's setup values"));
    EXPECT_EQ(Plugins::requiredFieldText("Token"), u"Token is required");
    EXPECT_EQ(Plugins::fillInRequiredText(0), Plugins::fillInRequiredText(1));
    EXPECT_EQ(Plugins::fillInRequiredText(2), u"Fill in the required fields to continue");
    EXPECT_EQ(Plugins::skillDescriptionHint(), u"Required. Describe when to use this skill.");
}

TEST(PluginSetupForm, CanSaveSkill)
{
    // This call passes; each one below changes a single argument and must be refused.
    EXPECT_TRUE(Plugins::canSaveSkill(true, true, "n", "d", "b", false));
    EXPECT_FALSE(Plugins::canSaveSkill(true, true, "n", "d", " \n", false));
    EXPECT_FALSE(Plugins::canSaveSkill(true, false, "n", "d", "b", false));
    EXPECT_FALSE(Plugins::canSaveSkill(false, true, "n", "d", "b", false));
    EXPECT_FALSE(Plugins::canSaveSkill(true, true, "n", "d", "b", true));
    EXPECT_FALSE(Plugins::canSaveSkill(true, true, "n", " ", "b", false));
}

TEST(PluginSetupForm, FormForgetsTypedSecretsOnceSent)
{
    const QList<Field> fields{{.key = "key", .label = "API key", .isRequired = true, .isSecret = true}};
    Plugins::SetupForm form;
    form.start(fields);
    EXPECT_EQ(form.values, (Plugins::SetupValues{{"key", ""}}));
    // A refused press returns no values but still sets tried.
    EXPECT_EQ(form.press(fields), std::nullopt);
    EXPECT_TRUE(form.tried);
    form.values["key"] = " sk-secret ";
    form.start(fields); // typed values are not reset
    EXPECT_EQ(form.press(fields), (Plugins::SetupValues{{"key", "sk-secret"}}));
    form.sent();
    EXPECT_TRUE(form.values.isEmpty());
    EXPECT_FALSE(form.tried);
}

} // namespace PluginSetupFormTests
