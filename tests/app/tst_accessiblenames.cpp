// What a screen reader finds in the window: every control a user can reach has a name to speak,
// in English and in Chinese, read through the accessibility interfaces the reader itself uses.

#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "desktop/SettingsDialog.h"
#include "search/SearchTab.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/Resource.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The roles of the controls a user works with; any other that takes the keyboard counts too.
bool isControl(const QAccessibleInterface* item)
{
    switch (item->role()) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Link:
    case QAccessible::PageTab:
        return true;
    default:
        return item->state().focusable;
    }
}

// Every visible control under `root` with the name a reader would speak, by its widget. The
// rows and tiles inside a list or a table are its own business, not walked.
// Found controls by their object names (the controls of this program all have one), with the
// names a reader speaks.
void walk(QAccessibleInterface* root, QList<std::pair<QString, QString>>& found,
          QStringList& unnamed)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || child->state().invisible)
            continue;
        // A widget that hands the keyboard to another (a tab control to its tab bar) is
        // reached as that other one.
        const auto* widget = qobject_cast<const QWidget*>(child->object());
        if (isControl(child) && !(widget && widget->focusProxy())) {
            const QString name = child->text(QAccessible::Name).trimmed();
            QObject* object = child->object();
            if (name.isEmpty())
                unnamed << (object ? object->objectName() : QString()) + u" ("_s +
                               QString::number(child->role(), 16) + u")"_s;
            found.append({object ? object->objectName() : QString(), name});
        }
        const QAccessible::Role role = child->role();
        if (role != QAccessible::List && role != QAccessible::Table && role != QAccessible::Tree)
            walk(child, found, unnamed);
    }
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkingFolderFixture> m_folder;

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<WorkingFolderFixture>();
        QVERIFY(m_folder->isValid());
    }

    void cleanupTestCase() { m_folder.reset(); }

    // In the window's language (the suite runs in English and in Chinese), every tab shown in
    // turn and the Settings dialog: no control without a name, and the Chinese window speaks
    // Chinese.
    void everyControlHasAName()
    {
        WindowFixture window;
        QVERIFY(window.start());
        TfmMain& w = window.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString code = w.context().LanguageCode;
        qInfo("language %s", qPrintable(code));

        QList<std::pair<QString, QString>> found;
        QStringList unnamed;
        for (int tab = 0; tab < w.pcMain->count(); ++tab) {
            w.pcMain->setCurrentIndex(tab);
            QTRY_VERIFY(w.pcMain->widget(tab)->isVisible());
            walk(QAccessible::queryAccessibleInterface(&w), found, unnamed);
        }
        w.ShowSettings();
        QVERIFY(w.settingsDialog());
        walk(QAccessible::queryAccessibleInterface(w.settingsDialog()), found, unnamed);
        w.settingsDialog()->close();
        QVERIFY2(unnamed.isEmpty(), qPrintable(code + u": "_s + unnamed.join(u", "_s)));

        // The controls that had no name of their own, and the ones that share their words.
        const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
        for (const char* control :
             {"edURL", "mLog", "dtpGet", "edFile", "dtpView", "btnBack", "btnImageViewer",
              "lvGallery", "edQS", "edFS", "btnQS", "btnFS", "sgResult", "stHome", "stDonate",
              "btnRepair", "btnCheck", "edFolder"}) {
            const auto named = std::find_if(found.cbegin(), found.cend(), [&](const auto& f) {
                return f.first == QLatin1String(control);
            });
            QVERIFY2(named != found.cend(), control);
            if (code == u"CHS"_s)
                QVERIFY2(named->second.contains(chinese),
                         qPrintable(QLatin1String(control) + u" says "_s + named->second));
        }
    }

    // The two search buttons say what each searches, and the grid's headings are there before
    // its tab has been shown.
    void searchControlsSayWhatTheySearch()
    {
        WindowFixture window;
        QVERIFY(window.start());
        TfmMain& w = window.window();
        w.context().LanguageCode = u"CHS"_s;
        ApplyLanguage(&w, u"CHS"_s);
        const auto nameOf = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(nameOf(w.tsSearch->btnQS), InterfaceText(u"CHS"_s, Msg::PhotoNameSearchName));
        QCOMPARE(nameOf(w.tsSearch->btnFS), InterfaceText(u"CHS"_s, Msg::FullTextSearchName));
        QVERIFY(nameOf(w.tsSearch->btnQS) != nameOf(w.tsSearch->btnFS));
        const QAbstractItemModel* model = w.tsSearch->sgResult->model();
        const int headings[] = {Msg::ColumnNumber, Msg::ColumnDate, Msg::ColumnTitle,
                                Msg::ColumnDescription, Msg::ColumnPhotoFile};
        for (int column = 0; column < 5; ++column)
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(),
                     MessageText(u"CHS"_s, headings[column]));
    }
};

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    TestAccessibleNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessiblenames.moc"
