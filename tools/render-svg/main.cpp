// render-svg: reads lines "input.svg output.(webp|png) width height" from
// standard input and renders each SVG, scaled to fill the given size, onto a
// transparent image. "--sheet output.png columns side" instead tiles every
// input listed on standard input (one path a line) into one contact sheet.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

static bool render(const QString& input, QImage& image, QRectF target)
{
    QSvgRenderer renderer(input);
    if (!renderer.isValid())
        return false;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    return true;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream in(stdin);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--sheet") {
        const int columns = args[3].toInt(), side = args[4].toInt();
        QStringList inputs;
        while (!in.atEnd())
            if (const QString line = in.readLine().trimmed(); !line.isEmpty())
                inputs << line;
        const int rows = (int(inputs.size()) + columns - 1) / columns;
        QImage sheet(columns * side, rows * side, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        for (int i = 0; i < inputs.size(); ++i)
            render(inputs[i], sheet, QRectF((i % columns) * side, (i / columns) * side, side, side));
        return sheet.save(args[2]) ? 0 : 1;
    }
    int failures = 0;
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (parts.size() != 4)
            continue;
        QImage image(parts[2].toInt(), parts[3].toInt(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (!render(parts[0], image, image.rect()) || !image.save(parts[1], nullptr, 82)) {
            std::fprintf(stderr, "render-svg: failed on %s\n", qPrintable(parts[0]));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
