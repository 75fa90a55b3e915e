/*
 * Tests the localisation layer, driving it only through its public functions. It checks how a
 * locale maps to a three-letter language code, how the INI reader parses text, and which language
 * file a code reads, with no caching between calls. It also checks how ApplyLanguage captions a
 * widget tree from each object's Tag property, how Qt's own translations follow the chosen file,
 * and how dates and counted phrases are worded. Tests that touch files write them inside a
 * WorkingFolderFixture first and then call the function under test, so every call reads what is on
 * disk at that moment.
 */
#include "base/CountText.h"
#include "base/DateText.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/QtTranslations.h"
#include "store/PodError.h"
#include "support/TestSupport.h"
#include "widgets/Resource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stores the Interface key as the dynamic "Tag" property that ApplyLanguage reads, and returns the
// same pointer so a widget can be created, parented and tagged in one expression.
template <typename T> T* tagged(T* object, int tag)
{
    object->setProperty("Tag", tag);
    return object;
}

} // namespace

class tst_Language : public QObject
{
    Q_OBJECT

private slots:
    void languageCode_data();
    void languageCode();
    void iniRules_data();
    void iniRules();
    void iniFileMissing();
    void fileChoice_data();
    void fileChoice();
    void nothingIsCached();
    void applyLanguageByClass();
    void applyLanguageStopsAtUnknownClass();
    void qtTranslationsFollowTheLanguageFile_data();
    void qtTranslationsFollowTheLanguageFile();
    void datesInTheLanguageFilesLanguage_data();
    void datesInTheLanguageFilesLanguage();
    void countsInSingularAndPlural_data();
    void countsInSingularAndPlural();
};

// The C and POSIX locales count as US English. A locale with no mapping gives an empty code rather
// than a guess; fileChoice shows that an empty code then reads enu.ini.
void tst_Language::languageCode_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");
    QTest::newRow("US English") << u"en_US"_s << u"ENU"_s;
    QTest::newRow("C locale") << u"C"_s << u"ENU"_s;
    QTest::newRow("POSIX locale") << u"POSIX"_s << u"ENU"_s;
    QTest::newRow("British English") << u"en_GB"_s << u"ENG"_s;
    QTest::newRow("Simplified Chinese") << u"zh_CN"_s << u"CHS"_s;
    QTest::newRow("Traditional Chinese") << u"zh_TW"_s << u"CHT"_s;
    QTest::newRow("German") << u"de_DE"_s << u"DEU"_s;
    QTest::newRow("French") << u"fr_FR"_s << u"FRA"_s;
    QTest::newRow("Japanese") << u"ja_JP"_s << u"JPN"_s;
    QTest::newRow("unmapped") << u"sw_KE"_s << QString();
}

void tst_Language::languageCode()
{
    QFETCH(QString, locale);
    QFETCH(QString, code);
    QCOMPARE(LanguageCodeForLocale(QLocale(locale)), code);
}

