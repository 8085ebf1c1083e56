#include "core/viewers/OfficeXml.h"

namespace pelmar {

namespace OfficeXml {

bool Reader::next()
{
    if (m_failed)
        return false;
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++m_depth > maxDepth) {
                m_failed = true;
                return false;
            }
            return true;
        case QXmlStreamReader::EndElement:
            --m_depth;
            return true;
        case QXmlStreamReader::Characters:
            return true;
        case QXmlStreamReader::DTD:
            // An office part never declares a document type; one that does
            // wants entities of its own.
            m_failed = true;
            return false;
        case QXmlStreamReader::Invalid:
            m_failed = true;
            return false;
        default:
            break;
        }
    }
    if (m_xml.hasError())
        m_failed = true;
    return false;
}

QString Reader::attribute(QStringView localName) const
{
    for (const QXmlStreamAttribute& attribute : m_xml.attributes())
        if (attribute.name() == localName)
            return attribute.value().toString();
    return {};
}

void Reader::skipElement()
{
    const int depth = m_depth;
    while (m_depth >= depth && next()) {
    }
}

std::optional<Relationships> relationships(ZipArchive& archive, const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? part.left(slash + 1) : QString();
    const QString name = slash >= 0 ? part.mid(slash + 1) : part;
    const std::optional<QByteArray> xml = archive.read(folder + QStringLiteral("_rels/") + name + QStringLiteral(".rels"));
    if (!xml)
        return std::nullopt;
    Relationships out;
    Reader reader(*xml);
    while (reader.next()) {
        if (!reader.isStart() || reader.name() != u"Relationship")
            continue;
        // Targets outside the package (hyperlinks) are no parts.
        if (reader.attribute(u"TargetMode").compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        const QString target = ZipArchive::resolve(part, reader.attribute(u"Target"));
        if (target.isEmpty())
            continue;
        out.byId.insert(reader.attribute(u"Id"), target);
        const QString type = reader.attribute(u"Type");
        const QString kind = type.mid(type.lastIndexOf(u'/') + 1);
        if (!out.byType.contains(kind))
            out.byType.insert(kind, target);
    }
    if (reader.failed())
        return std::nullopt;
    return out;
}

QString mainPart(ZipArchive& archive, const QString& fallback)
{
    // The package's own relationships hang off its root: "_rels/.rels".
    if (const std::optional<Relationships> root = relationships(archive, QStringLiteral("")))
        if (const QString main = root->byType.value(QStringLiteral("officeDocument")); !main.isEmpty())
            return main;
    return fallback;
}

} // namespace OfficeXml

} // namespace pelmar
