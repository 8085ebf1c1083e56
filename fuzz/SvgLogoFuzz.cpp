// libFuzzer entry for SVG logos: any bytes either give no logo or a rebuilt
// one that holds no processing instruction, DOCTYPE or entity and no
// reference outside itself, rebuilds as itself, and the gate draws it
// without fault.
#include "fuzz/SvgLogoInputs.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // What QtGui sets up once for the process (the image readers, the
    // smooth scaling of a picture drawn into another size) is set up here,
    // not taken for a leak of the first input that needs it.
    (void)pelmar::SvgLogo::draw("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                "viewBox='0 0 9 8'><image width='8' height='8' xlink:href='data:image/png;base64,"
                                "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAADklEQVR4nGNg+A+FMAYAQ84H+fei4u8AAAAASUVORK5CYII='/>"
                                "<text>a</text></svg>",
                                QSize(48, 48));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const char* fault = pelmar::fuzz::svgLogoFault(input); *fault) {
        std::fprintf(stderr, "svg logo: %s\n", fault);
        std::abort();
    }
    // Drawn through the one gate every outside SVG takes.
    (void)pelmar::SvgLogo::draw(input, QSize(48, 48));
    return 0;
}