void tst_Language::iniRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // One buffer serves most rows: CRLF and LF line ends, a comment line, padding around key and
    // value, both quote styles, an unmatched quote, '=' inside a value and an empty value.
    const QByteArray file = "; comment\r\n"
                            "[Interface]\r\n"
                            "30000=Title\r\n"
                            "  32001  =   padded value   \r\n"
                            "32002=\"  quoted keeps blanks \"\r\n"
                            "32003='single'\r\n"
                            "32004=\"unbalanced\r\n"
                            "32005=a=b\r\n"
                            "32006=\r\n"
                            "[Message]\n"
                            "60001=Fatal\n"
                            "60002 = Error\n";
    QTest::newRow("plain") << file << u"Interface"_s << u"30000"_s << u"Title"_s;
    QTest::newRow("blanks around key and value")
        << file << u"Interface"_s << u"32001"_s << u"padded value"_s;
    // Quotes are removed only as a matching pair, and the blanks inside them survive. With an
    // unmatched quote, as in the next row, the quote stays part of the value.
    QTest::newRow("double quotes dropped")
        << file << u"Interface"_s << u"32002"_s << u"  quoted keeps blanks "_s;
    QTest::newRow("single quotes dropped") << file << u"Interface"_s << u"32003"_s << u"single"_s;
    QTest::newRow("one quote kept") << file << u"Interface"_s << u"32004"_s << u"\"unbalanced"_s;
    QTest::newRow("= in value") << file << u"Interface"_s << u"32005"_s << u"a=b"_s;
    // A key with nothing after '=' yields an empty string, not the default "E", so callers can
    // tell empty from missing.
    QTest::newRow("empty value is not missing")
        << file << u"Interface"_s << u"32006"_s << QString();
    // Section names match without regard to case, and the [Message] lines with bare LF ends parse
    // the same as the CRLF ones.
    QTest::newRow("section name case") << file << u"MESSAGE"_s << u"60001"_s << u"Fatal"_s;
    QTest::newRow("LF line ends") << file << u"message"_s << u"60002"_s << u"Error"_s;
    // Lookups stay inside their section: key 30000 exists only under [Interface], so asking
    // [Message] for it returns the default.
    QTest::newRow("key in other section") << file << u"Message"_s << u"30000"_s << u"E"_s;
    QTest::newRow("missing key") << file << u"Interface"_s << u"39999"_s << u"E"_s;
    QTest::newRow("missing section") << file << u"Other"_s << u"30000"_s << u"E"_s;
    QTest::newRow("key name case")
        << QByteArray("[S]\nTitleKey=v\n") << u"s"_s << u"TITLEKEY"_s << u"v"_s;
    // A UTF-8 byte order mark before the first section must not stop that section from being
    // found.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Interface]\n30000=T\n")
                                     << u"Interface"_s << u"30000"_s << u"T"_s;
    QTest::newRow("UTF-8 text") << QByteArray("[M]\n1=\xE9\x94\x99\xE8\xAF\xAF\n") << u"M"_s
                                << u"1"_s << u"\u9519\u8bef"_s;
    const QByteArray longValue(3000, 'x');
    // Values are capped at 2047 characters: 3000 'x' give 2047. In the quoted row the quotes are
    // removed before the cut, so 3002 characters become 3000 and then 2047, with no quote left
    // over.
    QTest::newRow("cut to 2047") << QByteArray("[M]\n1=" + longValue + "\n") << u"M"_s << u"1"_s
                                 << QString(2047, u'x');
    QTest::newRow("cut after the quotes go")
        << QByteArray("[M]\n1=\"" + longValue + "\"\n") << u"M"_s << u"1"_s << QString(2047, u'x');
}

void tst_Language::iniRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // "E" is passed as the default so that any missing case shows up as a visible, distinct value.
    QCOMPARE(IniStringFromText(text, section, key, u"E"_s), value);
}

void tst_Language::iniFileMissing()
{
    WorkingFolderFixture folder(false);
    // A file that does not exist gives the default instead of an error. The same call succeeds
    // once the file is written.
    QCOMPARE(ReadIniString(u"none.ini"_s, u"Message"_s, u"1"_s, u"E"_s), u"E"_s);
    WriteTextFile(u"some.ini"_s, "[Message]\n1=one\n");
    QCOMPARE(ReadIniString(u"some.ini"_s, u"Message"_s, u"1"_s, u"E"_s), u"one"_s);
}

// The rows show that the choice is made per file, not per key. When the code's own file exists it
// is used alone, so message 2 gives "E" even though enu.ini has it. enu.ini is read only when the
// code has no file of its own, when the code is empty, or when the code is ENU.
void tst_Language::fileChoice_data()
{
    QTest::addColumn<QString>("chsFileName"); // "" when the folder holds no Chinese file
    QTest::addColumn<bool>("enuPresent");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message1");
    QTest::addColumn<QString>("message2");
    // message 1 is in both files, message 2 only in enu.ini.
    QTest::newRow("own file") << u"chs.ini"_s << true << u"CHS"_s << u"chs one"_s << u"E"_s;
    // The code's file is found however its name is cased, e.g. CHS.INI for code CHS.
    QTest::newRow("own file, upper-case name")
        << u"CHS.INI"_s << true << u"CHS"_s << u"chs one"_s << u"E"_s;
    QTest::newRow("own file missing")
        << QString() << true << u"CHS"_s << u"enu one"_s << u"enu two"_s;
    QTest::newRow("unmapped locale")
        << u"chs.ini"_s << true << QString() << u"enu one"_s << u"enu two"_s;
    QTest::newRow("US English") << u"chs.ini"_s << true << u"ENU"_s << u"enu one"_s << u"enu two"_s;
    QTest::newRow("own file alone") << u"chs.ini"_s << false << u"CHS"_s << u"chs one"_s << u"E"_s;
    QTest::newRow("no file at all") << QString() << false << u"CHS"_s << u"E"_s << u"E"_s;
}

