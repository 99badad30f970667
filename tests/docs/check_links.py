#!/usr/bin/env python3
"""The links of the front page and of the documentation pages.

    check_links.py TOP      checks README.md and docs/**/*.md under TOP
    check_links.py --self-test

Every relative link and picture must name a file or folder that exists, and a link to a heading
(`page.md#heading`, `#heading`) a heading of that page, spelt as GitHub makes its anchors.
Links with a scheme (https:, mailto:) are not followed. Text in code (fenced blocks and `spans`)
is no link.
"""

import os
import re
import sys
import tempfile
import unicodedata
import urllib.parse

FENCE = re.compile(r'^ {0,3}(`{3,}|~{3,})')
ATX_HEADING = re.compile(r'^ {0,3}#{1,6}(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$')
SETEXT_UNDERLINE = re.compile(r'^ {0,3}(=+|-+)[ \t]*$')
CODE_SPAN = re.compile(r'(`+)(?!`).*?(?<!`)\1(?!`)', re.DOTALL)
INLINE_LINK = re.compile(r'!?\[([^\[\]]*)\]\(\s*<?([^()<>\s]*)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE_DEFINITION = re.compile(r'^ {0,3}\[[^\]]+\]:[ \t]*<?([^\s>]+)>?', re.MULTILINE)
HTML_TARGET = re.compile(r'<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*"([^"]*)"', re.IGNORECASE)
HTML_ANCHOR = re.compile(r'<a\b[^>]*?\b(?:name|id)\s*=\s*"([^"]*)"', re.IGNORECASE)
SCHEME = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:|^//')


def blank_out(match):
    """The matched text as blanks, its line ends kept, so that positions keep their lines."""
    return re.sub(r'[^\n]', ' ', match.group(0))


def without_code(text):
    """The page with fenced code blocks and code spans blanked out."""
    lines = text.split('\n')
    fence = None
    for i, line in enumerate(lines):
        opening = FENCE.match(line)
        if fence is None and opening:
            fence = opening.group(1)
            lines[i] = ''
        elif fence is not None:
            if opening and opening.group(1)[0] == fence[0] and len(opening.group(1)) >= len(fence) \
                    and line.strip() == opening.group(1):
                fence = None
            lines[i] = ''
    return CODE_SPAN.sub(blank_out, '\n'.join(lines))


def slug(heading):
    """GitHub's anchor of a heading: its text in lower case, without punctuation, blanks as '-'."""
    text = re.sub(r'!\[[^\]]*\]\([^)]*\)', '', heading)
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', text)
    text = re.sub(r'<[^>]+>', '', text).replace('`', '').replace('*', '')
    kept = ''.join(c for c in text.strip().lower()
                   if c in ' -' or unicodedata.category(c)[0] in 'LMN' or unicodedata.category(c) == 'Pc')
    return kept.replace(' ', '-')


def anchors(text):
    """Every anchor of a page: its headings' (repeated ones numbered as GitHub numbers them) and
    those its HTML names."""
    found = set()
    seen = {}
    lines = text.split('\n')
    fence = None
    for i, line in enumerate(lines):
        opening = FENCE.match(line)
        if fence is None and opening:
            fence = opening.group(1)
            continue
        if fence is not None:
            if opening and line.strip() == opening.group(1) and opening.group(1)[0] == fence[0]:
                fence = None
            continue
        heading = None
        atx = ATX_HEADING.match(line)
        if atx:
            heading = atx.group(1) or ''
        elif SETEXT_UNDERLINE.match(line) and i > 0 and lines[i - 1].strip() \
                and not ATX_HEADING.match(lines[i - 1]) and '|' not in lines[i - 1]:
            heading = lines[i - 1].strip()
        if heading is None:
            continue
        base = slug(heading)
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f'{base}-{count}')
    found.update(HTML_ANCHOR.findall(text))
    return found


def targets(text):
    """(line, target) of every link and picture of a page outside code."""
    plain = without_code(text)
    result = []
    for pattern, group in ((INLINE_LINK, 2), (REFERENCE_DEFINITION, 1), (HTML_TARGET, 1)):
        for match in pattern.finditer(plain):
            result.append((plain.count('\n', 0, match.start()) + 1, match.group(group)))
    return sorted(result)


