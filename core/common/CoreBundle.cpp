#include "core/common/CoreBundle.h"

#include "core/common/AppLanguage.h"

#include <QDir>
#include <QFile>
#include <QTranslator>

namespace pelmar {

namespace {

// String tables are "i18n/pelmar_<code>.qm", the code written with "_"
// ("pelmar_pt_BR.qm").
const QString tablesFolder = QStringLiteral("i18n");

QStringList findLocalizations(const QString& root)
{
    QStringList codes{QStringLiteral("en")};
    const QStringList files = QDir(root + u'/' + tablesFolder).entryList({QStringLiteral("pelmar_*.qm")}, QDir::Files);
    for (const QString& file : files) {
        QString code = file.mid(7, file.size() - 7 - 3);
        code.replace(u'_', u'-');
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

} // namespace

CoreBundle::CoreBundle() : m_root(QStringLiteral(":/core"))
{
    m_localizations = findLocalizations(m_root);
    const QString code = AppLanguage::currentCode(m_localizations);
    if (AppLanguage::isEnglish(code))
        return;
    auto* table = new QTranslator; // lives as long as the process, like the bundle
    QString file = code;
    file.replace(u'-', u'_');
    if (table->load(QStringLiteral("pelmar_") + file, m_root + u'/' + tablesFolder))
        m_strings = table;
    else
        delete table;
}

const CoreBundle& CoreBundle::shared()
{
    // A function-local static: concurrent first uses wait for the one lookup.
    static const CoreBundle* bundle = new CoreBundle;
    return *bundle;
}

QString CoreBundle::path(const QString& name) const
{
    return m_root + u'/' + name;
}

bool CoreBundle::contains(const QString& name) const
{
    return QFile::exists(path(name));
}

std::optional<QByteArray> CoreBundle::data(const QString& name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace pelmar