void tst_Language::fileChoice()
{
    QFETCH(QString, chsFileName);
    QFETCH(bool, enuPresent);
    QFETCH(QString, code);
    QFETCH(QString, message1);
    QFETCH(QString, message2);

    WorkingFolderFixture folder(false);
    // The folder is created even when no file is written, so the "no file at all" row tests an
    // empty language folder.
    QDir().mkpath(u"language"_s);
    if (enuPresent)
        WriteTextFile(u"language/enu.ini"_s, "[Message]\n1=enu one\n2=enu two\n");
    if (!chsFileName.isEmpty())
        WriteTextFile(u"language/"_s + chsFileName, "[Message]\n1=chs one\n");

    QCOMPARE(MessageText(code, 1), message1);
    QCOMPARE(MessageText(code, 2), message2);
}

// Each MessageText call reads the disk afresh. Creating chs.ini, rewriting it and removing it all
// take effect on the very next call, and removal falls back to enu.ini.
void tst_Language::nothingIsCached()
{
    WorkingFolderFixture folder(false);
    WriteTextFile(u"language/enu.ini"_s, "[Message]\n1=enu\n");
    QCOMPARE(MessageText(u"CHS"_s, 1), u"enu"_s);
    WriteTextFile(u"language/chs.ini"_s, "[Message]\n1=first\n");
    QCOMPARE(MessageText(u"CHS"_s, 1), u"first"_s);
    WriteTextFile(u"language/chs.ini"_s, "[Message]\n1=second\n");
    QCOMPARE(MessageText(u"CHS"_s, 1), u"second"_s);
    QFile::remove(u"language/chs.ini"_s);
    QCOMPARE(MessageText(u"CHS"_s, 1), u"enu"_s);
}

// ApplyLanguage looks up each Tag in [Interface] and captions each object in its own way: the
// window title, a tab's text from its page's Tag, button and label text, and QAction text. A Tag
// that is negative, 0 or absent leaves the designed text alone. A positive Tag with no key gets
// the default "E".
void tst_Language::applyLanguageByClass()
{
    WorkingFolderFixture folder(false);
    WriteTextFile(u"language/enu.ini"_s, "[Interface]\n30000=App title\n500=Window\n501=Tab one\n"
                                         "502=Button\n503=Static\n504=Check\n505=Menu item\n"
                                         "506=&Label\n");
    QWidget form;
    form.setProperty("Tag", 500);
    auto* tabs = new QTabWidget(&form);
    auto* page = tagged(new QWidget, 501);
    tabs->addTab(page, u"designed tab"_s);
    tabs->addTab(new QWidget, u"untagged tab"_s);
    auto* button = tagged(new QPushButton(u"designed"_s, page), 502);
    auto* staticText = tagged(new QLabel(u"designed"_s, page), 503);
    auto* check = tagged(new QCheckBox(u"designed"_s, &form), 504);
    auto* action = tagged(new QAction(u"designed"_s, &form), 505);
    auto* label = tagged(new QLabel(u"designed"_s, &form), 506);
    auto* untagged = new QLabel(u"designed"_s, &form);
    auto* negative = tagged(new QLabel(u"designed"_s, &form), -3);
    auto* edit = new QLineEdit(u"designed"_s, &form); // not captioned, Tag 0
    auto* unknownKey = tagged(new QPushButton(u"designed"_s, &form), 599);

    ApplyLanguage(&form, u"ENU"_s);

    // The application title is read from key 30000 during ApplyLanguage.
    QCOMPARE(ApplicationTitle(), u"App title"_s);
    QCOMPARE(form.windowTitle(), u"Window"_s);
    QCOMPARE(tabs->tabText(0), u"Tab one"_s);
    QCOMPARE(tabs->tabText(1), u"untagged tab"_s);
    QCOMPARE(button->text(), u"Button"_s);
    QCOMPARE(staticText->text(), u"Static"_s);
    QCOMPARE(check->text(), u"Check"_s);
    QCOMPARE(action->text(), u"Menu item"_s);
    // The '&' marking an access key is passed through unchanged.
    QCOMPARE(label->text(), u"&Label"_s);
    QCOMPARE(untagged->text(), u"designed"_s);
    QCOMPARE(negative->text(), u"designed"_s);
    QCOMPARE(edit->text(), u"designed"_s);
    QCOMPARE(unknownKey->text(), u"E"_s);

    // The title follows the file at every call.
    WriteTextFile(u"language/enu.ini"_s, "[Interface]\n30000=New title\n");
    ApplyLanguage(&form, u"ENU"_s);
    QCOMPARE(ApplicationTitle(), u"New title"_s);
    QCOMPARE(button->text(), u"E"_s);
}

