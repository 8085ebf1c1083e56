#pragma once

#include "core/viewers/ZipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <optional>

namespace pelmar {

// What the document and workbook readers share: an XML reader with a depth
// bound and no document type declarations (so no entities of a file's
// own), and the package's relationship parts.
namespace OfficeXml {

// Elements nested deeper than this make a part unreadable.
inline constexpr int maxDepth = 128;

// Walks one part's XML, element by element. `next` answers false at the end
// of the part; `failed` tells a malformed, too deep or DTD-carrying part
// from a finished one.
class Reader {
public:
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    // Moves to the next start or end of an element, or to text; false when
    // the part ended or failed.
    bool next();
    bool failed() const { return m_failed; }
    bool isStart() const { return m_xml.isStartElement(); }
    bool isEnd() const { return m_xml.isEndElement(); }
    bool isText() const { return m_xml.isCharacters(); }
    // The element's local name (the part of "w:p" after the colon).
    QStringView name() const { return m_xml.name(); }
    QStringView text() const { return m_xml.text(); }
    // An attribute by its local name, whatever its prefix.
    QString attribute(QStringView localName) const;
    int depth() const { return m_depth; }
    // Reads on to the end of the element just started.
    void skipElement();

private:
    QXmlStreamReader m_xml;
    int m_depth = 0;
    bool m_failed = false;
};

// The targets of a relationship part (".rels") by relationship id, and by
// type for the ones that end in `typeSuffix` (the first of each).
struct Relationships {
    QHash<QString, QString> byId;
    QHash<QString, QString> byType;
};
// Reads "<folder>/_rels/<name>.rels" for a part and resolves every target
// against the part; empty when it is missing.
std::optional<Relationships> relationships(ZipArchive& archive, const QString& part);
// The main part of the package (its "officeDocument" relationship), or
// `fallback` when the package names none.
QString mainPart(ZipArchive& archive, const QString& fallback);

} // namespace OfficeXml

} // namespace pelmar
