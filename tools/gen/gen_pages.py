#!/usr/bin/env python3
"""Generates the pages of the built-in model from data/pages/pages.zpg.

Writes, from the one page source and the model's vocabulary and feature
sections (gen_model_datafile.py):
  - src/settings/page_table.cpp: the static page table, every page's
    control records with their feature keys, control ids, classes and
    flags;
  - the dialog templates of the pages, between the generated-pages marks of
    data/resources/ZEMAUI.zrc (the resource source of the language
    libraries). A page whose template is written by hand elsewhere in that
    file (the file dialogs and the wait box) keeps it;
  - the pictures of the picture controls (tools/gen/gen_pictures.py),
    between the generated-pictures marks of the resource sources of the
    libraries they load from (ZEMAUI.zrc, ZEMACIXX.zrc).

A control whose feature the data file's rules can lock (a lock judge of its
exclusive entry or of one of its values) gets the locked-information text
LOCK_INFO_TEXT, so that its lock button shows while the judge locks it.

Usage: gen_pages.py [--check] REPO_ROOT
With --check nothing is written: the exit status is 1 when either output
differs from what the source gives (the page tests run this).

The controls that a SECTION line places are labelled from
data/pages/labels.tsv (feature symbol, label); a feature without a row
there takes its symbol made readable.

The texts of the pages in the other languages (data/pages/page_texts.tsv,
put into each language library's templates by the resource compiler) are
checked too: each row must be a text of the dialogs, so that no row is
left over when a page's text changes.
"""
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_model_datafile as model  # noqa: E402
import gen_pictures as pictures  # noqa: E402

BEGIN = '# BEGIN GENERATED PAGES (tools/gen/gen_pages.py from data/pages/pages.zpg; do not edit)'
END = '# END GENERATED PAGES'

# Control classes of the page framework.
CLASSES = {'COMBO': 43, 'DRAWNCOMBO': 48, 'LIST': 42, 'PRESETS': 50, 'CHECK': 22, 'EDIT': 61, 'STATUS': 61, 'NUMBER': 63,
           'BUTTON': 21, 'TEXT': 1, 'RADIO': 41, 'PICTURE': 2, 'PICTUREDIRECT': 3, 'TRAYLABEL': 1,
           'TRAYINFO': 1, 'DRAWNLIST': 47, 'LISTVIEW': 4, 'RADIOBUTTON': 41, 'SPIN': 23, 'OKBUTTON': 21,
           'SCROLL': 84, 'CHECKLIST': 49}
# Rows of the lists a module's page hook fills and draws (DRAWNLIST, LISTVIEW).
DRAWN_ROWS = 6
# Rows of a check list (CHECKLIST): its label and the list below it.
CHECKLIST_ROWS = 10
# The string of a control's lock button while the rules lock its setting.
LOCK_INFO_TEXT = 13730
# The class a section's feature gets from its kind in the data file.
KIND_CLASS = {'Boolean': 'CHECK', 'PickOne': 'COMBO', 'Numeric': 'NUMBER', 'String': 'EDIT'}
# Control flag of a length kept in 1200-dpi dots.
FLAG_DOTS = 0x80000000
# Automatic control ids: the first, and ids never handed out: the preset
# store buttons, and the ids that controls had before they took their fixed
# ids (5001 the stamp switch, now 2088; 5148-5150 the job type's user ID,
# owner and document name, now 2241, 2423 and 2532), so that the automatic
# ids after them keep their numbers; 5025 was the stamp number's, now the
# layout page's stamp combo 2089; 5023 and 5024 were the free-size oversize
# flag's and the stamp kind's, which no user sets; 5163 and 5164 the job
# type's authentication modes, now 2985 and 2986; 5132 and 5133 the custom
# document size's paper source and orientation, now the custom size input's
# 2697 and 2702; 5138-5142 the user paper list's name, width,
# length, tray and orientation, now 2365, 2224, 2220, 2217 and 2679; 5189-5191
# and 5193 the cover, back cover, insert and reverse cover media, now the
# combos 2861, 2865, 2863 and 2855 of their dialogs; 5277, 5278, 5282 and
# 5286 the edge and corner, page separation, tracking ID and corner position,
# which the copy-guard dialog names by these ids; 5031 and 5032 the colour
# adjustment mode and object, now 2633 and 2635 of the colour sheet's
# balance page, and 5195-5197 and 5208 the dithering, brightness, contrast
# and colour correction, now 2258, 2263, 2266 and 2820 of that sheet; 5359
# the chapter list's eighth tray, which the list counts and no user sets.
AUTO_FIRST = 5000
# Page flags of the two sheets' tabs.
PAGE_DOCUMENT = 0x0001
PAGE_DEVICE = 0x0002
RESERVED_IDS = {5001, 5023, 5024, 5025, 5031, 5032, 5034, 5195, 5196, 5197, 5208, 5132, 5133, 5138, 5139, 5140, 5141, 5142, 5143, 5144, 5145, 5146, 5147, 5148, 5149, 5150, 5163,
                5164, 5189, 5190, 5191, 5193, 5277, 5278, 5282, 5286, 5359, 5389, 11111, 22222}

