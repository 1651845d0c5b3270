"""Prints the text of an HTML page, one line per table row (its cells joined
by " | ") and per heading, paragraph and footer, with runs of white space
as one space.  Exits with status 1 when a tag is closed that is not open
or a tag is left open, so the tests also see a page that does not nest.

Run with /usr/bin/python3 (its html.parser): tests/support/html_text.py PAGE
"""
import sys
from html.parser import HTMLParser

VOID = {"br", "meta", "link", "img", "hr", "input"}
BLOCKS = {"h1", "h2", "p", "footer", "title"}


class Lines(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = []
        self.open = []
        self.cells = None
        self.text = ""

    def handle_starttag(self, tag, attrs):
        if tag in VOID:
            return
        self.open.append(tag)
        if tag == "tr":
            self.cells = []
        if tag in ("td", "th") or tag in BLOCKS:
            self.text = ""

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            sys.exit("</%s> closes <%s>" % (tag, self.open[-1] if self.open else "nothing"))
        self.open.pop()
        flat = " ".join(self.text.split())
        if tag in ("td", "th") and self.cells is not None:
            self.cells.append(flat)
        elif tag == "tr":
            self.lines.append(" | ".join(self.cells))
            self.cells = None
        elif tag in BLOCKS and tag != "title":
            self.lines.append(flat)

    def handle_data(self, data):
        self.text += data


def main():
    parser = Lines()
    with open(sys.argv[1], encoding="utf-8") as page:
        parser.feed(page.read())
    parser.close()
    if parser.open:
        sys.exit("left open: " + " ".join(parser.open))
    for line in parser.lines:
        print(line)


if __name__ == "__main__":
    main()
