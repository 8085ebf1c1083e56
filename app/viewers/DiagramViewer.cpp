#include "app/viewers/private/DiagramViewer.h"

#include "app/render/Drawing.h"
#include "app/render/DrawingView.h"
#include "app/modules/WebModule.h"
#include "app/state/ViewerKeys.h"
#include "app/state/Viewers.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"
#include "core/common/L10n.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <charconv>

namespace pelmar {

namespace {

// A round symbol button: white at 0.92 on `ground`.
class DiagramRoundIcon final : public HandButton {
public:
    DiagramRoundIcon(QString symbol, const QString& label, QColor ground, QWidget* parent)
        : HandButton(parent), m_symbol(std::move(symbol)), m_ground(ground)
    {
        setToolTip(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::NoFocus);
    }
    Look look;

    QSize sizeHint() const override { return QSize(look.px(20), look.px(20)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_ground);
        painter.drawEllipse(QRectF(rect()));
        const qreal side = look.pt(10);
        const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::paint(painter, box, m_symbol, ViewerPalette::buttonSymbol(true));
    }

private:
    QString m_symbol;
    QColor m_ground;
};

class DiagramZoomBar final : public QWidget {
public:
    explicit DiagramZoomBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewerPalette::zoomBar());
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

// The page's controller: fitted (never magnified) at first, zoom 10 % (or
// the fit, when smaller) to 800 %, panning only as far as the diagram
// overhangs, the wheel zooming about the pointer, a double click zooming
// in by 1.96 or back to the fit, and a click on the backdrop closing.
const char* const diagramController = R"JS(
var state=null,content={width:0,height:0},area={width:0,height:0},drag=null,moved=false;
var v=document.getElementById('v'),c=document.getElementById('c'),k=document.getElementById('k');
function post(n){try{if(pelmar&&pelmar[n])pelmar[n](1)}catch(e){}}
function clamp(x,lo,hi){return hi<lo?lo:Math.min(hi,Math.max(lo,x))}
function fitScale(){if(content.width<=0||content.height<=0||area.width<=0||area.height<=0)return 1;
var t=Math.min(area.width/content.width,area.height/content.height);if(!isFinite(t)||t<=0)return 0.1;return Math.min(t,1)}
function okScale(s){var lo=Math.min(0.1,fitScale());if(!isFinite(s))return lo;return clamp(s,lo,8)}
function settle(st){var s=okScale(st.scale);var rx=Math.max(0,(content.width*s-area.width)/2),ry=Math.max(0,(content.height*s-area.height)/2);
return {scale:s,x:clamp(st.x,-rx,rx),y:clamp(st.y,-ry,ry)}}
function now(){return state||{scale:fitScale(),x:0,y:0}}
function show(){var st=now();c.style.transform='translate('+st.x+'px,'+st.y+'px) scale('+st.scale+')';
var big=content.width*st.scale>area.width+1||content.height*st.scale>area.height+1;
v.className=(drag&&moved)?'drag':(big?'pan':'')}
function zoomAt(target,p){var st=now();var s=okScale(target);if(s===st.scale)return;var o=1-s/st.scale;
state=settle({scale:s,x:st.x+(p.x-area.width/2-st.x)*o,y:st.y+(p.y-area.height/2-st.y)*o});show()}
function measure(){area={width:v.clientWidth,height:v.clientHeight};content={width:k.offsetWidth,height:k.offsetHeight};
if(state)state=settle(state);show()}
function zoomBy(f){zoomAt(now().scale*f,{x:area.width/2,y:area.height/2})}
function fit(){state=null;show()}
v.addEventListener('wheel',function(e){e.preventDefault();var m=e.deltaMode===1?16:(e.deltaMode===2?100:1);
var kf=(e.ctrlKey||e.metaKey)?0.01:0.002;var r=v.getBoundingClientRect();
zoomAt(now().scale*Math.exp(-e.deltaY*m*kf),{x:e.clientX-r.left,y:e.clientY-r.top})},{passive:false});
c.addEventListener('dblclick',function(e){var st=now();if(st.scale>fitScale()){state=null;show()}else{var r=v.getBoundingClientRect();
zoomAt(st.scale*1.96,{x:e.clientX-r.left,y:e.clientY-r.top})}});
v.addEventListener('pointerdown',function(e){if(e.button!==0)return;var st=now();drag={id:e.pointerId,x:e.clientX,y:e.clientY,ox:st.x,oy:st.y};moved=false});
v.addEventListener('pointermove',function(e){if(!drag||e.pointerId!==drag.id)return;var dx=e.clientX-drag.x,dy=e.clientY-drag.y;
if(!moved&&Math.sqrt(dx*dx+dy*dy)>4){moved=true;try{v.setPointerCapture(e.pointerId)}catch(x){}}
if(moved){state=settle({scale:now().scale,x:drag.ox+dx,y:drag.oy+dy});show()}});
function up(e){if(!drag||e.pointerId!==drag.id)return;try{if(v.hasPointerCapture(e.pointerId))v.releasePointerCapture(e.pointerId)}catch(x){}drag=null;show()}
v.addEventListener('pointerup',up);v.addEventListener('pointercancel',up);
v.addEventListener('click',function(e){if(!moved&&e.target===v)post('close');moved=false});
window.addEventListener('resize',measure);
)JS";

} // namespace

