/*
 * Checks how day pages are written. FillPageTemplate fills placeholders line by line.
 * PageDateFromAddress turns a page address back into a date. WriteDayPage reads a day and its
 * neighbours from the record store, fills the template file and writes the day's page. Each
 * WriteDayPage test works in a fresh WorkingFolderFixture and records rows through InsertDay on
 * its own StoreConnection. It then hands WriteDayPage a new, unopened connection and checks both
 * the written file and that the connection is closed afterwards. Texts go into the store in their
 * encoded form, so the tests also show which fields the writer decodes, escapes or writes as
 * stored.
 */
#include "base/DateText.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/TestSupport.h"
#include "view/DayPage.h"
#include "view/PageAddress.h"
#include "view/PageTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A row as the harvest records it: every text in its stored form.
DayTexts storedDay(const QString& title, const QString& who = u"who"_s,
                   const QString& photo = u"photo.jpg"_s)
{
    // Every text except the photo name goes through EncodeFieldText. The photo stays raw, which
    // titleIsTextAndPhotoNameAsStored relies on. Disc carries markup so tests can see it reach the
    // page unescaped, unlike the title.
    DayTexts t;
    t.Title = EncodeFieldText(title);
    t.Where = EncodeFieldText(u"where"_s);
    t.When = EncodeFieldText(u"when"_s);
    t.Who = EncodeFieldText(who);
    t.Disc = EncodeFieldText(u"<b>disc</b>"_s);
    t.Related = EncodeFieldText(u"related"_s);
    t.Photo = photo;
    return t;
}

// Each day's title is its ISO date, e.g. 2001-04-21, so the rows stay distinguishable. The
// connection ends with this function, before the test gives WriteDayPage a connection of its own.
void insertDays(const QList<QDate>& days)
{
    StoreConnection connection;
    connection.open();
    for (const QDate& day : days)
        InsertDay(connection, storedDay(day.toString(Qt::ISODate)), day);
}

// Pages are read back as UTF-8, so decoded non-ASCII texts compare as QString.
QString renderedPage(const QDate& day)
{
    return QString::fromUtf8(ReadFileBytes(PageFileName(day)));
}

// Pairs of placeholder and replacement bytes. #PRE# and #NEXT# hold bare page names, as the
// neighbourLinks rows expect WriteDayPage to produce.
const QList<TemplateField> sampleFields = {
    {"#TITLE#", "Title #WHO#"},
    {"#DATE#", "March 13, 2001"},
    {"#PRE#", "POD20010313.HTM"},
    {"#NEXT#", "POD20010421.HTM"},
    {"#WHERE#", "W"},
    {"#WHEN#", "N"},
    {"#WHO#", "Who #TITLE#"},
    {"#DISC#", "D"},
    {"#RELATED#", "R"},
    {"#FN#", "f.jpg"},
};

} // namespace

// QtTest runs these slots in declaration order. Each _data slot supplies the rows for the slot of
// the same name without the suffix.
class tst_DayPage : public QObject
{
    Q_OBJECT

private slots:
    void fillTemplate_data();
    void fillTemplate();
    void pageDateFromAddress_data();
    void pageDateFromAddress();
    void neighbourLinks_data();
    void neighbourLinks();
    void neighbourRangeWithTooManyRows();
    void rendersDecodedTextsAndDate();
    void titleIsTextAndPhotoNameAsStored();
    void unrecordedDayWritesNothing();
    void labelsAreEscapedForWhereTheyGo();
    void failures_data();
    void failures();
    void textsThatFeedOnThemselves();
    void overlongPageShowsWithoutTexts();
};

