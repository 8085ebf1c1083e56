#pragma once

#include <QFile>
#include <QObject>
#include <QString>

#include <optional>

namespace pelmar {

// The diagnostic log of the live screens ("computer-stream.log" in the
// application's data folder, user-only, emptied at each run) and the plain
// sentence it gives for why a screen is not live. Every line is redacted
// first (addresses lose their query: the screen's socket carries a token),
// and the file keeps its last 1 MiB once it passes 8 MiB.
class ComputerStreamLog final : public QObject {
    Q_OBJECT

public:
    static inline const QString fileName = QStringLiteral("computer-stream.log");
    static constexpr qint64 maxBytes = 8 * 1024 * 1024;
    static constexpr qint64 keptBytes = 1024 * 1024;

    // The log of this run, in the application's data folder.
    static ComputerStreamLog& shared();

    // A log in `folder` (made when missing), emptied now.
    explicit ComputerStreamLog(const QString& folder, QObject* parent = nullptr);

    const std::optional<QString>& reason() const { return m_reason; }
    const QString& path() const { return m_path; }

    // Appends one time-stamped line and updates the reason.
    void write(const QString& message);

Q_SIGNALS:
    void reasonChanged();

private:
    void append(const QByteArray& line);

    std::optional<QString> m_reason;
    QString m_path;
    QFile m_file;
};

} // namespace pelmar
