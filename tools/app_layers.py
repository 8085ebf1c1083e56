#!/usr/bin/env python3
"""The checks of tools/check-layers, and the figures it counts.

Called by tools/check-layers, which holds the core's order, the app's tiers,
the feature edges and the modules. Every file of core/, desktop/ and app/ is
read as the preprocessor reads it (tools/source_text.py), and the check
fails unless:

- the three layers hold headers and sources (.h, .cpp) only, besides the
  build files of OTHER_FILES, and no symbolic link;
- every include names a header of the tree the one way: a literal
  "core/...", "desktop/..." or "app/..." path with no `.` or `..` in it (no
  macro, no angle brackets, nothing of tools/ or tests/); the one bare name
  is a source's own moc output;
- the core's includes run down its order and reach neither the desktop
  layer, the application, QtGui nor QtWidgets; the desktop layer includes
  nothing of the application;
- every include of app/ runs down the tiers (a file includes its own folder
  or a lower tier), a feature includes another only along a listed edge,
  only main.cpp includes the shell, and the modules include only their own
  folder and the module headers;
- the state tier holds no widget and names no widget class or header of Qt
  unless KEPT_WIDGET_FILES lists the file;
- outside the shell, a file names AppContext only if KEPT_CONTEXT_FILES
  lists it, and a constructor or free function takes the whole AppContext
  only if KEPT_CONTEXT_CONSTRUCTORS lists it;
- every menu opens through app/ui/MenuBlocks, pictures decode through the
  pictures service, and an SVG reaches QtSvg through SvgLogo::draw unless
  KEPT_SVG_SITES lists the file as drawing the application's own;
- none of the figures under CEILINGS grows past its ceiling: the
  function-local statics holding state, the functions over 100 lines, the
  classes over 800 lines counted in all their files, the largest class, the
  store's own signals named in the application, the literal colours.

`--count` prints the house's figures instead, and fails as the check does
when a figure is over its ceiling.
"""

import argparse
import functools
import os
import pickle
import re
import sys
from collections import defaultdict

sys.dont_write_bytecode = True  # nothing of the check is left in the tree
from source_text import Source  # noqa: E402

LAYERS = ('core', 'desktop', 'app')
# The repository's other C++, which no layer includes.
OUTSIDE = ('tools', 'tests', 'bench', 'fuzz')
SOURCE = ('.h', '.cpp')
# The files of the layers that are neither headers nor sources.
OTHER_FILES = {'app/CMakeLists.txt', 'core/CMakeLists.txt', 'desktop/CMakeLists.txt'}

# Qt's widget classes the application derives from; a class of app/ deriving
# from one of these, or from such a class of app/, is a widget.
QT_WIDGETS = {
    'QWidget', 'QDialog', 'QFrame', 'QLabel', 'QAbstractButton', 'QPushButton', 'QToolButton', 'QCheckBox',
    'QRadioButton', 'QLineEdit', 'QTextEdit', 'QPlainTextEdit', 'QTextBrowser', 'QAbstractScrollArea',
    'QScrollArea', 'QMenu', 'QMainWindow', 'QStackedWidget', 'QListView', 'QTreeView', 'QTableView',
    'QAbstractItemView', 'QGraphicsView', 'QSplitter', 'QScrollBar', 'QAbstractSlider', 'QSlider', 'QComboBox',
    'QSpinBox', 'QProgressBar', 'QTabBar', 'QTabWidget', 'QToolBar', 'QMenuBar', 'QStatusBar', 'QRubberBand',
    'QSizeGrip', 'QSvgWidget', 'QOpenGLWidget', 'QVideoWidget', 'QWebEngineView', 'QPdfView', 'QCalendarWidget',
}

# The classes of Qt's widget modules (QtWidgets and the Qt*Widgets modules),
# each with the header named for it: the state tier names none of them.
WIDGET_CLASSES = set('''
    QAbstractButton QAbstractGraphicsShapeItem QAbstractItemDelegate QAbstractItemView QAbstractScrollArea
    QAbstractSlider QAbstractSpinBox QAccessibleWidget QApplication QBoxLayout QButtonGroup QCalendarWidget
    QCheckBox QColorDialog QColormap QColumnView QComboBox QCommandLinkButton QCommonStyle QCompleter
    QDataWidgetMapper QDateEdit QDateTimeEdit QDial QDialog QDialogButtonBox QDockWidget QDoubleSpinBox
    QErrorMessage QFileDialog QFileIconProvider QFocusFrame QFontComboBox QFontDialog QFormLayout QFrame QGesture
    QGestureEvent QGestureRecognizer QGraphicsAnchor QGraphicsAnchorLayout QGraphicsBlurEffect
    QGraphicsColorizeEffect QGraphicsDropShadowEffect QGraphicsEffect QGraphicsEllipseItem QGraphicsGridLayout
    QGraphicsItem QGraphicsItemAnimation QGraphicsItemGroup QGraphicsLayout QGraphicsLayoutItem QGraphicsLineItem
    QGraphicsLinearLayout QGraphicsObject QGraphicsOpacityEffect QGraphicsPathItem QGraphicsPixmapItem
    QGraphicsPolygonItem QGraphicsProxyWidget QGraphicsRectItem QGraphicsRotation QGraphicsScale QGraphicsScene
    QGraphicsSceneContextMenuEvent QGraphicsSceneDragDropEvent QGraphicsSceneEvent QGraphicsSceneHelpEvent
    QGraphicsSceneHoverEvent QGraphicsSceneMouseEvent QGraphicsSceneMoveEvent QGraphicsSceneResizeEvent
    QGraphicsSceneWheelEvent QGraphicsSimpleTextItem QGraphicsSvgItem QGraphicsTextItem QGraphicsTransform
    QGraphicsVideoItem QGraphicsView QGraphicsWidget QGridLayout QGroupBox QHBoxLayout QHeaderView QInputDialog
    QItemDelegate QItemEditorCreator QItemEditorCreatorBase QItemEditorFactory QKeySequenceEdit QLCDNumber QLabel
    QLayout QLayoutItem QLineEdit QListView QListWidget QListWidgetItem QMainWindow QMdiArea QMdiSubWindow QMenu
    QMenuBar QMessageBox QOpenGLWidget QPanGesture QPdfView QPinchGesture QPlainTextDocumentLayout QPlainTextEdit
    QProgressBar QProgressDialog QProxyStyle QPushButton QQuickWidget QRadioButton QRubberBand QScrollArea
    QScrollBar QScroller QScrollerProperties QSizeGrip QSizePolicy QSlider QSpacerItem QSpinBox QSplashScreen
    QSplitter QSplitterHandle QStackedLayout QStackedWidget QStandardItemEditorCreator QStatusBar QStyle
    QStyleFactory QStyleHintReturn QStyleHintReturnMask QStyleHintReturnVariant QStyleOption QStyleOptionButton
    QStyleOptionComboBox QStyleOptionComplex QStyleOptionDockWidget QStyleOptionFocusRect QStyleOptionFrame
    QStyleOptionGraphicsItem QStyleOptionGroupBox QStyleOptionHeader QStyleOptionHeaderV2 QStyleOptionMenuItem
    QStyleOptionProgressBar QStyleOptionRubberBand QStyleOptionSizeGrip QStyleOptionSlider QStyleOptionSpinBox
    QStyleOptionTab QStyleOptionTabBarBase QStyleOptionTabWidgetFrame QStyleOptionTitleBar QStyleOptionToolBar
    QStyleOptionToolBox QStyleOptionToolButton QStyleOptionViewItem QStylePainter QStylePlugin QStyledItemDelegate
    QSvgWidget QSwipeGesture QSystemTrayIcon QTabBar QTabWidget QTableView QTableWidget QTableWidgetItem
    QTableWidgetSelectionRange QTapAndHoldGesture QTapGesture QTextBrowser QTextEdit QTileRules QTimeEdit QToolBar
    QToolBox QToolButton QToolTip QTreeView QTreeWidget QTreeWidgetItem QTreeWidgetItemIterator QUndoView
    QVBoxLayout QVideoWidget QWebEngineView QWhatsThis QWidget QWidgetAction QWidgetData QWidgetItem QWidgetItemV2
    QWizard QWizardPage
'''.split())
WIDGET_HEADER = re.compile(r'Qt\w*Widgets(?:/|$)')

