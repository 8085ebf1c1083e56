#include "app/ui/PlainTip.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace PlainTipTests {

using namespace pelmar;

// A tip shows what it was given, read as a tooltip reads it: names that
// look like markup stay text, and nothing in them loads a file.
TEST(PlainToolTip, ShowsTheNameAsItIs)
{
    const QString names[] = {
        "Ada",
        "Remove shot.PNG",
        "<b>bold</b> agent",
        "<img src='file:///etc/hostname'>",
        "<qt>quoted</qt>",
        "a & b <br> c",
        "two\nlines  and  spaces",
    };
    for (const QString& name : names) {
        const QString tip = plainToolTip(name);
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), name) << name.toStdString();
        EXPECT_FALSE(shown.toHtml().contains(u"<img")) << name.toStdString();
    }
    EXPECT_EQ(plainToolTip("Ada"), "Ada");
}

} // namespace PlainTipTests
