#!/usr/bin/env python3
"""The application's half of tools/check-layers, and the figures it counts.

Called by tools/check-layers, which holds the tiers, the feature edges and the
modules. Checks that every include of app/ runs down the tiers (a file
includes its own folder or a lower tier), that a feature includes another
only along a listed edge, that only main.cpp includes the shell, that the
modules include only their own folder and the module headers, that the
state tier holds no widget, that every menu opens through
app/ui/MenuBlocks, that pictures decode through the pictures service, and
that no constructor outside the shell takes the whole AppContext unless
KEPT_CONTEXT_CONSTRUCTORS lists it. `--count` prints the house's figures
instead.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
SOURCE = ('.h', '.cpp')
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


# A menu shown by its own exec(point) or popup(point). Every control's menu
# opens through app/ui/MenuBlocks.cpp (Menus::exec, Menus::popup), the one
# place that shows a menu, so that a window's runner sees them all. The
# window's menu bar and the tray's menu are the desktop's: Qt opens them
# on the bar's click and the tray icon's, and they call neither, so no file
# needs exempting. (An exec with no argument, or taking Qt:: flags, is a
# dialog's, a drag's or an event loop's.)
MENU_OPEN = re.compile(r'(?:\.|->)popup\s*\(|(?:\.|->|\bQMenu::)exec\s*\(\s*(?!\)|Qt::|QEventLoop::)')
MENU_HOME = 'app/ui/MenuBlocks.cpp'


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def app_files():
    out = []
    for dirpath, dirnames, filenames in os.walk('app'):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE):
                out.append(os.path.join(dirpath, name))
    return out


def folder_of(path):
    parts = path.split('/')
    return parts[1] if len(parts) > 2 else '.'


def includes(path, text=None):
    text = read(path) if text is None else text
    for m in INCLUDE.finditer(text):
        yield text.count('\n', 0, m.start()) + 1, m.group(1)


class Layout:
    def __init__(self, tiers, edges, modules):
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


def violations(layout):
    problems = []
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
    for path, line in menus_opened_outside(files):
        problems.append(f'{path}:{line}: a menu opened by itself; open it through Menus::exec or Menus::popup '
                        f'(app/ui/MenuBlocks.h) so that its window\'s runner shows it')
    for path, line, kept in picture_sites(layout, files):
        if not kept:
            problems.append(f'{path}:{line}: picture bytes decoded (or fetched) by themselves; decode them through '
                            f'Pictures::decode (app/state/Pictures.h), which vets their size before allocating, '
                            f'or list the file in KEPT_PICTURE_SITES with why')
    _, _, loose, stale = context_constructors(files)
    for path, name, line in loose:
        problems.append(f'{path}:{line}: {name} takes the whole AppContext; give it the models it reads (their '
                        f'references, or a parts struct with `of`), or list it in KEPT_CONTEXT_CONSTRUCTORS '
                        f'(tools/app_layers.py) with what it hands the context to')
    for path, name in stale:
        problems.append(f'tools/app_layers.py: KEPT_CONTEXT_CONSTRUCTORS lists {name} of {path}, which no longer '
                        f'has a constructor taking the whole AppContext; take the entry out')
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
        if path == MENU_HOME:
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


def constructors_taking_context(files):
    """(path, class, line) for every constructor of a class of app/ with an
    `AppContext&` parameter, counted where the class is declared (a header,
    or the source file of a class kept to it)."""
    out = []
    named = re.compile(r'\b(?:class|struct)\s+(\w+)\b[^;{]*\{')
    for path in files:
        text = read(path)
        for name in sorted(set(named.findall(text))):
            for m in re.finditer(r'(?<![\w:~.>])' + re.escape(name) + r'\s*\(', text):
                depth, i = 1, m.end()
                while i < len(text) and depth:
                    depth += {'(': 1, ')': -1}.get(text[i], 0)
                    i += 1
                params = text[m.end():i - 1]
                if re.search(r'(?<![\w:])(?:pelmar::)?AppContext\s*&', params):
                    out.append((path, name, text.count('\n', 0, m.start()) + 1))
    return out


# A view takes the models it reads; the whole AppContext only where it hands
# it on to something that needs all of it. The composition root (app/shell)
# takes it by definition. Every other constructor still taking it is listed
# here, a file and the class, with what it hands the context to (or why it
# keeps it until it is narrowed).
KEPT_CONTEXT_CONSTRUCTORS = {
    ('app/call/CallChatView.h', 'CallChatView'):
        'made by ChatPane, which holds only the context; ChatHeaderModels::of and ViewerLocks::of',
    ('app/composer/Composer.h', 'Composer'):
        'made by ChatPane with the context; reads sixteen of its models and AppContext::dockEscapeTaken',
    ('app/newchat/NewChatPane.h', 'NewChatPane'): 'ChatPane and Composer, for the draft\'s chat',
    ('app/render/TranscriptRow.h', 'RowHost'):
        'RowHost::context, for the rows that open window-wide sheets and menus and read the owner check when used',
    ('app/settings/SettingsLayer.h', 'SettingsLayer'):
        'SettingsPanel, made when the settings open, after the window has handed in its services and owner check',
    ('app/settings/SettingsLayer.h', 'SettingsPanel'):
        'SettingsPanel::makePage, which gives each page its parts, the services and owner check as the page opens',
    # A chat's pane and its transcript: they make the composer, the call
    # view and the rows' host, which take the whole context, and build the
    # other views' parts from it.
    ('app/chat/ChatPane.h', 'ChatPane'):
        'TranscriptView, Composer, CallChatView and ViewerKeys::locked, and the parts of its headers, exchange view '
        'and right-click catcher',
    ('app/chat/TranscriptView.h', 'TranscriptView'):
        'RowHost, and the parts of its activity line, time peek and message menus',
}


def context_constructors(files):
    """The constructors taking the whole AppContext, sorted: those of the
    composition root, those listed, those listed by nothing, and the
    listed entries found nowhere."""
    found = constructors_taking_context(files)
    root = [c for c in found if folder_of(c[0]) == 'shell']
    listed = [c for c in found if folder_of(c[0]) != 'shell' and (c[0], c[1]) in KEPT_CONTEXT_CONSTRUCTORS]
    loose = [c for c in found if folder_of(c[0]) != 'shell' and (c[0], c[1]) not in KEPT_CONTEXT_CONSTRUCTORS]
    seen = {(c[0], c[1]) for c in found}
    stale = sorted(key for key in KEPT_CONTEXT_CONSTRUCTORS if key not in seen)
    return root, listed, loose, stale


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


def code_of(text):
    """The text with comments and string and character literals blanked
    (newlines kept), so braces and words in them count for nothing."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif (m := re.match(r'R"([^(\s]{0,16})\(', text[i:i + 20])) and (i == 0 or not text[i - 1].isalnum()):
            end = text.find(')' + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'' and not (c == "'" and i > 0 and text[i - 1].isdigit() and text[i + 1:i + 2].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(' ' * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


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


def in_body(turns, offset):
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
            if in_body(turns, m.start()):
                out.append((path, code.count('\n', 0, m.start()) + 1, m.group(2)))
    return out


# Where bytes become pictures, or a network manager is made, outside the
# pictures service: decoders and fetchers of their own. Those that decode
# only what never came over a network are kept, each with why.
PICTURE_SITE = re.compile(r'\bQImageReader\s+\w+\s*\(|\bQImageReader\s*\(|\b(?:QImage|QPixmap)::fromData\s*\('
                          r'|\.loadFromData\s*\(|make_unique<QNetworkAccessManager>|new\s+QNetworkAccessManager\b'
                          r'|\bQNetworkAccessManager\s+\w+\s*[;({]')
KEPT_PICTURE_SITES = {
    'app/composer/Attachments.cpp': 'files the person attaches from this computer',
    'app/composer/PasteReader.cpp': 'pictures pasted from the clipboard',
    'app/feedback/FeedbackSheetParts.cpp': 'the feedback report\'s own screenshots',
    'app/shell/StarterPackLayer.cpp': 'the bundled stock faces',
    'app/cards/JoinedCardView.cpp': 'the bundled stock faces\' standing figures',
    'app/state/DesktopSession.cpp': 'the account API\'s network, which fetches no picture',
}


def picture_sites(layout, files):
    """(path, line, kept) for every decode or network manager outside
    app/state/Pictures* and the modules."""
    out = []
    for path in files:
        if path.startswith('app/state/Pictures') or folder_of(path) in layout.modules:
            continue
        code = code_of(read(path))
        for m in PICTURE_SITE.finditer(code):
            out.append((path, code.count('\n', 0, m.start()) + 1, path in KEPT_PICTURE_SITES))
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
    print(f'constructors taking the whole AppContext: {len(root) + len(listed) + len(loose)} ({len(root)} in the '
          f'composition root, {len(listed)} handing it on, listed; {len(loose)} unlisted)'
          + ''.join(f'\n  {p}:{n} {name}' for p, name, n in loose)
          + ''.join(f'\n  listed, not found: {p} {name}' for p, name in stale))
    print(f'literal colours outside app/ui: {literal_colours(files)}')
    print(f'menus opened outside the one way: {len(menus_opened_outside(files))}')
    print(f'files over 1,000 lines: {len(long)}' + ''.join(f'\n  {n} {p}' for n, p in long))
    statics = local_statics(files)
    loose = [(p, n, name) for p, n, name in statics if (p, name) not in KEPT_STATICS]
    print(f'function-local statics holding state: {len(loose)} ({len(statics) - len(loose)} kept on purpose)'
          + ''.join(f'\n  {p}:{n} {name}' for p, n, name in loose))
    sites = picture_sites(layout, files)
    own = [(p, n) for p, n, kept in sites if not kept]
    print(f'image pipelines: {len(own)} ({len(sites) - len(own)} reading only what no network brought)'
          + ''.join(f'\n  {p}:{n}' for p, n in own))
    adaptors = [p for p in files if 'registerAccessibleInterface' in code_of(read(p))]
    print(f'accessible list adaptors (files making elements with no object of their own): {len(adaptors)}'
          + ''.join(f'\n  {p}' for p in adaptors))
    units = units_including('core/store/AppStore.h')
    tops = defaultdict(int)
    for unit in units:
        tops[unit.split('/')[0]] += 1
    print(f'translation units including core/store/AppStore.h: {len(units)} ('
          + ', '.join(f'{top} {n}' for top, n in sorted(tops.items())) + ')')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--tiers', required=True)
    parser.add_argument('--edges', required=True)
    parser.add_argument('--modules', required=True)
    parser.add_argument('--count', action='store_true')
    parser.add_argument('--report-only', action='store_true')
    args = parser.parse_args()
    layout = Layout(args.tiers, args.edges, args.modules)
    if args.count:
        count(layout)
        return 0
    problems = violations(layout)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems and not args.report_only:
        return 1
    if problems:
        print(f'check-layers: {len(problems)} places of app/ still break its tiers (reported, not failed)',
              file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
