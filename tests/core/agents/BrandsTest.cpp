/*
 * Checks the built-in brand table as a whole and by sample rows. The first tests walk all rows for
 * order, unique names, colour format and a matching image resource; the later ones look rows up by
 * name. The expected totals are fixed numbers, so adding, removing or reclassifying a row means
 * updating them here.
 */
#include "core/agents/Brands.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace BrandsTests {

using namespace pelmar;

TEST(Brands, TableHasUniqueNamesInLengthOrder)
{
    const QList<BrandMention>& rows = Brands::all();
    // Fatal on purpose: first() and last() further down need a table that is not empty.
    ASSERT_EQ(rows.size(), 265);
    QSet<QString> names;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        names.insert(rows[i].name);
        if (i > 0) {
            const BrandMention& a = rows[i - 1];
            const BrandMention& b = rows[i];
            // Longer names come first, and equal lengths are ordered without regard to case. The
            // comparison allows 0 because "Tripadvisor" and "TripAdvisor" are equal under it,
            // while the set of names counts them as two.
            EXPECT_TRUE(a.name.size() > b.name.size()
                        || (a.name.size() == b.name.size() && a.name.compare(b.name, Qt::CaseInsensitive) <= 0))
                << qPrintable(a.name) << " before " << qPrintable(b.name);
        }
    }
    EXPECT_EQ(names.size(), 265);
    EXPECT_EQ(rows.first().name, QStringLiteral("Google Search Console"));
    EXPECT_EQ(rows.last().name, QStringLiteral("Wix"));
}

TEST(Brands, EveryRowHasColoursAndAMark)
{
    // Exactly six lower-case hex digits after the hash sign; short forms and upper case fail.
    static const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
    int mono = 0;
    int ordinary = 0;
    int darkGrey = 0;
    for (const BrandMention& row : Brands::all()) {
        EXPECT_TRUE(colour.match(row.light).hasMatch()) << qPrintable(row.name);
        EXPECT_TRUE(colour.match(row.dark).hasMatch()) << qPrintable(row.name);
        // The mark is looked up by key, not by name, so spelling variants can share one image. The
        // path is a Qt resource, which must be linked into the test program.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/core/brands/%1.svg").arg(row.key))) << qPrintable(row.key);
        // A bool adds 0 or 1, so these sums count the rows that have the property.
        mono += row.mono;
        ordinary += row.ordinaryWord;
        darkGrey += row.dark == QStringLiteral("#ececec");
    }
    EXPECT_EQ(mono, 71);
    EXPECT_EQ(ordinary, 45);
    EXPECT_EQ(darkGrey, 48);
}

TEST(Brands, KnownRows)
{
    // A null colour means this test does not check it, not that the row has none.
    const struct {
        const char* name;
        const char* key;
        const char* light;
        const char* dark;
        bool mono;
        bool ordinary;
    } cases[] = {
        {"Microsoft PowerPoint", "powerpoint", "#c43e1c", "#d67860", false, false},
        {"Slack", "slack", "#4a154b", "#ececec", false, false},
        {"Intercom", "intercom", "#3a8b83", "#6afdef", true, false},
        {"Square", "square", "#000000", "#ececec", false, true},
        {"Mercury", "mercury", nullptr, "#ececec", true, true},
        {"FLUX", "black-forest-labs", nullptr, "#ececec", false, false},
        {"tl;dv", "tldv", nullptr, nullptr, false, false},
        {"Google Search Console", "google-search-console", "#4285f4", "#4b8bf5", false, false},
    };
    for (const auto& c : cases) {
        const BrandMention* row = Brands::find(QString::fromUtf8(c.name));
        // Fatal because the row is dereferenced right after.
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->name, QString::fromUtf8(c.name));
        EXPECT_EQ(row->key, QString::fromUtf8(c.key));
        if (c.light) {
            EXPECT_EQ(row->light, QString::fromUtf8(c.light)) << c.name;
        }
        if (c.dark) {
            EXPECT_EQ(row->dark, QString::fromUtf8(c.dark)) << c.name;
        }
        EXPECT_EQ(row->mono, c.mono) << c.name;
        EXPECT_EQ(row->ordinaryWord, c.ordinary) << c.name;
    }
}

TEST(Brands, SpellingVariantsShareKeyAndColours)
{
    // The lower-case query shows that find ignores case. It returns just one of the two spellings,
    // so the other is searched for below with an exact comparison.
    const BrandMention* first = Brands::find(QStringLiteral("tripadvisor"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("Tripadvisor"));
    const QList<BrandMention>& rows = Brands::all();
    const auto second = std::find_if(rows.begin(), rows.end(), [](const BrandMention& b) { return b.name == u"TripAdvisor"; });
    ASSERT_NE(second, rows.end());
    EXPECT_EQ(first->key, second->key);
    EXPECT_EQ(first->light, second->light);
    EXPECT_EQ(first->dark, second->dark);
    // The key and colours match, but the hashes must still differ, keeping the two spellings
    // apart.
    EXPECT_NE(qHash(*first), qHash(*second));
}

} // namespace BrandsTests