# Layout in dialog units: columns of rows.
ROW = 14
COLUMN = 192
LABEL_W = 100
FIELD_W = 86
ROWS_PER_COLUMN = 18
# Width of a spin bar: it sits at the right end of its edit's field, which
# gives up that room.
SPIN_W = 10
# Rows of a status list (STATUS): its label and the edit below it.
STATUS_ROWS = 16
MARGIN = 6
# Height of a combo box's dropped list.
COMBO_DROP = 80
# A picture control's window: width and height in dialog units.
PICTURE_SIZE = {'PRINTER': (64, 48), 'PREVIEW': (44, 44), 'STAMPPREVIEW': (44, 44), 'STRIP': (64, 22)}
# A STAMPPREVIEW picture is a page preview that also shows the stamp: its
# class data (kind 8) names the stamp's items by their data-file keys, in
# this order.
STAMP_KEYS = ['ZPD_wdmWmChar', 'ZPD_wdmWmFontName', 'ZPD_wdmWmFontStyle', 'ZPD_wdmWmEffect', 'ZPD_wdmWmColor',
              'ZPD_wdmWmDensity', 'ZPD_wdmWmAngle', 'ZPD_wdmWmFontPoint', 'ZPD_wdmWmImage', 'ZPD_wdmWmFontScale',
              'ZPD_wdmWmPosi', 'ZPD_wdmWmPosiTile', 'ZPD_wdmWmOpaque', 'ZPD_wdmWmPage']
# A modal dialog page (a sub-page that is no tab of a sheet, of a nested
# sheet, and no file or folder dialog) closes by its own OK and Cancel
# buttons (ids 1 and 2), in a row under its controls at the right.
SHEET_TAB_FLAGS = 0x0001 | 0x0002 | 0x0020
FILE_DIALOG_FLAGS = 0x3F00 | 0x8000
CLOSE_BUTTONS = ((1, 'OK'), (2, 'Cancel'))
# A confirmation page answers Yes or No (ids 6 and 7), Yes the default.
CLOSE_BUTTONS_OF_PAGE = {1028: ((6, 'Yes'), (7, 'No'))}
CLOSE_BUTTON_W = 50
CLOSE_BUTTON_H = 14


class Fault(Exception):
    pass


def read_tsv(root, name):
    with open(os.path.join(root, 'data', 'vocabulary', name), encoding='ascii') as f:
        return [line.rstrip('\n').split('\t') for line in f if line.strip() and not line.startswith('#')]


class Vocabulary:
    def __init__(self, root):
        self.key = {}
        self.item = {}
        for key, item, name in read_tsv(root, 'features.tsv'):
            self.key.setdefault(name, int(key))
            self.item.setdefault(name, int(item))
        # Shown id of a value name, per item.
        self.shown = {}
        # Stored value of a value name, per item.
        self.stored = {}
        for table, item, _key, shown, is_value, name, stored in read_tsv(root, 'values.tsv'):
            if is_value == '1':
                self.shown.setdefault((int(item), name), int(shown))
                self.stored.setdefault((int(item), name), int(stored))