// Every output line ends in CR LF whatever break the input used, and a last line without a break
// gets one. Only an empty template yields no bytes. Placeholders match in upper case only.
void tst_DayPage::fillTemplate_data()
{
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QByteArray>("page");

    QTest::newRow("empty template") << QByteArray() << QByteArray();
    QTest::newRow("last line without break") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF and LF lines") << QByteArray("a\r\n\nb\n") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("one empty line") << QByteArray("\n") << QByteArray("\r\n");
    QTest::newRow("twice in a line") << QByteArray("#FN#|#FN#") << QByteArray("f.jpg|f.jpg\r\n");
    QTest::newRow("lower case stays")
        << QByteArray("#title# #Fn#") << QByteArray("#title# #Fn#\r\n");
    // The values hold placeholders (the title's #WHO#, the who's #TITLE#): what is put in
    // is never filled again.
    QTest::newRow("values are not filled")
        << QByteArray("#TITLE#|#WHO#") << QByteArray("Title #WHO#|Who #TITLE#\r\n");
    // #TITLE# is consumed first, so the WHO# after it has no opening number sign left and is
    // copied as text.
    QTest::newRow("overlapping placeholders")
        << QByteArray("#TITLE#WHO#") << QByteArray("Title #WHO#WHO#\r\n");
    // The first number sign starts no known placeholder, so it is copied and matching resumes at
    // the second, which begins #FN#.
    QTest::newRow("a number sign before") << QByteArray("##FN#") << QByteArray("#f.jpg\r\n");
    QTest::newRow("each line on its own")
        << QByteArray("<a href=\"#PRE#\">\n#DATE#</a>")
        << QByteArray("<a href=\"POD20010313.HTM\">\r\nMarch 13, 2001</a>\r\n");
    // Bytes outside ASCII, including one that is not valid UTF-8, are copied unchanged: the fill
    // works on bytes, not on decoded text.
    QTest::newRow("bytes pass through")
        << QByteArray("\xe5\x9b\xbe #WHERE#\xff") << QByteArray("\xe5\x9b\xbe W\xff\r\n");
    // A space inside the name, or a missing closing sign, leaves the text exactly as written.
    QTest::newRow("broken placeholder")
        << QByteArray("#WHE RE# #WHEN") << QByteArray("#WHE RE# #WHEN\r\n");
}

void tst_DayPage::fillTemplate()
{
    QFETCH(QByteArray, templateText);
    QFETCH(QByteArray, page);
    // Compares raw bytes, so every CR LF must match too.
    QCOMPARE(FillPageTemplate(templateText, sampleFields), page);
}

// Only the last path segment is read. The eight digits that follow a three-letter prefix name the
// day, whichever letters the prefix has; the XYZ row also shows that no extension is needed.
void tst_DayPage::pageDateFromAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QDate>("day"); // invalid: refused

    QTest::newRow("file url") << u"file:///tmp/work/POD20010313.HTM"_s << QDate(2001, 3, 13);
    QTest::newRow("windows path") << u"C:\\photos\\POD20011231.HTM"_s << QDate(2001, 12, 31);
    QTest::newRow("prefix not checked") << u"file:///w/XYZ20020401"_s << QDate(2002, 4, 1);
    QTest::newRow("about:blank") << u"about:blank"_s << QDate();
    QTest::newRow("mailto") << u"mailto:someone@example.org"_s << QDate();
    // Digits that form no calendar date, here 30 February, are refused like any other malformed
    // address.
    QTest::newRow("impossible date") << u"file:///w/POD20010230.HTM"_s << QDate();
    QTest::newRow("too short") << u"file:///w/POD2001"_s << QDate();
    // Only plain digits count: a '-' or '+' among the eight characters refuses the address.
    QTest::newRow("sign in number") << u"file:///w/POD2001-3+1.HTM"_s << QDate();
    // The date must be in the last segment, so a dated folder with another name under it is
    // refused.
    QTest::newRow("folder holds a date") << u"file:///w/POD20010313.HTM/x"_s << QDate();
}

void tst_DayPage::pageDateFromAddress()
{
    QFETCH(QString, address);
    QFETCH(QDate, day);
    // An invalid expected date means the row must throw PodError rather than return a value.
    if (day.isValid())
        QCOMPARE(PageDateFromAddress(address), day);
    else
        QVERIFY_THROWS_EXCEPTION(PodError, PageDateFromAddress(address));
}

