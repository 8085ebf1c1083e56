#pragma once

#include <QTemporaryDir>

namespace pelmar::test {

// A temporary folder removed with the test.
class TempDir {
public:
    TempDir() { Q_ASSERT(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace pelmar::test
