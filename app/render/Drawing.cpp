#include "app/render/Drawing.h"

#include "core/agents/Markdown.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace pelmar {

namespace {

QString drawingEscapeHtml(QString text)
{
    text.replace(u'&', QLatin1String("&amp;"));
    text.replace(u'<', QLatin1String("&lt;"));
    text.replace(u'>', QLatin1String("&gt;"));
    text.replace(u'"', QLatin1String("&quot;"));
    return text;
}

// Size reports and failures travel over the page's channel object.
const char* const drawingReporting =
    "var pelmar=null;"
    "function size(){var r=document.getElementById('d').getBoundingClientRect();"
    "try{if(pelmar)pelmar.size(Math.ceil(r.height))}catch(e){}}"
    "function failed(){try{if(pelmar)pelmar.failed(1)}catch(e){}}";

const char* const drawingMathsFunctions =
    "var textCommand=/\\\\(emph|text|textbf|textit|textmd|textnormal|textrm|textsf|texttt|textup)([ \\t\\r\\n]*)\\{([^{}]*)\\}/g;"
    "var skipPattern=/\\$|\\\\[()]|\\\\verb|%/;"
    "function escapeUnderscores(s){var out='',n=0;for(var i=0;i<s.length;i++){var c=s[i];"
    "if(c==='\\\\'){out+=c;n++;continue}if(c==='_'&&n%2===0){out+='\\\\_'}else{out+=c}n=0}return out}"
    "function rewrite(t){return t.replace(textCommand,function(m,cmd,ws,g){"
    "if(skipPattern.test(g))return m;return '\\\\'+cmd+ws+'{'+escapeUnderscores(g)+'}'})}"
    "function renders(t){try{katex.renderToString(t,{throwOnError:true,trust:false});return true}catch(e){return false}}"
    "function draw(el,tex,display){var fixed=rewrite(tex);"
    "if(fixed!==tex&&!renders(tex)&&renders(fixed))tex=fixed;"
    "try{katex.render(tex,el,{displayMode:display,throwOnError:true,trust:false})}catch(e){"
    "try{katex.render(tex,el,{displayMode:display,throwOnError:false,strict:'ignore',trust:false})}catch(e2){"
    "el.textContent='';var s=document.createElement('span');s.className='katex-error';"
    "s.style.color='#cc0000';s.title=String(e2);s.textContent=tex;el.appendChild(s)}}}";

// KaTeX's style sheet, linked before the page's own rules: those come
// later and win, so KaTeX's display margins (which the reported height of
// "d" leaves out) are zeroed and the page is as tall as it says.
const char* const drawingKatexStyle =
    "<link rel=\"stylesheet\" href=\"pelmar-drawing://drawing/assets/katex.min.css\">\n";

QString drawingHead(bool dark, bool maths)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "script-src pelmar-drawing: 'unsafe-inline'; style-src pelmar-drawing: 'unsafe-inline'; "
                          "font-src pelmar-drawing:; img-src data:\">\n"
                          "<script src=\"pelmar-drawing://drawing/assets/qwebchannel.js\"></script>\n")
        + (maths ? QLatin1String(drawingKatexStyle) : QLatin1String())
        + QStringLiteral("<style>html,body{margin:0;padding:0;background:transparent;color:")
        + Drawing::textColour(dark)
        + QStringLiteral(";font:14px/20px system-ui,sans-serif;letter-spacing:-0.042px;overflow:hidden}\n"
                         "#d{display:block}.katex-display{margin:0}");
}

QString drawingChannel(const QString& then)
{
    return QStringLiteral("\nfunction start(){") + then
        + QStringLiteral("}\nif(typeof QWebChannel!=='undefined'&&typeof qt!=='undefined'){"
                         "new QWebChannel(qt.webChannelTransport,function(c){pelmar=c.objects.pelmar;start()})}"
                         "else{start()}\n");
}

} // namespace

QString Drawing::textColour(bool dark)
{
    return dark ? QStringLiteral("#fcfcfc") : QStringLiteral("#1d1d1f");
}

