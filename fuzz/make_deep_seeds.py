#!/usr/bin/env python3
"""Writes the deep-nesting seeds of the HTML, rich-text and AI reply corpora (fuzz/corpus/).

Each seed nests as deep as hostile replies do (20 000 elements, 10 000 list markers) or sits on
the JSON depth limit's edge, and stays under 256 KB. Run from anywhere; the files are rewritten.
"""
import json
import pathlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"
MAX_BYTES = 256 * 1024
JSON_DEPTH_LIMIT = 256  # kMaxJsonDepth in app/core/json.h

html = {
    "divs": "<div>" * 20000 + "tief",
    "spans": "<span>" * 20000 + "tief",
    "closed": "<i>" * 20000 + "tief" + "</i>" * 20000,
    "divs-spans": "<div><span>" * 10000 + "tief",
    "lists": "<ul><li>" * 10000 + "tief",
    "tables": "<table><tr><td>" * 5000 + "tief",
}
markdown = {
    "list-markers": "- " * 10000 + "tief",
    "quotes": "> " * 10000 + "tief",
    "numbered": "1. " * 8000 + "tief",
    "mixed-lines": ("> - 1) " * 3000 + "tief\n") * 10,
}


def arrays(depth: int) -> str:
    return "[" * depth + "]" * depth


def ai_reply(answer: str, **extra) -> str:
    return json.dumps({"status": "success", "answer": answer, **extra}, ensure_ascii=False)


seeds = {
    "fuzz_html": {name: text + "\0div span" for name, text in html.items()},
    "fuzz_rich_text": {name: text + "\0tief" for name, text in {**markdown, **html}.items()},
    "fuzz_ai_replies": {
        "answer-divs": ai_reply(html["divs"]),
        "answer-list-markers": ai_reply(markdown["list-markers"]),
        "answer-quotes": ai_reply(markdown["quotes"]),
        # The reply object is one level: arrays to the limit are read, one more is refused.
        "arrays-at-limit": ai_reply("tief", more=json.loads(arrays(JSON_DEPTH_LIMIT - 2))),
        "arrays-past-limit": '{"status": "success", "answer": "tief", "more": ' + arrays(JSON_DEPTH_LIMIT) + "}",
        "bare-arrays-at-limit": arrays(JSON_DEPTH_LIMIT),
        "bare-arrays-past-limit": arrays(JSON_DEPTH_LIMIT + 1),
    },
}

for target, files in seeds.items():
    for name, text in files.items():
        data = text.encode("utf-8")
        assert len(data) < MAX_BYTES, (target, name, len(data))
        (CORPUS / target / ("deep-" + name)).write_bytes(data)