// A neighbour is the recorded calendar day just before or after, and 13 March and 21 April count
// as each other's neighbours across the archive's gap. Where a neighbour is missing, the link
// names the day's own page.
void tst_DayPage::neighbourLinks_data()
{
    QTest::addColumn<QList<QDate>>("recorded");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("links"); // "#PRE# #NEXT#"

    const QDate mar13(2001, 3, 13), apr21(2001, 4, 21), apr22(2001, 4, 22), apr23(2001, 4, 23);
    QTest::newRow("both neighbours")
        << QList<QDate>{apr21, apr22, apr23} << apr22 << u"POD20010421.HTM POD20010423.HTM"_s;
    QTest::newRow("no neighbour") << QList<QDate>{apr22} << apr22
                                  << u"POD20010422.HTM POD20010422.HTM"_s;
    // 25 April is recorded but is two days from 23 April, so it does not count as next even though
    // it is the nearest recorded day.
    QTest::newRow("only adjacent days count") << QList<QDate>{apr21, apr23, QDate(2001, 4, 25)}
                                              << apr23 << u"POD20010423.HTM POD20010423.HTM"_s;
    QTest::newRow("only the next")
        << QList<QDate>{apr22, apr23} << apr22 << u"POD20010422.HTM POD20010423.HTM"_s;
    QTest::newRow("only the previous")
        << QList<QDate>{apr21, apr22} << apr22 << u"POD20010421.HTM POD20010422.HTM"_s;
    QTest::newRow("13 March to 21 April")
        << QList<QDate>{mar13, apr21} << mar13 << u"POD20010313.HTM POD20010421.HTM"_s;
    QTest::newRow("21 April back to 13 March")
        << QList<QDate>{mar13, apr21, apr22} << apr21 << u"POD20010313.HTM POD20010422.HTM"_s;
    // With 12 and 13 March recorded, 13 March's previous link is 12 March. Its next link is its
    // own page because 21 April is absent.
    QTest::newRow("12 March is no neighbour of 13 March")
        << QList<QDate>{QDate(2001, 3, 12), mar13} << mar13 << u"POD20010312.HTM POD20010313.HTM"_s;
    // The neighbour across a month end is found by date, not by day number.
    QTest::newRow("across a month") << QList<QDate>{QDate(2001, 4, 30), QDate(2001, 5, 1)}
                                    << QDate(2001, 5, 1) << u"POD20010430.HTM POD20010501.HTM"_s;
}

void tst_DayPage::neighbourLinks()
{
    QFETCH(QList<QDate>, recorded);
    QFETCH(QDate, day);
    QFETCH(QString, links);

    // The template's first line uses the bare names and its second the whole-anchor placeholders,
    // so one page checks both.
    WorkingFolderFixture folder;
    // A template of old with the pages' names, and one with whole links.
    WriteTextFile(u"pod.htt"_s, "#PRE# #NEXT#\n#PRELINK#|#NEXTLINK#");
    insertDays(recorded);
    StoreConnection connection;
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, day));
    // Where the old template names the day itself, there is no link at all.
    const QStringList targets = links.split(u' ');
    const QString own = PageFileName(day);
    // The expected anchors are built from the expected names: a name equal to the day's own page
    // gives an empty anchor. For example, with only 22 April recorded, both anchors are empty and
    // the second line is just '|'.
    const QString previous = targets[0] == own ? QString()
                                               : u"<a class=\"pre\" href=\""_s + targets[0] +
                                                     u"\">&#8592; Previous day</a>"_s;
    const QString next = targets[1] == own ? QString()
                                           : u"<a class=\"next\" href=\""_s + targets[1] +
                                                 u"\">Next day &#8594;</a>"_s;
    // Both template lines end in CR LF, and the connection WriteDayPage opened must be closed
    // again after the write.
    QCOMPARE(renderedPage(day), links + u"\r\n"_s + previous + u'|' + next + u"\r\n"_s);
    QVERIFY(!connection.isOpen());
}

