#pragma once

#include "app/ui/Look.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

// Syntax colours for source files: highlight.js runs in one hidden web
// page (in the web module, loaded on first use), one call at a time; the
// HTML it answers becomes coloured runs over the code's UTF-16 text here.
class CodeColours final : public QObject {
    Q_OBJECT

public:
    enum class Token { keyword, string, number, title, attribute, symbol, deletion, comment };
    enum class Mark { added, removed };

    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        std::optional<Token> colour;
        bool italic = false;
        bool bold = false;
        std::optional<Mark> mark;
        bool operator==(const Run&) const = default;
    };
    using Runs = QList<Run>;
    using Done = std::function<void(std::optional<Runs>)>;

    struct Style {
        std::optional<Token> colour;
        bool italic = false;
        bool bold = false;
        std::optional<Mark> mark;
    };

    // The process's one colouriser.
    static CodeColours& shared();

    // Colours `code` as `language`; `done` gets the runs, or none when
    // highlight.js is missing, does not know the language or answers no
    // HTML. Calls run one after another; `done` runs on the GUI thread,
    // unless `context` went away first.
    void highlight(const QString& code, const QString& language, QObject* context, Done done);

    // highlight.js's HTML to runs; a style from the class lists of the open
    // spans (outermost first); a class name's token.
    static Runs runs(QStringView html);
    static Style style(const QList<QStringList>& stack);
    static std::optional<Token> token(QStringView className);
    static QColor colour(Token token, const Look& look);
    static QColor markBackground(Mark mark);

    // The page's loader, looked for once per process: a test may replace it
    // (a missing script gives none for every call).
    struct Engine {
        virtual ~Engine() = default;
        // Runs `script` in the page and answers its value as text, or none.
        virtual void run(const QString& script, std::function<void(std::optional<QString>)> done) = 0;
    };
    void setEngineForTest(std::unique_ptr<Engine> engine);
    // How many times the engine was looked for.
    int loads() const { return m_loads; }

private:
    CodeColours() = default;
    void pump();
    Engine* engine();

    struct Call {
        QString code;
        QString language;
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    QList<Call> m_queue;
    bool m_busy = false;
    std::unique_ptr<Engine> m_engine;
    bool m_looked = false;
    int m_loads = 0;
};

} // namespace pelmar
