// The texts a new working folder receives: both language files hold every caption and message
// the program looks up, in a form that survives the INI reader, and the page template and help
// pages are there and usable.

#include "base/IniFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

// What a text must look like where the program joins it to another piece without a separator.
enum class Join {
    Prefix,    // another text or a number follows directly: ends in a blank or full-width colon
    Suffix,    // follows a number directly: begins with a blank
    AccessKey, // a button or menu caption with its access key
};
Q_DECLARE_METATYPE(Join)

namespace {

// Caption keys: the application title and the Tags of both windows' controls.
const int InterfaceKeys[] = {30000, 32000, 32001, 32002, 32003, 32004, 32101, 32102, 32103,
                             32104, 32105, 32106, 32107, 32201, 32202, 32301, 32302, 33000,
                             33001, 33002, 33003, 34001, 34002, 35001, 35002, 35003, 61540,
                             61941, 32700, 32701, 32702, 32703, 32704, 32705, 32706, 32707,
                             32708, 32709, 32600, 32601, 32602, 32603, 32604, 32650};

// Every message number the program looks up, including the refused second copy (60106) and
// the unreadable day page (60404).
const int MessageKeys[] = {
    60001, 60002, 60003, 60004, 60005, 60006, 60101, 60102, 60103, 60104, 60105, 60106, 60107,
    60108, 60201, 60301, 60302, 60303, 60401, 60402, 60403, 60404, 60405, 60406, 60501, 60502,
    60601, 60602, 60603, 60604, 60701, 60702, 60703, 60801, 60802, 60803, 60804, 60901, 60902,
    61001, 61002, 61003, 61004, 61005, 61006, 61007, 61008, 61009, 61010, 61011, 61012, 61013,
    61014, 61015, 61016, 61017, 61018, 61019, 61101, 61102, 61103, 61104, 61105, 61201, 61301,
    61302, 61303, 61304, 61305, 61306, 61308, 61309, 61310, 61311, 61312, 61313, 61314, 61350,
    61351, 61352, 61353, 61354, 61355, 61356, 61357, 61358, 61359, 61360, 61361, 61362, 61363,
    61364, 61401, 61402, 61403, 61404, 61405, 61406, 61410, 61411, 61412, 61413, 61414, 61415,
    61420, 61421, 61440, 61441, 61442, 61443, 61501, 61502, 61503, 61504, 61510, 61511, 61512,
    61513, 61520, 61521, 61522, 61523, 61524, 61525, 61526, 61527, 61528, 61529, 61750, 61751,
    61780, 61781, 61782, 61783, 61784, 61785, 61786, 61787, 61788, 61789, 61790, 61791, 61792,
    61800, 61801, 61802, 61803, 61810, 61820, 61821, 61822, 61823, 61840, 61841, 61850, 61851,
    61852, 61853, 61870, 61871, 61900, 61901, 61902, 61903, 61940, 61942, 61943, 61944, 61945,
    61946, 61947, 61948, 61949, 61950, 61951, 61952, 61953, 61954, 61955, 61956, 61957, 61958,
    61959, 61960, 61961, 61962, 61963, 61964, 61965, 61966, 61967, 61968, 61969, 61970, 61971,
    61972, 61973, 61974, 61975, 61976, 61977, 61978, 61979, 61980, 61981, 61982, 62350, 62351,
    62400, 62401, 62402, 62403, 62404, 62405, 62406, 62407, 62408, 62409, 62410, 62411, 62412,
    62413, 62414, 62415, 62416, 62417, 62418, 62419, 62420, 62421, 62422, 62423, 62424, 62425,
    62426, 62427, 62428, 62000, 62001, 62002, 62003, 62004, 62200, 62201, 62202, 62203, 62204,
    62205, 62206, 62207, 62208, 62209, 62210, 62211, 62212, 62213, 62214, 62215, 62216, 62217,
    62218, 62219, 62220, 62221, 62222, 62223, 62224, 62225, 62226, 62227, 62228, 62229, 62230,
    62231, 62232, 62233, 62234, 62235, 62236, 62237, 62238, 62239, 62240, 62241, 62242, 62243,
    62244, 62245, 62246, 62247, 62248, 62249, 62250, 62251, 62252, 62253, 62254, 62255, 62300,
    62301, 62302, 62303, 62304, 62305, 62306, 62307, 62308, 62316, 62317, 62318, 62319, 62320,
    62321, 62322, 62323, 62324, 62325, 62326, 62327, 62328, 62329, 62330, 62331, 62050, 62051,
    62052, 62100, 62101, 62102, 62103, 62104, 62105, 62106, 62107};

const QStringList LanguageFiles = {u"language/enu.ini"_s, u"language/chs.ini"_s};

QString readText(const QString& file, const QString& section, int key)
{
    return ReadIniString(file, section, QString::number(key), u"E"_s);
}

} // namespace

