#include "app/viewers/private/JSONBody.h"

#include "app/state/ViewerWork.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/viewers/private/CodeBody.h"
#include "app/viewers/private/ViewerState.h"
#include "core/common/L10n.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <limits>
#include <vector>

namespace pelmar {

struct JSONTreeModel::Node {
    const JSONTree* value = nullptr;
    QString name;
    bool named = false;
    Node* parent = nullptr;
    int row = 0;
    int depth = 0;
    // The "… n more" row of a long container.
    qsizetype more = 0;
    bool built = false;
    std::vector<std::unique_ptr<Node>> children;
};

JSONTreeModel::JSONTreeModel(std::shared_ptr<const JSONTree> tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(std::move(tree)), m_root(std::make_unique<Node>())
{
    m_root->value = m_tree.get();
}

JSONTreeModel::~JSONTreeModel() = default;

JSONTreeModel::Node* JSONTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

void JSONTreeModel::build(Node* node) const
{
    if (node->built)
        return;
    node->built = true;
    if (node->more || !node->value->isContainer())
        return;
    const qsizetype count = node->value->childCount();
    const qsizetype shown = std::min(count, shownChildren);
    node->children.reserve(size_t(shown + (count > shown ? 1 : 0)));
    for (qsizetype i = 0; i < shown; ++i) {
        auto child = std::make_unique<Node>();
        child->value = &node->value->child(i);
        child->name = node->value->childName(i);
        child->named = true;
        child->parent = node;
        child->row = int(i);
        child->depth = node->depth + 1;
        node->children.push_back(std::move(child));
    }
    if (count > shown) {
        auto more = std::make_unique<Node>();
        more->value = node->value;
        more->more = count - shown;
        more->parent = node;
        more->row = int(shown);
        more->depth = node->depth + 1;
        node->children.push_back(std::move(more));
    }
}

QModelIndex JSONTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    Node* above = node(parent);
    if (!above)
        return row == 0 ? createIndex(0, 0, m_root.get()) : QModelIndex();
    build(above);
    if (row >= int(above->children.size()))
        return {};
    return createIndex(row, 0, above->children[size_t(row)].get());
}

QModelIndex JSONTreeModel::parent(const QModelIndex& child) const
{
    Node* at = node(child);
    if (!at || !at->parent)
        return {};
    return createIndex(at->parent->row, 0, at->parent);
}

int JSONTreeModel::rowCount(const QModelIndex& parent) const
{
    Node* at = node(parent);
    if (!at)
        return 1;
    if (at->more || !at->value->isContainer())
        return 0;
    const qsizetype count = at->value->childCount();
    return int(std::min(count, shownChildren) + (count > shownChildren ? 1 : 0));
}

int JSONTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool JSONTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant JSONTreeModel::data(const QModelIndex& index, int role) const
{
    Node* at = node(index);
    if (!at)
        return {};
    const JSONTree& value = *at->value;
    const QString text = at->more ? L10n::string("… %1 more").arg(at->more)
        : value.isContainer()     ? JSONTree::summary(value.isList(), value.childCount())
                                  : JSONTree::scalarText(value);
    switch (role) {
    case Qt::DisplayRole:
        if (at->more || !at->named)
            return text;
        return QString(at->name + QStringLiteral(": ") + text);
    case nameRole:
        return at->named ? QVariant(at->name) : QVariant();
    case valueRole:
        return text;
    case kindRole:
        return int(value.kind);
    case moreRole:
        return at->more > 0;
    case depthRole:
        return at->depth;
    default:
        return {};
    }
}

namespace {

// Paints a row: the name in caution, ": " faded, then the summary faded or
// the value in its kind's colour.
class JSONBodyDelegate final : public QStyledItemDelegate {
public:
    explicit JSONBodyDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    Look look;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setFont(look.monoFont(12));
        const QFontMetricsF metrics(painter->font());
        const qreal baseline = option.rect.top() + (option.rect.height() - metrics.height()) / 2 + metrics.ascent();
        qreal x = option.rect.left();
        const auto draw = [&](const QString& text, const QColor& colour) {
            painter->setPen(colour);
            painter->drawText(QPointF(x, baseline), text);
            x += metrics.horizontalAdvance(text);
        };
        if (index.data(JSONTreeModel::moreRole).toBool()) {
            x += look.pt(16);
            draw(index.data(JSONTreeModel::valueRole).toString(), look.ink(0.4));
            painter->restore();
            return;
        }
        const QVariant name = index.data(JSONTreeModel::nameRole);
        if (name.isValid()) {
            draw(name.toString(), look.caution());
            draw(QStringLiteral(": "), look.ink(0.3));
        }
        const auto kind = JSONTree::Kind(index.data(JSONTreeModel::kindRole).toInt());
        QColor colour = look.ink(0.4);
        switch (kind) {
        case JSONTree::Kind::string: colour = look.success(); break;
        case JSONTree::Kind::number: colour = look.orange(); break;
        case JSONTree::Kind::boolean:
        case JSONTree::Kind::null: colour = look.violet(); break;
        default: break;
        }
        draw(index.data(JSONTreeModel::valueRole).toString(), colour);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const QFontMetricsF metrics(look.monoFont(12));
        QString text = index.data(Qt::DisplayRole).toString();
        return QSize(qCeil(metrics.horizontalAdvance(text) + look.pt(20)), qCeil(look.pt(20.4)));
    }
};

// The tree's own chevrons (8 pt, the ink at 0.3) and guide lines; its
// chosen rows copy as the lines they show, indented by depth.
class JSONBodyTree final : public QTreeView {
public:
    explicit JSONBodyTree(QWidget* parent) : QTreeView(parent)
    {
        // The window's Ctrl+C leaves the keys to it while rows are chosen.
        setProperty("copiesSelection", true);
    }
    Look look;