void tst_DayPage::neighbourRangeWithTooManyRows()
{
    // Rows inside the archive's gap put four rows between 12 March and 21 April.
    WorkingFolderFixture folder;
    insertDays({QDate(2001, 3, 13), QDate(2001, 3, 20), QDate(2001, 4, 1), QDate(2001, 4, 21)});
    StoreConnection connection;
    try {
        // WriteDayPage opens the connection itself. The failure surfaces as PodError carrying the
        // store's query message, and it leaves the connection closed and no page behind.
        WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 3, 13));
        QFAIL("no error");
    } catch (const PodError& e) {
        QCOMPARE(e.message(), u"Query Database Error!"_s);
    }
    QVERIFY(!connection.isOpen());
    QVERIFY(!QFile::exists(u"POD20010313.HTM"_s));
}

void tst_DayPage::rendersDecodedTextsAndDate()
{
    WorkingFolderFixture folder;
    // Title and date sit in the title element, and the other texts and the photo name on the
    // following template lines.
    WriteTextFile(u"pod.htt"_s, "<title>#TITLE#</title>\n#DATE#|#WHERE#|#WHEN#|#WHO#|#DISC#|"
                                "#RELATED#\n<img src=\"pod/pictures/normal/#FN#\">");
    {
        StoreConnection connection;
        connection.open();
        // The title mixes an apostrophe, a number sign, double quotes and non-ASCII text, so the
        // page shows which of them get escaped.
        InsertDay(connection, storedDay(u"Rock 'n' #1 \"café\" 富士山"_s, u"Ann"_s, u"rock.jpg"_s),
                  QDate(2001, 3, 13));
    }
    // A stale page of the day is replaced.
    WriteTextFile(u"POD20010313.HTM"_s, QByteArray(5000, 'x'));

    // The date comes from the date value, whatever the regional form (M/d/yy here would read
    // back as 1901).
    StoreConnection connection;
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 3, 13)));
    // Only the double quotes become &quot;. Exact equality also shows that none of the 5000 stale
    // bytes survive behind the shorter new page.
    QCOMPARE(renderedPage(QDate(2001, 3, 13)),
             u"<title>Rock 'n' #1 &quot;café&quot; 富士山</title>\r\n"
             "March 13, 2001|where|when|Ann|<b>disc</b>|related\r\n"
             "<img src=\"pod/pictures/normal/rock.jpg\">\r\n"_s);

    // In a Chinese interface the date is written as its readers write it.
    PageLabels chinese;
    // Only dateLocale is set, so only the date's form changes; for CHS it is written with year,
    // month and day marks.
    chinese.dateLocale = LanguageLocale(u"CHS"_s);
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 3, 13), chinese));
    QVERIFY2(renderedPage(QDate(2001, 3, 13)).contains(u"\r\n2001年3月13日|where|"_s),
             qPrintable(renderedPage(QDate(2001, 3, 13))));
}

void tst_DayPage::titleIsTextAndPhotoNameAsStored()
{
    WorkingFolderFixture folder;
    // The title appears twice and each copy is escaped as text, while the who text keeps its
    // markup.
    WriteTextFile(u"pod.htt"_s, "<title>#TITLE#</title><h1>#TITLE#</h1>#WHO#|#FN#");
    {
        StoreConnection connection;
        connection.open();
        // The photo file name holds what the stored form would take for escapes.
        InsertDay(connection,
                  storedDay(u"<b>Bold</b> & <i>co</i>"_s, u"<i>Ann</i>"_s, u"pic#123.jpg#wall"_s),
                  QDate(2001, 3, 13));
    }
    StoreConnection connection;
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 3, 13)));
    // The title's markup becomes entities. The who text and the photo name, #123 and #wall
    // included, are written exactly as stored.
    const QString title = u"&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;i&gt;co&lt;/i&gt;"_s;
    QCOMPARE(renderedPage(QDate(2001, 3, 13)), u"<title>"_s + title + u"</title><h1>"_s + title +
                                                   u"</h1><i>Ann</i>|pic#123.jpg#wall\r\n"_s);
}

