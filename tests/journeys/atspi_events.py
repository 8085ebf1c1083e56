#!/usr/bin/env python3
"""What one running application tells a screen reader, as it tells it.

  atspi_events.py PID   prints "ready" once it listens, then one JSON line
                        for each event the application sends: its type, its
                        detail, and the role and name of its source

The events are those a reader speaks from: an element shown (a
notification among them), focused or selected, an active descendant
moved to, a name changed. It reads only what the accessibility bus
publishes, as Orca does, and ends when its input closes.
"""

import json
import os
import sys
import threading

import pyatspi

EVENTS = (
    "object:state-changed:showing",
    "object:state-changed:focused",
    "object:state-changed:selected",
    "object:selection-changed",
    "object:active-descendant-changed",
    "object:property-change:accessible-name",
    "object:text-caret-moved",
    "object:announcement",
)


def main(pid):
    def heard(event):
        try:
            source = event.source
            if source is None or source.get_process_id() != pid:
                return
            line = {
                "type": event.type,
                "detail": event.detail1,
                "role": source.getRoleName(),
                "name": source.name or "",
            }
            if event.type.startswith("object:active-descendant-changed"):
                child = event.any_data
                if child is not None:
                    line["child"] = child.name or ""
            if event.type.startswith("object:announcement") and isinstance(event.any_data, str):
                line["name"] = event.any_data
        except Exception:  # an element gone meanwhile: nothing to tell
            return
        sys.stdout.write(json.dumps(line) + "\n")
        sys.stdout.flush()

    pyatspi.Registry.registerEventListener(heard, *EVENTS)
    sys.stdout.write("ready\n")
    sys.stdout.flush()

    # The journey closes the pipe to end the client.
    def watch_input():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_input, daemon=True).start()
    pyatspi.Registry.start()


if __name__ == "__main__":
    main(int(sys.argv[1]))
