#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QTranslator;

namespace pelmar {

// The core's own resources (string tables, catalogues, face images), compiled
// into the binary under ":/core" so the core reads them the same way inside
// the application, the tests and the benchmarks. Resolved once, on first
// use, and immutable afterwards: any thread may read through it.
//
// A missing resource is never fatal: callers get nothing and fall back to
// an empty catalogue or the English text.
class CoreBundle {
public:
    static const CoreBundle& shared();

    // The folder the resources live under (":/core").
    QString root() const { return m_root; }
    // The resource path of `name` ("faces/faces.json" → ":/core/faces/faces.json").
    QString path(const QString& name) const;
    bool contains(const QString& name) const;
    // The whole of a resource, or none when it is missing or unreadable.
    std::optional<QByteArray> data(const QString& name) const;

    // Language codes that have a string table ("en" always: English is the
    // key of every sentence and needs no table), in the form "pt-BR".
    QStringList localizations() const { return m_localizations; }
    // The loaded string table of the application's language, or nullptr
    // when the language is English or has no table.
    const QTranslator* strings() const { return m_strings; }

private:
    CoreBundle();

    QString m_root;
    QStringList m_localizations;
    QTranslator* m_strings = nullptr;
};

} // namespace pelmar
