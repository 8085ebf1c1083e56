#!/usr/bin/env python3
"""Prints croniter's next fires of cron expressions, for the cross-check
in CronCrossCheckTest.cpp.

Reads {"expressions": [...], "starts": [epoch seconds, ...], "count": N} on
standard input and writes {expression: [[fire, ...] for each start]} (epoch
seconds, UTC), or {expression: {"error": text}} when croniter refuses it.
"""
import json
import sys
from datetime import datetime, timezone

from croniter import croniter


def main():
    request = json.load(sys.stdin)
    answer = {}
    for expression in request["expressions"]:
        try:
            runs = []
            for start in request["starts"]:
                it = croniter(expression, datetime.fromtimestamp(start, tz=timezone.utc))
                runs.append([int(it.get_next(float)) for _ in range(request["count"])])
            answer[expression] = runs
        except Exception as error:  # croniter refuses with several kinds
            answer[expression] = {"error": "%s: %s" % (type(error).__name__, error)}
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