void tst_DayPage::unrecordedDayWritesNothing()
{
    WorkingFolderFixture folder;
    insertDays({QDate(2001, 4, 21), QDate(2001, 4, 23)});
    StoreConnection connection;
    // 22 April has recorded neighbours on both sides but no row of its own, so WriteDayPage
    // returns false instead of throwing.
    QVERIFY(!WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 4, 22)));
    QVERIFY(!QFile::exists(u"POD20010422.HTM"_s));
    QVERIFY(!connection.isOpen());
}

void tst_DayPage::labelsAreEscapedForWhereTheyGo()
{
    WorkingFolderFixture folder;
    // Three contexts that need different escaping: an HTML attribute, a CSS string and HTML text.
    WriteTextFile(u"pod.htt"_s,
                  "<html lang=\"#LANG#\">\n.where::before { content: \"#LB_WHERE#\"; }\n"
                  "#PRELINK#|#LB_WALLPAPER#|#PRE#");
    insertDays({QDate(2001, 4, 21), QDate(2001, 4, 22)});
    PageLabels labels;
    labels.language = u"zh-CN"_s;
    // The quote, less-than sign and backslash test CSS escaping. The other two labels test HTML
    // escaping.
    labels.where = u"\u5730\u70b9 \"<x>\" \\"_s;
    labels.previousDay = u"\u524d\u4e00\u5929 <&>"_s;
    labels.largeWallpaper = u"\u58c1\u7eb8 & co"_s;
    StoreConnection connection;
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 4, 22), labels));
    // In the CSS string a double quote gains a backslash, '<' becomes the hex escape 3c followed
    // by a space, '>' stays and a backslash is doubled. In HTML text '<', '&' and '>' become
    // entities. #PRE# still holds the bare page name.
    QCOMPARE(
        renderedPage(QDate(2001, 4, 22)),
        u"<html lang=\"zh-CN\">\r\n"
        ".where::before { content: \"\u5730\u70b9 \\\"\\3c x>\\\" \\\\\"; }\r\n"
        "<a class=\"pre\" href=\"POD20010421.HTM\">&#8592; \u524d\u4e00\u5929 &lt;&amp;&gt;</a>|"
        "\u58c1\u7eb8 &amp; co|POD20010421.HTM\r\n"_s);
}

void tst_DayPage::failures_data()
{
    // Each row breaks one input. Every row must end in PodError with the connection closed again.
    QTest::addColumn<QString>("fault");
    QTest::newRow("template missing") << u"template"_s;
    QTest::newRow("page cannot be created") << u"page"_s;
    QTest::newRow("malformed escape") << u"escape"_s;
    QTest::newRow("malformed escape in a neighbour") << u"neighbour"_s;
    QTest::newRow("database missing") << u"database"_s;
}

void tst_DayPage::failures()
{
    QFETCH(QString, fault);
    WorkingFolderFixture folder;
    insertDays({QDate(2001, 4, 22), QDate(2001, 4, 23)});
    // The successful removes show that the fixture provides pod.htt and pod.mdb before each fault
    // is applied.
    if (fault == u"template"_s)
        QVERIFY(QFile::remove(u"pod.htt"_s));
    if (fault == u"page"_s)
        QVERIFY(QDir().mkdir(u"POD20010422.HTM"_s));
    if (fault == u"database"_s)
        QVERIFY(QFile::remove(u"pod.mdb"_s));
    if (fault == u"escape"_s || fault == u"neighbour"_s) {
        StoreConnection connection;
        connection.open();
        QSqlQuery query(connection.database());
        // '#abc' is written directly, bypassing EncodeFieldText, so the stored form cannot be
        // decoded. Putting it in 23 April shows that a bad row of the next day also fails the
        // write.
        QVERIFY(query.prepare(u"update POD set Pod_Who = '#abc' where Pod_Date = ?"_s));
        query.addBindValue(fault == u"escape"_s ? u"2001-04-22"_s : u"2001-04-23"_s);
        QVERIFY(query.exec());
    }

    StoreConnection connection;
    QVERIFY_THROWS_EXCEPTION(PodError, WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 4, 22)));
    QVERIFY(!connection.isOpen());
    // For the folder fault the name exists as a directory, so the absence check would not hold
    // there.
    if (fault != u"page"_s)
        QVERIFY(!QFile::exists(u"POD20010422.HTM"_s));
}

