#include "core/base/Collation.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

namespace CollationTests {

using namespace pelmar;

TEST(Collation, StrengthDecidesWhatCounts)
{
    using enum Collation::Strength;
    EXPECT_EQ(Collation::compare(u"Émile", u"emile", Primary), 0);
    EXPECT_NE(Collation::compare(u"Émile", u"emile", Secondary), 0);
    EXPECT_EQ(Collation::compare(u"Emile", u"emile", Secondary), 0);
    EXPECT_LT(Collation::compare(u"emile", u"Emile"), 0);
    // Language-aware, not by code units: "alpha" before "Zeta".
    EXPECT_TRUE(Collation::precedes(u"alpha", u"Zeta"));
    EXPECT_FALSE(Collation::precedes(u"Zeta", u"alpha"));
}

TEST(Collation, SortKeysOrderAsComparisonDoes)
{
    const QStringList texts{"Zeta", "alpha", "Émile", "emile", "Emile", "", "b", QString(300, u'é')};
    for (auto strength : {Collation::Strength::Primary, Collation::Strength::Tertiary}) {
        for (const QString& a : texts) {
            for (const QString& b : texts) {
                const int byKeys = Collation::sortKey(a, strength).compare(Collation::sortKey(b, strength));
                const int byTexts = Collation::compare(a, b, strength);
                EXPECT_EQ(byKeys < 0, byTexts < 0) << a.toStdString() << " " << b.toStdString();
                EXPECT_EQ(byKeys == 0, byTexts == 0) << a.toStdString() << " " << b.toStdString();
            }
        }
    }
}

TEST(Collation, StableOrderKeepsTiesInPlace)
{
    const QList<QString> names{"Zeta", "émile", "alpha", "Emile", "emile"};
    EXPECT_EQ(Collation::sortedBy(names, [](const QString& s) { return s; }, Collation::Strength::Primary),
              (QList<QString>{"alpha", "émile", "Emile", "emile", "Zeta"}));
}

TEST(Collation, EachThreadHasItsOwnCollator)
{
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (!Collation::precedes(u"alpha", u"Zeta") || Collation::compare(u"É", u"e", Collation::Strength::Primary) != 0)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace CollationTests
