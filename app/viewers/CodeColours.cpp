#include "app/viewers/private/CodeColours.h"

#include "app/render/DrawingView.h"
#include "app/modules/WebModule.h"
#include "app/ui/Palettes.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

namespace pelmar {

namespace {

// The escaped JSON string of a text, safe inside a script.
QString codeColoursLiteral(const QString& text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(u'<', QLatin1String("\\u003c"));
    json.replace(u'>', QLatin1String("\\u003e"));
    json.replace(u'&', QLatin1String("\\u0026"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

// highlight.js in the web module's hidden page.
class CodeColoursPage final : public CodeColours::Engine {
public:
    explicit CodeColoursPage(std::unique_ptr<ScriptPage> page) : m_page(std::move(page)) {}

    void run(const QString& script, std::function<void(std::optional<QString>)> done) override
    {
        m_page->run(script, [done = std::move(done)](const QVariant& value) {
            if (value.typeId() == QMetaType::QString)
                done(value.toString());
            else
                done(std::nullopt);
        });
    }

private:
    std::unique_ptr<ScriptPage> m_page;
};

// Which class wins when one span carries several: comment lowest, then
// keyword, string, number, title, attribute, symbol and deletion.
int codeColoursRank(CodeColours::Token token)
{
    return token == CodeColours::Token::comment ? 0 : int(token) + 1;
}

} // namespace

CodeColours& CodeColours::shared()
{
    static CodeColours* colours = new CodeColours;
    return *colours;
}

void CodeColours::setEngineForTest(std::unique_ptr<Engine> engine)
{
    m_engine = std::move(engine);
    m_looked = true;
}

CodeColours::Engine* CodeColours::engine()
{
    if (!m_looked) {
        m_looked = true;
        ++m_loads;
        if (WebModule* module = WebModule::shared())
            if (std::unique_ptr<ScriptPage> page = module->makeScriptPage(drawingAssetsDir(), QStringLiteral("highlight.min.js"))) {
                m_engine = std::make_unique<CodeColoursPage>(std::move(page));
                // The page must go before the web engine's profile, which
                // goes as the application object ends: a page left behind
                // crashes the quit. The engine's own clean-up was registered
                // as this page was made, and clean-ups run last registered
                // first, so this one is registered now, after it.
                qAddPostRoutine([] { shared().m_engine.reset(); });
            }
    }
    return m_engine.get();
}

void CodeColours::highlight(const QString& code, const QString& language, QObject* context, Done done)
{
    m_queue.append(Call{code, language, context, context != nullptr, std::move(done)});
    pump();
}

void CodeColours::pump()
{
    if (m_busy || m_queue.isEmpty())
        return;
    Call call = m_queue.takeFirst();
    const auto finish = [this, call](std::optional<Runs> runs) {
        m_busy = false;
        if (!call.hasContext || call.context)
            call.done(std::move(runs));
        pump();
    };
    if (call.hasContext && !call.context) {
        pump();
        return;
    }
    Engine* page = engine();
    if (!page) {
        finish(std::nullopt);
        return;
    }
    m_busy = true;
    // The language is asked first; highlighting is the costly part.
    const QString script = QStringLiteral(
                               "(function(){var l=%1;if(typeof hljs==='undefined'||!hljs.getLanguage(l))return null;"
                               "var r=hljs.highlight(%2,{language:l,ignoreIllegals:true});"
                               "return r&&typeof r.value==='string'?r.value:null;})()")
                               .arg(codeColoursLiteral(call.language), codeColoursLiteral(call.code));
    page->run(script, [finish](std::optional<QString> html) {
        if (!html) {
            finish(std::nullopt);
            return;
        }
        finish(runs(*html));
    });
}

std::optional<CodeColours::Token> CodeColours::token(QStringView name)
{
    static const QHash<QString, Token> tokens = [] {
        QHash<QString, Token> made;
        const std::pair<Token, const char*> rows[] = {
            {Token::comment, "hljs-comment hljs-quote"},
            {Token::keyword, "hljs-keyword hljs-selector-tag hljs-literal hljs-type"},
            {Token::string, "hljs-string hljs-meta-string hljs-regexp hljs-addition"},
            {Token::number, "hljs-number hljs-built_in"},
            {Token::title, "hljs-title hljs-section hljs-name"},
            {Token::attribute, "hljs-attr hljs-attribute"},
            {Token::symbol, "hljs-variable hljs-template-variable hljs-property hljs-symbol hljs-bullet hljs-link "
                            "hljs-selector-id hljs-selector-class"},
            {Token::deletion, "hljs-deletion"},
        };
        for (const auto& [token, names] : rows)
            for (const QString& name : QString::fromLatin1(names).split(u' '))
                made.insert(name, token);
        return made;
    }();
    const auto found = tokens.constFind(name.toString());
    if (found == tokens.cend())
        return std::nullopt;
    return *found;
}

CodeColours::Style CodeColours::style(const QList<QStringList>& stack)
{
    Style made;
    for (qsizetype level = stack.size() - 1; level >= 0 && !made.colour; --level) {
        const QStringList& classes = stack[level];
        const auto ancestorsHold = [&](QStringView name) {
            for (qsizetype i = 0; i < level; ++i)
                if (stack[i].contains(name))
                    return true;
            return false;
        };
        if (classes.contains(QStringLiteral("hljs-title")) && ancestorsHold(u"hljs-class")) {
            made.colour = Token::number;
            break;
        }
        if (classes.contains(QStringLiteral("hljs-keyword")) && ancestorsHold(u"hljs-meta")) {
            made.colour = Token::keyword;
            break;
        }
        std::optional<Token> best;
        for (const QString& name : classes) {
            const std::optional<Token> t = token(name);
            if (t && (!best || codeColoursRank(*t) >= codeColoursRank(*best)))
                best = t;
        }
        made.colour = best;
    }
    bool added = false;
    bool removed = false;
    for (const QStringList& classes : stack) {
        for (const QString& name : classes) {
            if (name == u"hljs-comment" || name == u"hljs-quote" || name == u"hljs-emphasis")
                made.italic = true;
            else if (name == u"hljs-strong")
                made.bold = true;
            else if (name == u"hljs-addition")
                added = true;
            else if (name == u"hljs-deletion")
                removed = true;
        }
    }
    if (added)
        made.mark = Mark::added;
    else if (removed)
        made.mark = Mark::removed;
    return made;
}

CodeColours::Runs CodeColours::runs(QStringView html)
{
    Runs made;
    QString buffer;
    qsizetype position = 0;
    QList<QStringList> stack;
    const auto flush = [&] {
        if (buffer.isEmpty())
            return;
        const Style s = style(stack);
        made.append(Run{position, buffer.size(), s.colour, s.italic, s.bold, s.mark});
        position += buffer.size();
        buffer.clear();
    };
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype close = html.indexOf(u'>', i + 1);
            if (close < 0)
                break;
            flush();
            const QStringView tag = html.mid(i + 1, close - i - 1);
            if (tag.startsWith(u'/')) {
                if (!stack.isEmpty())
                    stack.removeLast();
            } else {
                const qsizetype at = tag.indexOf(u"class=\"");
                if (at < 0) {
                    stack.append(QStringList());
                } else {
                    const QStringView rest = tag.mid(at + 7);
                    const qsizetype quote = rest.indexOf(u'"');
                    const QStringView names = quote < 0 ? rest : rest.left(quote);
                    QStringList classes;
                    for (const QStringView piece : names.split(u' ', Qt::SkipEmptyParts))
                        classes.append(piece.toString());
                    stack.append(classes);
                }
            }
            i = close + 1;
            continue;
        }
        if (c == u'&') {
            const qsizetype semi = html.mid(i, std::min<qsizetype>(10, n - i)).indexOf(u';');
            if (semi < 0) {
                buffer.append(c);
                ++i;
                continue;
            }
            const QStringView name = html.mid(i + 1, semi - 1);
            QString decoded;
            if (name == u"amp")
                decoded = QStringLiteral("&");
            else if (name == u"lt")
                decoded = QStringLiteral("<");
            else if (name == u"gt")
                decoded = QStringLiteral(">");
            else if (name == u"quot")
                decoded = QStringLiteral("\"");
            else if (name == u"#x27" || name == u"#39" || name == u"apos")
                decoded = QStringLiteral("'");
            else if (name.startsWith(u'#')) {
                const bool hex = name.startsWith(u"#x");
                const QStringView digits = name.mid(hex ? 2 : 1);
                bool ok = !digits.isEmpty();
                for (QChar d : digits)
                    ok = ok && (hex ? isxdigit(d.unicode()) : (d >= u'0' && d <= u'9'));
                const uint code = ok ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
                if (ok && code < 0x110000 && (code < 0xD800 || code > 0xDFFF)) {
                    const char32_t scalar = code;
                    decoded = QString::fromUcs4(&scalar, 1);
                }
            }
            if (decoded.isEmpty())
                decoded = html.mid(i, semi + 1).toString();
            buffer.append(decoded);
            i += semi + 1;
            continue;
        }
        buffer.append(c);
        ++i;
    }
    flush();
    return made;
}

QColor CodeColours::colour(Token token, const Look& look)
{
    switch (token) {
    case Token::keyword: return CodePalette::keyword();
    case Token::string: return CodePalette::string();
    case Token::number: return CodePalette::number();
    case Token::title: return CodePalette::title();
    case Token::attribute: return CodePalette::attribute();
    case Token::symbol: return CodePalette::symbol();
    case Token::deletion: return CodePalette::deletion();
    case Token::comment: return look.ink(0.4);
    }
    return look.ink();
}

QColor CodeColours::markBackground(Mark mark)
{
    return mark == Mark::removed ? CodePalette::removedLine() : CodePalette::addedLine();
}

} // namespace pelmar

#include "private/moc_CodeColours.cpp"
