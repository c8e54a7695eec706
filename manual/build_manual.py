#!/usr/bin/python3
"""Builds the manual: manual/pages/*.md into HTML pages in one folder.

build_manual.py <manual source folder> <output folder>

The pages are listed, in reading order, in pages.txt; each page's first
heading is its title. The pictures a page names are copied from pictures/.
The build fails on a link to a page or an anchor that does not exist, a
picture that is missing, a picture nobody uses and a page missing from
pages.txt, so a manual that builds has none of these.
"""
import html
import html.parser
import os
import re
import shutil
import sys
import urllib.parse

import markdown

EXTENSIONS = ["tables", "attr_list", "toc", "def_list", "fenced_code", "sane_lists"]
EXTERNAL = ("http:", "https:", "mailto:", "file:")
# The tags the pages are made of; any other is text a browser would swallow
# as a tag (a caption such as "<Older" written without &lt;).
TAGS = {"html", "head", "meta", "title", "link", "body", "nav", "main", "a", "h1", "h2", "h3", "h4", "p", "ul",
        "ol", "li", "table", "thead", "tbody", "tr", "th", "td", "img", "code", "pre", "kbd", "strong", "em", "dl",
        "dt", "dd", "br", "hr", "blockquote"}

TEMPLATE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} - Quorbel manual</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<nav class="top">{nav}</nav>
<main>
{body}
</main>
<nav class="bottom">{nav}</nav>
</body>
</html>
"""


class Links(html.parser.HTMLParser):
    """The ids, links and pictures of one HTML page."""

    def __init__(self):
        super().__init__()
        self.ids, self.links, self.pictures, self.unknown = set(), [], [], set()

    def handle_starttag(self, tag, attrs):
        if tag not in TAGS:
            self.unknown.add(tag)
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag == "img" and "src" in attrs:
            self.pictures.append(attrs["src"])


def read_pages(source):
    with open(os.path.join(source, "pages.txt"), encoding="utf-8") as listing:
        names = [line.strip() for line in listing if line.strip() and not line.startswith("#")]
    on_disk = sorted(f for f in os.listdir(os.path.join(source, "pages")) if f.endswith(".md"))
    problems = [f"pages/{f} is not listed in pages.txt" for f in on_disk if f not in names]
    problems += [f"pages.txt lists {f}, which does not exist" for f in names if f not in on_disk]
    return names, problems


def title_of(text, name):
    for line in text.splitlines():
        if line.startswith("# "):
            return line[2:].split("{")[0].strip()
    raise SystemExit(f"{name}: no title (a first-level heading)")


def navigation(pages, index):
    def link(i, label):
        return f'<a href="{pages[i][0]}">{label} {html.escape(pages[i][1])}</a>'

    parts = ['<a href="index.html">Contents</a>']
    if index > 0:
        parts.append(link(index - 1, "&larr;"))
    if index + 1 < len(pages):
        parts.append(link(index + 1, "&rarr;"))
    return " | ".join(parts)


def check(output, pictures_folder):
    problems, used = [], set()
    parsed = {}
    for name in sorted(os.listdir(output)):
        if name.endswith(".html"):
            page = Links()
            with open(os.path.join(output, name), encoding="utf-8") as f:
                page.feed(f.read())
            parsed[name] = page
    for name, page in parsed.items():
        problems += [f"{name}: <{tag}> is no tag of the manual: write &lt; for a < in text" for tag in page.unknown]
        for href in page.links:
            if href.startswith(EXTERNAL):
                continue
            target, _, anchor = href.partition("#")
            target = urllib.parse.unquote(target) or name
            if target not in parsed:
                problems.append(f"{name}: link to {href}: no page {target}")
            elif anchor and anchor not in parsed[target].ids:
                problems.append(f"{name}: link to {href}: {target} has no anchor {anchor}")
        for src in page.pictures:
            src = urllib.parse.unquote(src)
            if not src.startswith("pictures/") or not os.path.isfile(os.path.join(pictures_folder, src[9:])):
                problems.append(f"{name}: picture {src} does not exist")
            used.add(src[9:])
    unused = sorted(set(os.listdir(pictures_folder)) - used)
    problems += [f"pictures/{p} is used by no page" for p in unused if p.endswith(".png")]
    return problems, used


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source, output = sys.argv[1], sys.argv[2]
    names, problems = read_pages(source)
    pages = []
    for name in names:
        with open(os.path.join(source, "pages", name), encoding="utf-8") as f:
            text = f.read()
        pages.append((name[:-3] + ".html", title_of(text, name), text))

    if os.path.isdir(output):
        shutil.rmtree(output)
    os.makedirs(os.path.join(output, "pictures"))
    for index, (target, title, text) in enumerate(pages):
        body = markdown.markdown(text, extensions=EXTENSIONS, output_format="html")
        # The sources link to each other's .md and to ../pictures, as they
        # are read in the source tree; the built pages sit together.
        body = re.sub(r'href="([\w-]+)\.md(#[^"]*)?"', r'href="\1.html\2"', body)
        body = body.replace('src="../pictures/', 'src="pictures/')
        with open(os.path.join(output, target), "w", encoding="utf-8") as f:
            f.write(TEMPLATE.format(title=html.escape(title), nav=navigation(pages, index), body=body))
    shutil.copy(os.path.join(source, "style.css"), output)

    pictures_folder = os.path.join(source, "pictures")
    found, used = check(output, pictures_folder)
    problems += found
    for picture in sorted(used):
        if os.path.isfile(os.path.join(pictures_folder, picture)):
            shutil.copy(os.path.join(pictures_folder, picture), os.path.join(output, "pictures"))
    if problems:
        shutil.rmtree(output)
        print("\n".join(f"manual: {p}" for p in problems), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
