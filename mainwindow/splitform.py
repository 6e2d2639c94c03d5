#!/usr/bin/env python3
"""Builds the main window's form so that pages off screen are made on first use.

maindialog.ui stays one Designer form. This script cuts it into a frame (the window, its stacks
and the pages shown at start) and one piece per deferred page, runs uic on each piece, and writes
ui_maindialog.h/.cpp: class Ui::MainDialog with every member of the one form under its own name.
A deferred page's members are FormMember<T> (lazyform.h), which make the page when first used.

  splitform.py UIC FORM OUTDIR PAGE...

uic's messages are printed, and any of them fails the build. An element at the form's root that
names widgets of a deferred page (connections, tab stops, button groups) cannot be split and is
refused, as is one the script does not know; declarations that a page's own uic run needs
(custom widgets, includes, layout defaults) go into every piece.
"""
import copy
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

FORM_CLASS = 'MainDialog'
MEMBER = re.compile(r'^    ((?:\w+::)*\w+) \*(\w+);$')

# Root elements that stay with the frame and mean nothing to a page's piece.
FRAME_ONLY = {'class', 'widget', 'resources', 'author', 'comment', 'exportmacro', 'designerdata', 'slots'}
# Declarations that every piece's uic run needs as much as the frame's.
COPIED_TO_PIECES = {'customwidgets', 'includes', 'layoutdefault', 'layoutfunction', 'pixmapfunction'}


def fail(message):
    sys.exit('splitform: ' + message)


# Widgets that make no child widgets of their own. One that does (a scroll area's scroll bars, a
# combo box's list) styles them as it is made; a style sheet it gets afterwards reaches them only if
# the widget is polished again, as it is when its page is put into its stack.
PLAIN_WIDGETS = {'QWidget', 'QFrame', 'QLabel', 'QPushButton', 'QToolButton', 'QCheckBox', 'QRadioButton',
                 'QLineEdit', 'QStackedWidget', 'Line'}

CREATED_WITHOUT_PARENT = re.compile(r'^(\s+)(\w+) = new (\w+)\(\);$')
ADDED_TO_STACK = re.compile(r'^\s+(\w+)->addWidget\((\w+)\);$')
STACK_CREATED = re.compile(r'^\s+(\w+) = new QStackedWidget\(')


def plain_pages(form_root):
    """The pages of stacked widgets that hold plain widgets only (PLAIN_WIDGETS)."""
    pages = set()
    for stack in form_root.iter('widget'):
        if stack.get('class') != 'QStackedWidget':
            continue
        for page in stack.findall('widget'):
            if all(w.get('class') in PLAIN_WIDGETS for w in page.iter('widget')):
                pages.add(page.get('name'))
    return pages


def make_pages_in_their_stacks(code, pages):
    """uic makes a stacked widget's page without a parent and adds it once its widgets exist. Under
    the window's style sheets, that moves the page's whole tree into the stack and polishes every
    widget of it again (in nested stacks, once per level). Made in its stack at once, each widget is
    polished as it is made; addWidget() then finds the page in place and moves nothing. The page
    takes the stack's size at once, as the stack gives it when it shows the page (made without a
    parent, it would have a window's size until then). Only pages of plain widgets are made so."""
    lines = code.split('\n')
    stacks = {}
    made = {}
    for i, line in enumerate(lines):
        m = STACK_CREATED.match(line)
        if m:
            stacks[m.group(1)] = i
        m = CREATED_WITHOUT_PARENT.match(line)
        if m:
            made[m.group(2)] = i
    for line in lines:
        m = ADDED_TO_STACK.match(line)
        if not m:
            continue
        stack, page = m.group(1), m.group(2)
        if page in pages and stack in stacks and page in made and stacks[stack] < made[page]:
            i = made[page]
            indent = CREATED_WITHOUT_PARENT.match(lines[i]).group(1)
            lines[i] = lines[i][:-len('();')] + '(%s);\n%s%s->resize(%s->size());' % (stack, indent, page, stack)
    return '\n'.join(lines)