QString Drawing::mermaidTheme(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("default");
}

QString Drawing::scriptString(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QString out = QString::fromUtf8(json);
    out.replace(u'<', QLatin1String("\\u003c"));
    out.replace(u'>', QLatin1String("\\u003e"));
    out.replace(u'&', QLatin1String("\\u0026"));
    out.replace(QChar(0x2028), QLatin1String("\\u2028"));
    out.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return out + QStringLiteral("[0]");
}

QString Drawing::inlineMathsHtml(const QString& text)
{
    const std::optional<QList<Markdown::MathRun>> runs = Markdown::inlineMath(text);
    const QList<Markdown::MathRun> list = runs ? *runs : QList<Markdown::MathRun>{{false, text}};
    QString out;
    for (const Markdown::MathRun& run : list) {
        const QString escaped = drawingEscapeHtml(run.text);
        if (run.math) {
            out += QStringLiteral("<span class=\"m\" data-tex=\"") + escaped + QStringLiteral("\"></span>");
        } else {
            QString plain = escaped;
            plain.replace(u'\n', QLatin1String("<br>"));
            out += plain;
        }
    }
    return out;
}

QString Drawing::page(bool dark) const
{
    QString html = drawingHead(dark, kind != Kind::diagram);
    switch (kind) {
    case Kind::diagram:
        html += QStringLiteral("#d{padding:4px 0}#d svg{display:block;width:100%;height:auto}</style></head>"
                               "<body><div id=\"d\"></div>\n"
                               "<script src=\"pelmar-drawing://drawing/assets/mermaid.min.js\"></script>\n<script>");
        html += QLatin1String(drawingReporting);
        html += drawingChannel(
            QStringLiteral("(async function(){\n  try{\n    mermaid.initialize({startOnLoad:false,securityLevel:'strict',"
                           "theme:'")
            + mermaidTheme(dark) + QStringLiteral("',fontFamily:'inherit'});\n    var code=") + scriptString(text)
            + QStringLiteral(";\n    if(await mermaid.parse(code,{suppressErrors:true})===false){failed();return}\n"
                             "    var r=await mermaid.render('pelmar-mermaid-1',code);\n"
                             "    document.getElementById('d').innerHTML=r.svg;\n  }catch(e){failed();return}\n"
                             "  size();\n  new ResizeObserver(size).observe(document.getElementById('d'));\n})();"));
        html += QStringLiteral("</script></body></html>");
        break;
    case Kind::maths:
    case Kind::mathsInLine:
        if (kind == Kind::mathsInLine)
            html += QStringLiteral("#d{white-space:normal}");
        html += QStringLiteral("</style></head><body><div id=\"d\">");
        if (kind == Kind::mathsInLine)
            html += inlineMathsHtml(text);
        html += QStringLiteral("</div>\n<script src=\"pelmar-drawing://drawing/assets/katex.min.js\"></script>\n<script>");
        html += QLatin1String(drawingReporting);
        html += QLatin1String(drawingMathsFunctions);
        html += drawingChannel(
            (kind == Kind::maths
                 ? QStringLiteral("try{draw(document.getElementById('d'),") + scriptString(text)
                       + QStringLiteral(",true)}catch(e){}\n")
                 : QStringLiteral("document.querySelectorAll('.m').forEach(function(el){"
                                  "try{draw(el,el.getAttribute('data-tex'),false)}catch(e){}});\n"))
            + QStringLiteral("if(document.fonts&&document.fonts.ready){document.fonts.ready.then(size)}\nsize();\n"
                             "new ResizeObserver(size).observe(document.getElementById('d'));"));
        html += QStringLiteral("</script></body></html>");
        break;
    }
    return html;
}

std::optional<qreal> Drawing::acceptSize(const QJsonValue& body, qreal current)
{
    if (!body.isDouble())
        return std::nullopt;
    const double value = body.toDouble();
    if (!std::isfinite(value) || value <= 0 || std::abs(value - current) <= 0.5)
        return std::nullopt;
    return value;
}

} // namespace pelmar
