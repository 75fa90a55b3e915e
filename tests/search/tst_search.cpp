/*
 * Qt Test GUI tests for the search tab of the main window, run against a store filled once with
 * five days of texts. initTestCase creates the shared working folder and writes the rows in stored
 * form; init builds, shows and waits for a fresh window on the search tab before each test, and
 * cleanup destroys it, so no result, palette or flag carries over. Most tests type into the quick
 * or full search box, then check the grid's rows, the found-count line, the closed read connection
 * and the enabled controls. Others cover cell text conversion, header sorting, stripes and
 * contrast across palettes, and opening a day by double-click or Enter; a few point the window's
 * context at a folder of their own.
 */
#include "about/AboutTab.h"
#include "app/PodApplication.h"
#include "base/MessageIds.h"
#include "base/PlainCellText.h"
#include "get/GetTab.h"
#include "search/DaySearch.h"
#include "search/SearchResultModel.h"
#include "search/SearchTab.h"
#include "search/TResultCellDelegate.h"
#include "store/RecordStore.h"
#include "store/SearchIndex.h"
#include "store/StoredForm.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/PageAddress.h"
#include "view/ViewTab.h"
#include "widgets/ReadableColours.h"
#include "widgets/Resource.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Five days in ascending date order, the order every expected list below uses; Day2 and Day3 share
// the ISO prefix 2001-04-2, which the date search relies on.
const QDate Day1{2001, 3, 13};
const QDate Day2{2001, 4, 21};
const QDate Day3{2001, 4, 22};
const QDate Day4{2002, 1, 3};
const QDate Day5{2002, 5, 6};

// One recorded day: its date and the texts a search is expected to show for it.
struct Row
{
    QDate day;
    DayTexts plain; // as the page shows them; stored below in their stored form
};

// Each column holds words found in no other column, so each search names its column.
const QList<Row> Rows = {
    {Day1,
     {u"Harbour at dawn"_s,
      {},
      u"Lisbon"_s,
      u"Early spring"_s,
      u"Ana Silva"_s,
      u"Fishing boats leave"_s,
      QString(),
      u"harbour.jpg"_s}},
    {Day2,
     {u"Market day"_s,
      {},
      u"Café Central"_s,
      u"Noon"_s,
      u"Sean O'Brien"_s,
      u"A \"crowded\" square"_s,
      u"See also #12"_s,
      u"market_square.jpg"_s}},
    {Day3,
     {u"Bridge"_s,
      {},
      u"Porto"_s,
      u"Dusk"_s,
      u"Rui"_s,
      u"Lights on the river"_s,
      u"Night walk"_s,
      u"river's_edge.jpg"_s}},
    // Texts whose stored form differs from what the user reads, and wildcard characters.
    {Day4,
     {u"It\u2019s a café"_s,
      {},
      u"Kraków"_s,
      u"100% sure"_s,
      u"上海外滩"_s,
      u"Old_town walk"_s,
      QString(),
      u"photo20240103.jpg"_s}},
    {Day5, {u"KRAKOW by night"_s, {}, {}, {}, {}, {}, {}, u"night.jpg"_s}},
};

// Finds the Row for an expected date by linear scan; qFatal stops the whole run on a date missing
// from Rows instead of letting a comparison read a wrong row.
const Row& rowOf(const QDate& day)
{
    for (const Row& row : Rows) {
        if (row.day == day)
            return row;
    }
    // Reached only when no row matched; qFatal does not return.
    qFatal("no such day");
}

// Writes every Row into the store; runs once, from initTestCase, after the folder fixture exists.
void insertRows()
{
    StoreConnection connection;
    connection.open();
    for (const Row& row : Rows) {
        // A copy, so Rows keeps the plain texts the grid is later compared against.
        DayTexts stored = row.plain;
        // Six text fields are put in stored form; the photo name is written as given, which is why
        // the photo-name searches and the raw "#wall" name later behave as plain text.
        for (QString* text : {&stored.Title, &stored.Where, &stored.When, &stored.Who, &stored.Disc,
                              &stored.Related})
            *text = EncodeFieldText(*text);
        InsertDay(connection, stored, row.day);
    }
}

// Chooses the box (quick or full) and how it is submitted (button click or Return in the edit).
enum Trigger { QuickClick, QuickEnter, FullClick, FullEnter };

} // namespace