ICON_FILE_ADDED = re.compile(r'(\w+)\.addFile\((QString::fromUtf8\("(?:[^"\\]|\\.)*"\)), ')
PICTURE_FILE = re.compile(r'(?:formPixmap\(|addFormIconFile\(\w+, )QString::fromUtf8\("((?:[^"\\]|\\.)*)"\)')


def use_form_pictures(code):
    """The form's pictures come from formpictures.h: pixmaps from formPixmap() instead of
    QPixmap(fileName), whose reading loads every image plugin installed with the first picture,
    and icons' files through addFormIconFile(), which takes an icon read ahead where there is one."""
    used = 'QPixmap(QString::fromUtf8(' in code or ICON_FILE_ADDED.search(code)
    if not used:
        return code
    code = code.replace('QPixmap(QString::fromUtf8(', 'formPixmap(QString::fromUtf8(')
    code = ICON_FILE_ADDED.sub(r'addFormIconFile(\1, \2, ', code)
    first_include = code.index('#include <')
    return code[:first_include] + '#include "formpictures.h"\n' + code[first_include:]


FIRST_ICON_FILE = re.compile(r'addFormIconFile\((\w+), QString::fromUtf8\("((?:[^"\\]|\\.)*)"\), QSize\(\), '
                             r'QIcon::Normal, QIcon::Off\);')


def icon_size_of(code, icon):
    """The size the form draws an icon at: that of the button it is set on, where the form sets one."""
    button = re.search(r'(\w+)->setIcon\(%s\);' % icon, code)
    if not button:
        return None
    size = re.search(r'%s->setIconSize\(QSize\((\d+), (\d+)\)\);' % button.group(1), code)
    return (int(size.group(1)), int(size.group(2))) if size else None


def pictures_of(code):
    """The picture files the code shows, in order, each with the size an icon of it is drawn at where
    the form sets one (None otherwise), each pair once."""
    sizes = {}
    for icon, name in FIRST_ICON_FILE.findall(code):
        size = icon_size_of(code, icon)
        if size:
            sizes.setdefault(name, []).append(size)
    pictures = []
    for name in PICTURE_FILE.findall(code):
        for size in sizes.pop(name, None) or [None]:
            if (name, size) not in pictures:
                pictures.append((name, size))
    return pictures


def run_uic(uic, ui_path, header_path, class_name, form_root):
    """uic, with the class renamed; the translation context stays the form's own."""
    result = subprocess.run([uic, ui_path], capture_output=True, text=True)
    # Whatever uic says is shown; a warning is a fault of the form and fails the build.
    for stream in (result.stdout if result.returncode else '', result.stderr):
        if stream:
            sys.stderr.write(stream if stream.endswith('\n') else stream + '\n')
    if result.returncode:
        fail('uic failed on %s (exit status %d)' % (ui_path, result.returncode))
    if result.stderr.strip():
        fail('uic warned about %s; the form must build without warnings' % ui_path)
    code = make_pages_in_their_stacks(result.stdout, plain_pages(form_root))
    code = use_form_pictures(code)
    code = re.sub(r'\bUi_%s\b' % FORM_CLASS, class_name, code)
    code = re.sub(r'\bUI_%s_H\b' % FORM_CLASS.upper(), class_name.upper() + '_H', code)
    code = re.sub(r'namespace Ui \{.*?\} // namespace Ui\n', '', code, flags=re.S)
    members = []
    in_class = False
    for line in code.splitlines():
        if line.startswith('class %s' % class_name):
            in_class = True
        elif in_class and line.strip().startswith('void setupUi'):
            break
        elif in_class:
            m = MEMBER.match(line)
            if m:
                members.append((m.group(1), m.group(2)))
    with open(header_path, 'w', encoding='utf-8') as out:
        out.write(code)
    return members, pictures_of(code)