def pages(top):
    found = [os.path.join(top, 'README.md')]
    for folder, _, files in os.walk(os.path.join(top, 'docs')):
        found += [os.path.join(folder, name) for name in files if name.endswith('.md')]
    return sorted(path for path in found if os.path.isfile(path))


def problems(top):
    """One text per broken link of the pages under top, naming the page and the line."""
    cache = {}

    def page_anchors(path):
        if path not in cache:
            with open(path, encoding='utf-8') as page:
                cache[path] = anchors(page.read())
        return cache[path]

    found = []
    for path in pages(top):
        with open(path, encoding='utf-8') as page:
            text = page.read()
        where = os.path.relpath(path, top)
        for line, target in targets(text):
            if not target or SCHEME.match(target):
                continue
            file_part, _, anchor = target.partition('#')
            destination = os.path.normpath(os.path.join(os.path.dirname(path),
                                                        urllib.parse.unquote(file_part))) \
                if file_part else path
            if not os.path.exists(destination):
                found.append(f'{where}:{line}: {target}: no file {os.path.relpath(destination, top)}')
            elif anchor and destination.endswith('.md') and os.path.isfile(destination) \
                    and urllib.parse.unquote(anchor) not in page_anchors(destination):
                found.append(f'{where}:{line}: {target}: no heading "#{anchor}" in '
                             f'{os.path.relpath(destination, top)}')
    return found


def self_test():
    """A small tree whose broken links are known: each must be named, and nothing else."""
    with tempfile.TemporaryDirectory() as top:
        os.mkdir(os.path.join(top, 'docs'))
        with open(os.path.join(top, 'docs', 'picture.png'), 'wb') as picture:
            picture.write(b'\x89PNG')
        with open(os.path.join(top, 'README.md'), 'w', encoding='utf-8') as page:
            page.write('# Front page\n\n'
                       'Sound: [a page](docs/page.md), [its heading](docs/page.md#the-cfg-file-sepdrin35cfg),\n'
                       '[the second Speed](docs/page.md#speed-1), [a folder](docs), [here](#front-page),\n'
                       '[a web page](https://example.org/none.md), ![a picture](docs/picture.png),\n'
                       '[text over\ntwo lines](docs/page.md#ÿ-unicode-σ), <a href="docs/page.md">html</a>.\n\n'
                       'In code: `[a](nowhere.md)`, and\n\n```\n[b](nowhere.md)\n```\n\n'
                       'Broken: [a page](docs/missing.md), ![a picture](docs/missing.png),\n'
                       '[a heading](docs/page.md#no-such-heading), [here](#nowhere),\n'
                       '[the third Speed](docs/page.md#speed-2), <img src="docs/gone.png">.\n')
        with open(os.path.join(top, 'docs', 'page.md'), 'w', encoding='utf-8') as page:
            page.write('# The cfg file `sepdrin35.cfg`\n\n## Speed\n\n## Speed\n\n'
                       'ÿ unicode, σ!\n---\n\n'
                       '[back](../README.md#front-page), [wrong](../README.md#back-page),\n'
                       '![beside](picture.png), ![not beside](../picture.png)\n')
        got = problems(top)
    expected = [
        'README.md:15: docs/missing.md: no file docs/missing.md',
        'README.md:15: docs/missing.png: no file docs/missing.png',
        'README.md:16: #nowhere: no heading "#nowhere" in README.md',
        'README.md:16: docs/page.md#no-such-heading: no heading "#no-such-heading" in docs/page.md',
        'README.md:17: docs/gone.png: no file docs/gone.png',
        'README.md:17: docs/page.md#speed-2: no heading "#speed-2" in docs/page.md',
        'docs/page.md:10: ../README.md#back-page: no heading "#back-page" in README.md',
        'docs/page.md:11: ../picture.png: no file picture.png',
    ]
    if sorted(got) != sorted(expected):
        print('The checker named:\n  ' + '\n  '.join(got) + '\nwhere it should name:\n  '
              + '\n  '.join(expected))
        return 1
    return 0


def main(arguments):
    if arguments == ['--self-test']:
        return self_test()
    if len(arguments) != 1:
        print(__doc__.strip())
        return 2
    found = problems(arguments[0])
    for problem in found:
        print(problem)
    if not found:
        print(f'{len(pages(arguments[0]))} pages, every relative link found')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
