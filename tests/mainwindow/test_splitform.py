"""The form splitter (mainwindow/splitform.py) on small forms: a good one builds, and one it cannot
split faithfully stops the build with a message that names what is wrong.

  test_splitform.py UIC SPLITFORM
"""
import os
import subprocess
import sys
import tempfile
import unittest

UIC = SPLITFORM = None

# A dialog with a stack of two pages: pageMain stays in the frame, pageOne is deferred.
FORM = '''<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>MainDialog</class>
 <widget class="QDialog" name="MainDialog">
  <property name="geometry"><rect><x>0</x><y>0</y><width>400</width><height>300</height></rect></property>
  <widget class="QStackedWidget" name="stack">
   <widget class="QWidget" name="pageMain">
    <widget class="QPushButton" name="buttonHome">%(frame)s</widget>
    %(framewidgets)s
   </widget>
   <widget class="QWidget" name="pageOne">
    <widget class="QPushButton" name="buttonGo">%(page)s</widget>
    %(pagewidgets)s
   </widget>
  </widget>
 </widget>
 %(root)s
</ui>
'''


class SplitForm(unittest.TestCase):
    def split(self, frame='', page='', pagewidgets='', root='', framewidgets=''):
        """Runs the splitter on the form; answers its exit status, its messages and its folder."""
        self.dir = tempfile.TemporaryDirectory()
        form = os.path.join(self.dir.name, 'maindialog.ui')
        with open(form, 'w', encoding='utf-8') as out:
            out.write(FORM % {'frame': frame, 'page': page, 'pagewidgets': pagewidgets, 'root': root,
                              'framewidgets': framewidgets})
        run = subprocess.run([sys.executable, SPLITFORM, UIC, form, self.dir.name, 'pageOne'],
                             capture_output=True, text=True)
        return run.returncode, run.stderr, self.dir.name

    def tearDown(self):
        if hasattr(self, 'dir'):
            self.dir.cleanup()

    def assertRefused(self, status, messages, *expected):
        self.assertNotEqual(status, 0, messages)
        for text in expected:
            self.assertIn(text, messages)

    def test_good_form_builds_quietly(self):
        status, messages, out = self.split(
            root='<connections><connection><sender>buttonHome</sender><signal>clicked()</signal>'
                 '<receiver>MainDialog</receiver><slot>accept()</slot></connection></connections>')
        self.assertEqual(status, 0, messages)
        self.assertEqual(messages, '')
        with open(os.path.join(out, 'ui_maindialog.h'), encoding='utf-8') as header:
            self.assertIn('FormMember<QPushButton> buttonGo', header.read())

    def test_uic_warning_is_shown_and_fails(self):
        # Two widgets of one name: uic renames the second, and a member name would not be the form's.
        status, messages, _ = self.split(pagewidgets='<widget class="QLabel" name="buttonGo"/>')
        self.assertRefused(status, messages, "Warning: The name 'buttonGo' (QLabel) is already in use",
                           'splitform: uic warned about', 'maindialog_pageone.ui')

    def test_connection_to_a_page_is_refused(self):
        status, messages, _ = self.split(
            root='<connections><connection><sender>buttonGo</sender><signal>clicked()</signal>'
                 '<receiver>MainDialog</receiver><slot>accept()</slot></connection></connections>')
        self.assertRefused(status, messages, '<connections>', 'buttonGo (pageOne)')

    def test_tab_stops_on_a_page_are_refused(self):
        status, messages, _ = self.split(
            root='<tabstops><tabstop>buttonHome</tabstop><tabstop>buttonGo</tabstop></tabstops>')
        self.assertRefused(status, messages, '<tabstops>', 'buttonGo (pageOne)')

    def test_button_group_on_a_page_is_refused(self):
        status, messages, _ = self.split(
            page='<attribute name="buttonGroup"><string notr="true">choice</string></attribute>',
            root='<buttongroups><buttongroup name="choice"/></buttongroups>')
        self.assertRefused(status, messages, '<buttongroups>', 'choice (pageOne)')

    def test_unknown_root_element_is_refused(self):
        status, messages, _ = self.split(root='<images><image name="logo"/></images>')
        self.assertRefused(status, messages, '<images>', 'not known to the split')

    def test_custom_widget_goes_with_its_page(self):
        status, messages, out = self.split(
            pagewidgets='<widget class="BatteryGauge" name="gauge"/>',
            root='<customwidgets><customwidget><class>BatteryGauge</class><extends>QWidget</extends>'
                 '<header>batterygauge.h</header></customwidget></customwidgets>')
        self.assertEqual(status, 0, messages)
        with open(os.path.join(out, 'ui_maindialog_pageone.h'), encoding='utf-8') as piece:
            self.assertIn('#include "batterygauge.h"', piece.read())

    def frame_code(self, **parts):
        status, messages, out = self.split(**parts)
        self.assertEqual(status, 0, messages)
        with open(os.path.join(out, 'ui_maindialog_frame.h'), encoding='utf-8') as frame:
            return frame.read()

    def test_page_of_plain_widgets_is_made_in_its_stack(self):
        # Put into the stack after its widgets, the page would have them all polished again.
        code = self.frame_code(framewidgets='<widget class="QLabel" name="labelTitle"/>')
        self.assertIn('pageMain = new QWidget(stack);', code)
        self.assertIn('pageMain->resize(stack->size());', code)
        self.assertLess(code.index('pageMain = new QWidget(stack);'), code.index('labelTitle = new QLabel(pageMain);'))

    def test_page_with_a_scroll_area_is_made_apart(self):
        # A table styles its scroll bars as it is made: only putting the page into its stack
        # afterwards gives them the table's own style sheet.
        code = self.frame_code(framewidgets='<widget class="QTableView" name="table"/>')
        self.assertIn('pageMain = new QWidget();', code)
        self.assertIn('stack->addWidget(pageMain);', code)

    def test_frame_lists_its_pictures(self):
        # main reads the frame's pictures ahead; a deferred page's are read when it is made.
        pixmap = ('<widget class="QLabel" name="labelLogo"><property name="pixmap"><pixmap>'
                  ':/png/logo.png</pixmap></property></widget>')
        icon = ('<property name="icon"><iconset><normaloff>:/png/%s.svg</normaloff></iconset>'
                '</property>')
        size = '<property name="iconSize"><size><width>60</width><height>50</height></size></property>'
        sized = ('<widget class="QPushButton" name="buttonBack">%s%s</widget>'
                 '<widget class="QPushButton" name="buttonUp">%s</widget>' % (icon % 'back', size, icon % 'up'))
        status, messages, out = self.split(framewidgets=pixmap + sized, frame=icon % 'home', page=icon % 'go')
        self.assertEqual(status, 0, messages)
        with open(os.path.join(out, 'ui_maindialog.cpp'), encoding='utf-8') as source:
            listed = source.read()
        # An icon is listed with the size its button shows it at, where the form gives one.
        self.assertIn('{ QStringLiteral(":/png/logo.png"), QSize() },', listed)
        self.assertIn('{ QStringLiteral(":/png/home.svg"), QSize() },', listed)
        self.assertIn('{ QStringLiteral(":/png/back.svg"), QSize(60, 50) },', listed)
        self.assertIn('{ QStringLiteral(":/png/up.svg"), QSize() },', listed)
        self.assertNotIn('go.svg', listed)
        with open(os.path.join(out, 'ui_maindialog_frame.h'), encoding='utf-8') as frame:
            code = frame.read()
        # The form takes them through formpictures.h.
        self.assertIn('#include "formpictures.h"', code)
        self.assertIn('formPixmap(QString::fromUtf8(":/png/logo.png"))', code)
        self.assertIn('addFormIconFile(icon, QString::fromUtf8(":/png/home.svg"), QSize(), QIcon::Normal, '
                      'QIcon::Off);', code)


if __name__ == '__main__':
    UIC, SPLITFORM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