def check_root_elements(form_path, root, pages, by_name):
    """Refuses a root element that the split cannot carry; returns the ones pieces need."""
    page_of = {}
    for page in pages:
        for w in by_name[page].iter():
            if w.tag in ('widget', 'action', 'actiongroup', 'layout', 'spacer') and w.get('name'):
                page_of.setdefault(w.get('name'), page)
    group_users = {}
    for page in pages:
        for attribute in by_name[page].iter('attribute'):
            if attribute.get('name') == 'buttonGroup':
                group_users.setdefault(attribute.findtext('string'), page)

    def refuse(element, what, names):
        found = ['%s (%s)' % (n, page_of.get(n) or group_users.get(n)) for n in names]
        fail('%s: <%s> at the form\'s root %s widgets of deferred pages, which the split cannot '
             'carry: %s' % (form_path, element, what, ', '.join(found)))

    needed = []
    for element in root:
        tag = element.tag
        if tag in FRAME_ONLY:
            continue
        if tag in COPIED_TO_PIECES:
            needed.append(element)
        elif tag == 'connections':
            names = [e.text for c in element.iter('connection')
                     for e in (c.find('sender'), c.find('receiver')) if e is not None]
            names = sorted({n for n in names if n in page_of})
            if names:
                refuse(tag, 'connects', names)
        elif tag == 'tabstops':
            names = sorted({t.text for t in element.iter('tabstop') if t.text in page_of})
            if names:
                refuse(tag, 'orders', names)
        elif tag == 'buttongroups':
            continue  # see below: a group is known by the buttons that name it
        else:
            fail('%s: <%s> at the form\'s root is not known to the split; it cannot say whether a '
                 'page needs it' % (form_path, tag))
    # A piece's uic run would make a group of its own for the buttons on its page.
    if group_users:
        refuse('buttongroups', 'groups buttons on', sorted(group_users))
    return needed