def section_labels(root):
    """The labels of the features that SECTION lines place
    (data/pages/labels.tsv: feature symbol, a tab, the label)."""
    path = os.path.join(root, 'data', 'pages', 'labels.tsv')
    labels = {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            if not line.strip() or line.startswith('#'):
                continue
            row = line.rstrip('\n').split('\t')
            if len(row) != 2 or not row[1] or row[0] in labels:
                raise Fault('%s:%d: <feature> <tab> <label>, each feature once' % (path, n))
            labels[row[0]] = row[1]
    return labels


def humanise(name):
    """A readable label from a feature symbol: ZPD_zdmFuncSelectSort -> Func select sort."""
    base = re.sub(r'^ZPD_(zdm|dm|wdm|IDC_|IDD_)?', '', name)
    words = re.findall(r'[A-Z]+(?=[A-Z][a-z]|\d|$)|[A-Z]?[a-z]+|\d+|[A-Z]+', base)
    text = ' '.join(words) if words else base
    return text[:1].upper() + text[1:].lower()


class Control:
    def __init__(self, kind, cid, feature, label, flags=0, value=None, linked=0, size=None):
        self.kind, self.id, self.feature, self.label = kind, cid, feature, label
        self.flags, self.value = flags, value
        self.linked, self.size = linked, size
        self.lock_text = 0
        self.tip = self.info = self.action = 0
        # The row cell size of an owner-drawn list: None or (width, height).
        self.cell = None
        self.place = None
        # The class data block: None or ('REPEAT', [(control id, step)]).
        self.sub = None

    def give(self, attrs):
        self.tip = attrs.get('TIP', 0)
        self.info = attrs.get('INFO', 0)
        self.action = attrs.get('ACTION', 0)
        self.cell = attrs.get('CELL')
        self.place = attrs.get('PLACE')
        self.sub = attrs.get('SUB')


def control_attributes(words, where):
    """Splits the trailing NAME=VALUE words of a control line from its
    fields: TIP=<string id>, INFO=<string id>, ACTION=<change action code>,
    REPEAT=<control id>:<step>[,<control id>:<step>...] (an auto-repeat push
    button, class data kind 5: each press, and each repeat while it is held,
    adds every step to its control's value), ROWS=<first>-<last> (a check
    list's rows: the items its rows turn on and off, one per row, in item
    order), CELL=<width>,<height> (the
    row cell of an owner-drawn list in pixels, the list-cell-size table's
    row; 0 keeps the system's value), PLACE=<control id> (laid out in the
    row of that earlier control of the page, with its label: the page
    shows one of the two at a time)."""
    fields, attrs = [], {}
    for word in words:
        m = re.match(r'^([A-Z]+)=(.*)$', word)
        if m is None or not fields or len(fields) < 4:
            if attrs:
                raise Fault('%s: "%s" after the attributes' % (where, word))
            fields.append(word)
            continue
        key, value = m.groups()
        if key in attrs or (key in ('REPEAT', 'ROWS') and 'SUB' in attrs):
            raise Fault('%s: %s given twice' % (where, key))
        try:
            if key in ('TIP', 'INFO', 'ACTION'):
                attrs[key] = int(value)
                if not 0 < attrs[key] <= 0xFFFF:
                    raise ValueError
            elif key == 'REPEAT':
                steps = [tuple(int(x) for x in part.split(':')) for part in value.split(',')]
                if not steps or any(len(s) != 2 or s[1] == 0 for s in steps):
                    raise ValueError
                attrs['SUB'] = ('REPEAT', steps)
            elif key == 'ROWS':
                first, _, last = value.partition('-')
                first, last = int(first), int(last or first)
                if not 0 < first <= last <= 0xFFFF:
                    raise ValueError
                attrs['SUB'] = ('ROWS', list(range(first, last + 1)))
            elif key == 'PLACE':
                attrs[key] = int(value)
            elif key == 'CELL':
                cell = tuple(int(x) for x in value.split(','))
                if len(cell) != 2 or any(not 0 <= x <= 0x7FFF for x in cell) or cell == (0, 0):
                    raise ValueError
                attrs['CELL'] = cell
            else:
                raise Fault('%s: unknown attribute %s' % (where, key))
        except ValueError:
            raise Fault('%s: bad value of %s: "%s"' % (where, key, value))
    return fields, attrs


class Page:
    def __init__(self, pid, name, flags, help_id, caption, line):
        self.id, self.name, self.flags, self.help, self.caption = pid, name, flags, help_id, caption
        self.line = line
        self.controls = []
        # Rows of the template: (kind, [controls]) with group labels.
        self.rows = []


def parse(root, voc):
    path = os.path.join(root, 'data', 'pages', 'pages.zpg')
    sections = {title: feats for title, _, _, feats in model.model_feature_list(model.Vocabulary())}
    sections['Finisher kits'] = [model.Feature(n, voc.item.get(n, 0), 'Boolean') for n in model.FINISHER_KITS]
    pages, notset, notset_sections = [], {}, {}
    labels = section_labels(root)
    placed = set()
    later = set()
    later_switches = set()
    device = set()
    page = None
    device_page = False
    # A feature that no user sets stays off the pages even where a SECTION
    # line comes before its NOTSET line.
    with open(path, encoding='utf-8') as f:
        for raw in f:
            w = raw.split(None, 2)
            if len(w) == 3 and w[0] == 'NOTSET' and w[1] != 'SECTION':
                notset[w[1]] = w[2].strip().strip('"')
                continue
            if len(w) == 3 and w[0] == 'PAGE':
                flags = w[2].split()
                device_page = len(flags) > 1 and int(flags[1], 16) & PAGE_DEVICE != 0
                continue
            # Nor does a SECTION line place a list that a page further down
            # has a combo box (or radio buttons of their own ids) of its own
            # for, or a switch that a page further down has a check box of
            # its own for.
            if len(w) == 3 and w[0] == 'COMBO':
                later.add(w[2].split()[0])
            elif len(w) == 3 and w[0] == 'RADIO' and re.search(r'\S:\d', w[2]):
                later.add(w[1])
            elif len(w) == 3 and w[0] == 'CHECK':
                later_switches.add(w[2].split()[0])
            # Nor does a SECTION of a document-sheet tab place a printer
            # setting that a device-sheet page has a control for: the
            # document sheet's OK does not store the printer's settings.
            if len(w) == 3 and w[0] in CLASSES and device_page:
                device.add(w[2].split()[0])
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            where = '%s:%d' % (path, n)
            line = raw.strip()
            if not line or line.startswith('#'):
                continue
            try:
                w = shlex.split(line)
            except ValueError as e:
                raise Fault('%s: %s' % (where, e))
            op = w[0]

            def feature(name):
                if name not in voc.key:
                    raise Fault('%s: %s is no feature of the vocabulary' % (where, name))
                return name

            if op == 'PAGE':
                if len(w) != 6:
                    raise Fault('%s: PAGE <id> <name> <flags> <help> "<caption>"' % where)
                page = Page(int(w[1]), feature(w[2]), int(w[3], 16), int(w[4]), w[5], where)
                pages.append(page)
            elif op == 'NOTSET':
                if len(w) == 4 and w[1] == 'SECTION':
                    if w[2] not in sections:
                        raise Fault('%s: no section "%s"' % (where, w[2]))
                    notset_sections[w[2]] = w[3]
                elif len(w) == 3:
                    notset[feature(w[1])] = w[2]
                else:
                    raise Fault('%s: NOTSET <feature> "<reason>"' % where)
            elif page is None:
                raise Fault('%s: a control before the first PAGE' % where)
            elif op == 'SECTION':
                if len(w) != 2 or w[1] not in sections:
                    raise Fault('%s: no section "%s"' % (where, w[1:]))
                for f in sections[w[1]]:
                    if f.name in placed or f.name in notset or f.name in later:
                        continue
                    if f.kind == 'Boolean' and f.name in later_switches:
                        continue
                    if page.flags & PAGE_DOCUMENT and f.name in device:
                        continue
                    placed.add(f.name)
                    page.controls.append(Control(KIND_CLASS[f.kind], None, f.name, labels.get(f.name) or humanise(f.name)))
            elif op == 'RADIO':
                if len(w) < 5 or len(w) % 2 != 1:
                    raise Fault('%s: RADIO <feature> "<label>" <value> "<text>" ...' % where)
                name = feature(w[1])
                placed.add(name)
                item = voc.item[name]
                group = []
                for value, text in zip(w[3::2], w[4::2]):
                    # <value>:<id> gives the button an id of its own; it
                    # then stands for the value's stored number (the
                    # control's linked field), which keeps its meaning when
                    # a module binds the button to another setting.
                    value, _, own = value.partition(':')
                    shown = voc.shown.get((item, value))
                    if shown is None:
                        raise Fault('%s: %s is no value of %s' % (where, value, name))
                    if own and (not own.isdigit() or voc.stored[(item, value)] == 0):
                        raise Fault('%s: %s:%s: an own id is a number, its value not 0' % (where, value, own))
                    group.append(Control('RADIO', int(own) if own else shown, name, text, value=value,
                                         linked=voc.stored[(item, value)] if own else 0))
                page.controls.append(Control('GROUP', None, name, w[2]))
                page.controls.extend(group)
            elif op in ('PICTURE', 'PICTUREDIRECT'):
                if len(w) != 6 or w[4] not in PICTURE_SIZE:
                    raise Fault('%s: %s <id> <feature> <linked control id|radio list feature|-> '
                                '<%s> "<label>"' % (where, op, '|'.join(PICTURE_SIZE)))
                name = feature(w[2])
                placed.add(name)
                if w[3] == '-':
                    linked = 0
                elif w[3].isdigit():
                    linked = int(w[3])
                else:
                    linked = voc.key[feature(w[3])]
                page.controls.append(Control(op, int(w[1]), name, w[5], linked=linked, size=PICTURE_SIZE[w[4]]))
                if w[4] == 'STAMPPREVIEW':
                    page.controls[-1].sub = ('STAMP', [voc.key[k] for k in STAMP_KEYS])
            elif op == 'SCROLL':
                # A horizontal bar drawn by the driver on its own row under a
                # numeric edit of the page: it sets the edit's setting.
                if len(w) != 3 or not w[1].isdigit() or not w[2].isdigit():
                    raise Fault('%s: SCROLL <id> <numeric edit id>' % where)
                edit = [c for c in page.controls if c.id == int(w[2]) and c.kind == 'NUMBER']
                if not edit:
                    raise Fault('%s: no numeric edit %s before the bar on the page' % (where, w[2]))
                page.controls.append(Control(op, int(w[1]), edit[0].feature, '', edit[0].flags))
            elif op == 'SPIN':
                # A spin bar beside a numeric edit of the page: it steps the
                # edit's setting (a length in the display unit) and shows no
                # label of its own.
                if len(w) != 3 or not w[1].isdigit() or not w[2].isdigit():
                    raise Fault('%s: SPIN <id> <numeric edit id>' % where)
                edit = [c for c in page.controls if c.id == int(w[2]) and c.kind == 'NUMBER']
                if not edit:
                    raise Fault('%s: no numeric edit %s before the spin on the page' % (where, w[2]))
                page.controls.append(Control(op, int(w[1]), edit[0].feature, '', edit[0].flags, linked=edit[0].id))
            elif op in ('TRAYLABEL', 'TRAYINFO'):
                if len(w) != 4:
                    raise Fault('%s: %s <id> <feature> "<%s>"'
                                % (where, op, 'tray name' if op == 'TRAYLABEL' else 'label'))
                page.controls.append(Control(op, int(w[1]), feature(w[2]), w[3]))
            elif op in CLASSES:
                w, attrs = control_attributes(w, where)
                if len(w) not in (4, 5) or (len(w) == 5 and w[4] != 'DOTS'):
                    raise Fault('%s: %s <id> <feature|-> "<label>" [DOTS] [TIP=..] [INFO=..] [ACTION=..] '
                                '[REPEAT=..]' % (where, op))
                name = None if w[2] == '-' else feature(w[2])
                if name:
                    placed.add(name)
                if op == 'OKBUTTON' and (int(w[1]) != 1 or not is_modal_dialog(page)):
                    raise Fault('%s: OKBUTTON 1 <feature> "<label>": the OK button of a modal dialog page' % where)
                control = Control(op, int(w[1]), name, w[3], FLAG_DOTS if len(w) == 5 else 0)
                control.give(attrs)
                page.controls.append(control)
            else:
                raise Fault('%s: unknown line "%s"' % (where, op))
    return pages, notset, notset_sections


def assign_ids(pages):
    """Automatic ids: the next id from AUTO_FIRST that no control of the
    table uses and no radio button of the same page stands for."""
    used = {c.id for p in pages for c in p.controls if c.id is not None}
    next_id = AUTO_FIRST
    for p in pages:
        seen = set()
        for c in p.controls:
            if c.kind == 'GROUP':
                continue
            if c.id is None:
                while next_id in used or next_id in RESERVED_IDS:
                    next_id += 1
                c.id = next_id
                used.add(next_id)
            if c.id in seen:
                raise Fault('%s: control id %d twice on page %d' % (p.line, c.id, p.id))
            seen.add(c.id)


def layout(page):
    """Template lines of a page: its controls with their labels, in columns."""
    lines = []
    row = col = 0
    cells = []
    spun = {c.linked for c in page.controls if c.kind == 'SPIN'}
    for c in page.controls:
        if c.kind == 'OKBUTTON':
            # The close row's OK button: the record only, no window of its own.
            continue
        if c.kind == 'SPIN':
            # In its edit's row, at the end of the edit's field.
            cells.append((c,) + next(cell[1:] for cell in cells if cell[0].id == c.linked))
            continue
        if c.place is not None:
            # In the row of an earlier control that the page never shows
            # together with it.
            at = [cell[1:] for cell in cells if cell[0].id == c.place]
            if not at:
                raise Fault('page %d: control %d is placed at %d, which is no earlier control'
                            % (page.id, c.id, c.place))
            cells.append((c,) + at[0])
            continue
        # Rows a control takes.
        if c.size:
            rows = -(-(c.size[1] + 4) // ROW)
        else:
            rows = (3 if c.kind in ('LIST', 'PRESETS') else STATUS_ROWS if c.kind == 'STATUS'
                    else DRAWN_ROWS if c.kind in ('DRAWNLIST', 'LISTVIEW')
                    else CHECKLIST_ROWS if c.kind == 'CHECKLIST'
                    else 2 if c.kind == 'TRAYINFO' else 1)
        if row + rows > ROWS_PER_COLUMN:
            row, col = 0, col + 1
        x = MARGIN + col * COLUMN
        y = MARGIN + row * ROW
        cells.append((c, x, y, rows))
        row += rows
    width = MARGIN * 2 + (col + 1) * COLUMN
    height = MARGIN * 2 + (ROWS_PER_COLUMN if col else max(row, 1)) * ROW
    for c, x, y, rows in cells:
        text = c.label.replace('"', "'")
        field_x = x + LABEL_W + 2
        if c.kind == 'SPIN':
            lines.append('  CONTROL %d "SCROLLBAR" "" %d %d %d 12 SBS_VERT'
                         % (c.id, field_x + FIELD_W - SPIN_W, y, SPIN_W))
        elif c.kind == 'SCROLL':
            lines.append('  CONTROL %d "SCROLLBAR" "" %d %d %d 10 WS_TABSTOP | SBS_HORZ' % (c.id, field_x, y + 1, FIELD_W))
        elif c.kind == 'GROUP':
            lines.append('  CONTROL -1 "STATIC" "%s:" %d %d %d 10' % (text, x, y + 2, LABEL_W + FIELD_W))
        elif c.kind == 'RADIO':
            lines.append('  CONTROL %d "BUTTON" "%s" %d %d %d 12 WS_TABSTOP | BS_AUTORADIOBUTTON'
                         % (c.id, text, x + 12, y, LABEL_W + FIELD_W - 12))
        elif c.kind == 'RADIOBUTTON':
            lines.append('  CONTROL %d "BUTTON" "%s" %d %d %d 12 WS_TABSTOP | BS_AUTORADIOBUTTON'
                         % (c.id, text, x + 12, y, LABEL_W + FIELD_W - 12))
        elif c.kind in ('DRAWNLIST', 'LISTVIEW'):
            # A list its module's page hook fills and draws row by row: the
            # label above it, the list across the column.
            lines.append('  CONTROL -1 "STATIC" "%s:" %d %d %d 10' % (text, x, y + 2, LABEL_W + FIELD_W))
            if c.kind == 'DRAWNLIST':
                lines.append('  CONTROL %d "LISTBOX" "" %d %d %d %d WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY'
                             ' | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS' % (c.id, x, y + ROW - 2, LABEL_W + FIELD_W + 2,
                                                                          (rows - 1) * ROW))
            else:
                lines.append('  CONTROL %d "SysListView32" "" %d %d %d %d WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL'
                             ' | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED' % (c.id, x, y + ROW - 2,
                                                                            LABEL_W + FIELD_W + 2, (rows - 1) * ROW))
        elif c.kind == 'CHECKLIST':
            # The label above the list; each row's check mark and text are
            # drawn by the control's class.
            lines.append('  CONTROL -1 "STATIC" "%s:" %d %d %d 10' % (text, x, y + 2, LABEL_W + FIELD_W))
            lines.append('  CONTROL %d "LISTBOX" "" %d %d %d %d WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY'
                         ' | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS' % (c.id, x, y + ROW - 2, LABEL_W + FIELD_W + 2,
                                                                      (rows - 1) * ROW))
        elif c.kind == 'CHECK':
            lines.append('  CONTROL %d "BUTTON" "%s" %d %d %d 12 WS_TABSTOP | BS_AUTOCHECKBOX'
                         % (c.id, text, x, y, LABEL_W + FIELD_W))
        elif c.kind == 'TRAYLABEL':
            # The tray's name is the label's own text; the rest of the row
            # is the painter's (paper, orientation and media of the tray).
            lines.append('  CONTROL %d "STATIC" "%s" %d %d %d 10' % (c.id, text, x, y + 2, LABEL_W + FIELD_W))
        elif c.kind == 'TRAYINFO':
            # The label on its row, the painted tray under it.
            lines.append('  CONTROL -1 "STATIC" "%s:" %d %d %d 10' % (text, x, y + 2, LABEL_W + FIELD_W))
            lines.append('  CONTROL %d "STATIC" "" %d %d %d 10' % (c.id, x + 12, y + ROW + 1, LABEL_W + FIELD_W - 12))
        elif c.kind in ('PICTURE', 'PICTUREDIRECT'):
            lines.append('  CONTROL -1 "STATIC" "%s:" %d %d %d 10' % (text, x, y + 2, LABEL_W))
            lines.append('  CONTROL %d "STATIC" "" %d %d %d %d SS_NOTIFY' % (c.id, field_x, y, c.size[0], c.size[1]))
        elif c.kind == 'BUTTON':
            lines.append('  CONTROL %d "BUTTON" "%s" %d %d %d 13 WS_TABSTOP | BS_PUSHBUTTON'
                         % (c.id, text, field_x, y, FIELD_W))
        else:
            lines.append('  CONTROL -1 "STATIC" "%s:" %d %d %d 10' % (text, x, y + 2, LABEL_W))
            if c.kind in ('COMBO', 'DRAWNCOMBO'):
                # A combo's window is as tall as its dropped list: it ends
                # inside the page, or the page's layout step squeezes every
                # control of the page to make it fit.
                drop = max(ROW, min(COMBO_DROP, height - MARGIN - y))
                # An owner-drawn combo's rows are drawn by its class (the
                # row's own text, a value's picture beside it).
                drawn = ' | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS' if c.kind == 'DRAWNCOMBO' else ''
                lines.append('  CONTROL %d "COMBOBOX" "" %d %d %d %d WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST%s'
                             % (c.id, field_x, y, FIELD_W, drop, drawn))
            elif c.kind in ('LIST', 'PRESETS'):
                # A preset list draws its rows itself (each preset by its
                # name); its texts are the presets' keys.
                drawn = ' | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS' if c.kind == 'PRESETS' else ''
                lines.append('  CONTROL %d "LISTBOX" "" %d %d %d %d WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY%s'
                             % (c.id, field_x, y, FIELD_W, rows * ROW - 2, drawn))
            elif c.kind == 'STATUS':
                # A read-only status list: the label above a wide, tall edit.
                lines.append('  CONTROL %d "EDIT" "" %d %d %d %d WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY'
                             % (c.id, x, y + ROW, LABEL_W + FIELD_W + 2, (rows - 1) * ROW - 2))
            elif c.kind in ('EDIT', 'NUMBER'):
                # Framed, so that a greyed edit with nothing in it still
                # shows where it is beside its label.
                lines.append('  CONTROL %d "EDIT" "" %d %d %d 12 WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL'
                             % (c.id, field_x, y, FIELD_W - (SPIN_W + 1 if c.id in spun else 0)))
            elif c.kind == 'TEXT':
                lines.append('  CONTROL %d "STATIC" "" %d %d %d 10' % (c.id, field_x, y + 2, FIELD_W))
    if is_modal_dialog(page):
        # The close buttons' row: OK and Cancel at the right, OK the default.
        buttons = CLOSE_BUTTONS_OF_PAGE.get(page.id, CLOSE_BUTTONS)
        y = height
        height += CLOSE_BUTTON_H + MARGIN
        x = width - MARGIN - len(buttons) * (CLOSE_BUTTON_W + MARGIN) + MARGIN
        for cid, text in buttons:
            style = 'BS_DEFPUSHBUTTON' if cid == buttons[0][0] else 'BS_PUSHBUTTON'
            lines.append('  CONTROL %d "BUTTON" "%s" %d %d %d %d WS_TABSTOP | %s'
                         % (cid, text, x, y, CLOSE_BUTTON_W, CLOSE_BUTTON_H, style))
            x += CLOSE_BUTTON_W + MARGIN
    # A modal dialog page is a window of its own over the sheet; every other
    # page is a child of its sheet (or of the file dialog's frame).
    style = 'WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME' if is_modal_dialog(page) else 'WS_CHILD | DS_CONTROL'
    head = ['DIALOG %d 0 0 %d %d' % (page.id, width, height),
            'STYLE ' + style,
            'CAPTION "%s"' % page.caption.replace('"', "'"),
            '{']
    return head + lines + ['}', '']


def is_modal_dialog(page):
    return (page.flags & 0x0004) != 0 and (page.flags & (SHEET_TAB_FLAGS | FILE_DIALOG_FLAGS)) == 0


def templates(pages, handwritten):
    out = [BEGIN, '# The pages of the sheets, their sub-pages and modal dialogs.', '']
    for p in pages:
        if p.id in handwritten:
            continue
        out += layout(p)
    out.append(END)
    return '\n'.join(out) + '\n'


def not_set_names(notset, notset_sections, pages=()):
    """Every feature that no user sets: those named and those of the named
    sections, except a section's features that a page gives a control (the
    administrator's lock bits among the device's lock information)."""
    names = dict(notset)
    placed = {c.feature for p in pages for c in p.controls}
    sections = {title: feats for title, _, _, feats in model.model_feature_list(model.Vocabulary())}
    for title, reason in notset_sections.items():
        for f in sections[title]:
            if f.name not in placed:
                names.setdefault(f.name, reason)
    return names


def cpp(pages, voc, unset):
    o = ['// Generated by tools/gen/gen_pages.py from data/pages/pages.zpg; do not edit.',
         '// The static page table of the built-in model: every page, modal dialog and',
         '// file dialog of the sheets with the controls the page framework drives.',
         '#include "settings/page_records.h"',
         '',
         'namespace {',
         '']
    for p in pages:
        ctrls = [c for c in p.controls if c.kind != 'GROUP']
        if not ctrls:
            continue
        for c in ctrls:
            if c.sub is None:
                continue
            if c.sub[0] == 'ROWS':
                o.append('const WORD kRows%d_%d[] = {%s};' % (p.id, c.id, ', '.join(str(i) for i in c.sub[1])))
                o.append('')
                continue
            if c.sub[0] == 'STAMP':
                o.append('const StampKeysSubRecord kSub%d_%d = {{StampKeysSubRecord::kKind}, {%s}};'
                         % (p.id, c.id, ', '.join(str(k) for k in c.sub[1])))
                o.append('')
                continue
            o.append('const ButtonStepEntry kSteps%d_%d[] = {%s};'
                     % (p.id, c.id, ', '.join('{%d, 0, %d}' % s for s in c.sub[1])))
            o.append('const ButtonStepSubRecord kSub%d_%d = {{ButtonStepSubRecord::kKind}, %d, kSteps%d_%d};'
                     % (p.id, c.id, len(c.sub[1]), p.id, c.id))
            o.append('')
        o.append('ControlRecord kControls%d[] = {' % p.id)
        for c in ctrls:
            key = voc.key[c.feature] if c.feature else 0
            sub = '&kSub%d_%d' % (p.id, c.id) if c.sub else 'nullptr'
            if c.sub and c.sub[0] == 'ROWS':
                # A check list's class data is the bare array of its rows' items.
                sub = 'reinterpret_cast<const ControlSubRecord*>(kRows%d_%d)' % (p.id, c.id)
            o.append('    {%d, %d, %d, 0, %d, %d, %d, %d, 0, %d, 0, nullptr, 0, %s, 0x%08Xu, 0, 0, nullptr, 0, %d, 0},'
                     '  // %s' % (key, c.id, CLASSES[c.kind], p.help, c.tip, c.info, c.linked, c.action, sub,
                                  c.flags, c.lock_text, c.feature or c.label))
        o.append('};')
        o.append('')
    o.append('PageRecord kPages[] = {')
    for p in pages:
        ctrls = [c for c in p.controls if c.kind != 'GROUP']
        arr = 'kControls%d' % p.id if ctrls else 'nullptr'
        o.append('    {%d, %d, 0x%04X, 0, "%s", %d, %s, 0, %d, nullptr, 0},'
                 % (p.id, voc.key[p.name], p.flags, p.name, p.help, arr, len(ctrls)))
    o.append('};')
    o.append('')
    o.append('// Keys of the data file\'s features that no user sets (no control needed).')
    o.append('const WORD kUnsetKeys[] = {')
    for name in sorted(unset, key=lambda n: voc.key[n]):
        o.append('    %d,  // %s: %s' % (voc.key[name], name, unset[name]))
    o.append('    0};')
    o.append('')
    cells = {}
    for p in pages:
        for c in p.controls:
            if c.cell is None:
                continue
            if cells.get(c.id, c.cell) != c.cell:
                raise Fault('%s: control %d has two cell sizes' % (p.line, c.id))
            cells[c.id] = c.cell
    o.append('// Row cells of the owner-drawn lists (CELL=): control id, width, height.')
    o.append('const ListCellSize kListCellSizes[] = {')
    for cid in sorted(cells):
        o.append('    {%d, %d, %d},' % ((cid,) + cells[cid]))
    o.append('    {0, 0, 0}};')
    o.append('')
    o.append('}  // namespace')
    o.append('')
    o.append('const WORD* TabGetUnsetFeatureKeys() { return kUnsetKeys; }')
    o.append('')
    o.append('const ListCellSize* TabGetListCellSizes() { return kListCellSizes; }')
    o.append('')
    o.append('const PageTable kStaticPageTable = {%d, kPages};' % len(pages))
    o.append('')
    o.append('const PageTable* TabGetPageTable() { return &kStaticPageTable; }')
    return '\n'.join(o) + '\n'


def lockable_features():
    """Features of the model's data file that a lock judge can lock: the
    lock judge of their exclusive entry, or of a value row of its item table."""
    text = model.generate(0)
    tables, table = {}, None
    exclusive = []
    in_exclusive = False
    for line in text.splitlines():
        m = re.match(r'^\*Item \d+=(\w+): \{$', line)
        if m:
            table = tables.setdefault(m.group(1), [])
            continue
        if line.startswith('*Exclusive: {'):
            in_exclusive = True
            continue
        if line == '}':
            table, in_exclusive = None, False
            continue
        w = line.split()
        if table is not None and w:
            table.append(w)
        elif in_exclusive and len(w) == 8:
            exclusive.append(w)
    names = set()
    for name, _disable, _caution, items, _alert, _fix, _undo, lock in exclusive:
        rows = tables.get(items, [])
        if lock != 'NULL' or any(len(r) > 3 and r[3] != 'NULL' for r in rows):
            names.add(name)
    return names


def give_lock_texts(pages):
    lockable = lockable_features()
    for p in pages:
        for c in p.controls:
            if c.kind != 'GROUP' and c.feature in lockable:
                c.lock_text = LOCK_INFO_TEXT


def check_pictures(root, voc, pages):
    """Faults for picture controls whose values have no picture, or whose
    linked control is neither a control nor a radio list of the pages."""
    drawn = {name: pid for pid, name, _ in pictures.PICTURES}
    ids = {c.id for p in pages for c in p.controls if c.id is not None}
    radio_keys = {voc.key[c.feature] for p in pages for c in p.controls if c.kind == 'RADIO'}
    for table, item, key, shown, is_value, name, _stored in read_tsv(root, 'values.tsv'):
        if name.startswith('IDB_') and item == '0' and is_value == '0' and name not in drawn:
            raise Fault('values.tsv: picture %s (%s) is not drawn by tools/gen/gen_pictures.py' % (name, shown))
        if name in drawn and int(shown) != drawn[name]:
            raise Fault('values.tsv: %s shows %s, its picture is %d' % (name, shown, drawn[name]))
    for p in pages:
        for c in p.controls:
            if c.kind in ('PICTURE', 'PICTUREDIRECT') and c.linked and c.linked not in ids | radio_keys:
                raise Fault('%s: picture %d links %d, no control or radio list' % (p.line, c.id, c.linked))


def check_repeats(pages):
    """Faults for auto-repeat buttons that step anything but a numeric edit
    of their own page."""
    for p in pages:
        numbers = {c.id for c in p.controls if c.kind == 'NUMBER'}
        for c in p.controls:
            if c.sub is not None and c.sub[0] == 'REPEAT' and (
                    c.kind != 'BUTTON' or any(cid not in numbers for cid, _ in c.sub[1])):
                raise Fault('%s: button %d steps no numeric edit of page %d' % (p.line, c.id, p.id))


def merged_block(text, begin, end, block):
    if begin in text:
        return re.sub(re.escape(begin) + r'.*?' + re.escape(end) + r'\n', lambda _: block, text, flags=re.S)
    return text.rstrip('\n') + '\n\n' + block


def handwritten_ids(zrc_text):
    """Dialog ids written by hand in the resource source (outside the marks)."""
    outside = re.sub(re.escape(BEGIN) + r'.*?' + re.escape(END) + r'\n?', '', zrc_text, flags=re.S)
    return {int(m) for m in re.findall(r'^DIALOG (\d+)', outside, flags=re.M)}


def merged_zrc(zrc_text, block):
    if BEGIN in zrc_text:
        return re.sub(re.escape(BEGIN) + r'.*?' + re.escape(END) + r'\n', lambda _: block, zrc_text, flags=re.S)
    return zrc_text.rstrip('\n') + '\n\n' + block


def check_page_texts(root, zrc_text):
    """Faults for rows of the page texts table that no dialog or menu text matches."""
    path = os.path.join(root, 'data', 'pages', 'page_texts.tsv')
    if not os.path.exists(path):
        return
    shown = set()
    for m in re.finditer(r'^\s*(?:CAPTION\s+"([^"]*)"|CONTROL\s+\S+\s+"[^"]*"\s+"([^"]*)"|(?:POPUP|MENUITEM)\s+"([^"]*)")',
                         zrc_text, flags=re.M):
        text = next(g for g in m.groups() if g is not None)
        shown.add(text[:-1] if text.endswith(':') else text)
    rows = [line.rstrip('\n').split('\t') for line in open(path, encoding='utf-8')
            if line.strip() and not line.startswith('#')]
    for row in rows[1:]:
        if row[0] not in shown:
            raise Fault('%s: "%s" is no text of the dialogs' % (path, row[0]))


def main(argv):
    check = '--check' in argv
    args = [a for a in argv[1:] if a != '--check']
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    root = args[0]
    try:
        voc = Vocabulary(root)
        pages, notset, notset_sections = parse(root, voc)
        ids = [p.id for p in pages]
        if len(set(ids)) != len(ids):
            raise Fault('a page id twice')
        assign_ids(pages)
        give_lock_texts(pages)
        check_pictures(root, voc, pages)
        check_repeats(pages)
    except Fault as e:
        sys.stderr.write('gen_pages: %s\n' % e)
        return 1
    zrc_path = os.path.join(root, 'data', 'resources', 'ZEMAUI.zrc')
    cpp_path = os.path.join(root, 'src', 'settings', 'page_table.cpp')
    with open(zrc_path, encoding='utf-8') as f:
        zrc_text = f.read()
    try:
        outputs = {cpp_path: cpp(pages, voc, not_set_names(notset, notset_sections, pages)),
                   zrc_path: merged_zrc(zrc_text, templates(pages, handwritten_ids(zrc_text)))}
    except Fault as e:
        sys.stderr.write('gen_pages: %s\n' % e)
        return 1
    for name, block in pictures.blocks().items():
        path = os.path.join(root, 'data', 'resources', name)
        if path not in outputs:
            with open(path, encoding='utf-8') as f:
                outputs[path] = f.read()
        outputs[path] = merged_block(outputs[path], pictures.BEGIN, pictures.END, block)
    try:
        check_page_texts(root, outputs[zrc_path])
    except Fault as e:
        sys.stderr.write('gen_pages: %s\n' % e)
        return 1
    status = 0
    for path, text in outputs.items():
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            sys.stderr.write('gen_pages: %s is not what data/pages/pages.zpg gives; run tools/gen/gen_pages.py\n'
                             % path)
            status = 1
            continue
        tmp = path + '.tmp'
        with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
        os.replace(tmp, path)
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv))