# A menu shown by its own exec(point) or popup(point). Every control's menu
# opens through app/ui/MenuBlocks.cpp (Menus::exec, Menus::popup), the one
# place that shows a menu, so that a window's runner sees them all. The
# window's menu bar and the tray's menu are the desktop's: Qt opens them
# on the bar's click and the tray icon's, and they call neither, so no file
# needs exempting. (An exec with no argument, or taking Qt:: flags, is a
# dialog's, a drag's or an event loop's.)
MENU_OPEN = re.compile(r'(?:\.|->)popup\s*\(|(?:\.|->|\bQMenu::)exec\s*\(\s*(?!\)|Qt::|QEventLoop::)')
MENU_HOME = 'app/ui/MenuBlocks.cpp'


@functools.cache
def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


# A record of files already read, by what each is on disk (its device,
# inode, size and time): tools/check-layers-plants runs the check on many
# copies of the tree made of hard links, which share those with the files
# they copy, so one run reads the tree (PELMAR_LAYERS_READING names the
# record, which PELMAR_LAYERS_READING_WRITE=1 has it write) and the others
# read only what a plant added.
READING = os.environ.get('PELMAR_LAYERS_READING')
WRITES_READING = os.environ.get('PELMAR_LAYERS_READING_WRITE') == '1'
_read = {}
if READING and not WRITES_READING:
    try:
        with open(READING, 'rb') as f:
            _read = pickle.load(f)
    except (OSError, pickle.UnpicklingError, EOFError):
        _read = {}


@functools.cache
def source(path):
    if not READING:
        return Source(read(path))
    st = os.stat(path)
    key = (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns)
    if key not in _read:
        _read[key] = Source(read(path))
    return _read[key]


def keep_reading():
    if READING and WRITES_READING:
        with open(READING, 'wb') as f:
            pickle.dump(_read, f, protocol=pickle.HIGHEST_PROTOCOL)


@functools.cache
def walk(top):
    """What `top` holds, sorted: its headers and sources, its other files,
    and its symbolic links (to files or folders, none followed)."""
    sources, others, links = [], [], []
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(dirnames + filenames):
            path = os.path.join(dirpath, name)
            if os.path.islink(path):
                links.append(path)
            elif name in filenames:
                (sources if name.endswith(SOURCE) else others).append(path)
    return sorted(sources), sorted(others), sorted(links)


def app_files():
    return walk('app')[0]


def folder_of(path):
    parts = path.split('/')
    return parts[1] if len(parts) > 2 else '.'


def includes(path):
    """(line, name) for each include of `path` naming its header in quotes."""
    return [(inc.line, inc.name) for inc in source(path).includes() if inc.form == '"']


class Layout:
    def __init__(self, core_order, tiers, edges, modules):
        self.core_order = core_order.split()
        self.tiers = tiers.split()
        self.modules = set(modules.split())
        self.edges = {}
        for line in edges.splitlines():
            line = line.split('#')[0].strip()
            if not line:
                continue
            name, _, rest = line.partition(':')
            self.edges[name.strip()] = set(rest.split())
        self.features = set(self.edges)

    def core_rank(self, folder):
        return self.core_order.index(folder) if folder in self.core_order else None

    def rank(self, folder):
        if folder in self.modules:
            return len(self.tiers)
        if folder in self.features:
            return self.tiers.index('features')
        if folder in self.tiers:
            return self.tiers.index(folder)
        return None

    def known(self, folder):
        return self.rank(folder) is not None

    def edge_cycle(self):
        seen, stack = {}, []

        def visit(node):
            seen[node] = 'open'
            stack.append(node)
            for nxt in sorted(self.edges.get(node, ())):
                if seen.get(nxt) == 'open':
                    return stack[stack.index(nxt):] + [nxt]
                if nxt not in seen:
                    found = visit(nxt)
                    if found:
                        return found
            seen[node] = 'done'
            stack.pop()
            return None

        for node in sorted(self.edges):
            if node not in seen:
                found = visit(node)
                if found:
                    return found
        return None

    def judge(self, source, target):
        """Why an include of target (an app/ path) from source breaks the
        layout, or None."""
        own, theirs = folder_of(source), folder_of(target)
        if own == '.':
            return None
        if own == theirs:
            return None
        if target.split('/')[2:3] == ['private']:
            return f'includes a private header of app/{theirs}, which only its own folder (and its tests) include'
        if not self.known(theirs):
            return f'includes from app/{theirs}, which is in no tier'
        if own in self.modules:
            if target.endswith('Module.h') and theirs not in self.modules:
                return None
            return f'the {own} module includes app/{theirs} beyond a module header'
        if theirs in self.modules:
            return f'includes the {theirs} module, which only its loader maps'
        if theirs == 'shell':
            return 'includes the shell, which only main.cpp and tests include'
        mine, rank = self.rank(own), self.rank(theirs)
        if mine is None:
            return f'app/{own} is in no tier'
        if rank > mine:
            return f'app/{own} includes app/{theirs}, a tier above it'
        if own in self.features and theirs in self.features and theirs not in self.edges[own]:
            return f'the feature {own} includes the feature {theirs}, which is not among its edges'
        return None


def widget_classes(files):
    bases = {}
    decl = re.compile(r'\b(?:class|struct)\s+(?:Q_DECL_EXPORT\s+)?(\w+)(?:\s+final)?\s*:\s*([^{;]+)\{')
    where = {}
    for path in files:
        for m in decl.finditer(read(path)):
            names = re.findall(r'(?:public|protected|private)?\s*([\w:]+)(?:<[^>]*>)?', m.group(2))
            bases[m.group(1)] = {n.split('::')[-1] for n in names if n}
            where.setdefault(m.group(1), path)
    widgets = set()
    changed = True
    while changed:
        changed = False
        for name, parents in bases.items():
            if name not in widgets and parents & (QT_WIDGETS | widgets):
                widgets.add(name)
                changed = True
    return {name: where[name] for name in widgets}


# The one spelling of an include.
#
# A header of the tree is named by its path from the root, in quotes, so that
# the name says which file it is: a relative path, a bare name or angle
# brackets reach whatever the include path holds (a build folder, tools/,
# tests/), a macro hides the name from any reader but the compiler, and a
# name outside the tree (a generated header found on the include path) is
# a header no check reads. The one bare name is a source's own moc output
# (WebPlugin.cpp's "WebPlugin.moc"), which the build writes for that file.