def main():
    uic, form_path, outdir, pages = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    tree = ET.parse(form_path)
    root = tree.getroot()
    by_name = {w.get('name'): w for w in root.iter('widget')}
    missing = [p for p in pages if p not in by_name]
    if missing:
        fail('no page %s in %s' % (', '.join(missing), form_path))
    needed = check_root_elements(form_path, root, pages, by_name)

    pieces = []
    for page in pages:
        element = by_name[page]
        piece = ET.Element('ui', {'version': root.get('version', '4.0')})
        ET.SubElement(piece, 'class').text = FORM_CLASS
        widget = ET.SubElement(piece, 'widget', {'class': element.get('class'), 'name': page})
        for declaration in needed:
            piece.append(copy.deepcopy(declaration))
        # The page keeps its place and size in the frame; all else it has is made with it.
        for child in list(element):
            if child.tag == 'property' and child.get('name') == 'geometry':
                continue
            widget.append(copy.deepcopy(child))
            element.remove(child)
        pieces.append((page, piece))

    frame_ui = '%s/maindialog_frame.ui' % outdir
    tree.write(frame_ui, encoding='UTF-8', xml_declaration=True)
    frame_members, frame_pictures = run_uic(uic, frame_ui, '%s/ui_maindialog_frame.h' % outdir,
                                            'Ui_MainDialogFrame', root)

    units = []
    for page, piece in pieces:
        path = '%s/maindialog_%s.ui' % (outdir, page.lower())
        ET.ElementTree(piece).write(path, encoding='UTF-8', xml_declaration=True)
        cls = 'Ui_MainDialog_%s' % page
        members, _ = run_uic(uic, path, '%s/ui_maindialog_%s.h' % (outdir, page.lower()), cls, piece)
        units.append((page, cls, members))

    names = [n for _, n in frame_members] + [n for _, _, ms in units for _, n in ms]
    if len(names) != len(set(names)):
        twice = sorted({n for n in names if names.count(n) > 1})
        fail('a member name is used twice: %s' % ', '.join(twice))

    h = []
    h.append('// Generated by splitform.py from maindialog.ui; do not edit.')
    h.append('#ifndef UI_MAINDIALOG_H\n#define UI_MAINDIALOG_H\n')
    h.append('#include "formpictures.h"')
    h.append('#include "lazyform.h"')
    h.append('#include "ui_maindialog_frame.h"')
    for page, _, _ in units:
        h.append('#include "ui_maindialog_%s.h"' % page.lower())
    h.append('\nQT_BEGIN_NAMESPACE\n\nnamespace Ui {\n')
    h.append('class MainDialog : public Ui_MainDialogFrame, public LazyForm\n{')
    h.append('    // The deferred pages\' own forms; their pointers are null until a page is made.')
    for page, cls, _ in units:
        h.append('    %s %sForm {};' % (cls, page))
    h.append('\npublic:')
    h.append('    enum Unit {')
    for i, (page, _, _) in enumerate(units):
        h.append('        %sUnit = %d,' % (page, i))
    h.append('    };')
    h.append('    MainDialog() : LazyForm(%d) {}' % len(units))
    h.append('    void setupUi(QDialog *dialog);')
    h.append('    void retranslateUi(QDialog *dialog);')
    h.append('    // The picture files the frame shows, an icon\'s with the size it is drawn at')
    h.append('    // (preloadFormPictures in formpictures.h).')
    h.append('    static QVector<FormPicture> framePictures();\n')
    for page, _, members in units:
        h.append('    // %s' % page)
        for cls, name in members:
            h.append('    FormMember<%s> %s { this, %sUnit, &%sForm.%s };' % (cls, name, page, page, name))
    h.append('\nprotected:')
    h.append('    QWidget *unitPage(int unit) const override;')
    h.append('    void setupUnit(int unit) override;')
    h.append('    void retranslateUnit(int unit) override;')
    h.append('};\n\n} // namespace Ui\n\nQT_END_NAMESPACE\n\n#endif // UI_MAINDIALOG_H')

    c = []
    c.append('// Generated by splitform.py from maindialog.ui; do not edit.')
    c.append('#include "ui_maindialog.h"\n\nQT_BEGIN_NAMESPACE\n\nnamespace Ui {\n')
    c.append('void MainDialog::setupUi(QDialog *dialog)\n{')
    c.append('    // A form set up again makes its pages again.')
    c.append('    resetUnits();\n    Ui_MainDialogFrame::setupUi(dialog);\n}\n')
    c.append('void MainDialog::retranslateUi(QDialog *dialog)\n{')
    c.append('    Ui_MainDialogFrame::retranslateUi(dialog);\n    retranslateBuilt();\n}\n')
    c.append('QVector<FormPicture> MainDialog::framePictures()\n{\n    return {')
    for picture, size in frame_pictures:
        c.append('        { QStringLiteral("%s"), QSize(%s) },' % (picture, '%d, %d' % size if size else ''))
    c.append('    };\n}\n')
    c.append('QWidget *MainDialog::unitPage(int unit) const\n{\n    switch (unit) {')
    for page, _, _ in units:
        c.append('    case %sUnit:\n        return %s;' % (page, page))
    c.append('    }\n    return nullptr;\n}\n')
    for fn, call in (('setupUnit', 'setupUi'), ('retranslateUnit', 'retranslateUi')):
        c.append('void MainDialog::%s(int unit)\n{\n    switch (unit) {' % fn)
        for page, _, _ in units:
            c.append('    case %sUnit:\n        %sForm.%s(%s);\n        break;' % (page, page, call, page))
        c.append('    }\n}\n')
    c.append('} // namespace Ui\n\nQT_END_NAMESPACE')

    with open('%s/ui_maindialog.h' % outdir, 'w', encoding='utf-8') as out:
        out.write('\n'.join(h) + '\n')
    with open('%s/ui_maindialog.cpp' % outdir, 'w', encoding='utf-8') as out:
        out.write('\n'.join(c) + '\n')


if __name__ == '__main__':
    main()
