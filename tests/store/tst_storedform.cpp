/*
 * Data-driven tests of the stored form of field text, each slot reading the rows of its `_data`
 * partner through QFETCH. The rows show the form: ASCII passes as is, while `'`, `"`, `#` and
 * every byte of a non-ASCII letter's UTF-8 become `#` and three decimal digits. `encode` checks
 * the exact stored text and that it is plain ASCII without quotes. `decode` covers short escapes
 * at the end and a dropped trailing `#`. `decodeRejects` expects a PodError for any malformed or
 * out-of-range escape, and `roundTrip` expects decoding an encoding to give the text back.
 */
#include "store/PodError.h"
#include "store/StoredForm.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_StoredForm : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void decodeRejects_data();
    void decodeRejects();
    void roundTrip_data();
    void roundTrip();
};

void tst_StoredForm::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << u"Sunset over <b>Lake</b> & hills"_s
                           << u"Sunset over <b>Lake</b> & hills"_s;
    // The `#` itself becomes #035, so the digit after it stays a plain `1` and is not read as part
    // of an escape.
    QTest::newRow("quotes and number sign") << u"Rock 'n' #1"_s << u"Rock #039n#039 #0351"_s;
    QTest::newRow("double quote") << u"<a href=\"x\">"_s << u"<a href=#034x#034>"_s;
    // Letters outside ASCII go as their UTF-8 bytes: e acute is C3 A9.
    QTest::newRow("accented") << u"Caf\u00e9"_s << u"Caf#195#169"_s;
    // U+9577 is E9 95 B7 in UTF-8, so its first byte is 233 and the other two are 149 and 183.
    QTest::newRow("byte 233") << u"\u9577"_s << u"#233#149#183"_s;
    QTest::newRow("CJK") << u"\u5317\u4eac"_s << u"#229#140#151#228#186#172"_s;
    QTest::newRow("empty") << QString() << QString();
}

void tst_StoredForm::encode()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const QString encoded = EncodeFieldText(text);
    QCOMPARE(encoded, stored);
    // Besides matching, the stored form has no character at or above 128 and no quote of either
    // kind.
    for (const QChar c : encoded)
        QVERIFY2(c.unicode() < 128 && c != u'"' && c != u'\'', qPrintable(encoded));
}

void tst_StoredForm::decode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("no escapes") << u"Rock n roll"_s << u"Rock n roll"_s;
    QTest::newRow("apostrophe") << u"Rock#039n roll"_s << u"Rock'n roll"_s;
    // A `#` with no digits after it at the end of the text is dropped, not kept.
    QTest::newRow("trailing # dropped") << u"Number #"_s << u"Number "_s;
    QTest::newRow("#9 at the end is a tab") << u"a#9"_s << u"a\t"_s;
    QTest::newRow("#65 at the end") << u"x#65"_s << u"xA"_s;
    // An escape takes exactly three digits when more follow: #065 gives `A` and the `1` after it
    // stays literal.
    QTest::newRow("three digits only") << u"#0651"_s << u"A1"_s;
    QTest::newRow("UTF-8 bytes") << u"Caf#195#169"_s << u"Caf\u00e9"_s;
    // Text beside the escapes keeps letters outside the basic plane intact.
    QTest::newRow("astral letter beside an escape") << u"\U0001F600 #0351"_s << u"\U0001F600 #1"_s;
    // A lone `#` decodes to an empty text.
    QTest::newRow("lone #") << u"#"_s << QString();
}

void tst_StoredForm::decode()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QCOMPARE(DecodeFieldText(stored), text);
}

void tst_StoredForm::decodeRejects_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("letters") << u"Rock#abc"_s;
    QTest::newRow("digit then letters") << u"#1ab"_s;
    QTest::newRow("sign") << u"#-12"_s;
    QTest::newRow("blank") << u"# 12"_s;
    // 256 does not fit in a byte, so it is rejected like the malformed rows above.
    QTest::newRow("above 255") << u"#256"_s;
    QTest::newRow("999") << u"x#999y"_s;
}

void tst_StoredForm::decodeRejects()
{
    QFETCH(QString, stored);
    QVERIFY_THROWS_EXCEPTION(PodError, DecodeFieldText(stored));
}

void tst_StoredForm::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup and quotes") << u"<span class=\"x\">It's #1 \u2013 \"really\"</span>"_s;
    QTest::newRow("accents") << u"\u00c9l\u00e8ve \u00e0 Z\u00fcrich, Se\u00f1or"_s;
    QTest::newRow("Chinese") << u"\u6545\u5bab\u7684\u96ea\u666f\uff08\u5317\u4eac\uff09"_s;
    QTest::newRow("Japanese and emoji") << u"\u5bcc\u58eb\u5c71 \U0001F5FB"_s;
    QTest::newRow("control characters") << u"line\r\nnext\ttab"_s;
}

void tst_StoredForm::roundTrip()
{
    QFETCH(QString, text);
    QCOMPARE(DecodeFieldText(EncodeFieldText(text)), text);
}

// Runs the suite without creating a QApplication.
QTEST_APPLESS_MAIN(tst_StoredForm)
#include "tst_storedform.moc"