// A QLineEdit with a positive Tag makes ApplyLanguage throw PodError. Children captioned before it
// keep their new text and those after it are left as designed, so captioning follows child order
// and stops at that point.
void tst_Language::applyLanguageStopsAtUnknownClass()
{
    WorkingFolderFixture folder(false);
    WriteTextFile(u"language/enu.ini"_s, "[Interface]\n1=one\n2=two\n3=three\n");
    QWidget form;
    auto* before = tagged(new QLabel(u"designed"_s, &form), 1);
    auto* edit = tagged(new QLineEdit(u"designed"_s, &form), 2);
    auto* after = tagged(new QLabel(u"designed"_s, &form), 3);

    try {
        ApplyLanguage(&form, u"ENU"_s);
        QFAIL("a tagged edit box must stop the captioning");
    } catch (const PodError& e) {
        QCOMPARE(e.message(), u"Incomplete language INI file"_s);
    }
    QCOMPARE(before->text(), u"one"_s);
    QCOMPARE(edit->text(), u"designed"_s);
    QCOMPARE(after->text(), u"designed"_s);
}

void tst_Language::qtTranslationsFollowTheLanguageFile_data()
{
    // A non-empty "before" installs that code first, which checks that a later install replaces
    // the earlier translations.
    QTest::addColumn<QString>("before"); // the code loaded first ("" none)
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("chsFile");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("Chinese file") << QString() << u"CHS"_s << true << true;
    QTest::newRow("Chinese without its file") << QString() << u"CHS"_s << false << false;
    QTest::newRow("English after Chinese") << u"CHS"_s << u"ENU"_s << true << false;
    QTest::newRow("unmapped after Chinese") << u"CHS"_s << QString() << true << false;
}

void tst_Language::qtTranslationsFollowTheLanguageFile()
{
    QFETCH(QString, before);
    QFETCH(QString, code);
    QFETCH(bool, chsFile);
    QFETCH(bool, chinese);

    WorkingFolderFixture folder(false);
    WriteTextFile(u"language/enu.ini"_s, "[Message]\n1=one\n");
    if (chsFile)
        WriteTextFile(u"language/chs.ini"_s, "[Message]\n1=one\n");
    if (!before.isEmpty())
        QVERIFY(InstallQtTranslations(before));
    // The return value is true only when Chinese translations end up installed. That needs code
    // CHS and an existing chs.ini; ENU or an empty code after CHS returns false and drops the
    // Chinese ones.
    QCOMPARE(InstallQtTranslations(code), chinese);

    // A standard button of Qt's own speaks the language file's language.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    const QString yes = box.button(QMessageBox::Yes)->text();
    const QString no = box.button(QMessageBox::No)->text();
    if (chinese) {
        QVERIFY2(yes.contains(u"是"_s), qPrintable(yes));
        QVERIFY2(no.contains(u"否"_s), qPrintable(no));
    } else {
        QCOMPARE(yes, u"&Yes"_s);
        QCOMPARE(no, u"&No"_s);
    }
}

// Selects which of the three date formatters a row checks against its expected text.
enum class DateKind { DayPage, Full, MonthHeading };

void tst_Language::datesInTheLanguageFilesLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<DateKind>("kind");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");

    const QDate jan31(2002, 1, 31), feb1(2002, 2, 1);
    // English: as the publisher writes a day page's date (its style shows it in capitals).
    QTest::newRow("enu page") << u"ENU"_s << DateKind::DayPage << jan31 << u"January 31, 2002"_s;
    QTest::newRow("enu full") << u"ENU"_s << DateKind::Full << feb1
                              << u"Friday, February 1, 2002"_s;
    QTest::newRow("enu month") << u"ENU"_s << DateKind::MonthHeading << jan31 << u"January 2002"_s;
    // Chinese: year first, with the characters for year, month and day.
    QTest::newRow("chs page") << u"CHS"_s << DateKind::DayPage << jan31 << u"2002年1月31日"_s;
    QTest::newRow("chs full") << u"CHS"_s << DateKind::Full << feb1 << u"2002年2月1日 星期五"_s;
    QTest::newRow("chs month") << u"CHS"_s << DateKind::MonthHeading << jan31 << u"2002年1月"_s;
    // A code without a language file of its own reads English, so its dates are English too.
    QTest::newRow("no code") << QString() << DateKind::MonthHeading << feb1 << u"February 2002"_s;
}

void tst_Language::datesInTheLanguageFilesLanguage()
{
    QFETCH(QString, code);
    QFETCH(DateKind, kind);
    QFETCH(QDate, day);
    QFETCH(QString, text);
    // The locale comes from the language code, not from the system, so dates match the language
    // file; an empty code gives an English locale.
    const QLocale locale = LanguageLocale(code);
    switch (kind) {
    case DateKind::DayPage:
        QCOMPARE(DayPageDateText(locale, day), text);
        break;
    case DateKind::Full:
        QCOMPARE(FullDateText(locale, day), text);
        break;
    case DateKind::MonthHeading:
        QCOMPARE(MonthHeadingText(locale, day), text);
        break;
    }
}

// CountText receives both a singular and a plural message id. English rows show the singular form
// only for 1, while 0 and 2 use the plural.
void tst_Language::countsInSingularAndPlural_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("retried");
    QTest::addColumn<QString>("toFetch");

    const QString fetchEn =
        u" next time the program starts? Or keep the program running to fetch "_s;
    QTest::newRow("enu 0") << u"ENU"_s << 0 << u"0 failed downloads queued again."_s
                           << u"0 photo files are still to be fetched. Fetch them"_s + fetchEn +
                                  u"them now."_s;
    QTest::newRow("enu 1") << u"ENU"_s << 1 << u"1 failed download queued again."_s
                           << u"1 photo file is still to be fetched. Fetch it"_s + fetchEn +
                                  u"it now."_s;
    QTest::newRow("enu 2") << u"ENU"_s << 2 << u"2 failed downloads queued again."_s
                           << u"2 photo files are still to be fetched. Fetch them"_s + fetchEn +
                                  u"them now."_s;
    // Chinese has one form, with its measure word.
    const QString fetchZh =
        u"个照片文件尚未下载。下次启动时再下载吗？也可以让程序继续运行，现在就下载。"_s;
    // Chinese rows are generated in a loop because every count uses the same form, differing only
    // in the number inserted.
    for (int count : {0, 1, 2})
        QTest::addRow("chs %d", count)
            << u"CHS"_s << count << u"已将 %1 个失败的下载重新加入队列。"_s.arg(count)
            << u"还有 "_s + QString::number(count) + u' ' + fetchZh;
}

void tst_Language::countsInSingularAndPlural()
{
    QFETCH(QString, code);
    QFETCH(int, count);
    QFETCH(QString, retried);
    QFETCH(QString, toFetch);
    // No language file is written here, so the expected texts depend on the files the fixture's
    // folder already holds.
    WorkingFolderFixture folder;
    PodContext context;
    // The context's LanguageCode decides which language file CountText reads.
    context.LanguageCode = code;
    QCOMPARE(CountText(context, count, Msg::RetryQueuedOne, Msg::RetryQueued), retried);
    QCOMPARE(CountText(context, count, Msg::StillToFetchOne, Msg::StillToFetchMany), toFetch);
}

// QTEST_MAIN creates a full QApplication, which the widget and message-box tests need.
QTEST_MAIN(tst_Language)
#include "tst_language.moc"
