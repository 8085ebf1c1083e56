#pragma once

#include "app/ui/Look.h"
#include "core/viewers/JSONTree.h"

#include <QAbstractItemModel>
#include <QTreeView>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;

namespace pelmar {

class CodeBody;

// A JSON tree as rows, built as they are opened: a container shows its
// first 200 children and then a row "… n more".
class JSONTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { nameRole = Qt::UserRole + 1, valueRole, kindRole, moreRole, depthRole };
    static constexpr qsizetype shownChildren = 200;

    explicit JSONTreeModel(std::shared_ptr<const JSONTree> tree, QObject* parent = nullptr);
    ~JSONTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Node;
    Node* node(const QModelIndex& index) const;
    void build(Node* node) const;

    std::shared_ptr<const JSONTree> m_tree;
    std::unique_ptr<Node> m_root;
};

// A JSON file as a collapsible tree (the root and its children open); the
// text is parsed off the GUI thread, and text that is no JSON shows as
// code.
class JSONBody final : public QWidget {
    Q_OBJECT

public:
    JSONBody(QString text, QString name, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    // The parse ended (tree or code shows).
    bool parsed() const { return m_parsed; }
    QTreeView* treeView() const { return m_tree; }
    CodeBody* codeBody() const { return m_code; }

Q_SIGNALS:
    void ready();

private:
    void showTree(std::optional<JSONTree> tree);

    QString m_text;
    QString m_name;
    Look m_look;
    bool m_parsed = false;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QTreeView* m_tree = nullptr;
    QWidget* m_treeHolder = nullptr;
    CodeBody* m_code = nullptr;
};

} // namespace pelmar