void tst_DayPage::textsThatFeedOnThemselves()
{
    WorkingFolderFixture folder;
    // Placeholders are filled in the order TITLE, WHERE, WHEN, WHO, DISC, RELATED, and each value
    // names placeholders that come later.
    WriteTextFile(u"pod.htt"_s, "<h1>#TITLE#</h1>#WHERE#|#WHEN#|#WHO#|#DISC#|#RELATED#");
    {
        // Each text names the ones filled after it, eight times over.
        DayTexts t = storedDay(u"#WHERE#"_s.repeated(8), u"#DISC#"_s.repeated(8));
        t.Where = EncodeFieldText(u"#WHEN#"_s.repeated(8));
        t.When = EncodeFieldText(u"#WHO#"_s.repeated(8));
        t.Disc = EncodeFieldText(u"#RELATED#"_s.repeated(8));
        // The last text carries markup, 100 times over, so refilling the earlier values would
        // multiply it many times in the page.
        t.Related = EncodeFieldText(u"<b>fed</b> "_s.repeated(100));
        StoreConnection connection;
        connection.open();
        InsertDay(connection, t, QDate(2001, 3, 13));
    }
    StoreConnection connection;
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 3, 13)));
    // Every text shows as written, once.
    QCOMPARE(renderedPage(QDate(2001, 3, 13)),
             u"<h1>"_s + u"#WHERE#"_s.repeated(8) + u"</h1>"_s + u"#WHEN#"_s.repeated(8) + u'|' +
                 u"#WHO#"_s.repeated(8) + u'|' + u"#DISC#"_s.repeated(8) + u'|' +
                 u"#RELATED#"_s.repeated(8) + u'|' + u"<b>fed</b> "_s.repeated(100) + u"\r\n"_s);
}

void tst_DayPage::overlongPageShowsWithoutTexts()
{
    WorkingFolderFixture folder;
    WriteTextFile(u"pod.htt"_s, "<title>#TITLE#</title>\n#DATE#|#WHERE#|#DISC#|#FN#");
    // A title of 600,000 "<" goes in escaped, 2.4 MB: over the bound.
    insertDays({QDate(2001, 4, 21)});
    {
        StoreConnection connection;
        connection.open();
        // 600,000 '<' become 600,000 '&lt;', which is 2,400,000 bytes. Divided by 1,048,576 and
        // rounded to one decimal, that gives the 2.3 the %1 shows below.
        InsertDay(connection, storedDay(QString(600000, u'<')), QDate(2001, 4, 22));
    }
    PageLabels labels;
    // The label is escaped like the other HTML labels, so <here> becomes &lt;here&gt;.
    labels.textsTooLong = u"Too long: %1 MB <here>"_s;
    StoreConnection connection;
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 4, 22), labels));
    // The date and the photo stay; the texts go, and the line says why.
    QCOMPARE(renderedPage(QDate(2001, 4, 22)),
             u"<title></title>\r\nApril 22, 2001||<p class=\"too-long\">Too long: 2.3 MB "
             "&lt;here&gt;</p>|photo.jpg\r\n"_s);
    // The cut page must come out under MaxDayPageBytes.
    QVERIFY(QFileInfo(PageFileName(QDate(2001, 4, 22))).size() < MaxDayPageBytes);
    // A day within the bound is shown whole.
    QVERIFY(WriteDayPage(connection, u"pod.htt"_s, QDate(2001, 4, 21), labels));
    // With its ordinary texts, 21 April keeps the where text, the disc markup and the photo name.
    QVERIFY(renderedPage(QDate(2001, 4, 21)).contains(u"|where|<b>disc</b>|photo.jpg"_s));
}

QTEST_GUILESS_MAIN(tst_DayPage)
#include "tst_daypage.moc"
