#pragma once

// What the SVG logo fuzz target and its corpus replay share: what must hold
// of a logo rebuilt for QtSvg, whatever the bytes.

#include "app/state/SvgLogo.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace pelmar::fuzz {

// "" when the rebuilt logo (if any) holds nothing QtSvg would open and reads
// back as itself; else what went wrong.
inline const char* svgLogoFault(const QByteArray& input)
{
    const std::optional<QByteArray> logo = SvgLogo::rebuilt(input);
    if (!logo)
        return "";
    QXmlStreamReader xml(*logo);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return "a DOCTYPE was kept";
        case QXmlStreamReader::ProcessingInstruction:
            return "a processing instruction was kept";
        case QXmlStreamReader::EntityReference:
            return "an entity reference was kept";
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"a")
                break;
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() != u"href")
                    continue;
                const QStringView target = attribute.value();
                if (xml.name() == u"image" ? !SvgLogo::isInlineRaster(target.toString()) : !target.startsWith(u'#'))
                    return "a reference outside the logo was kept";
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return "the rebuilt logo is not well-formed";
    const std::optional<QByteArray> again = SvgLogo::rebuilt(*logo);
    if (!again || *again != *logo)
        return "the rebuilt logo doesn't rebuild as itself";
    return "";
}

} // namespace pelmar::fuzz