DiagramViewer::DiagramViewer(Theme& theme, Viewers& viewers, const ViewerLocks& locks, QString source,
                             QWidget* parent)
    : QWidget(parent), m_viewers(viewers), m_source(std::move(source))
{
    setObjectName(QStringLiteral("diagramViewer"));
    setAccessibleName(L10n::string("Diagram preview"));
    m_look = theme.look();
    auto* close = new DiagramRoundIcon(QStringLiteral("xmark"), L10n::string("Close diagram preview"),
                                       ViewerPalette::closeDisc(), this);
    connect(close, &QAbstractButton::clicked, this, &DiagramViewer::close);
    m_closeButton = close;
    m_bar = new DiagramZoomBar(this);
    auto* row = new QHBoxLayout(m_bar);
    const struct {
        const char* symbol;
        const char* label;
        int action;
    } buttons[] = {{"minus.magnifyingglass", "Zoom out", 0},
                   {"plus.magnifyingglass", "Zoom in", 1},
                   {"arrow.up.left.and.arrow.down.right", "Fit to screen", 2}};
    for (const auto& b : buttons) {
        auto* button = new DiagramRoundIcon(QString::fromLatin1(b.symbol), L10n::string(b.label), Qt::transparent, m_bar);
        const int action = b.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (action == 0)
                zoomBy(1 / 1.4);
            else if (action == 1)
                zoomBy(1.4);
            else
                fit();
        });
        row->addWidget(button);
    }
    m_keys = new ViewerKeys(locks, this, false, [this](QKeyEvent& key) { return handleKey(key); });
    followLook(theme, this, [this](const Look& look) {
        const bool reload = m_loaded && look.dark != m_look.dark;
        m_look = look;
        for (auto* icon : findChildren<DiagramRoundIcon*>()) {
            icon->look = look;
            icon->setFixedSize(icon->sizeHint());
        }
        auto* bar = static_cast<QHBoxLayout*>(m_bar->layout());
        bar->setContentsMargins(look.px(4), look.px(4), look.px(4), look.px(4));
        bar->setSpacing(look.px(4));
        if (reload)
            load();
        resizeEvent(nullptr);
    });
}

DiagramViewer::~DiagramViewer() = default;

QWidget* DiagramViewer::page() const
{
    return m_web ? m_web->widget() : static_cast<QWidget*>(m_fallback);
}

QString DiagramViewer::number(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QStringLiteral("1");
}

