#include "app/ui/FileIcons.h"

#include "app/ui/Icons.h"
#include "app/ui/Look.h"

#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace pelmar {
namespace {

TEST(FileIconsTest, AssetByLowerCasedExtension)
{
    const struct {
        const char* name;
        const char* asset;
    } cases[] = {
        {"report.docx", "FileIcons/word"},
        {"old.DOC", "FileIcons/word"},
        {"letter.rtf", "FileIcons/word"},
        {"sheet.xlsx", "FileIcons/excel"},
        {"table.xls", "FileIcons/excel"},
        {"export.csv", "FileIcons/excel"},
        {"deck.pptx", "FileIcons/powerpoint"},
        {"deck.ppt", "FileIcons/powerpoint"},
        {"quarterly_report.pdf", "FileIcons/pdf"},
        {"README.md", "FileIcons/markdown"},
        {"notes.markdown", "FileIcons/markdown"},
        {"page.mdx", "FileIcons/markdown"},
        {"dir.d/archive.tar.gz", ""},
        {"bundle.zip", ""},
        {"Makefile", ""},
        {".md", ""},
        {"trailing.", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto asset = fileIconAsset(QString::fromUtf8(c.name));
        if (*c.asset)
            EXPECT_EQ(asset.value_or(QString()), QString::fromUtf8(c.asset)) << c.name;
        else
            EXPECT_FALSE(asset.has_value()) << c.name;
    }
}

TEST(FileIconsTest, EveryPictureIsBundledAndTheFallbackIsTheBlueDocument)
{
    for (const char* name : {"a.docx", "a.xlsx", "a.pptx", "a.pdf", "a.md"}) {
        const QString path = FileIcons::file(*fileIconAsset(QString::fromUtf8(name)));
        EXPECT_TRUE(QSvgRenderer(path).isValid()) << name;
    }
    EXPECT_TRUE(Icons::has(u"doc.fill"));

    const Look look = Look::make(false);
    const QImage word = FileIcons::pixmap(u"report.docx", 36, look).toImage();
    const QImage zip = FileIcons::pixmap(u"bundle.zip", 36, look).toImage();
    ASSERT_EQ(word.size(), QSize(36, 36));
    ASSERT_EQ(zip.size(), QSize(36, 36));
    EXPECT_NE(word, zip);
    // The fallback's corner is the pale blue square; the centre is the
    // symbol in the full blue; the rounded corner itself stays clear.
    const QColor edge = zip.pixelColor(3, 18);
    EXPECT_GT(edge.blue(), edge.red());
    EXPECT_LT(edge.alpha(), 60);
    const QColor centre = zip.pixelColor(18, 20);
    EXPECT_EQ(centre.rgb(), look.unread.rgb());
    EXPECT_EQ(zip.pixelColor(0, 0).alpha(), 0);
}

} // namespace
} // namespace pelmar