def own_moc(path):
    """The moc outputs a source may include by bare name: that of a class
    in the source itself, and that of its own header's classes."""
    name = os.path.basename(path)
    if not name.endswith('.cpp'):
        return ()
    base = name[:-len('.cpp')]
    return (base + '.moc', f'moc_{base}.cpp', f'private/moc_{base}.cpp')


def misspelt(path, include):
    """Why `include` of `path` names a header other than the one way, or
    None."""
    name = include.name
    parts = name.split('/')
    if not include.form:
        return (f'includes `{name}`, a name made by the preprocessor; name the header as a literal '
                f'"core/...", "desktop/..." or "app/..." path')
    if include.form == '<':
        if parts[0] in LAYERS + OUTSIDE or {'.', '..'} & set(parts):
            return f'includes <{name}>: a header of the tree is included in quotes, by its path from the root'
        return None
    if name in own_moc(path):
        return None
    if {'', '.', '..'} & set(parts):
        return f'includes "{name}", a relative path; name the header by its path from the root'
    if len(parts) == 1:
        return f'includes "{name}", a bare name found wherever the include path leads; name it by its path'
    if parts[0] in OUTSIDE:
        return f'includes "{name}": {parts[0]}/ is no part of the layers, and they include nothing of it'
    if parts[0] not in LAYERS:
        return f'includes "{name}", which is in none of core/, desktop/ and app/'
    if not name.endswith('.h'):
        return f'includes "{name}", which is not a header (.h)'
    if not tree_file(name):
        return f'includes "{name}", which is no header of the tree (a link, or a header outside it on the include path)'
    return None


@functools.cache
def tree_file(path):
    """Whether `path` is a file of the tree reached through no link."""
    return os.path.isfile(path) and os.path.realpath(path) == os.path.join(os.path.realpath('.'), path)


def layer_problems(layout):
    """What the tree's files and the core's and the desktop layer's
    includes break, and how any include of the three layers is spelt."""
    problems = []
    for top in LAYERS:
        files, others, links = walk(top)
        problems += [f'{path}: neither a header nor a source (.h, .cpp), and not among the OTHER_FILES of '
                     f'tools/app_layers.py' for path in others if path not in OTHER_FILES]
        problems += [f'{path}: a symbolic link; the layers hold their own files, each in its one place'
                     for path in links]
        for path in files:
            for include in source(path).includes():
                why = misspelt(path, include)
                if why:
                    problems.append(f'{path}:{include.line}: {why}')
    for path in walk('core')[0]:
        problems += core_problems(layout, path)
    for path in walk('desktop')[0]:
        problems += [f'{path}:{include.line}: the desktop layer includes the application'
                     for include in source(path).includes() if include.form == '"' and include.name.startswith('app/')]
    for path in sorted(OTHER_FILES):
        if not os.path.isfile(path):
            problems.append(f'tools/app_layers.py: OTHER_FILES lists {path}, which is gone; take the entry out')
    return problems


def core_problems(layout, path):
    folder = path.split('/')[1]
    own = layout.core_rank(folder)
    if own is None:
        return [f"{path}: folder core/{folder} is not in tools/check-layers' order"]
    problems = []
    for include in source(path).includes():
        where = f'{path}:{include.line}'
        top, _, rest = include.name.partition('/')
        if include.form == '"' and top in ('desktop', 'app'):
            problems.append(f'{where}: the core includes the desktop layer or the application')
        elif include.form == '<' and re.match(r'(?:QtGui|QtWidgets)(?:/|$)', include.name):
            problems.append(f'{where}: the core includes QtGui or QtWidgets')
        elif include.form == '"' and top == 'core':
            target = rest.split('/')[0]
            theirs = layout.core_rank(target)
            if theirs is None:
                problems.append(f'{where}: includes from core/{target}, which is not in the order')
            elif theirs > own:
                problems.append(f'{where}: core/{folder} includes core/{target}, a layer above it')
    return problems


def violations(layout):
    problems = layer_problems(layout)
    files = app_files()
    for path in files:
        folder = folder_of(path)
        if folder != '.' and not layout.known(folder):
            problems.append(f'{path}: folder app/{folder} is in no tier of tools/check-layers')
            continue
        for line, target in includes(path):
            if not target.startswith('app/'):
                continue
            why = layout.judge(path, target)
            if why:
                problems.append(f'{path}:{line}: {why}')
    for name, path in sorted(widget_classes(files).items()):
        if folder_of(path) == 'state':
            problems.append(f'{path}: {name} is a widget, and the state tier holds none')
    named, stale = widget_names(files)
    for path, line, names in named:
        if path not in KEPT_WIDGET_FILES:
            problems.append(f'{path}:{line}: names {", ".join(names)} of Qt\'s widgets, and the state tier holds '
                            f'none; leave the widget to a view, or list the file in KEPT_WIDGET_FILES '
                            f'(tools/app_layers.py) with what it does with it')
    for path in stale:
        problems.append(f'tools/app_layers.py: KEPT_WIDGET_FILES lists {path}, which names no widget of Qt; '
                        f'take the entry out')
    for path, line in menus_opened_outside(files):
        problems.append(f'{path}:{line}: a menu opened by itself; open it through Menus::exec or Menus::popup '
                        f'(app/ui/MenuBlocks.h) so that its window\'s runner shows it')
    sites = picture_sites(layout, files + walk('desktop')[0])
    for path, line, kept in sites:
        if not kept:
            problems.append(f'{path}:{line}: picture bytes decoded (or fetched) by themselves; decode them through '
                            f'Pictures::decode (app/state/Pictures.h), which vets their size before allocating, '
                            f'or list the file in KEPT_PICTURE_SITES with why')
    for path in sorted({p for p, _, kept in sites if kept} - OWN_PICTURE_SITES):
        if not DRAWING_REFUSED.search(source(path).bare):
            problems.append(f'{path}: picture bytes from outside read without refusing a drawing; an image reader '
                            f'hands an SVG to QtSvg, which opens what it names: refuse one (isDrawing, '
                            f'desktop/ImageData.h) or draw it through SvgLogo::draw')
    for path in sorted(set(KEPT_PICTURE_SITES) - {p for p, _, _ in sites}):
        problems.append(f'tools/app_layers.py: KEPT_PICTURE_SITES lists {path}, which decodes no picture bytes; '
                        f'take the entry out')
    svg = svg_sites(walk('app')[0] + walk('desktop')[0])
    for path, line, kept in svg:
        if not kept:
            problems.append(f'{path}:{line}: an SVG handed to QtSvg by itself; draw one from outside through '
                            f'SvgLogo::draw (app/state/SvgLogo.h), which hands QtSvg nothing the document names, '
                            f'or, for the application\'s own pictures, list the file in KEPT_SVG_SITES with what '
                            f'it draws')
    for path in sorted(set(KEPT_SVG_SITES) - {p for p, _, _ in svg}):
        problems.append(f'tools/app_layers.py: KEPT_SVG_SITES lists {path}, which hands QtSvg nothing; take the '
                        f'entry out')
    named, stale = context_files(files)
    for path, line in named:
        if path not in KEPT_CONTEXT_FILES:
            problems.append(f'{path}:{line}: names AppContext outside the shell; give it the models it reads (their '
                            f'references, or a parts struct the shell fills), or list the file in '
                            f'KEPT_CONTEXT_FILES (tools/app_layers.py) with what it reaches through it')
    for path in stale:
        problems.append(f'tools/app_layers.py: KEPT_CONTEXT_FILES lists {path}, which no longer names '
                        f'AppContext; take the entry out')
    named, stale = rows_naming_store(files)
    for path, line in named:
        if path not in KEPT_STORE_ROW_FILES:
            problems.append(f'{path}:{line}: a row names the whole store (AppStore); read the narrow parts its '
                            f'RowServices hands it and open what lies beyond it through RowOpens, or list the file '
                            f'in KEPT_STORE_ROW_FILES (tools/app_layers.py) with why')
    for path in stale:
        problems.append(f'tools/app_layers.py: KEPT_STORE_ROW_FILES lists {path}, which no longer names the '
                        f'whole store; take the entry out')
    _, _, loose, stale = context_constructors(files)
    for path, name, line, _ in loose:
        problems.append(f'{path}:{line}: {name} takes the whole AppContext; give it the models it reads (their '
                        f'references, or a parts struct with `of`), or list it in KEPT_CONTEXT_CONSTRUCTORS '
                        f'(tools/app_layers.py) with what it hands the context to')
    for path, name in stale:
        problems.append(f'tools/app_layers.py: KEPT_CONTEXT_CONSTRUCTORS lists {name} of {path}, which no longer '
                        f'takes the whole AppContext; take the entry out')
    for path, lines in long_app_sources(files):
        problems.append(f'{path}: {lines} lines, over the {APP_SOURCE_LINES} an application source may hold; split '
                        f'it by concern')
    problems += ceiling_problems(files)
    cycle = layout.edge_cycle()
    if cycle:
        problems.append('tools/check-layers: the feature edges run in a circle: ' + ' -> '.join(cycle))
    for feature, targets in sorted(layout.edges.items()):
        for target in sorted(targets - layout.features):
            problems.append(f'tools/check-layers: {feature} lists {target}, which is not a feature')
    return problems


