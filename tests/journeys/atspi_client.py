#!/usr/bin/env python3
"""A screen reader's view of one running application, through AT-SPI.

  atspi_client.py tree PID      prints the application's tree as JSON: each
                                shown element with its role, name,
                                description, states, actions, place on the
                                screen ("extents": x, y, width, height),
                                text and its selected runs (when it has the
                                text interface) and children
  atspi_client.py act PID NAME ACTION
                                does the named action of the first shown
                                element called NAME; prints "done"

It reads only what the accessibility bus publishes, as Orca would.
"""

import json
import sys

import pyatspi

MAX_DEPTH = 60


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def states(element):
    return sorted(pyatspi.stateToString(state) for state in element.getState().getStates())


def actions(element):
    try:
        action = element.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def text(element):
    try:
        words = element.queryText()
    except NotImplementedError:
        return None
    return words.getText(0, -1)


def selected(element):
    """The selected runs of text, each as a reader speaks it: the text
    between the ends the selection reports."""
    try:
        words = element.queryText()
    except NotImplementedError:
        return None
    runs = []
    for index in range(words.getNSelections()):
        start, end = words.getSelection(index)
        runs.append(words.getText(start, end))
    return runs


def extents(element):
    try:
        box = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None
    return [box.x, box.y, box.width, box.height]


def walk(element, depth=0):
    node = {
        "role": element.getRoleName(),
        "name": element.name or "",
        "description": element.description or "",
        "states": states(element),
        "actions": actions(element),
        "extents": extents(element),
        "children": [],
    }
    words = text(element)
    if words is not None:
        node["text"] = words
        node["selected"] = selected(element)
    if depth < MAX_DEPTH:
        for index in range(element.childCount):
            child = element.getChildAtIndex(index)
            # Hidden parts are not read out; they are left out here too.
            if child is None or "showing" not in states(child):
                continue
            node["children"].append(walk(child, depth + 1))
    return node


def find(element, name, action, depth=0):
    if element.name == name and action in actions(element):
        return element
    if depth >= MAX_DEPTH:
        return None
    for index in range(element.childCount):
        child = element.getChildAtIndex(index)
        if child is None or "showing" not in states(child):
            continue
        found = find(child, name, action, depth + 1)
        if found is not None:
            return found
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    app = application(int(argv[2]))
    if app is None:
        print("no application with pid %s on the accessibility bus" % argv[2], file=sys.stderr)
        return 1
    if argv[1] == "tree":
        json.dump(walk(app), sys.stdout, ensure_ascii=False)
        return 0
    if argv[1] == "act" and len(argv) == 5:
        element = find(app, argv[3], argv[4])
        if element is None:
            print("no shown element %r with the action %r" % (argv[3], argv[4]), file=sys.stderr)
            return 1
        action = element.queryAction()
        for index in range(action.nActions):
            if action.getName(index) == argv[4]:
                action.doAction(index)
                print("done")
                return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