// Tests the search tab through the window's own widgets; the slots run in declaration order,
// framed by init and cleanup.
class TestSearch : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run and holds the store the rows were written to.
    std::unique_ptr<WorkingFolderFixture> m_folder;
    // Rebuilt by init for each test and destroyed by cleanup.
    std::unique_ptr<WindowFixture> m_window;

    // Fills the chosen edit and submits it; the tests that call this check the grid straight
    // after, so the result is expected to be in place when the click or key returns.
    void search(Trigger trigger, const QString& text)
    {
        SearchTab& w = *m_window->window().tsSearch;
        QLineEdit* edit = trigger == QuickClick || trigger == QuickEnter ? w.edQS : w.edFS;
        edit->setText(text);
        switch (trigger) {
        case QuickClick:
            w.btnQS->click();
            break;
        case FullClick:
            w.btnFS->click();
            break;
        case QuickEnter:
        case FullEnter:
            // The key goes to the edit itself, so Return handling of each box is what gets tested.
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        }
    }

    // Reads a cell through the grid's own model, so row numbers follow the order shown, after any
    // header sort.
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        const QTableView* grid = m_window->window().tsSearch->sgResult;
        return grid->model()->index(row, column).data(role).toString();
    }

    // The date text the grid is expected to show: the default locale with the picker's format.
    QString shownDate(const QDate& day) const
    {
        return QLocale().toString(day, PickerDateFormat(QLocale()));
    }

    // Double-clicks a cell in the grid's viewport coordinates, or an empty spot when the row does
    // not exist.
    void doubleClickCell(int row, int column)
    {
        QTableView* grid = m_window->window().tsSearch->sgResult;
        const QModelIndex index = grid->model()->index(row, column);
        // Without a row there, the click lands on the grid's empty area.
        const QRect cell = index.isValid() ? grid->visualRect(index) : QRect(4, 4, 8, 8);
        // An empty rectangle means the cell is scrolled out of view, so the click would miss it.
        QVERIFY(!cell.isEmpty());
        // A double-click arrives as a click followed by the second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

private slots:
    // Runs once before every test: one folder fixture and one insert of all rows.
    void initTestCase()
    {
        m_folder = std::make_unique<WorkingFolderFixture>();
        QVERIFY(m_folder->isValid());
        insertRows();
    }

    // Each test gets a new window, shown and exposed so mouse clicks, key clicks and grabs reach
    // real widgets.
    void init()
    {
        m_window = std::make_unique<WindowFixture>();
        // Tests that expect message boxes set this back to false before triggering them.
        m_window->boxes.warnEach = true;
        QVERIFY(m_window->start());
        m_window->window().pcMain->setCurrentWidget(m_window->window().tsSearch);
        m_window->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->window()));
    }

    // Dropping the window resets palette, result and flags before the next test.
    void cleanup() { m_window.reset(); }

    void cleanupTestCase() { m_folder.reset(); }

    // Switches away and back so the search tab is shown anew, then checks the five headings
    // against the message texts.
    void showingTheTabWritesTheHeadings()
    {
        TfmMain& w = m_window->window();
        w.pcMain->setCurrentWidget(w.tsGet);
        w.pcMain->setCurrentWidget(w.tsSearch);
        const int headings[] = {Msg::ColumnNumber, Msg::ColumnDate, Msg::ColumnTitle,
                                Msg::ColumnDescription, Msg::ColumnPhotoFile};
        QCOMPARE(w.tsSearch->sgResult->model()->columnCount(), 5);
        for (int column = 0; column < 5; ++column)
            QCOMPARE(w.tsSearch->sgResult->model()->headerData(column, Qt::Horizontal).toString(),
                     w.MessageText(headings[column]));
    }

    // Each row gives trigger, text and the days expected, in date order.
    void searches_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QDate>>("expected");

        const QList<QDate> all = {Day1, Day2, Day3, Day4, Day5};
        // Quick search looks only at photo names: "harbour" hits harbour.jpg of Day1.
        QTest::newRow("quick: part of a photo name")
            << int(QuickClick) << u"harbour"_s << QList<QDate>{Day1};
        QTest::newRow("quick: Enter, other case")
            << int(QuickEnter) << u"HARBOUR"_s << QList<QDate>{Day1};
        // An empty text lists all five days.
        QTest::newRow("quick: empty text lists every day") << int(QuickClick) << QString() << all;
        // "Lisbon" is Day1's where text, outside the photo name, so quick search finds nothing.
        QTest::newRow("quick: text of another column")
            << int(QuickClick) << u"Lisbon"_s << QList<QDate>{};
        // Only river's_edge.jpg has an apostrophe among the photo names; Day2's O'Brien is outside
        // them.
        QTest::newRow("quick: apostrophe in a photo name")
            << int(QuickEnter) << u"'"_s << QList<QDate>{Day3};
        QTest::newRow("full: title") << int(FullClick) << u"dawn"_s << QList<QDate>{Day1};
        // Full search covers the date as ISO text: "2001-04-2" matches 2001-04-21 and 2001-04-22.
        QTest::newRow("full: date") << int(FullEnter) << u"2001-04-2"_s << QList<QDate>{Day2, Day3};
        QTest::newRow("full: where") << int(FullClick) << u"Porto"_s << QList<QDate>{Day3};
        QTest::newRow("full: when") << int(FullClick) << u"Noon"_s << QList<QDate>{Day2};
        QTest::newRow("full: who") << int(FullClick) << u"Silva"_s << QList<QDate>{Day1};
        QTest::newRow("full: description") << int(FullClick) << u"Lights"_s << QList<QDate>{Day3};
        QTest::newRow("full: related") << int(FullClick) << u"Night walk"_s << QList<QDate>{Day3};
        // The underscore in market_square.jpg is matched as a plain character.
        QTest::newRow("full: photo name") << int(FullEnter) << u"market_sq"_s << QList<QDate>{Day2};
        QTest::newRow("full: empty text lists every day") << int(FullEnter) << QString() << all;
        // Matches "Café Central" of Day2 and "It’s a café" of Day4, so case is ignored.
        QTest::newRow("full: accented word")
            << int(FullClick) << u"Café"_s << QList<QDate>{Day2, Day4};
        QTest::newRow("full: apostrophe") << int(FullClick) << u"O'Brien"_s << QList<QDate>{Day2};
        QTest::newRow("full: double quotes")
            << int(FullClick) << u"\"crowded\""_s << QList<QDate>{Day2};
        QTest::newRow("full: number sign") << int(FullClick) << u"#12"_s << QList<QDate>{Day2};
        QTest::newRow("full: no result") << int(FullClick) << u"no such words"_s << QList<QDate>{};
        // What the user reads is searched, not the stored form: its digits are no text.
        QTest::newRow("full: digits of a stored letter")
            << int(FullClick) << u"28"_s << QList<QDate>{};
        QTest::newRow("full: code of an apostrophe")
            << int(FullClick) << u"039"_s << QList<QDate>{};
        // The typographic apostrophe matches only Day4's title.
        QTest::newRow("full: typographic apostrophe")
            << int(FullClick) << u"It\u2019s"_s << QList<QDate>{Day4};
        // Matches O'Brien of Day2 and river's_edge of Day3, but not Day4's typographic apostrophe.
        QTest::newRow("full: apostrophes") << int(FullClick) << u"'"_s << QList<QDate>{Day2, Day3};
        // Wildcards of LIKE stand for themselves.
        QTest::newRow("full: percent sign") << int(FullClick) << u"%"_s << QList<QDate>{Day4};
        // As a wildcard "_t" would match "boats" or "Central"; taken literally only "Old_town" of
        // Day4 matches.
        QTest::newRow("full: underscore") << int(FullClick) << u"_t"_s << QList<QDate>{Day4};
        // No text holds a backslash, so an escape character is searched literally and finds
        // nothing.
        QTest::newRow("full: backslash") << int(FullClick) << u"\\"_s << QList<QDate>{};
        // Were the backslash an escape, "\%" would find Day4's percent sign; the empty result
        // shows both characters are literal.
        QTest::newRow("full: backslash and percent sign")
            << int(FullClick) << u"\\%"_s << QList<QDate>{};
        // market_square.jpg and river's_edge.jpg have underscores; photo20240103.jpg has none.
        QTest::newRow("quick: underscores")
            << int(QuickClick) << u"_"_s << QList<QDate>{Day2, Day3};
        // As wildcards, 2024_1_3 would match "20240103" (2024, 0, 1, 0, 3); the empty result shows
        // they are literal.
        QTest::newRow("quick: underscore is no wildcard")
            << int(QuickClick) << u"2024_1_3"_s << QList<QDate>{};
        // Case and accents do not matter, and other scripts are found.
        QTest::newRow("full: without accents")
            << int(FullClick) << u"krakow"_s << QList<QDate>{Day4, Day5};
        QTest::newRow("full: capitals with accents")
            << int(FullEnter) << u"KRAKÓW"_s << QList<QDate>{Day4, Day5};
        QTest::newRow("full: accented capitals")
            << int(FullClick) << u"CAFÉ"_s << QList<QDate>{Day2, Day4};
        // A part of Day4's who text, found though it is not in Latin script.
        QTest::newRow("full: Chinese") << int(FullClick) << u"外滩"_s << QList<QDate>{Day4};
        // Quotes around the whole text search the words between them as one piece.
        QTest::newRow("full: quoted phrase")
            << int(FullClick) << u"\"Lights on the\""_s << QList<QDate>{Day3};
        // Blanks outside the quotes are dropped before the quotes are recognised; the phrase is
        // Day3's related text.
        QTest::newRow("full: quoted phrase, blanks around")
            << int(FullEnter) << u" \"night walk\" "_s << QList<QDate>{Day3};
        // Curly quotes act as straight ones around Day1's description start.
        QTest::newRow("full: typographic quotes")
            << int(FullClick) << u"\u201cFishing boats\u201d"_s << QList<QDate>{Day1};
        // The same words in another order match nothing, so a quoted text is not searched word by
        // word.
        QTest::newRow("full: quoted words in another order")
            << int(FullClick) << u"\"boats Fishing\""_s << QList<QDate>{};
        // Day2's description contains "crowded both with and without that quote, so the row is
        // found either way.
        QTest::newRow("full: quote at one end only")
            << int(FullClick) << u"\"crowded"_s << QList<QDate>{Day2};
        // An empty phrase finds nothing, unlike an empty text, which lists every day.
        QTest::newRow("full: two quotes alone") << int(FullClick) << u"\"\""_s << QList<QDate>{};
        // The quotes are removed and harbour.jpg of Day1 is matched.
        QTest::newRow("quick: quoted photo name")
            << int(QuickEnter) << u"\"harbour.jpg\""_s << QList<QDate>{Day1};
    }

    // Runs one search from searches_data and compares every shown cell with the plain texts of the
    // expected days.
    void searches()
    {
        QFETCH(int, trigger);
        QFETCH(QString, text);
        QFETCH(QList<QDate>, expected);
        TfmMain& w = m_window->window();

        search(Trigger(trigger), text);

        // The flag is set only when at least one row was found.
        QCOMPARE(w.tsSearch->HasSearchResult, !expected.isEmpty());
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), int(expected.size()));
        for (int k = 0; k < expected.size(); ++k) {
            const Row& row = rowOf(expected.at(k));
            // Column 0 is the 1-based rank.
            QCOMPARE(cell(k, 0), QString::number(k + 1));
            QCOMPARE(cell(k, 1), shownDate(row.day));
            // Title, description and photo name are compared in their plain form, not the stored
            // one.
            QCOMPARE(cell(k, 2), row.plain.Title);
            QCOMPARE(cell(k, 3), row.plain.Disc);
            QCOMPARE(cell(k, 4), row.plain.Photo);
        }
        // The line below the grid: how many were found, or that none matched.
        const int count = int(expected.size());
        // Zero picks NoDayFound, one OneDayFound, more DaysFound with the count filled in, e.g. 5
        // for an empty text.
        QCOMPARE(w.tsSearch->stFound->text(), count == 0 ? w.MessageText(Msg::NoDayFound)
                                              : count == 1
                                                  ? w.MessageText(Msg::OneDayFound)
                                                  : w.MessageText(Msg::DaysFound).arg(count));
        // Guards against message texts that are themselves empty, which would let the comparison
        // above pass unseen.
        QVERIFY(!w.tsSearch->stFound->text().isEmpty());
        // Clean-up: connection closed, every control usable again.
        QVERIFY(!w.tsSearch->ReadConnection.isOpen());
        // Every tab and search control must be enabled again after the search.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 w.pcMain, w.tsGet, w.tsView, w.tsAbout, w.tsSearch->btnQS, w.tsSearch->btnFS,
                 w.tsSearch->sgResult})
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    }

    // Sets a German default locale for the search, then compares with the View tab picker's
    // display format.
    void datesInThePickersForm()
    {
        // The texts' language may differ from the user's locale (a locale without a language
        // file reads the English one): the dates still take the form the pickers show.
        const QLocale textsLocale;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TfmMain& w = m_window->window();
        search(QuickClick, u"harbour"_s);
        const QString shown = cell(0, 1);
        // Restored before the comparison so a failure does not leave the German locale for later
        // tests.
        QLocale::setDefault(textsLocale);
        QCOMPARE(shown, Day1.toString(w.tsView->dtpView->displayFormat()));
    }

    void searchesTheWorkingFolderWhereverTheProcessIs()
    {
        // The days are read from the working folder the window's context names, also while
        // the process's current folder is another one.
        TfmMain& w = m_window->window();
        // The process moves to an empty temporary folder while the window keeps its context's
        // working folder.
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString folder = QDir::currentPath();
        // Restores the current folder on every return, a failed check included.
        const auto back = qScopeGuard([&folder] { QDir::setCurrent(folder); });
        QVERIFY(QDir::setCurrent(elsewhere.path()));

        search(FullEnter, QString());

        // No message box: the store was found.
        QCOMPARE(m_window->boxes.boxes.size(), 0);
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 5);
        // Nothing was written to the process's current folder.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    // A text over MaxSearchTextLength is refused with an information box and a cleared result; a
    // text of exactly that length is searched normally.
    void tooLongSearchTextIsRefused()
    {
        TfmMain& w = m_window->window();
        // The refusal box is expected, so boxes are only recorded.
        m_window->boxes.warnEach = false;
        // A prior result, so the refusal must visibly clear it.
        search(FullClick, u"dawn"_s);
        QVERIFY(w.tsSearch->HasSearchResult);
        // Far more apostrophes than any search, once enough to end the program.
        search(FullEnter, QString(13000, u'\''));
        // The message with the allowed length filled in, shown both in the box and below the grid.
        const QString message = w.MessageText(Msg::SearchTextTooLong).arg(MaxSearchTextLength);
        QCOMPARE(m_window->boxes.boxes.size(), 1);
        QCOMPARE(m_window->boxes.boxes.first().caption, w.MessageText(Msg::InformationCaption));
        QCOMPARE(m_window->boxes.boxes.first().text, message);
        QCOMPARE(w.tsSearch->stFound->text(), message);
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 0);
        QVERIFY(!w.tsSearch->HasSearchResult);
        // The longest text allowed is searched as any other, and the window goes on.
        search(FullClick, QString(MaxSearchTextLength, u'\''));
        QCOMPARE(m_window->boxes.boxes.size(), 1);
        QCOMPARE(w.tsSearch->stFound->text(), w.MessageText(Msg::NoDayFound));
        // The window still searches and stays open afterwards.
        search(FullClick, u"dawn"_s);
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 1);
        QVERIFY(w.isVisible());
    }

    // Three searches in a row: 5 rows, then 1, then 0, each replacing the previous rows.
    void laterSearchReplacesTheRows()
    {
        TfmMain& w = m_window->window();
        search(FullClick, QString());
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 5);

        search(QuickClick, u"harbour"_s);
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 1);
        QCOMPARE(cell(0, 4), u"harbour.jpg"_s);

        search(QuickClick, u"nothing"_s);
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 0);
        QVERIFY(!w.tsSearch->HasSearchResult);
    }

    // With the store file moved away, a search must throw and still leave the tab cleaned up.
    void failingSearchStillCleansUp()
    {
        TfmMain& w = m_window->window();
        // A relative path, so this relies on the working folder being the process's current
        // folder.
        QVERIFY(QFile::rename(u"pod.mdb"_s, u"pod.mdb.away"_s));
        bool raised = false;
        try {
            // Called directly so the std::exception it raises reaches this catch.
            w.tsSearch->SearchAndFill(SearchKind::FullText, u"x"_s);
        } catch (const std::exception&) {
            raised = true;
        }
        // Moved back before any check, so a failing check cannot leave the store missing for later
        // tests.
        QVERIFY(QFile::rename(u"pod.mdb.away"_s, u"pod.mdb"_s));
        QVERIFY(raised);
        QVERIFY(!w.tsSearch->HasSearchResult);
        QVERIFY(!w.tsSearch->ReadConnection.isOpen());
        QVERIFY(w.pcMain->isEnabled());
        QVERIFY(w.tsSearch->btnQS->isEnabled());
        QVERIFY(w.tsSearch->btnFS->isEnabled());
        QVERIFY(w.tsSearch->sgResult->isEnabled());
    }

    // Texts that cannot be decoded are reported in an error box while the rest of the window keeps
    // working.
    void storedTextsThatDoNotDecode()
    {
        TfmMain& w = m_window->window();
        // The boxes as "caption|text".
        BoxRecorder& recorder = m_window->boxes;
        // Error boxes are expected here, so they are only recorded.
        recorder.warnEach = false;
        const auto boxes = [&recorder] {
            QStringList shown;
            for (const RecordedBox& box : std::as_const(recorder.boxes))
                shown << box.caption + u'|' + box.text;
            return shown;
        };
        // A folder of its own: a photo name holding "#" and a description that is not in
        // stored form.
        WorkingFolderFixture folder;
        // The window works in the folder its context names.
        w.context().SetWorkingFolder(folder.path());
        {
            StoreConnection connection;
            connection.open();
            // Day1 has a photo name with "#" written as is; Day3's description "broken #zz text"
            // is the one that cannot be decoded.
            InsertDay(connection,
                      {u"t"_s, {}, {}, {}, {}, u"fine"_s, {}, u"20010421_photo.jpg#wall"_s}, Day1);
            InsertDay(connection, {u"t"_s, {}, {}, {}, {}, u"broken #zz text"_s, {}, u"b.jpg"_s},
                      Day3);
        }

        // The photo name is shown as it is stored, and the day opens in the View tab.
        search(QuickEnter, u"#wall"_s);
        // The "#" in the photo name must not raise any box.
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(u'\n')));
        QVERIFY(w.tsSearch->HasSearchResult);
        QCOMPARE(cell(0, 4), u"20010421_photo.jpg#wall"_s);
        // Double-clicking the photo cell opens Day1 in the View tab.
        doubleClickCell(0, 4);
        // Waits for the page to be written; on failure the message shows the file edit and any
        // boxes.
        QTRY_VERIFY2(QFile::exists(PageFileName(Day1)),
                     qPrintable(w.tsView->edFile->text() + u' ' + boxes().join(u'\n')));
        // The photo name stands between tags as element text, unchanged.
        QVERIFY(QString::fromUtf8(ReadFileBytes(PageFileName(Day1)))
                    .contains(u">20010421_photo.jpg#wall<"_s));
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(u'\n')));

        // A text that cannot be read back is reported and the program goes on.
        w.pcMain->setCurrentWidget(w.tsSearch);
        // Finds Day3, whose description cannot be decoded.
        search(FullEnter, u"broken"_s);
        QCOMPARE(boxes().size(), 1);
        // One error box whose text starts with the unreadable-text message and a CRLF, with
        // further detail after it.
        QVERIFY2(boxes()[0].startsWith(w.MessageText(Msg::ErrorCaption) + u'|' +
                                       w.MessageText(Msg::StoredTextUnreadable) + u"\r\n"_s),
                 qPrintable(boxes()[0]));
        // No result is kept, the connection is closed and the controls are enabled again.
        QVERIFY(!w.tsSearch->HasSearchResult);
        QCOMPARE(w.tsSearch->sgResult->model()->rowCount(), 0);
        QVERIFY(!w.tsSearch->ReadConnection.isOpen());
        for (QWidget* control :
             std::initializer_list<QWidget*>{w.pcMain, w.tsSearch->btnQS, w.tsSearch->btnFS})
            QVERIFY(control->isEnabled());
        // Quick search reaches Day3 through its photo name; the row still cannot be shown, adding
        // a second box.
        search(QuickEnter, u"b.jpg"_s);
        QCOMPARE(boxes().size(), 2); // the same row cannot be shown either
        // Matches only Day1's photo name, so no new box and a result is shown.
        search(QuickEnter, u"photo"_s);
        QCOMPARE(boxes().size(), 2);
        QVERIFY(w.tsSearch->HasSearchResult);
    }

    // HTML fragments and the one-line text PlainCellText must turn them into.
    void plainCellText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");

        // Tags go, with their attributes, entities included, and the enclosed words stay in place.
        QTest::newRow("link and bold")
            << u"See <a href=\"http://x/y?a=1&amp;b=2\">the <b>old</b> town</a>."_s
            << u"See the old town."_s;
        // Named, decimal and hexadecimal entities are decoded.
        QTest::newRow("entities")
            << u"Tom &amp; Jerry &lt;3 &quot;caf&eacute;&quot; &#233;&#x4E2D;"_s
            << u"Tom & Jerry <3 \"caf\u00e9\" \u00e9\u4e2d"_s;
        // CR, LF and tab become blanks, and a run such as "\n\n" collapses into one.
        QTest::newRow("line breaks and tabs")
            << u"first line\r\nsecond\tline\n\nthird"_s << u"first line second line third"_s;
        // Paragraph and break tags separate words with one blank instead of joining them.
        QTest::newRow("break and paragraph tags separate words")
            << u"<p>one</p><p>two<br>three<br/>four</p>"_s << u"one two three four"_s;
        // The line break and &nbsp; become blanks between CJK runs; the <i> tag is dropped.
        QTest::newRow("CJK with a line break")
            << u"\u957f\u57ce\n<i>\u5c71\u6d77\u5173</i>&nbsp;\u65e5\u51fa"_s
            << u"\u957f\u57ce \u5c71\u6d77\u5173 \u65e5\u51fa"_s;
        // Unknown entities, a malformed numeric one and a lone & or < are kept as written.
        QTest::newRow("a lone ampersand and less-than stay")
            << u"A & B < C &unknown; &#xZZ;"_s << u"A & B < C &unknown; &#xZZ;"_s;
        // Blanks from <br> and &nbsp; at the ends are trimmed.
        QTest::newRow("spaces at the ends go") << u"  <br> padded &nbsp;"_s << u"padded"_s;
        // Empty input gives empty output.
        QTest::newRow("empty") << QString() << QString();
    }

    void plainCellText()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QCOMPARE(PlainCellText(html), plain);
    }

    // Stored HTML shows on one line, long titles elide with the full text as tool-tip, and all
    // rows share one height.
    void gridShowsPlainTextOnOneLine()
    {
        TfmMain& w = m_window->window();
        WorkingFolderFixture folder;
        // The window works in the folder its context names.
        w.context().SetWorkingFolder(folder.path());
        // Thirty copies of a CJK word and a blank, far wider than the title column; its trailing
        // blank is trimmed in the cell.
        const QString longTitle = u"\u9ec4\u5c71\u7684\u4e91\u6d77 "_s.repeated(30);
        {
            StoreConnection connection;
            connection.open();
            InsertDay(connection,
                      {EncodeFieldText(longTitle),
                       {},
                       {},
                       {},
                       {},
                       EncodeFieldText(u"Line one<br>\nline &amp; <b>two</b>"_s),
                       {},
                       u"a.jpg"_s},
                      Day1);
            InsertDay(connection,
                      {u"Plain"_s, {}, {}, {}, {}, EncodeFieldText(u"short"_s), {}, u"b.jpg"_s},
                      Day2);
        }
        search(FullClick, QString());
        // The <br>, the newline, the entity and the bold tags become one line.
        QCOMPARE(cell(0, 3), u"Line one line & two"_s);
        QCOMPARE(cell(0, 2), longTitle.trimmed());
        // The full text is the tool-tip; the cell is too narrow for it and elides.
        QCOMPARE(cell(0, 2, Qt::ToolTipRole), longTitle.trimmed());
        QTableView* grid = w.tsSearch->sgResult;
        // The text is wider than the column, so the view must elide it.
        QVERIFY(grid->fontMetrics().horizontalAdvance(cell(0, 2)) > grid->columnWidth(2));
        // Every row has the same height, CJK or not, and a line of text fits it.
        QCOMPARE(grid->rowHeight(0), grid->rowHeight(1));
        QVERIFY(grid->rowHeight(0) >= grid->fontMetrics().height());
        // The user can resize the title column.
        QVERIFY(grid->horizontalHeader()->sectionResizeMode(2) == QHeaderView::Interactive);
    }

    // Expected ascending order of the three rows for each sortable column.
    void sortByHeaderClick_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<QDate>>("ascending");

        // The photo names sort as text: "harbour" < "market" < "river".
        QTest::newRow("date") << 1 << QList<QDate>{Day1, Day2, Day3};
        // harbour.jpg, market_square.jpg, river's_edge.jpg: Day1, Day2, Day3.
        QTest::newRow("photo") << 4 << QList<QDate>{Day1, Day2, Day3};
        // "Bridge" < "Harbour at dawn" < "Market day": Day3, Day1, Day2.
        QTest::newRow("title") << 2 << QList<QDate>{Day3, Day1, Day2};
    }

    void sortByHeaderClick()
    {
        QFETCH(int, column);
        QFETCH(QList<QDate>, ascending);
        TfmMain& w = m_window->window();
        QTableView* grid = w.tsSearch->sgResult;
        // The database's order first, then the header decides.
        search(QuickClick, u"r"_s);
        QCOMPARE(grid->model()->rowCount(), 3);

        // Dates in shown order, or an empty list when the No. column is not 1..n, which fails the
        // comparison below.
        auto shownOrder = [&] {
            QList<QDate> order;
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                // No. is the rank in the order shown.
                if (cell(row, 0) != QString::number(row + 1))
                    return QList<QDate>{};
                // Parses the shown date back with the same locale and format the grid used.
                order << QLocale().toDate(cell(row, 1), PickerDateFormat(QLocale()));
            }
            return order;
        };
        QHeaderView* header = grid->horizontalHeader();
        auto clickHeader = [&] {
            // Five pixels inside the section's left edge, halfway down the header.
            const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        const QList<QDate> descending(ascending.rbegin(), ascending.rend());
        // Two clicks toggle the order; each is checked against the indicator's order, so it does
        // not matter which one the first click gives.
        for (int click = 0; click < 2; ++click) {
            clickHeader();
            QCOMPARE(header->sortIndicatorSection(), column);
            QCOMPARE(shownOrder(),
                     header->sortIndicatorOrder() == Qt::AscendingOrder ? ascending : descending);
        }

        // The chosen day is the one in the clicked row, not in the search's row.
        const QDate top = shownOrder().constFirst();
        doubleClickCell(0, 1);
        QCOMPARE(w.pcMain->currentWidget(), w.tsView);
        QCOMPARE(w.tsView->dtpView->date(), top);
    }

    // Grabs the viewport after a full search and samples cell backgrounds.
    void stripedRows()
    {
        TfmMain& w = m_window->window();
        search(FullClick, QString());
        w.tsSearch->sgResult->setFocus();
        // Grabbed with focus on the grid, so the colours are those of the focused grid.
        const QImage image = w.tsSearch->sgResult->viewport()->grab().toImage();
        const QColor base = w.tsSearch->sgResult->palette().color(QPalette::Base);
        const QColor button = w.tsSearch->sgResult->palette().color(QPalette::Button);
        // A point near the right end of each photo cell, where no text is drawn.
        auto colourAt = [&](int row, int column) {
            const QRect cell =
                w.tsSearch->sgResult->visualRect(w.tsSearch->sgResult->model()->index(row, column));
            const QPoint point(cell.right() - 4, cell.center().y());
            return QColor(image.pixel(point * image.devicePixelRatio()));
        };
        // The No. cell of row 0 takes the Button colour; photo cells alternate, row 1 in
        // StripeColour, row 2 in Base.
        QCOMPARE(colourAt(0, 0), button);
        QCOMPARE(colourAt(1, 4), StripeColour(w.tsSearch->sgResult->palette()));
        QCOMPARE(colourAt(2, 4), base);
    }

    // Three dark palettes, with a dark, a light or no distinct stripe colour, and the
    // application's light palette.
    void rowsReadableInThePalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        // The desktop's palette as a dark theme gives it: light text on dark fields.
        QPalette dark;
        const QColor window(0x35, 0x35, 0x35);
        for (const auto& [role, colour] :
             {std::pair{QPalette::Window, window},
              std::pair{QPalette::Base, QColor(0x2a, 0x2a, 0x2a)},
              std::pair{QPalette::AlternateBase, QColor(0x42, 0x42, 0x42)},
              std::pair{QPalette::Text, QColor(Qt::white)},
              std::pair{QPalette::WindowText, QColor(Qt::white)},
              std::pair{QPalette::Button, window},
              std::pair{QPalette::ButtonText, QColor(Qt::white)},
              std::pair{QPalette::Highlight, QColor(0x2a, 0x82, 0xda)},
              std::pair{QPalette::HighlightedText, QColor(Qt::black)}})
            dark.setColor(role, colour);
        // Light text on dark fields, with a darker stripe colour.
        QTest::newRow("dark") << dark;
        // A theme that darkens the fields but leaves the stripe colour light.
        QPalette lightStripe = dark;
        // Light stripes under white text, a pairing that would not read if used as given.
        lightStripe.setColor(QPalette::AlternateBase, QColor(0xee, 0xee, 0xee));
        QTest::newRow("dark with a light stripe") << lightStripe;
        // Stripes no different from the fields.
        QPalette flat = dark;
        // Stripes equal to the fields, so the stripe colour must come from elsewhere.
        flat.setColor(QPalette::AlternateBase, dark.color(QPalette::Base));
        QTest::newRow("dark without a stripe colour") << flat;
        QTest::newRow("light") << QApplication::palette();
    }

    // Every row's text reads on its own background (the contrast the accessibility guidelines
    // ask of body text), measured on the grid's own rendering, and the rows are striped.
    void rowsReadableInThePalette()
    {
        QFETCH(QPalette, palette);
        TfmMain& w = m_window->window();
        // Set on the window so the grid inherits it before the search paints the rows.
        w.setPalette(palette);
        search(FullClick, QString());
        QTableView* grid = w.tsSearch->sgResult;
        grid->setFocus();
        // No selected or current row, so every row is drawn in its normal colours.
        grid->clearSelection();
        grid->setCurrentIndex(QModelIndex());
        const QImage image = grid->viewport()->grab().toImage();
        const auto pixel = [&](const QPoint& at) {
            // Scales logical points to image pixels; at a ratio of 2, (10, 5) reads (20, 10).
            return QColor(image.pixel(at * image.devicePixelRatio()));
        };
        QList<QColor> backgrounds;
        // Four rows, columns 1 to 4; the No. column is not measured.
        for (int row = 0; row < 4; ++row) {
            for (int column = 1; column < 5; ++column) {
                const QRect cell = grid->visualRect(grid->model()->index(row, column));
                // Beside the text, at the cell's right end, and the text's own strokes: the
                // pixel that stands out most from the cell.
                const QColor background = pixel(QPoint(cell.right() - 1, cell.center().y()));
                // 1.0 is the ratio of a colour with itself, the floor when a cell has no text.
                double best = 1.0;
                // Scans the first 37 pixel columns past a 3-pixel margin, where the text starts,
                // over the cell's height less its edges.
                for (int x = cell.left() + 3; x < cell.left() + 40; ++x) {
                    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
                        best = qMax(best, ContrastRatio(pixel(QPoint(x, y)), background));
                }
                QVERIFY2(
                    best >= ReadableContrast,
                    qPrintable(u"row %1 column %2: %3 on %4 is %5:1"_s.arg(row).arg(column).arg(
                        grid->model()->index(row, column).data().toString(), background.name(),
                        QString::number(best, 'f', 2))));
                // Photo column backgrounds of rows 0 to 3, kept for the stripe check.
                if (column == 4)
                    backgrounds << background;
            }
        }
        // Rows 0 and 2 share one background and rows 1 and 3 another, and the two differ.
        QVERIFY(backgrounds.at(0) != backgrounds.at(1));
        QCOMPARE(backgrounds.at(0), backgrounds.at(2));
        QCOMPARE(backgrounds.at(1), backgrounds.at(3));
    }

    void enterOpensTheDay_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Main Return key, then the keypad Enter with its modifier.
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Enter of the keypad")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }

    // Enter on a found day opens it as a double-click does, and the keyboard then walks the
    // recorded days from there.
    void enterOpensTheDay()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TfmMain& w = m_window->window();
        // Made active so the key clicks reach the focused widget.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        search(FullClick, QString());
        QTableView* grid = w.tsSearch->sgResult;
        grid->setFocus();
        // One step down, from the first row to the second, Day2.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 1);
        QTest::keyClick(grid, Qt::Key(key), modifiers);
        QCOMPARE(w.pcMain->currentWidget(), w.tsView);
        QCOMPARE(w.tsView->dtpView->date(), Day2);
        // Waits for the file edit to name Day2's page.
        QTRY_VERIFY(w.tsView->edFile->text().endsWith(PageFileName(Day2)));

        // Keys go to whatever holds focus after the switch to the View tab; Right moves to the
        // next recorded day, Day3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(w.tsView->dtpView->date(), Day3);
        // Two steps left from Day3: Day2, then Day1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(w.tsView->dtpView->date(), Day1);
        QTRY_VERIFY(w.tsView->edFile->text().endsWith(PageFileName(Day1)));
        // No message box was raised along the way.
        QVERIFY(m_window->boxes.boxes.isEmpty());
    }

    void doubleClick_data()
    {
        QTest::addColumn<QString>("text"); // null: no search before the double-click
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QDate>("opened"); // invalid: nothing opens

        // No search was run, so the grid has no row and the click lands on its empty area.
        QTest::newRow("before any search") << QString() << 0 << 1 << QDate();
        QTest::newRow("after an empty result") << u"no such words"_s << 0 << 1 << QDate();
        // Empty but not null, so a search is run and lists all five days.
        QTest::newRow("first row") << u""_s << 0 << 1 << Day1;
        // A cell other than the date opens the day too: row 2 is Day3.
        QTest::newRow("description cell of the third row") << u""_s << 2 << 3 << Day3;
    }

    void doubleClick()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QDate, opened);
        TfmMain& w = m_window->window();
        if (!text.isNull())
            search(FullClick, text);
        // Kept to show that a missed double-click leaves the picker alone.
        const QDate pickerBefore = w.tsView->dtpView->date();

        doubleClickCell(row, column);

        // Nothing opens: the search tab stays current and the picker keeps its date.
        if (!opened.isValid()) {
            QCOMPARE(w.pcMain->currentWidget(), w.tsSearch);
            QCOMPARE(w.tsView->dtpView->date(), pickerBefore);
            return;
        }
        QCOMPARE(w.pcMain->currentWidget(), w.tsView);
        QCOMPARE(w.tsView->dtpView->date(), opened);
        // The browser was sent to the day's page, which was rendered on its way in.
        const QString page = PageFileName(opened);
        // Waits for the browser's page path to end in the day's page name.
        QTRY_VERIFY2(w.tsView->edFile->text().endsWith(u"/"_s + page),
                     qPrintable(w.tsView->edFile->text()));
        // The page is found relative to the current folder.
        QVERIFY(QFile::exists(page));
        // Loading the page does not move the picker.
        QCOMPARE(w.tsView->dtpView->date(), opened);
    }

    // Far down a long result the grid reads its rows as they are scrolled to, and a
    // double-click on row 50,000 opens that row's day.
    void doubleClickFarDown()
    {
        TfmMain& w = m_window->window();
        WorkingFolderFixture folder;
        w.context().SetWorkingFolder(folder.path());
        // 60,000 days follow from Day1's date, one per day.
        const QDate first(2001, 3, 13);
        {
            StoreConnection connection;
            connection.open();
            // One transaction, so the 60,000 inserts are committed once instead of one by one.
            connection.database().transaction();
            QSqlQuery insert(connection.database());
            // Written straight into the table with plain texts and ISO dates, bypassing InsertDay.
            insert.prepare(u"insert into POD (Pod_Title, Pod_Date, Pod_Disc, Pod_Photo) "
                           u"values (?, ?, ?, ?)"_s);
            for (int k = 0; k < 60000; ++k) {
                const QString n = QString::number(k);
                for (const QString& value :
                     QStringList{u"Title "_s + n, first.addDays(k).toString(Qt::ISODate),
                                 u"Description of day "_s + n, u"p"_s + n + u".jpg"_s})
                    insert.addBindValue(value);
                QVERIFY(insert.exec());
            }
            QVERIFY(connection.database().commit());
        }
        // Run after the direct inserts and before searching them.
        QVERIFY(SyncSearchIndex(DefaultStorePath, {}));

        // "description" matches every row through "Description of day n", case ignored.
        search(FullEnter, u"description"_s);
        QTableView* grid = w.tsSearch->sgResult;
        QTRY_VERIFY(w.tsSearch->HasSearchResult);
        // Fewer rows than found are loaded at first.
        QVERIFY(grid->model()->rowCount() < 60000);
        // Scrolls to the bottom up to 2000 times, letting events run, until row 50,000 is loaded.
        for (int turn = 0; turn < 2000 && grid->model()->rowCount() <= 50000; ++turn) {
            grid->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QVERIFY(grid->model()->rowCount() > 50000);
        grid->scrollTo(grid->model()->index(50000, 1));
        // Row 50,000 holds Day1's date plus 50,000 days, in the picker's format.
        QCOMPARE(cell(50000, 1), first.addDays(50000).toString(w.tsView->dtpView->displayFormat()));
        doubleClickCell(50000, 1);
        QCOMPARE(w.pcMain->currentWidget(), w.tsView);
        QCOMPARE(w.tsView->dtpView->date(), first.addDays(50000));
    }
};

int main(int argc, char** argv)
{
    // Called before the QApplication is constructed.
    PodApplication::PrepareBrowser();
    QApplication app(argc, argv);
    TestSearch test;
    // Runs the slots in declaration order and returns the count of failed tests.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_search.moc"