def menus_opened_outside(files):
    out = []
    for path in files:
        if path == MENU_HOME or not ('exec' in read(path) or 'popup' in read(path)):
            continue
        for number, line in enumerate(read(path).split('\n'), 1):
            out.extend((path, number) for _ in MENU_OPEN.finditer(line.split('//', 1)[0]))
    return out


# The figures.

def folders_in_cycles(files):
    graph = defaultdict(set)
    for path in files:
        for _, target in includes(path):
            if target.startswith('app/') and folder_of(target) != folder_of(path):
                graph[folder_of(path)].add(folder_of(target))
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]
    sys.setrecursionlimit(10000)

    def strong(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on.add(node)
        for nxt in graph[node]:
            if nxt not in index:
                strong(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            part = []
            while True:
                top = stack.pop()
                on.discard(top)
                part.append(top)
                if top == node:
                    break
            if len(part) > 1:
                out.append(sorted(part))

    for node in sorted(list(graph)):
        if node not in index:
            strong(node)
    return out


# Where a parameter holds the whole context: a reference, a pointer, an
# rvalue reference.
WHOLE_CONTEXT = re.compile(r'(?<![\w:])(?:pelmar::)?AppContext\s*[&*]')
NOT_FUNCTIONS = {'void', 'decltype', 'sizeof', 'alignof', 'alignas', 'noexcept', 'return', 'operator', 'if', 'for',
                 'while', 'switch', 'requires', 'static_assert', 'typeid'}


def parameters(code, open_paren):
    """The text between the bracket at `open_paren` and its partner."""
    depth, i = 1, open_paren + 1
    while i < len(code) and depth:
        depth += {'(': 1, ')': -1}.get(code[i], 0)
        i += 1
    return code[open_paren + 1:i - 1]


def namespace_turns(code):
    """Where `code` enters and leaves namespace level: (offset, at namespace
    level) at every brace. Only a namespace's and an extern block's braces
    keep it there."""
    stack, turns, last = [], [(0, True)], 0
    for m in re.finditer(r'[{};]', code):
        if m.group() == '{':
            stack.append(bool(re.search(r'\bnamespace\b[\w:\s]*$|\bextern\s*$', code[last:m.start()])))
            turns.append((m.start(), all(stack)))
        elif m.group() == '}':
            if stack:
                stack.pop()
            turns.append((m.start(), all(stack)))
        last = m.end()
    return turns


def functions_taking_context(files):
    """(path, name, line, whether a constructor) for every constructor of a
    class of app/ and every free function with a parameter holding the whole
    AppContext: a constructor counted where its class is declared (a header,
    or the source file of a class kept to it), a free function in its header
    when it has one, else in its source."""
    out = []
    named = re.compile(r'\b(?:class|struct)\s+(\w+)\b[^;{]*\{')
    call = re.compile(r'(?<![\w:~.>$])(\w+)\s*\(')
    for path in files:
        code = source(path).bare
        if not WHOLE_CONTEXT.search(code):
            continue
        classes = set(named.findall(code))
        turns = None
        for m in call.finditer(code):
            name = m.group(1)
            if name in NOT_FUNCTIONS or name.isupper() or not WHOLE_CONTEXT.search(parameters(code, m.end() - 1)):
                continue
            if name not in classes:
                turns = turns or namespace_turns(code)
                if not state_at(turns, m.start()):
                    continue  # a member function, or a call
            out.append((path, name, source(path).line(m.start()), name in classes))
    declared = {(path, name) for path, name, _, _ in out if path.endswith('.h')}
    return [found for found in out
            if not (found[0].endswith('.cpp') and (found[0][:-len('cpp')] + 'h', found[1]) in declared)]


# A view takes the models it reads; the whole AppContext only where it hands
# it on to something that needs all of it. The composition root (app/shell)
# takes it by definition. Every other constructor or free function still
# taking it is listed here, a file and the class or function, with what it
# hands the context to (or why it keeps it until it is narrowed).
KEPT_CONTEXT_CONSTRUCTORS = {
}


def context_constructors(files):
    """The constructors and free functions taking the whole AppContext,
    sorted: those of the composition root, those listed, those listed by
    nothing, and the listed entries found nowhere."""
    found = functions_taking_context(files)
    root = [c for c in found if folder_of(c[0]) == 'shell']
    listed = [c for c in found if folder_of(c[0]) != 'shell' and (c[0], c[1]) in KEPT_CONTEXT_CONSTRUCTORS]
    loose = [c for c in found if folder_of(c[0]) != 'shell' and (c[0], c[1]) not in KEPT_CONTEXT_CONSTRUCTORS]
    seen = {(c[0], c[1]) for c in found}
    stale = sorted(key for key in KEPT_CONTEXT_CONSTRUCTORS if key not in seen)
    return root, listed, loose, stale


# The context belongs to the composition root: a file outside app/shell that
# names it (in its code, or by including its header) is listed here with
# what it reaches through it, until its views take their parts from the
# shell and the list is empty.
KEPT_CONTEXT_FILES = {}


def context_files(files):
    """The app files outside the shell naming AppContext, each with the first
    line naming it, and the listed files that no longer do."""
    named = []
    for path in files:
        if folder_of(path) == 'shell':
            continue
        src = source(path)
        lines = [line for line, _ in src.names('AppContext')]
        lines += [include.line for include in src.includes() if os.path.basename(include.name) == 'AppContext.h']
        if lines:
            named.append((path, min(lines)))
    found = {path for path, _ in named}
    return named, sorted(path for path in KEPT_CONTEXT_FILES if path not in found)


# A transcript row says what it touches: it reads the narrow parts of the
# store its `RowServices` hands it and opens what lies beyond it through
# `RowOpens`, so no row names the whole store. A file taking the row
# contract (the rows' services, a row's host, input or pointer, or a card)
# that still names `AppStore`, in its code or by including its header, is
# listed here with why, until it no longer needs it.
ROW_CONTRACT = r'RowServices|RowHost|RowInput|RowPointer|CardOf'
KEPT_STORE_ROW_FILES = {
    'app/chat/TranscriptParts.h': 'the transcript\'s own parts beside its rows\' services: the store its chat\'s '
                                  'news comes from',
    'app/chat/TranscriptView.h': 'the transcript itself, not a row: it makes its rows\' host, and its chat\'s news '
                                 'comes through a ChatFeed of the whole store',
}


def rows_naming_store(files):
    """The app files outside the shell taking the row contract and naming
    the whole store, each with the first line naming it, and the listed
    files that no longer do."""
    named = []
    for path in files:
        if folder_of(path) == 'shell':
            continue
        src = source(path)
        if not src.names(ROW_CONTRACT):
            continue
        lines = [line for line, _ in src.names('AppStore')]
        lines += [include.line for include in src.includes() if include.name == 'core/store/AppStore.h']
        if lines:
            named.append((path, min(lines)))
    found = {path for path, _ in named}
    return named, sorted(path for path in KEPT_STORE_ROW_FILES if path not in found)


# The state tier's files that still name a widget of Qt, each with what it
# does with it. The models hold no widget: a dialog belongs to a view, and a
# window or focus a model needs reaches it through the view hooks.
KEPT_WIDGET_FILES = {
    'app/state/AccountState.cpp': 'clears the focused widget as About opens',
    'app/state/ChatControl.cpp': 'clears the focused widget as a call opens',
    'app/state/ChatControl.h': 'the hovered spot, a widget, and the file panel\'s parent',
    'app/state/ChatControlStaging.cpp': 'opens the file panel, a QFileDialog',
    'app/state/DesktopServices.cpp': 'raises the main window',
    'app/state/DesktopServices.h': 'holds the main window, to raise it',
    'app/state/KeyHooks.h': 'the composer\'s key hooks take the focused field',
    'app/state/NewChatState.cpp': 'shows the agent limit\'s alert, a QMessageBox',
    'app/state/NewChatState.h': 'the agent limit\'s alert, a QMessageBox',
    'app/state/PluginsState.cpp': 'clears the focused widget as editing ends',
    'app/state/SidebarState.cpp': 'clears the focused widget as the selection moves',
    'app/state/SidebarState.h': 'the delete confirmations, QMessageBoxes over a window',
    'app/state/SidebarStateActions.cpp': 'builds the delete confirmations and their failure alerts, QMessageBoxes',
    'app/state/ViewHooks.h': 'the views\' hooks take the window they open over',
    'app/state/ViewerKeys.cpp': 'matches a key\'s widget to the host\'s window',
    'app/state/ViewerKeys.h': 'holds the host widget whose window a viewer\'s keys belong to',
    'app/state/WindowOps.cpp': 'finds the window shown: the active one, else a top-level widget',
    'app/state/WindowOps.h': 'returns the window shown',
}


def widget_names(files):
    """(path, line, names) for each file of app/state naming a class or
    header of Qt's widget modules, and the listed files that no longer do."""
    named = []
    for path in files:
        if folder_of(path) != 'state':
            continue
        src = source(path)
        hits = [(line, name) for line, name in src.names(r'Q\w+') if name in WIDGET_CLASSES]
        hits += [(include.line, f'<{include.name}>') for include in src.includes()
                 if include.form == '<' and (include.name in WIDGET_CLASSES or WIDGET_HEADER.match(include.name))]
        if hits:
            named.append((path, min(line for line, _ in hits), sorted({name for _, name in hits})))
    found = {path for path, _, _ in named}
    return named, sorted(path for path in KEPT_WIDGET_FILES if path not in found)


COLOUR = re.compile(
    r'QColor\s*\(\s*(?:\d|0x|"#|QStringLiteral\s*\(\s*"#|u"#)'
    r'|QColor::from(?:Rgb|RgbF|Rgba|Hsv|HsvF|Hsl|HslF)\s*\(\s*[\d.]'
    r'|QColor\s*\{\s*\d'
    r'|\bqRgba?\s*\(\s*\d'
    r'|\bbyScheme\s*\(\s*\d'
    r'|\bQt::(?:black|white|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray|darkRed|darkGreen'
    r'|darkBlue|darkCyan|darkMagenta|darkYellow)\b')


def literal_colours(files):
    return sum(len(COLOUR.findall(read(p))) for p in files if folder_of(p) != 'ui')


# Function-local statics kept on purpose: resources of the whole process,
# and caches keyed by everything that shapes what they keep. Each is a file
# and the static's name, with why it is one for the process.
KEPT_STATICS = {
    ('app/ui/Shadows.cpp', 'kept'): 'shadow pictures by size, radius and colour',
    ('app/ui/FileIcons.cpp', 'cache'): 'file icons by kind, size and scheme',
    ('app/ui/Icons.cpp', 'sources'): 'the bundled icons\' SVG text, read once',
    ('app/ui/Icons.cpp', 'cache'): 'icon pictures by name, size and colour',
    ('app/ui/LogoShimmer.cpp', 'renderer'): 'the bundled mark\'s one drawing',
    ('app/kit/AgentMark.cpp', 'composites'): 'marks drawn, by all that draws them',
    ('app/kit/AppLogoTile.cpp', 'cache'): 'logo tiles by logo, size and scheme',
    ('app/kit/AgentPictureCache.cpp', 'tables'): 'agents\' pictures decoded once per source',
    ('app/kit/LogoPhotograph.cpp', 'busy'): 'the logo photographer\'s one offscreen page takes one photograph at a time',
    ('app/viewers/CodeColours.cpp', 'colours'): 'the code highlighter\'s one offscreen page',
    ('app/search/ResultRow.cpp', 'table'): 'page titles learnt by address for the run',
    ('app/search/ResultRow.cpp', 'icons'): 'link tiles\' site icons by address for the run',
    ('app/network/NetworkPaint.cpp', 'pictures'): 'network marks by all that draws them',
    ('app/avatar/SamplePlayer.cpp', 'module'): 'the samples module, loaded once for the process',
    ('app/cards/JoinedCardView.cpp', 'figures'): 'the stock faces\' standing figures, decoded once',
    ('app/render/TranscriptSelection.cpp', 'current'): 'the one text selection: a transcript\'s and a field\'s give way to each other',
    ('app/render/LinkIcons.cpp', 'cache'): 'site icons by key and size',
    ('app/render/InlineMarkdown.cpp', 'cache'): 'inline Markdown parsed once per text',
    ('app/render/BubbleParts.cpp', 'previews'): 'link previews read once per address for the run',
    ('app/chat/Tapback.cpp', 'state'): 'the single open tapback bar',
    ('app/routines/PaneRoutineEditor.cpp', 'made'): 'editor serials, unique in the process',
    ('app/computer/ComputerStreamLog.cpp', 'log'): 'the one stream log file',
    ('app/sidebar/AgentRow.cpp', 'lines'): 'sidebar lines laid out, by font, room and text',
    ('app/composer/ComposerMatching.cpp', 'cache'): 'a thread\'s folds of characters',
    ('app/web/WebPlugin.cpp', 'pages'): 'the drawing pages the web profile serves',
    ('app/web/WebPlugin.cpp', 'profile'): 'the web module\'s one profile',
    ('app/web/ScreenWebView.cpp', 'profile'): 'the live screens\' one web profile',
}

LOCAL_STATIC = re.compile(r'^[ \t]+(?:static[ \t]+(?:thread_local[ \t]+)?|thread_local[ \t]+)(?!const\b|constexpr\b|inline\b)'
                          r'(.+?)\b(\w+)[ \t]*(?:=|\(|\{|;|\[)', re.M)


# What code_of blanks: comments, raw strings, strings and character literals
# (a quote between a digit and a letter or digit is a digit separator).
NOT_CODE = re.compile(r'''//[^\n]*|/\*.*?(?:\*/|\Z)|(?<![^\W_])R"([^()\\\s]{0,16})\(.*?(?:\)\1"|\Z)'''
                      r'''|"(?:[^"\\\n]|\\.)*"?|(?:(?<!\d)'|'(?![^\W_]))(?:[^'\\\n]|\\.)*'?''', re.S)


def code_of(text):
    """The text with comments and string and character literals blanked
    (newlines kept), so braces and words in them count for nothing."""
    return NOT_CODE.sub(lambda m: re.sub(r'[^\n]', ' ', m.group()), text)


def code_turns(code):
    """Where `code` enters and leaves a function's body: (offset, in a body)
    at every brace. A class, namespace or enum opens no body, even inside
    a function; any other brace inside a body stays in it; at namespace or
    class level, a brace after a parameter list opens one."""
    stack, turns, last = [], [(0, False)], 0
    for m in re.finditer(r'[{};]', code):
        if m.group() == '{':
            head = code[last:m.start()]
            if re.search(r'\bnamespace\b[\w:\s]*$|\bextern\s*$|\b(?:class|struct|union|enum)\b[^()=]*$', head):
                kind = False
            elif stack and stack[-1]:
                kind = True
            else:
                kind = bool(re.search(r'\)[\w\s:&<>,*()\[\]\-.]*$', head)) and not re.search(r'=\s*$', head)
            stack.append(kind)
            turns.append((m.start(), kind))
        elif m.group() == '}':
            if stack:
                stack.pop()
            turns.append((m.start(), bool(stack and stack[-1])))
        last = m.end()
    return turns


def state_at(turns, offset):
    state = False
    for at, kind in turns:
        if at > offset:
            break
        state = kind
    return state


def local_statics(files):
    """Non-const statics in function bodies of app/ (a static member
    function sits in its class, so it is none): (path, line, name)."""
    out = []
    for path in files:
        code = code_of(read(path))
        turns = None
        for m in LOCAL_STATIC.finditer(code):
            turns = turns or code_turns(code)
            if state_at(turns, m.start()):
                out.append((path, code.count('\n', 0, m.start()) + 1, m.group(2)))
    return out


# What the house holds itself to: each figure the count prints here may fall
# but not grow. A change that lowers one lowers its ceiling with it, so the
# next change can't spend what this one saved.
CEILINGS = {
    'function-local statics holding state': 8,
    'functions over 100 lines': 30,
    'classes over 800 lines': 5,
    'lines of the largest class': 1780,
    'old-style store connects': 0,
    'literal colours outside app/ui': 8,
}
LONG_FUNCTION_LINES = 100
CLASS_LINES = 800

# A class or struct's body opening at namespace or class level, its name the
# last word before any base list.
CLASS_HEAD = re.compile(r'\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:alignas\s*\([^)]*\)\s*)?(\w+)'
                        r'(?:\s+final)?\s*(?::[^;{()]*)?$')
# A member defined outside its class: Class::name( or Class::~Class( or an
# operator, the class the last qualifier before it.
MEMBER_HEAD = re.compile(r'\b(\w+)(?:<[^<>]*>)?::(?:~?\w+|operator\s*[^\s(]+(?:\s*\(\s*\))?)\s*\($')


def braces(code):
    """Every brace pair of `code`: (open, close) offsets, outermost first
    within each nesting."""
    stack, pairs = [], []
    for m in re.finditer(r'[{}]', code):
        if m.group() == '{':
            stack.append(m.start())
        elif stack:
            pairs.append((stack.pop(), m.start()))
    return sorted(pairs)


def head_before(code, at, skipped=()):
    """The declaration a brace at `at` opens: the text back to the last `;`,
    `{` or `}` (or an access specifier's colon); a brace pair of a
    constructor's initialisers (`m_a{1},`), whose opening is in `skipped`
    by its close, is part of the head."""
    start = at
    while True:
        start = max(code.rfind(';', 0, start), code.rfind('{', 0, start), code.rfind('}', 0, start))
        if start >= 0 and code[start] == '}' and start in skipped:
            start = skipped[start]
            continue
        break
    start += 1
    head = code[start:at]
    access = list(re.finditer(r'\b(?:public|protected|private)\s*:(?!:)', head))
    if access:
        start += access[-1].end()
        head = code[start:at]
    return start, head


@functools.cache
def bodies(path):
    """The outermost function bodies of a file (lambdas and local classes
    belong to the function around them), and its classes' bodies:
    (kind, name, first line, last line), kind 'function' or 'class'."""
    code = code_of(read(path))
    out = []
    inside = []  # the close of the function body each pair sits in, if any
    initialisers = {}  # a constructor's brace initialiser: its close, its open
    for open_, close in braces(code):
        while inside and inside[-1] < open_:
            inside.pop()
        if inside:
            continue
        start, head = head_before(code, open_, initialisers)
        line = code.count('\n', 0, start + len(head) - len(head.lstrip())) + 1
        last = code.count('\n', 0, close) + 1
        cls = CLASS_HEAD.search(head)
        if re.search(r'\bnamespace\b[\w:\s]*$|\bextern\b[^{]*$|\benum\b|\bunion\b', head):
            continue
        if cls and not re.search(r'\)\s*$', head):
            out.append(('class', cls.group(1), line, last))
            continue
        # A body follows a parameter list, its qualifiers, a trailing return
        # type or a constructor's initialisers; an initialiser (`= {`) opens
        # none, nor does a member's braces among the initialisers (`m_a{1},`).
        if re.search(r'=\s*$', head) or ')' not in head:
            continue
        if re.match(r'\s*[,{]', code[close + 1:close + 40]):
            initialisers[close] = open_
            continue
        name = re.search(r'([~\w:<>]+(?:operator\s*[^\s(]+)?)\s*\((?:[^()]|\([^()]*\))*\)', head)
        out.append(('function', name.group(1) if name else '?', line, last))
        inside.append(close)
    return tuple(out)


def long_functions(files, limit=LONG_FUNCTION_LINES):
    """Functions of app/ whose body runs past `limit` lines, head to close:
    (path, line, name, lines)."""
    out = []
    for path in files:
        for kind, name, first, last in bodies(path):
            if kind == 'function' and last - first + 1 > limit:
                out.append((path, first, name, last - first + 1))
    return out


def class_sizes(files):
    """Each class of app/ and its lines in all its files: its body where it
    is declared, and every member defined outside it. A name two classes
    share (in two folders) counts as one: the figure errs high, never
    low."""
    sizes = defaultdict(int)
    where = defaultdict(set)
    declared = set()
    for path in files:
        for kind, name, first, last in bodies(path):
            if kind == 'class':
                declared.add(name)
    for path in files:
        for kind, name, first, last in bodies(path):
            if kind == 'class':
                sizes[name] += last - first + 1
                where[name].add(path)
            elif '::' in name:
                owner = name.split('::')[-2].split('<')[0]
                if owner in declared:
                    sizes[owner] += last - first + 1
                    where[owner].add(path)
    return {name: (lines, sorted(where[name])) for name, lines in sizes.items()}


OLD_STYLE_CONNECT = re.compile(r'&\s*AppStore\s*::\s*\w+')


def old_style_connects(files):
    """The store's own signals named in the application, rather than
    followed through the narrow interface a view reads: (path, line)."""
    out = []
    for path in files:
        code = code_of(read(path))
        for m in OLD_STYLE_CONNECT.finditer(code):
            out.append((path, code.count('\n', 0, m.start()) + 1))
    return out


def figures(files):
    """The figures the house holds to its ceilings, each with what to list
    under it."""
    statics = local_statics(files)
    loose = [(p, n, name) for p, n, name in statics if (p, name) not in KEPT_STATICS]
    long = long_functions(files)
    sizes = class_sizes(files)
    big = sorted(((lines, name, paths) for name, (lines, paths) in sizes.items() if lines > CLASS_LINES),
                 reverse=True)
    largest = max(((lines, name, paths) for name, (lines, paths) in sizes.items()), default=(0, '', []))
    connects = old_style_connects(files)
    return {
        'function-local statics holding state': (len(loose), [f'{p}:{n} {name}' for p, n, name in loose],
                                                 f'{len(statics) - len(loose)} kept on purpose'),
        'functions over 100 lines': (len(long), [f'{p}:{n} {name} ({lines})' for p, n, name, lines in long], ''),
        'classes over 800 lines': (len(big), [f'{name} {lines} ({len(paths)} files)' for lines, name, paths in big],
                                   'all of each class\'s files'),
        'lines of the largest class': (largest[0], [], largest[1]),
        'old-style store connects': (len(connects), [f'{p}:{n}' for p, n in connects], ''),
        'literal colours outside app/ui': (literal_colours(files), [], ''),
    }


def ceiling_problems(files):
    problems = []
    for figure, (value, _, _) in figures(files).items():
        ceiling = CEILINGS[figure]
        if value > ceiling:
            problems.append(f'tools/app_layers.py: {figure}: {value}, over the house\'s ceiling of {ceiling}; bring '
                            f'it back down (`tools/check-layers --count` lists them)')
    return problems


# Where bytes become pictures, or a network manager is made, outside the
# pictures service: decoders and fetchers of their own. Those that decode
# only what never came over a network are kept, each with why.
PICTURE_SITE = re.compile(r'\bQImageReader\s+\w+\s*\(|\bQImageReader\s*\(|\b(?:QImage|QPixmap)::fromData\s*\('
                          r'|\.loadFromData\s*\(|make_unique<QNetworkAccessManager>|new\s+QNetworkAccessManager\b'
                          r'|\bQNetworkAccessManager\s+\w+\s*[;({]')
PICTURE_WORDS = re.compile(r'QImageReader|[fF]romData|QNetworkAccessManager')
KEPT_PICTURE_SITES = {
    'app/composer/Attachments.cpp': 'files the person attaches from this computer',
    'app/feedback/FeedbackSheetParts.cpp': 'the feedback report\'s own screenshots',
    'app/shell/StarterPackLayer.cpp': 'the bundled stock faces',
    'app/cards/JoinedCardView.cpp': 'the bundled stock faces\' standing figures',
    'app/state/DesktopSession.cpp': 'the account API\'s network, which fetches no picture',
    'app/state/SvgLogo.cpp': 'an SVG logo\'s inline pixels: their format and size are read, never the pixels',
    'desktop/ImageData.cpp': 'pages\' icons and preview pictures, re-encoded small for the caches',
    'desktop/LocalImageShrink.cpp': 'pictures an agent reads on this computer, shrunk',
    'desktop/DesktopLocalHands.cpp': 'the local commands\' own connection to the service, which fetches no picture',
}
# Of those, the ones that read only what the application made or bundled;
# every other reader of bytes refuses a drawing (`isDrawing`, desktop/
# ImageData.h), which an image reader would hand to QtSvg, or draws it
# through the SVG logos' gate.
OWN_PICTURE_SITES = {'app/feedback/FeedbackSheetParts.cpp', 'app/shell/StarterPackLayer.cpp',
                     'app/cards/JoinedCardView.cpp', 'app/state/DesktopSession.cpp', 'app/state/SvgLogo.cpp',
                     'desktop/DesktopLocalHands.cpp'}
DRAWING_REFUSED = re.compile(r'\bisDrawing\s*\(|\bdownscaledImageData\s*\(')


def picture_sites(layout, files):
    """(path, line, kept) for every decode or network manager outside
    app/state/Pictures* and the modules."""
    out = []
    for path in files:
        if path.startswith('app/state/Pictures') or folder_of(path) in layout.modules:
            continue
        if not PICTURE_WORDS.search(read(path)):
            continue
        src = source(path)
        for m in PICTURE_SITE.finditer(src.bare):
            out.append((path, src.line(m.start()), path in KEPT_PICTURE_SITES))
    return out


# Where QtSvg is handed a document: a renderer, a widget or a scene item of
# QtSvg, or an icon or picture made from a file name (Qt draws a ".svg" file
# through QtSvg). QtSvg opens what a document names (a style sheet, an
# <image> path, a device that never ends), so an SVG from outside reaches it
# through SvgLogo::draw only (app/state/SvgLogo.h), which hands it the
# document rebuilt without any of that. The files that draw only the
# application's own pictures, compiled in, are kept, each with what it draws.
SVG_SITE = re.compile(r'\b(?:QSvgRenderer|QSvgWidget|QGraphicsSvgItem)\b'
                      r'|\bQ(?:Icon|Pixmap|Image)\s*\(\s*(?:QStringLiteral|QLatin1String|QString\b|u8?"|"'
                      r'|[\w.>-]*(?:[pP]ath|[fF]ile|[nN]ame|[uU]rl)\w*\s*[,)])'
                      r'|\bQ(?:Icon|Pixmap|Image)\s+\w+\s*[({]\s*(?:QStringLiteral|QLatin1String|QString\b|u8?"|"'
                      r'|[\w.>-]*(?:[pP]ath|[fF]ile|[nN]ame|[uU]rl)\w*\s*[,)}])'
                      r'|(?:\.|->)addFile\s*\(')
SVG_WORDS = re.compile(r'Svg|QIcon|QPixmap|QImage|addFile')
SVG_GATE = 'app/state/SvgLogo.cpp'
KEPT_SVG_SITES = {
    'app/ui/FileIcons.cpp': 'the bundled file-kind icons',
    'app/ui/Icons.cpp': 'the bundled symbol icons, tinted',
    'app/ui/LogoShimmer.cpp': 'the bundled Pelmar mark',
    'app/kit/AppLogoTile.cpp': 'the bundled brand marks',
    'app/shell/MenuBarMenu.cpp': 'the bundled Pelmar mark',
    'app/cards/PaymentMarks.cpp': 'the bundled wallet marks',
    'app/cards/DraftCardView.cpp': 'the bundled brand marks',
    'app/render/LinkIcons.cpp': 'the bundled brand marks',
    'app/settings/SettingsGeneralPage.cpp': 'the bundled Pelmar mark',
    'app/routines/TriggerGlyph.cpp': 'the bundled brand marks',
    'app/sidebar/SidebarHead.cpp': 'the bundled brand marks',
}


def svg_sites(files):
    """(path, line, kept) for every place of `files` handing QtSvg a
    document, outside the one gate."""
    out = []
    for path in files:
        if path == SVG_GATE or not SVG_WORDS.search(read(path)):
            continue
        src = source(path)
        lines = set()
        for m in SVG_SITE.finditer(src.code):
            line = src.line(m.start())
            if not src.in_literal(m.start()) and line not in lines:
                lines.add(line)
                out.append((path, line, path in KEPT_SVG_SITES))
    return out


# A source of the application longer than this does more than one thing;
# split it by concern (painting, keys, layout, loading, its parts).
APP_SOURCE_LINES = 800


def long_app_sources(files):
    out = []
    for path in files:
        if path.endswith('.cpp'):
            lines = read(path).count('\n')
            if lines > APP_SOURCE_LINES:
                out.append((path, lines))
    return out


def long_files(limit=1000):
    out = []
    for top in ('app', 'core', 'desktop'):
        for dirpath, _, filenames in os.walk(top):
            for name in filenames:
                if name.endswith(SOURCE):
                    path = os.path.join(dirpath, name)
                    lines = read(path).count('\n')
                    if lines > limit:
                        out.append((lines, path))
    return sorted(out, reverse=True)


def units_including(header):
    tops = ('app', 'core', 'desktop', 'tests', 'bench', 'tools', 'fuzz')
    known = {}
    for top in tops:
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = [d for d in dirnames if d != 'node_modules']
            for name in filenames:
                if name.endswith(SOURCE):
                    known[os.path.join(dirpath, name)] = None

    def resolve(source, target):
        for base in ('', 'tests/', os.path.dirname(source) + '/'):
            path = os.path.normpath(base + target)
            if path in known:
                return path
        return None

    edges = {p: [r for _, t in includes(p) if (r := resolve(p, t))] for p in known}
    reaches = {}

    def reach(path, trail):
        if path in reaches:
            return reaches[path]
        if path in trail:
            return False
        trail.add(path)
        found = path == header or any(reach(n, trail) for n in edges[path])
        trail.discard(path)
        reaches[path] = found
        return found

    return sorted(p for p in known if p.endswith('.cpp') and reach(p, set()))


def count(layout):
    files = app_files()
    cycles = folders_in_cycles(files)
    up = feature = listed = 0
    for path in files:
        own = folder_of(path)
        for _, target in includes(path):
            if not target.startswith('app/'):
                continue
            theirs = folder_of(target)
            if own == theirs or own == '.':
                continue
            # Folders in no tier count as features (the old layout's message/).
            own_f = own in layout.features or not layout.known(own)
            their_f = theirs in layout.features or not layout.known(theirs)
            if own_f and their_f:
                feature += 1
                if theirs in layout.edges.get(own, ()):
                    listed += 1
                else:
                    up += 1
            elif own_f and layout.rank(theirs) is not None and layout.rank(theirs) < layout.rank('features'):
                continue
            elif layout.judge(path, target):
                up += 1
    long = long_files()
    print(f'app folders in a cycle: {sum(len(c) for c in cycles)}'
          + ''.join(f' ({" ".join(c)})' for c in cycles))
    print(f'includes running up (to a higher tier, into the shell, or between features off the edges): {up}')
    print(f'feature-to-feature includes: {feature} ({listed} along listed edges)')
    root, listed, loose, stale = context_constructors(files)
    for kind, constructors in (('constructors', True), ('free functions', False)):
        root_, listed_, loose_ = ([c for c in found if c[3] == constructors] for found in (root, listed, loose))
        print(f'{kind} taking the whole AppContext: {len(root_) + len(listed_) + len(loose_)} ({len(root_)} in the '
              f'composition root, {len(listed_)} handing it on, listed; {len(loose_)} unlisted)'
              + ''.join(f'\n  {p}:{n} {name}' for p, name, n, _ in loose_))
    print(''.join(f'  listed, not found: {p} {name}\n' for p, name in stale), end='')
    named, _ = context_files(files)
    print(f'app files outside the shell naming AppContext: {len(named)}'
          + ''.join(f'\n  {p}:{n}' for p, n in named if p not in KEPT_CONTEXT_FILES))
    rows, _ = rows_naming_store(files)
    loose_rows = [(p, n) for p, n in rows if p not in KEPT_STORE_ROW_FILES]
    print(f'row files naming the whole store: {len(loose_rows)} ({len(rows) - len(loose_rows)} kept, each with why)'
          + ''.join(f'\n  {p}:{n}' for p, n in loose_rows))
    print(f'menus opened outside the one way: {len(menus_opened_outside(files))}')
    print(f'application sources over {APP_SOURCE_LINES} lines: {len(long_app_sources(files))}')
    print(f'files over 1,000 lines: {len(long)}' + ''.join(f'\n  {n} {p}' for n, p in long))
    over = 0
    for figure, (value, listed, aside) in figures(files).items():
        ceiling = CEILINGS[figure]
        mark = (f'over the ceiling of {ceiling}' if value > ceiling
                else f'under the ceiling of {ceiling}: lower it' if value < ceiling else '')
        over += value > ceiling
        print(f'{figure}: {value}' + ''.join(f' ({part})' for part in (aside, mark) if part)
              + ''.join(f'\n  {line}' for line in listed))
    sites = picture_sites(layout, files + walk('desktop')[0])
    own = [(p, n) for p, n, kept in sites if not kept]
    print(f'image pipelines: {len(own)} ({len(sites) - len(own)} kept, each with why)'
          + ''.join(f'\n  {p}:{n}' for p, n in own))
    svg = svg_sites(files + walk('desktop')[0])
    loose_svg = [(p, n) for p, n, kept in svg if not kept]
    print(f'SVG handed to QtSvg outside SvgLogo::draw: {len(loose_svg)} ({len(svg) - len(loose_svg)} places drawing '
          f'the application\'s own pictures)' + ''.join(f'\n  {p}:{n}' for p, n in loose_svg))
    adaptors = [p for p in files if 'registerAccessibleInterface' in code_of(read(p))]
    print(f'accessible list adaptors (files making elements with no object of their own): {len(adaptors)}'
          + ''.join(f'\n  {p}' for p in adaptors))
    units = units_including('core/store/AppStore.h')
    tops = defaultdict(int)
    for unit in units:
        tops[unit.split('/')[0]] += 1
    print(f'translation units including core/store/AppStore.h: {len(units)} ('
          + ', '.join(f'{top} {n}' for top, n in sorted(tops.items())) + ')')
    return 1 if over else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--core-order', required=True)
    parser.add_argument('--tiers', required=True)
    parser.add_argument('--edges', required=True)
    parser.add_argument('--modules', required=True)
    parser.add_argument('--count', action='store_true')
    parser.add_argument('--report-only', action='store_true')
    args = parser.parse_args()
    layout = Layout(args.core_order, args.tiers, args.edges, args.modules)
    if args.count:
        return count(layout)
    problems = violations(layout)
    keep_reading()
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems and not args.report_only:
        return 1
    if problems:
        print(f'check-layers: {len(problems)} places still break the layers (reported, not failed)',
              file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
