#pragma once

#include "app/kit/PlateGroup.h"
#include "core/connectors/ConnectorPage.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginTool.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace pelmar {

class LineText;
class MessageTextView;
class PluginSwitch;
class PluginsModel;
struct Look;
class Theme;

// Where the connectors window opens its links: only https addresses, through
// the window's opener (a test's), else in the user's browser.
namespace ConnectorLinks {
// The address of `text` when it is a valid https address with a host; none
// for anything else (http, a relative path, an invalid address).
std::optional<QUrl> https(const std::optional<QString>& text);
std::optional<QUrl> https(const std::optional<QUrl>& url);
using Opener = std::function<void(const QUrl&)>;
// Opens `url` when it is https; false otherwise.
bool open(const QUrl& url, const Opener& opener);
} // namespace ConnectorLinks

// A card with a heading: a settings group of the card's rows.
class PageCard : public PlateGroup {
    Q_OBJECT

public:
    PageCard(Theme& theme, const QString& heading, QWidget* parent = nullptr);
};

// One row of a card: its content on one line, centred, 14 pt above and
// below and 18 pt at the sides, at least 56 pt high, with the settings
// divider along its top edge when `divided`.
class CardRow : public QWidget {
    Q_OBJECT

public:
    CardRow(Theme& theme, bool divided, QWidget* parent = nullptr);
    QHBoxLayout* line() const { return m_line; }
    bool isDivided() const { return m_divided; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QHBoxLayout* m_line;
    bool m_divided;
};

// A term and its value on one row: the whole term, the value faint and cut
// in its middle, its whole text as tooltip.
class DetailPair : public QWidget {
    Q_OBJECT

public:
    DetailPair(Theme& theme, const QString& term, const QString& value, QWidget* parent = nullptr);
    LineText* term() const { return m_term; }
    LineText* value() const { return m_value; }

private:
    LineText* m_term;
    LineText* m_value;
};

// A block of explanatory text: secondary ink, wrapping, selectable.
class Description : public QWidget {
    Q_OBJECT

public:
    Description(Theme& theme, const QString& text, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    QLabel* label() const { return m_label; }

private:
    void render(const Look& look);

    Theme& m_theme;
    QLabel* m_label;
    QString m_text;
};

// A card folded behind its summary line: a click on the line shows the
// rows, another hides them; the footer shows either way. Starts folded.
class FoldShell : public PageCard {
    Q_OBJECT

public:
    FoldShell(Theme& theme, const QString& heading, QWidget* parent = nullptr);
    void setSummary(const QString& summary);
    QString summary() const;
    bool isOpen() const { return m_open; }
    QVBoxLayout* rowsLayout() const { return m_rowsLayout; }
    QVBoxLayout* footerLayout() const { return m_footerLayout; }
    QWidget* rowsBox() const { return m_rowsBox; }
    QWidget* footerBox() const { return m_footerBox; }
    QAbstractButton* foldLine() const { return m_fold; }

private:
    void toggle();

    QAbstractButton* m_fold;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_footerBox;
    QVBoxLayout* m_footerLayout;
    bool m_open = false;
};

// A fold card of term and value rows (a plugin's connectors and skills).
class FoldCard : public FoldShell {
    Q_OBJECT

public:
    FoldCard(Theme& theme, const QString& heading, const QString& summary,
             const QList<std::pair<QString, QString>>& rows, QWidget* parent = nullptr);
};

// The tools of one server with a switch each, folded behind "3 of 5
// enabled", and the last failure of the list as a danger footer. Follows
// the model's tools and failures; shows nothing without tools.
class ToolsCard : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString name;
        QString title;
        QString description;
        bool on = false;
        QString label;
        bool operator==(const Row&) const = default;
    };
    struct Content {
        QString summary;
        QList<Row> rows;
        std::optional<QString> failure;
        bool operator==(const Content&) const = default;
    };
    // None without tools; the failure alone never shows a card.
    static std::optional<Content> content(const QList<PluginTool>& tools, const std::optional<QString>& failure);

    ToolsCard(Theme& theme, PluginsModel& model, QString serverId, QWidget* parent = nullptr);
    FoldShell* shell() const { return m_shell; }
    QList<PluginSwitch*> switches() const;
    const std::optional<Content>& shown() const { return m_content; }

private:
    void refresh();

    Theme& m_theme;
    PluginsModel& m_model;
    QString m_serverId;
    FoldShell* m_shell = nullptr;
    std::optional<Content> m_content;
};

// A link row of the information card: the term, and the address's host in
// the link colour with an arrow, its whole address as tooltip.
class InformationLink : public QWidget {
    Q_OBJECT

public:
    InformationLink(Theme& theme, const QString& term, const QUrl& url, ConnectorLinks::Opener opener,
                    QWidget* parent = nullptr);
    QAbstractButton* button() const { return m_button; }

private:
    QAbstractButton* m_button;
};

// The "Information" card: category, developer and the https links of the
// entry and its built-in page; nothing when there is nothing to show.
class InformationCard : public QWidget {
    Q_OBJECT

public:
    struct Row {
        enum class Kind : quint8 { pair, link };
        Kind kind = Kind::pair;
        QString term;
        QString value;
        QUrl url;
        bool divided = false;
        bool operator==(const Row&) const = default;
    };
    static QList<Row> rows(const PluginEntry& entry, const std::optional<ConnectorPage>& page);

    InformationCard(Theme& theme, const PluginEntry& entry, const std::optional<ConnectorPage>& page,
                    const ConnectorLinks::Opener& opener, QWidget* parent = nullptr);
};

// The example prompts of a built-in connector page as message bubbles over
// the connector backdrop, each prompt's inline Markdown drawn as prose.
class ExamplesCard : public QWidget {
    Q_OBJECT

public:
    ExamplesCard(Theme& theme, const QStringList& examples, QWidget* parent = nullptr);
    ~ExamplesCard() override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    const QStringList& examples() const { return m_examples; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();

    Theme& m_theme;
    QStringList m_examples;
    std::vector<std::unique_ptr<MessageTextView>> m_texts;
};

// The marketplace and a "View Source" link under a plugin page's title;
// nothing without either. Only an https homepage is a link.
class MetaLine : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        std::optional<QString> market;
        bool dot = false;
        std::optional<QUrl> source;
        bool isEmpty() const { return !market && !source; }
        bool operator==(const Parts&) const = default;
    };
    static Parts parts(const std::optional<QString>& market, const std::optional<QString>& homepage);

    MetaLine(Theme& theme, const std::optional<QString>& market, const std::optional<QString>& homepage,
             ConnectorLinks::Opener opener, QWidget* parent = nullptr);
    const Parts& shown() const { return m_parts; }
    QAbstractButton* sourceButton() const { return m_source; }

private:
    Parts m_parts;
    QAbstractButton* m_source = nullptr;
};

} // namespace pelmar
