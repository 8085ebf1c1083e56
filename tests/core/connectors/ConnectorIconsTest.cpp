#include "core/common/CoreBundle.h"
#include "core/connectors/ConnectorIcons.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace ConnectorIconsTests {

using namespace pelmar;

TEST(ConnectorIcons, FindsIconsByIdNameOrOtherName)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {" Google Calendar \n", QStringLiteral("google-calendar")},
        {"google_calendar", QStringLiteral("google-calendar")},
        {"Google.Calendar", QStringLiteral("google-calendar")},
        {"MONDAY.COM", QStringLiteral("monday")},
        {"otter.AI", QStringLiteral("otter")},
        {"FLUX", QStringLiteral("black-forest-labs")},
        {"tl;dv", QStringLiteral("tldv")},
        {"Hugging Face", QStringLiteral("hugging-face")},
        {"Microsoft OUTLOOK", QStringLiteral("outlook")},
        {"meta business suite", QStringLiteral("facebook")},
        {"Apollo.io", QStringLiteral("apollo")},
        {"Excel", QStringLiteral("microsoft-excel")},
        {"Capsule CRM", QStringLiteral("capsule-crm")},
        // The icon list's own keys win over aliases that point elsewhere.
        {"TikTok", QStringLiteral("tiktok")},
        {"Confluence", QStringLiteral("confluence")},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"Nonexistent App", std::nullopt},
    };
    for (const auto& [name, icon] : cases)
        EXPECT_EQ(ConnectorIcons::icon(QString::fromUtf8(name)), icon) << name;
}

TEST(ConnectorIcons, TheTableHoldsEveryKeyOnce)
{
    EXPECT_EQ(GeneratedAppIcons::list().size(), 232);
    EXPECT_EQ(ConnectorIcons::aliases().size(), 22);
    EXPECT_EQ(ConnectorIcons::table().size(), 294);

    const QRegularExpression iconName(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    QSet<QString> names;
    int renamed = 0;
    for (const auto& [icon, display] : GeneratedAppIcons::list()) {
        EXPECT_TRUE(iconName.match(icon).hasMatch()) << icon.toStdString();
        names.insert(icon);
        if (ConnectorIcons::slug(display) != icon)
            ++renamed;
    }
    EXPECT_EQ(names.size(), 232);
    // Display names whose slug is not their icon name: monday.com, Facebook
    // Pages, Excel, Capsule, Otter.ai, FLUX, fal.ai and tl;dv.
    EXPECT_EQ(renamed, 8);
    for (const auto& [key, icon] : ConnectorIcons::aliases())
        EXPECT_TRUE(names.contains(icon)) << key.toStdString();
}

TEST(ConnectorIcons, EveryIconHasAPicture)
{
    for (const auto& [icon, display] : GeneratedAppIcons::list())
        EXPECT_TRUE(CoreBundle::shared().contains(QStringLiteral("brands/") + icon + QStringLiteral(".svg")))
            << icon.toStdString();
}

} // namespace ConnectorIconsTests
