#include "core/base/Graphemes.h"

#include "support/Needs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace GraphemesTests {

using namespace pelmar;

TEST(Graphemes, CountsWhatAPersonSeesAsOneCharacter)
{
    const struct {
        QString text;
        qsizetype clusters;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("a\r\nb"), 3},
        {QStringLiteral("e\u0301"), 1},                                  // combining accent
        {QStringLiteral("\U0001F1EB\U0001F1F7"), 1},                      // a flag
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // a family
        {QStringLiteral("1\uFE0F\u20E3"), 1},                             // keycap
        {QStringLiteral("\U0001F44D\U0001F3FD!"), 2},                     // skin tone, then "!"
        {QStringLiteral("\u1100\u1161\u11A8"), 1},                        // Hangul jamo syllable
    };
    for (const auto& c : cases)
        EXPECT_EQ(Graphemes::count(c.text), c.clusters) << c.text.toStdString();
}

TEST(Graphemes, BoundariesAndPrefixesCutBetweenClusters)
{
    const QString text = QStringLiteral("a\U0001F1EB\U0001F1F7e\u0301");
    EXPECT_EQ(Graphemes::boundaries(text), (QList<qsizetype>{0, 1, 5, 7}));
    EXPECT_EQ(Graphemes::boundaries(QString()), QList<qsizetype>{0});
    EXPECT_EQ(Graphemes::prefix(text, 2), QStringView(text).first(5));
    EXPECT_EQ(Graphemes::prefix(text, 10), QStringView(text));
    EXPECT_EQ(Graphemes::prefix(text, 0), QStringView());
    EXPECT_EQ(Graphemes::nextBoundary(text, 1), 5);
    EXPECT_EQ(Graphemes::nextBoundary(text, 7), 7);
}

// Unicode's own conformance file, where the machine has it.
TEST(Graphemes, PassesTheUnicodeBreakTestWhereAvailable)
{
    QFile file(QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"));
    if (!file.open(QIODevice::ReadOnly))
        PELMAR_NEEDS("GraphemeBreakTest.txt (unicode-data)");
    int failures = 0;
    int total = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QString text;
        QList<qsizetype> expected;
        const auto tokens = line.split(u' ', Qt::SkipEmptyParts);
        for (const auto& token : tokens) {
            if (token == u"÷")
                expected.append(text.size());
            else if (token != u"×")
                text.append(QString::fromUcs4(std::array<char32_t, 1>{char32_t(token.toUInt(nullptr, 16))}.data(), 1));
        }
        ++total;
        if (Graphemes::boundaries(text) != expected)
            ++failures;
    }
    EXPECT_EQ(failures, 0) << "of " << total;
}

} // namespace GraphemesTests
