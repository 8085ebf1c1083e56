#pragma once

#include <QByteArray>
#include <QColor>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace pelmar {

// A PDF shown by the PDF module: pages in one continuous column, each with
// its number in a pill at its foot, fitted to the view's width times a
// zoom.
class PDFView {
public:
    struct Callbacks {
        // The document is read: its page count, 0 when it is no PDF.
        std::function<void(int pages)> loaded;
        // The page in view changed (1-based).
        std::function<void(int page)> pageChanged;
    };
    virtual ~PDFView() = default;
    virtual QWidget* widget() const = 0;
    virtual void setZoom(double zoom) = 0;
    virtual void setBackground(const QColor& colour) = 0;
    // The scale last applied (for tests).
    virtual double scale() const = 0;
    // Whether some page was drawn and each page's last drawing was for the
    // size it shows (for tests).
    virtual bool drawnAtShownSize() const = 0;
};

// QtPdf's parts of the application, in a module of their own (see
// HeavyModules).
class PDFModule {
public:
    virtual ~PDFModule() = default;
    virtual std::unique_ptr<PDFView> open(const QByteArray& bytes, QWidget* parent, PDFView::Callbacks callbacks) = 0;

    // The loaded module, or null when it is not there.
    static PDFModule* shared();
};

} // namespace pelmar

#define PelmarPDFModule_iid "ai.pelmar.desktop.PDFModule/1"
Q_DECLARE_INTERFACE(pelmar::PDFModule, PelmarPDFModule_iid)
