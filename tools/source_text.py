"""A source file as the compiler reads it before any C++: the preprocessor's
first phases, for the checks of tools/check-layers.

A regex over the raw text misses what the preprocessor joins and drops: a
backslash-newline splices two lines into one (phase 2), each comment becomes
one space (phase 3), `%:` is `#`, and a directive is any line whose first
token is `#`, whatever comments stand before it. Source reads the text the
same way, so a check sees every include the compiler follows and every name
it compiles, and nothing that sits in a comment or a string.

Directives are read wherever they stand, `#if 0` blocks included: a check
refuses what a branch could compile.
"""

import bisect
import functools
import re
from typing import NamedTuple

# GCC and Clang splice a backslash followed by blanks and a newline too (with
# a warning), so the blanks are part of the splice here as well.
SPLICE = re.compile(r'\\[ \t\f\v]*\r?\n')

# Phase 3, reduced to what can hide text from a check: comments, literals,
# and an include's <header-name> (in which // and /* start nothing). A
# prefix (u8, u, U, L, R) counts only where no name runs into it, and a
# number is read whole when it holds a digit separator (1'000), which would
# otherwise open a character literal. (The lookahead spares the
# alternatives every character that starts none of them.)
LEXEME = re.compile(r'''(?=[\#%/"'uULR0-9.])(?:
    (?P<header>(?:\#|%:)[ \t\f\v]*(?:include|include_next|import)[ \t\f\v]*<[^>\n]*>)
  | (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<raw>(?<![\w$])(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s"]{0,16})\(.*?\)(?P=delimiter)")
  | (?P<string>(?:(?<![\w$])(?:u8|u|U|L))?"(?:[^"\\\n]|\\.)*"?)
  | (?P<char>(?:(?<![\w$])(?:u8|u|U|L))?'(?:[^'\\\n]|\\.)*'?)
  | (?P<number>(?<![\w$.])\.?\d[\w.]*'[\w.']*)
)''', re.S | re.X)

DIRECTIVE = re.compile(r'^[ \t\f\v]*(?P<hash>#|%:)[ \t\f\v]*([A-Za-z_]\w*)?[ \t\f\v]*(.*)$', re.M)
# #include_next in a source file and the deprecated #import both include.
INCLUDING = {'include', 'include_next', 'import'}


class Include(NamedTuple):
    line: int
    form: str  # '"' or '<' for a literal name, '' for anything else (a macro)
    name: str  # the header's name as written, or the directive's operand


class Source:
    """One file's text after phases 2 and 3, and where each of its offsets
    stood in the file."""

    def __init__(self, text):
        spliced, cuts = splice(text)
        pieces, literals, drops = [], [], []
        length, last, next_cut = 0, 0, 0

        def keep(end):
            nonlocal length, last, next_cut
            while next_cut < len(cuts) and cuts[next_cut] < end:
                drops.append(length + cuts[next_cut] - last)
                next_cut += 1
            pieces.append(spliced[last:end])
            length += end - last
            last = end

        for m in LEXEME.finditer(spliced):
            kind = m.lastgroup if m.lastgroup != 'delimiter' else 'raw'
            if kind in ('number', 'header'):
                continue
            keep(m.start())
            if kind == 'comment':
                # One space in place of the comment; the lines it held are
                # counted for the line numbers only.
                pieces.append(' ')
                length += 1
                while next_cut < len(cuts) and cuts[next_cut] < m.end():
                    drops.append(length)
                    next_cut += 1
                drops.extend([length] * spliced.count('\n', m.start(), m.end()))
                last = m.end()
            else:
                literals.append((length, length + m.end() - m.start()))
                keep(m.end())
        keep(len(spliced))
        self.code = ''.join(pieces)
        self._literals = literals
        self._literal_starts = [start for start, _ in literals]
        self._drops = drops

    @functools.cached_property
    def bare(self):
        """`code` with each literal blanked, offsets kept: the words and
        brackets of the code alone."""
        pieces, last = [], 0
        for start, end in self._literals:
            pieces += [self.code[last:start], ' ' * (end - start)]
            last = end
        pieces.append(self.code[last:])
        return ''.join(pieces)

    @functools.cached_property
    def _newlines(self):
        return [m.start() for m in re.finditer('\n', self.code)]

    def line(self, offset):
        """The file's line (from 1) of an offset into `code`."""
        return 1 + bisect.bisect_left(self._newlines, offset) + bisect.bisect_right(self._drops, offset)

    def in_literal(self, offset):
        i = bisect.bisect_right(self._literal_starts, offset) - 1
        return i >= 0 and offset < self._literals[i][1]

    def directives(self):
        """(line, directive, operand) for every directive."""
        return [(self.line(m.start('hash')), m.group(2) or '', m.group(3).rstrip())
                for m in DIRECTIVE.finditer(self.code) if not self.in_literal(m.start())]

    @functools.cached_property
    def _includes(self):
        out = []
        for line, name, operand in self.directives():
            if name not in INCLUDING:
                continue
            m = re.match(r'"([^"\n]*)"|<([^>\n]*)>', operand)
            if not m:
                out.append(Include(line, '', operand))
            elif m.group(1) is not None:
                out.append(Include(line, '"', m.group(1)))
            else:
                out.append(Include(line, '<', m.group(2)))
        return out

    def includes(self):
        """Each include directive, as an Include."""
        return self._includes

    def names(self, pattern):
        """(line, name) for every identifier of the code matching `pattern`
        (a regex for whole identifiers): none in a comment or a literal."""
        found = re.compile(r'(?<![\w$])(?:' + pattern + r')(?![\w$])')
        return [(self.line(m.start()), m.group()) for m in found.finditer(self.code)
                if not self.in_literal(m.start())]


def splice(text):
    """Phase 2: the text with every backslash-newline taken out, and the
    offsets in the result where each stood."""
    pieces, cuts, length, last = [], [], 0, 0
    for m in SPLICE.finditer(text):
        pieces.append(text[last:m.start()])
        length += m.start() - last
        cuts.append(length)
        last = m.end()
    pieces.append(text[last:])
    return ''.join(pieces), cuts