    QString chosenText() const
    {
        QModelIndexList chosen = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        // In the order the rows show.
        std::sort(chosen.begin(), chosen.end(), [this](const QModelIndex& a, const QModelIndex& b) {
            return visualRect(a).top() < visualRect(b).top();
        });
        int least = std::numeric_limits<int>::max();
        for (const QModelIndex& index : std::as_const(chosen))
            least = std::min(least, index.data(JSONTreeModel::depthRole).toInt());
        QStringList lines;
        for (const QModelIndex& index : std::as_const(chosen))
            lines.append(QString(2 * (index.data(JSONTreeModel::depthRole).toInt() - least), u' ')
                         + index.data(Qt::DisplayRole).toString());
        return lines.join(u'\n');
    }
    bool copyChosen() const
    {
        const QString text = chosenText();
        if (text.isEmpty())
            return false;
        QGuiApplication::clipboard()->setText(text);
        return true;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            copyChosen();
            event->accept();
            return;
        }
        QTreeView::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QAction* copy = menu.addAction(L10n::string("Copy"));
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(selectionModel() && selectionModel()->hasSelection());
        if (Menus::exec(&menu, event->globalPos()) == copy)
            copyChosen();
    }


protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal indent = indentation();
        // A guide under each open parent's chevron column.
        int depth = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++depth;
        for (int level = 0; level < depth; ++level) {
            const qreal x = rect.left() + level * indent + indent / 2 - 0.5;
            painter->fillRect(QRectF(x, rect.top(), 1, rect.height()), look.ink(0.06));
        }
        if (model()->hasChildren(index)) {
            const qreal side = look.pt(8);
            const QRectF column(rect.right() + 1 - indent, rect.top(), indent, rect.height());
            const QRectF box(column.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            Icons::paint(*painter, box, isExpanded(index) ? u"chevron.down" : u"chevron.right", look.ink(0.3));
        }
        painter->restore();
    }
};

} // namespace

JSONBody::JSONBody(QString text, QString name, const Look& look, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_name(std::move(name)), m_look(look)
{
    setObjectName(QStringLiteral("jsonBody"));
    m_stack = new QStackedLayout(this);
    m_loading = new ViewerState(look, ViewerState::Fields{L10n::string("Loading file…"), {}, {}, {}}, nullptr, this);
    m_stack->addWidget(m_loading);
    runOffThread(
        this, [text = m_text] { return JSONTree::parse(text); },
        [this](std::optional<JSONTree> tree) { showTree(std::move(tree)); });
}

void JSONBody::showTree(std::optional<JSONTree> tree)
{
    m_parsed = true;
    if (!tree) {
        m_code = new CodeBody(m_text, m_name, m_look, this);
        m_stack->addWidget(m_code);
        m_stack->setCurrentWidget(m_code);
        Q_EMIT ready();
        return;
    }
    auto* view = new JSONBodyTree(this);
    view->setObjectName(QStringLiteral("jsonTree"));
    view->setHeaderHidden(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setUniformRowHeights(true);
    // Rows are chosen by clicking and dragging (Shift and Ctrl widen the
    // choice) and copied with Ctrl+C or the context menu.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFocusPolicy(Qt::ClickFocus);
    view->setAnimated(false);
    view->setItemDelegate(new JSONBodyDelegate(view));
    view->setModel(new JSONTreeModel(std::make_shared<const JSONTree>(std::move(*tree)), view));
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->header()->setStretchLastSection(false);
    m_tree = view;
    // The tree view sets its own viewport margins (for its header): the
    // padding goes around it.
    m_treeHolder = new QWidget(this);
    auto* padding = new QVBoxLayout(m_treeHolder);
    padding->addWidget(view);
    setLook(m_look);
    // A container that closes takes its children's openness with it: open
    // again, its children start as new ones do (open above depth 2).
    connect(view, &QTreeView::collapsed, view, [view](const QModelIndex& index) {
        const int rows = view->model()->rowCount(index);
        for (int i = 0; i < rows; ++i)
            if (const QModelIndex child = view->model()->index(i, 0, index); view->isExpanded(child))
                view->collapse(child);
    });
    connect(view, &QTreeView::expanded, view, [view](const QModelIndex& index) {
        const int rows = view->model()->rowCount(index);
        for (int i = 0; i < rows; ++i)
            if (const QModelIndex child = view->model()->index(i, 0, index);
                child.data(JSONTreeModel::depthRole).toInt() < 2)
                view->expand(child);
    });
    // The root and its children start open; deeper levels closed.
    view->expand(view->model()->index(0, 0));
    m_stack->addWidget(m_treeHolder);
    m_stack->setCurrentWidget(m_treeHolder);
    Q_EMIT ready();
}

void JSONBody::setLook(const Look& look)
{
    m_look = look;
    static_cast<ViewerState*>(m_loading)->setLook(look);
    if (m_code)
        m_code->setLook(look);
    if (auto* view = static_cast<JSONBodyTree*>(m_tree)) {
        view->look = look;
        static_cast<JSONBodyDelegate*>(view->itemDelegate())->look = look;
        view->setIndentation(look.px(16));
        m_treeHolder->layout()->setContentsMargins(look.px(24), look.px(16), look.px(24), look.px(28));
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Highlight, Look::grey(127, 0.18));
        view->setPalette(palette);
        view->viewport()->setAutoFillBackground(false);
        view->doItemsLayout();
    }
}

} // namespace pelmar

#include "private/moc_JSONBody.cpp"