QString DiagramViewer::pageHTML(const QString& source, const Look& look)
{
    const QString ink = look.dark ? QStringLiteral("#fcfcfc") : QStringLiteral("#141414");
    const QString card = look.dark ? QStringLiteral("#181818") : QStringLiteral("#fcfcfc");
    const QString code = Drawing::scriptString(source);
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
               "script-src pelmar-drawing: 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
               "<script src=\"pelmar-drawing://drawing/assets/qwebchannel.js\"></script>\n<style>"
               "html,body{margin:0;height:100%;overflow:hidden;background:transparent;color:%1;"
               "font:16px -apple-system,system-ui,sans-serif;-webkit-user-select:none;user-select:none}"
               "#v{position:fixed;inset:0;padding:32px;box-sizing:border-box;display:flex;align-items:center;"
               "justify-content:center}"
               "#c{display:flex;transform-origin:center;will-change:transform}"
               "#k{padding:24px;background:%2;border-radius:12px;box-shadow:0 32px 80px rgba(0,0,0,.55);display:flex}"
               "#k svg{display:block;max-width:none}#v.pan{cursor:grab}#v.drag{cursor:grabbing}"
               "</style></head><body><div id=\"v\"><div id=\"c\"><div id=\"k\"></div></div></div>\n"
               "<script src=\"pelmar-drawing://drawing/assets/mermaid.min.js\"></script>\n<script>var pelmar=null;")
        .arg(ink, card)
        + QString::fromUtf8(diagramController)
        + QStringLiteral(
              "async function render(){var code=%1;\n"
              "try{mermaid.initialize({startOnLoad:false,securityLevel:'strict',theme:'%2',fontFamily:'inherit'});\n"
              "var r=await mermaid.render('tarn-mermaid-viewer-1',code);k.innerHTML=r.svg;var svg=k.querySelector('svg');\n"
              "if(svg&&svg.viewBox&&svg.viewBox.baseVal&&svg.viewBox.baseVal.width>0){"
              "svg.setAttribute('width',svg.viewBox.baseVal.width);svg.setAttribute('height',svg.viewBox.baseVal.height);"
              "svg.style.maxWidth='none'}\n"
              "}catch(e){k.textContent='';var pre=document.createElement('div');pre.style.whiteSpace='pre';"
              "pre.style.font='12px ui-monospace,monospace';pre.textContent=code;k.appendChild(pre)}\nmeasure()}\n"
              "if(typeof QWebChannel!=='undefined'&&typeof qt!=='undefined'){new QWebChannel(qt.webChannelTransport,"
              "function(ch){pelmar=ch.objects.pelmar})}\nrender();\n</script></body></html>")
              .arg(code, look.dark ? QStringLiteral("dark") : QStringLiteral("default"));
}

void DiagramViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The page (and the web engine) come only once the viewer is on screen.
    if (!m_loaded) {
        m_loaded = true;
        load();
        resizeEvent(nullptr);
    }
}

void DiagramViewer::load()
{
    WebModule* module = WebModule::shared();
    if (!module) {
        if (!m_fallback) {
            m_fallback = new QLabel(this);
            m_fallback->setTextFormat(Qt::PlainText);
            m_fallback->setAlignment(Qt::AlignCenter);
            m_fallback->setText(m_source);
            m_fallback->show();
            m_closeButton->raise();
            m_bar->raise();
        }
        m_fallback->setFont(m_look.monoFont(12));
        QPalette palette = m_fallback->palette();
        palette.setColor(QPalette::WindowText, m_look.ink()
);
        m_fallback->setPalette(palette);
        m_fallback->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;padding:24px")
                                      .arg(m_look.dark ? QStringLiteral("#181818") : QStringLiteral("#fcfcfc")));
        return;
    }
    if (!m_web) {
        DrawingWeb::Callbacks callbacks;
        callbacks.close = [this] { close(); };
        m_web = module->makeDrawingWeb(this, drawingAssetsDir(), std::move(callbacks));
        m_web->widget()->show();
        m_closeButton->raise();
        m_bar->raise();
    }
    m_web->show(pageHTML(m_source, m_look).toUtf8());
}

void DiagramViewer::send(const QString& script)
{
    m_sent.append(script);
    if (m_web)
        m_web->runScript(script, {});
}

void DiagramViewer::zoomBy(double factor)
{
    send(QStringLiteral("zoomBy(") + number(factor) + QStringLiteral(")"));
}

void DiagramViewer::fit()
{
    send(QStringLiteral("fit()"));
}

void DiagramViewer::close()
{
    m_viewers.setShown(std::nullopt);
}

bool DiagramViewer::handleKey(QKeyEvent& key)
{
    if (key.key() == Qt::Key_Escape) {
        close();
        return true;
    }
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    if (text == u"+" || text == u"=") {
        zoomBy(1.4);
        return true;
    }
    if (text == u"-" || text == u"_") {
        zoomBy(1 / 1.4);
        return true;
    }
    if (text == u"0" || text == u"f" || text == u"F") {
        fit();
        return true;
    }
    return false;
}

void DiagramViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewerPalette::backdrop());
}

void DiagramViewer::resizeEvent(QResizeEvent*)
{
    if (QWidget* shown = page()) {
        if (m_fallback && shown == m_fallback) {
            const QSize hint = m_fallback->sizeHint().boundedTo(size() - QSize(64, 64));
            m_fallback->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
        } else {
            shown->setGeometry(rect());
        }
    }
    const int side = m_look.px(20);
    m_closeButton->setGeometry(width() - m_look.px(16) - side, m_look.px(16), side, side);
    const QSize bar = m_bar->sizeHint();
    m_bar->setGeometry((width() - bar.width()) / 2, height() - m_look.px(24) - bar.height(), bar.width(), bar.height());
}

} // namespace pelmar

#include "private/moc_DiagramViewer.cpp"