class TestLanguageFiles : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyPresent_data();
    void everyKeyPresent();
    void joinedTexts_data();
    void joinedTexts();
    void startAndStopCaptionsDiffer();
    void searchButtonsHaveTheirOwnAccessKeys_data();
    void searchButtonsHaveTheirOwnAccessKeys();
    void setupFilesAreUtf8_data();
    void setupFilesAreUtf8();
    void templateShowsDay_data();
    void templateShowsDay();
};

void TestLanguageFiles::everyKeyPresent_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : LanguageFiles)
        QTest::newRow(qPrintable(file)) << file;
}

void TestLanguageFiles::everyKeyPresent()
{
    QFETCH(QString, file);
    WorkingFolderFixture folder;
    QVERIFY(QFileInfo::exists(file));

    QStringList missing;
    const auto check = [&](const QString& section, int key) {
        const QString text = readText(file, section, key);
        if (text == u"E"_s || text.trimmed().isEmpty())
            missing << section + u'/' + QString::number(key);
    };
    for (int key : InterfaceKeys)
        check(u"Interface"_s, key);
    for (int key : MessageKeys)
        check(u"Message"_s, key);
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing or empty: "_s + missing.join(u", "_s)));
}

void TestLanguageFiles::joinedTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("key");
    QTest::addColumn<Join>("join");

    const struct
    {
        const char* section;
        int key;
        Join join;
    } rules[] = {
        {"Message", 60201, Join::Prefix}, // status text, then the day's date
        {"Message", 60603, Join::Prefix}, // log: failed, then the reason
        {"Message", 60604, Join::Prefix}, // log: skipped, then the reason
        {"Message", 60406, Join::Prefix}, // log: a page's odd date, then the day recorded
        {"Message", 61001, Join::Prefix}, // status panel, then the workers' markers
        {"Message", 61008, Join::Prefix}, // "Queue", then the number of entries
        {"Message", 60901, Join::Suffix}, // the number of unfinished downloads, then the question
        {"Interface", 32106, Join::AccessKey}, {"Interface", 32107, Join::AccessKey},
        {"Interface", 32301, Join::AccessKey}, {"Interface", 32302, Join::AccessKey},
        {"Interface", 33003, Join::AccessKey}, {"Interface", 35003, Join::AccessKey},
        {"Interface", 61941, Join::AccessKey}, {"Message", 62318, Join::AccessKey},
        {"Message", 62319, Join::AccessKey},   {"Message", 62322, Join::AccessKey},
        {"Message", 62323, Join::AccessKey},
    };
    for (const QString& file : LanguageFiles) {
        for (const auto& rule : rules) {
            QTest::addRow("%s %d", qPrintable(file.section(u'/', -1)), rule.key)
                << file << QString::fromLatin1(rule.section) << rule.key << rule.join;
        }
    }
}

