#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace pelmar {

class DocumentConversion;
class HelperSandbox;

// Shows word-processor documents and workbooks (docx, xlsx, xls) as they
// were made, the way the desktop's own previewer does: LibreOffice turns
// the bytes into a PDF, headless, with macros off, in a bubblewrap sandbox
// of its own — no network, no session bus or display, a private home and
// /tmp, the system read-only, a file of its own to read and a folder to
// write the PDF to, the agents' system call filter and no user namespace
// of its own making, within a time and a memory limit, and killed when its
// viewer goes. What it leaves as the PDF is read only as a regular file of
// at most `maxPDFBytes`, off the window's thread. The PDFs made are kept
// for the session, one per file's bytes.
class DocumentConverter final : public QObject {
    Q_OBJECT

public:
    struct Settings {
        // LibreOffice's soffice and bubblewrap; empty: the system's own.
        QString office;
        QString bubblewrap;
        // A conversion is killed past this, and past this much address space.
        std::chrono::milliseconds timeLimit{60000};
        qint64 memoryLimit = 2LL * 1024 * 1024 * 1024;
        // The PDFs kept for the session, at most (the oldest go first).
        qint64 cacheBytes = 64LL * 1024 * 1024;
    };

    enum class Outcome { converted, failed, timedOut, unavailable };
    struct Result {
        Outcome outcome = Outcome::failed;
        QByteArray pdf;
    };

    // The extensions converted.
    static bool converts(const QString& extension);

    // The largest PDF taken from a conversion. The documents converted are
    // previews of at most 25 MiB; LibreOffice re-encodes their pictures and
    // embeds only the glyphs used, so a real document's PDF stays within a
    // few times its size at most, and a PDF past this is not kept for the
    // session anyway.
    static constexpr qint64 maxPDFBytes = 64LL * 1024 * 1024;

    // LibreOffice's settings in the profile it starts with: no macro of
    // any kind runs (their execution disabled, the security level at its
    // highest with no trusted place or author).
    static QByteArray officeSettings();

    // What one conversion's sandbox is made of.
    struct Layout {
        QString bubblewrap;
        QString office;
        // The conversion's private folder on this computer: its "work"
        // folder holds the file, its "out" folder gets the PDF, and its
        // "passwd" is the sandbox's only account.
        QString folder;
        // The file's extension (one `converts` takes).
        QString extension;
        // The descriptors, open in bubblewrap, of the system call filter
        // and of `officeSettings`.
        int filterDescriptor = -1;
        int settingsDescriptor = -1;
    };
    // Bubblewrap's arguments for a conversion. None when any would carry a
    // NUL or another control character, the extension is not one this
    // converts, or a descriptor is missing: nothing then runs.
    static std::optional<QStringList> arguments(const Layout& layout);

    explicit DocumentConverter(QObject* parent = nullptr);
    explicit DocumentConverter(Settings settings, QObject* parent = nullptr);
    ~DocumentConverter() override;

    // Whether LibreOffice and bubblewrap are both here.
    bool available() const;
    const Settings& settings() const { return m_settings; }
    // New programs and limits for the conversions started from now on.
    void setSettings(Settings settings);

    // A PDF made earlier this session from these bytes.
    std::optional<QByteArray> cached(const QByteArray& bytes, const QString& extension) const;

    // Starts converting; `done` is called once on the object's thread with
    // the outcome, unless the conversion is dropped first, which kills it.
    // A PDF already made is answered at once (still through `done`, later).
    std::unique_ptr<DocumentConversion> convert(const QByteArray& bytes, const QString& extension,
                                                std::function<void(const Result&)> done);

private:
    friend class DocumentConversion;
    void keep(const QByteArray& key, const QByteArray& pdf);
    static QByteArray key(const QByteArray& bytes, const QString& extension);

    Settings m_settings;
    QString m_office;
    QString m_bubblewrap;
    QHash<QByteArray, QByteArray> m_cache;
    QList<QByteArray> m_order;
    qint64 m_cached = 0;
};

// One running conversion; dropping it kills the sandbox and everything in
// it, and removes its folder.
class DocumentConversion final : public QObject {
    Q_OBJECT

public:
    ~DocumentConversion() override;
    bool running() const;
    // The sandbox's process id while it runs (0 otherwise).
    qint64 processId() const;

private:
    friend class DocumentConverter;
    DocumentConversion(DocumentConverter& converter, QByteArray key, std::function<void(const DocumentConverter::Result&)> done);
    void start(const QByteArray& bytes, const QString& extension);
    void take();
    void finish(DocumentConverter::Result result);

    QPointer<DocumentConverter> m_converter;
    QByteArray m_key;
    std::function<void(const DocumentConverter::Result&)> m_done;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<HelperSandbox> m_sandbox;
    bool m_finished = false;
};

} // namespace pelmar
