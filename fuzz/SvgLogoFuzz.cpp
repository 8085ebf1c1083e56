// libFuzzer entry for SVG logos: any bytes either give no logo or a rebuilt
// one that holds no processing instruction, DOCTYPE or entity and no
// reference outside itself, rebuilds as itself, and QtSvg draws it without
// fault.
#include "fuzz/SvgLogoInputs.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const char* fault = pelmar::fuzz::svgLogoFault(input); *fault) {
        std::fprintf(stderr, "svg logo: %s\n", fault);
        std::abort();
    }
    if (const std::optional<QByteArray> logo = pelmar::SvgLogo::rebuilt(input)) {
        QSvgRenderer renderer(*logo);
        if (renderer.isValid()) {
            QImage picture(48, 48, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            renderer.render(&painter);
        }
    }
    return 0;
}