void TestLanguageFiles::joinedTexts()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(int, key);
    QFETCH(Join, join);
    WorkingFolderFixture folder;

    const QString text = readText(file, section, key);
    QVERIFY(text != u"E"_s);
    switch (join) {
    case Join::Prefix:
        QVERIFY2(text.endsWith(u' ') || text.endsWith(u'\uFF1A'), qPrintable(u'[' + text + u']'));
        break;
    case Join::Suffix:
        QVERIFY2(text.startsWith(u' '), qPrintable(u'[' + text + u']'));
        break;
    case Join::AccessKey: {
        const qsizetype amp = text.indexOf(u'&');
        QVERIFY2(amp >= 0 && amp + 1 < text.size() && text.at(amp + 1) != u'&' &&
                     !text.at(amp + 1).isSpace(),
                 qPrintable(text));
        break;
    }
    }
}

void TestLanguageFiles::startAndStopCaptionsDiffer()
{
    WorkingFolderFixture folder;
    for (const QString& file : LanguageFiles) {
        QVERIFY2(readText(file, u"Interface"_s, 32106) != readText(file, u"Interface"_s, 32107),
                 qPrintable(file));
    }
}

void TestLanguageFiles::searchButtonsHaveTheirOwnAccessKeys_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : LanguageFiles)
        QTest::newRow(qPrintable(file)) << file;
}

void TestLanguageFiles::searchButtonsHaveTheirOwnAccessKeys()
{
    // The quick and the full-text search sit side by side: one key each, or Alt+key only
    // moves the focus between them.
    QFETCH(QString, file);
    WorkingFolderFixture folder;
    const auto accessKey = [&](int key) {
        const QString text = readText(file, u"Interface"_s, key);
        const qsizetype amp = text.indexOf(u'&');
        return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toUpper() : QChar();
    };
    QVERIFY(!accessKey(35003).isNull());
    QVERIFY(accessKey(35003) != accessKey(61941));
}

void TestLanguageFiles::setupFilesAreUtf8_data()
{
    QTest::addColumn<QString>("file");
    for (const char* file :
         {"language/enu.ini", "language/chs.ini", "ENUhelp.html", "CHShelp.html", "pod.htt"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestLanguageFiles::setupFilesAreUtf8()
{
    QFETCH(QString, file);
    WorkingFolderFixture folder;
    const QByteArray bytes = ReadFileBytes(file);
    QVERIFY2(!bytes.isEmpty(), qPrintable(file));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    QVERIFY2(!decoder.hasError(), qPrintable(file + u" is not valid UTF-8"_s));
    if (file.endsWith(u".html"_s) || file.endsWith(u".htt"_s))
        QVERIFY(text.contains(u"<meta charset=\"utf-8\">"_s, Qt::CaseInsensitive));
}

void TestLanguageFiles::templateShowsDay_data()
{
    QTest::addColumn<QString>("needle");
    for (const char* placeholder :
         {"#TITLE#", "#DATE#", "#WHERE#", "#WHEN#", "#WHO#", "#DISC#", "#RELATED#"})
        QTest::newRow(placeholder) << QString::fromLatin1(placeholder);
    QTest::newRow("photo") << u"src=\"pod/pictures/normal/#FN#\""_s;
    QTest::newRow("wallpaper") << u"href=\"pod/pictures/lg_wallpaper/#FN#\""_s;
    QTest::newRow("previous") << u"#PRELINK#"_s;
    QTest::newRow("next") << u"#NEXTLINK#"_s;
    // The page's own words come from the language files.
    for (const char* label : {"#LANG#", "#LB_WHERE#", "#LB_WHEN#", "#LB_WHO#", "#LB_RELATED#",
                              "#LB_WALLPAPER#", "#LB_OPENWALLPAPER#", "#LB_NOPHOTO#"})
        QTest::newRow(label) << QString::fromLatin1(label);
}

void TestLanguageFiles::templateShowsDay()
{
    QFETCH(QString, needle);
    WorkingFolderFixture folder;
    const QString page = QString::fromUtf8(ReadFileBytes(u"pod.htt"_s));
    QVERIFY2(page.contains(needle), qPrintable(needle));
    // Scripts do not run in the viewer; the page must not depend on them.
    QVERIFY(!page.contains(u"<script"_s, Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
