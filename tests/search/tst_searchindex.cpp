#include "base/SearchIndexBuilder.h"
#include "search/DaySearch.h"
#include "search/SearchResultModel.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/SearchIndex.h"
#include "store/StoredForm.h"
#include "store/TextMatchFunction.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Plain texts (stored below in their stored form unless `raw`) that put the folding and the
// literal characters to work; each row has words of its own.
struct StoreRow
{
    DayTexts texts;
    bool raw = false; // stored as given, not encoded
};

DayTexts day(const QString& title, const QString& where, const QString& disc, const QString& photo,
             const QString& related = {})
{
    return DayTexts{title, {}, where, u"When"_s, u"Who"_s, disc, related, photo};
}

const QList<StoreRow> VariedRows = {
    {day(u"Harbour at dawn"_s, u"Lisbon"_s, u"Fishing boats leave"_s, u"harbour.jpg"_s)},
    {day(u"São Miguel"_s, u"Açores"_s, u"Crater lakes, \"green\" & blue"_s, u"sao_miguel.jpg"_s)},
    {day(u"杭州西湖"_s, u"杭州"_s, u"西湖的春天 <b>spring</b>"_s, u"hangzhou.jpg"_s)},
    {day(u"It wasn't me"_s, u"Kraków"_s, u"100% sure, 50_50 odds"_s, u"odds_50.jpg"_s)},
    {day(u"Back\\slash"_s, u"ＦＵＬＬ width"_s, u"Straße in Łódź, Œuvre"_s, u"back.jpg"_s)},
    {day(u"KRAKOW by night"_s, u"#12 square"_s, u"<a href=\"x\">link</a> ok"_s, u"night.jpg"_s)},
    {day(u"Smile 😀 day"_s, u"Ωmega"_s, u"a  b   c"_s, u"smile.jpg"_s, u"see 西湖"_s)},
    // Stored as the page gave it, not in stored form: "#zz" does not read back.
    {{u"broken #zz title"_s, {}, u"x"_s, u"y"_s, u"z"_s, u"unreadable"_s, {}, u"broken.jpg"_s},
     true},
    // A "#" that reads as a stored byte in a column the result list does not show.
    {{u"Plain"_s, {}, u"caf#195#169"_s, {}, {}, u"desc"_s, {}, u"plain.jpg"_s}, true},
};

void fillStore(const QList<StoreRow>& rows, QDate first = QDate(2001, 3, 13))
{
    StoreConnection connection;
    connection.open();
    QDate date = first;
    for (const StoreRow& row : rows) {
        DayTexts stored = row.texts;
        if (!row.raw) {
            for (QString* text : {&stored.Title, &stored.Where, &stored.When, &stored.Who,
                                  &stored.Disc, &stored.Related})
                *text = EncodeFieldText(*text);
        }
        InsertDay(connection, stored, date);
        date = date.addDays(1);
    }
}

// The outcome of a search: the days found, or the message of the error that ended it.
using Outcome = std::variant<QList<FoundDay>, QString>;

Outcome scanned(SearchKind kind, const QString& text)
{
    StoreConnection connection;
    connection.open();
    try {
        return FindDays(connection, kind, text);
    } catch (const PodError& e) {
        return e.message();
    }
}

Outcome indexed(SearchKind kind, const QString& text, bool* answered)
{
    StoreConnection connection;
    connection.open();
    try {
        const auto rows = FindDayRowsIndexed(connection, kind, text);
        *answered = rows.has_value();
        return rows ? ReadFoundDays(connection, *rows) : QList<FoundDay>();
    } catch (const PodError& e) {
        *answered = true;
        return e.message();
    }
}

QString integrity()
{
    StoreConnection connection;
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"pragma integrity_check"_s) || !query.next())
        return u"no answer"_s;
    return query.value(0).toString();
}

qint64 count(const QString& table)
{
    StoreConnection connection;
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"select count(*) from "_s + table) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Many plain rows written straight into table POD, as an older version would have left them.
void fillPlainRows(int days)
{
    StoreConnection connection;
    connection.open();
    QSqlQuery(connection.database()).exec(u"BEGIN"_s);
    QSqlQuery insert(connection.database());
    insert.prepare(u"insert into POD values (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    QDate date(2001, 3, 13);
    for (int k = 0; k < days; ++k, date = date.addDays(1)) {
        const QString n = QString::number(k);
        for (const QString& value :
             QStringList{u"Title "_s + n, date.toString(Qt::ISODate), u"Place "_s + n, u"When"_s,
                         u"Who"_s, u"Description of day "_s + n + u" caf#195#169"_s, QString(),
                         u"p"_s + n + u".jpg"_s})
            insert.addBindValue(value);
        insert.exec();
    }
    QSqlQuery(connection.database()).exec(u"COMMIT"_s);
}

} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<WorkingFolderFixture>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup()
    {
        ForgetSearchIndexInStep(DefaultStorePath);
        m_folder.reset();
    }

    void sameResultsAsTheScan_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QStringList texts = {u"harbour"_s,
                                   u"HARBOUR AT"_s,
                                   u"sao"_s,
                                   u"são miguel"_s,
                                   u"SÃO"_s,
                                   u"acores"_s,
                                   u"\"green\""_s,
                                   u"green"_s,
                                   u"杭州"_s,
                                   u"西湖"_s,
                                   u"杭"_s,
                                   u"西湖的"_s,
                                   u"wasn't"_s,
                                   u"wasn"_s,
                                   u"'"_s,
                                   u"krakow"_s,
                                   u"100%"_s,
                                   u"%"_s,
                                   u"_"_s,
                                   u"50_50"_s,
                                   u"\\"_s,
                                   u"k\\s"_s,
                                   u"back\\s"_s,
                                   u"full"_s,
                                   u"ｆｕｌｌ w"_s,
                                   u"strasse"_s,
                                   u"lodz"_s,
                                   u"oeuvre"_s,
                                   u"#12"_s,
                                   u"#"_s,
                                   u"<b>"_s,
                                   u"href=\"x\""_s,
                                   u"😀"_s,
                                   u"😀 d"_s,
                                   u"a  b"_s,
                                   u"   "_s,
                                   u"ωmega"_s,
                                   u"2001-03"_s,
                                   u"03-1"_s,
                                   u".jpg"_s,
                                   u"jpg"_s,
                                   u"zz"_s,
                                   u"#zz"_s,
                                   u"unreadable"_s,
                                   u"café"_s,
                                   u"caf"_s,
                                   u"no such word"_s,
                                   u"q"_s,
                                   u""_s,
                                   u"a"_s,
                                   u"mi"_s,
                                   u"*"_s,
                                   u"\"\""_s,
                                   u"OR"_s,
                                   u"near"_s};
        for (const QString& text : texts) {
            for (const SearchKind kind : {SearchKind::FullText, SearchKind::PhotoName}) {
                const QString name = (kind == SearchKind::FullText ? u"full: "_s : u"photo: "_s) +
                                     u'[' + text + u']';
                QTest::newRow(name.toUtf8().constData()) << int(kind) << text;
            }
        }
    }

    // The index gives exactly the scan's days in the scan's order, and the same error where a
    // found day's texts do not read back; short texts included, no row decoded.
    void sameResultsAsTheScan()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        fillStore(VariedRows);
        QVERIFY(SyncSearchIndex(DefaultStorePath, {}));
        {
            // Short texts are compared by the store's own match function, not by instr.
            StoreConnection connection;
            connection.open();
            QVERIFY(HasTextMatchFunction(connection.database()));
        }
        bool answered = false;
        const Outcome viaIndex = indexed(SearchKind(kind), text, &answered);
        QVERIFY(answered);
        const Outcome viaScan = scanned(SearchKind(kind), text);
        QCOMPARE(viaIndex.index(), viaScan.index());
        if (viaScan.index() == 1)
            QCOMPARE(std::get<QString>(viaIndex), std::get<QString>(viaScan));
        else
            QCOMPARE(std::get<0>(viaIndex), std::get<0>(viaScan));
    }

    // A store from an older version: the index is made at the first sync and kept in step by
    // every recorded day; a row changed behind the program's back is mended at the next sync.
    void storeWithoutIndexGetsOneAndKeepsItInStep()
    {
        fillStore(VariedRows.first(4));
        {
            StoreConnection connection;
            connection.open();
            QSqlQuery(connection.database()).exec(u"drop table PodSearchIndex"_s);
            QSqlQuery(connection.database()).exec(u"drop table PodSearchText"_s);
            QVERIFY(!HasSearchIndex(connection.database()));
        }
        bool answered = true;
        indexed(SearchKind::FullText, u"harbour"_s, &answered);
        QVERIFY(!answered); // not in step: the scan answers

        QVERIFY(SyncSearchIndex(DefaultStorePath, {}));
        QCOMPARE(count(u"PodSearchText"_s), 4);
        QCOMPARE(std::get<0>(indexed(SearchKind::FullText, u"harbour"_s, &answered)).size(), 1);

        // A recorded day is found at once.
        {
            StoreConnection connection;
            connection.open();
            InsertDay(connection, day(u"Newly recorded"_s, {}, {}, u"new.jpg"_s),
                      QDate(2003, 1, 1));
        }
        const Outcome found = indexed(SearchKind::FullText, u"newly"_s, &answered);
        QVERIFY(answered);
        QCOMPARE(std::get<0>(found).size(), 1);
        QCOMPARE(std::get<0>(found).first().Day, QDate(2003, 1, 1));

        // Changed and deleted behind the program's back.
        {
            StoreConnection connection;
            connection.open();
            QVERIFY(
                QSqlQuery(connection.database())
                    .exec(u"update POD set Pod_Title = 'Renamed' where Pod_Date = '2001-03-13'"_s));
            QVERIFY(QSqlQuery(connection.database())
                        .exec(u"delete from POD where Pod_Date = '2001-03-14'"_s));
        }
        indexed(SearchKind::FullText, u"renamed"_s, &answered);
        QVERIFY(!answered); // a row fewer: out of step until the next sync
        qint64 written = -1;
        QVERIFY(SyncSearchIndex(DefaultStorePath, [&](qint64, qint64 total) {
            written = qMax(written, total);
            return true;
        }));
        QCOMPARE(written, 2);
        QCOMPARE(std::get<0>(indexed(SearchKind::FullText, u"renamed"_s, &answered)).size(), 1);
        QCOMPARE(std::get<0>(indexed(SearchKind::FullText, u"at dawn"_s, &answered)).size(), 0);
        QCOMPARE(std::get<0>(indexed(SearchKind::FullText, u"sao"_s, &answered)).size(), 0);
        QCOMPARE(integrity(), u"ok"_s);
    }

    // Stopped between batches, or killed in the middle of one: the store stays sound, the index
    // is not used, and the next sync finishes it.
    void interruptedBuildIsFinishedNextTime()
    {
        fillPlainRows(3000);
        SearchIndexBuilder builder(DefaultStorePath);
        QSignalSpy finished(&builder, &SearchIndexBuilder::Finished);
        connect(
            &builder, &SearchIndexBuilder::Progress, &builder,
            [&](qint64 done, qint64) {
                if (done > 0)
                    builder.Stop();
            },
            Qt::DirectConnection);
        builder.Begin();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        const qint64 partly = count(u"PodSearchText"_s);
        QVERIFY2(partly > 0 && partly < 3000, QByteArray::number(partly));
        bool answered = true;
        indexed(SearchKind::FullText, u"title 2999"_s, &answered);
        QVERIFY(!answered);

        // A process killed while it writes a batch.
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"POD_INDEX_REBUILD_IN"_s, m_folder->path());
        child.setProcessEnvironment(environment);
        child.start();
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000)); // it says when the first batch is in
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(integrity(), u"ok"_s);

        QVERIFY(SyncSearchIndex(DefaultStorePath, {}));
        QCOMPARE(count(u"PodSearchText"_s), 3000);
        QCOMPARE(integrity(), u"ok"_s);
        QCOMPARE(std::get<0>(indexed(SearchKind::FullText, u"title 2999"_s, &answered)).size(), 1);
        QCOMPARE(std::get<0>(indexed(SearchKind::FullText, u"café"_s, &answered)).size(), 3000);
    }

    // The grid's model holds the count at once and reads the rows as they are scrolled to: row
    // 50,000 is the right day.
    void lazyRowsReadAsScrolled()
    {
        fillPlainRows(60000);
        QVERIFY(SyncSearchIndex(DefaultStorePath, {}));
        StoreConnection connection;
        connection.open();
        QList<qint64> rows = FindDayRows(connection, SearchKind::FullText, u"description"_s);
        QCOMPARE(rows.size(), 60000);
        SearchResultModel model;
        const auto first = SearchResultModel::RowsOf(
            ReadFoundDays(connection, rows.first(SearchResultModel::PageRows)));
        model.setFound(rows, DefaultStorePath, first);
        QCOMPARE(model.foundCount(), 60000);
        QCOMPARE(model.rowCount(), SearchResultModel::PageRows);
        while (model.rowCount() <= 50000 && model.canFetchMore({}))
            model.fetchMore({});
        QVERIFY(model.rowCount() > 50000);
        QCOMPARE(model.dayAt(50000), QDate(2001, 3, 13).addDays(50000));
        QCOMPARE(model.data(model.index(50000, SearchResultModel::TitleColumn)).toString(),
                 u"Title 50000"_s);
        // Another order reads the rest first.
        model.sort(SearchResultModel::DateColumn, Qt::DescendingOrder);
        QCOMPARE(model.rowCount(), 60000);
        QCOMPARE(model.dayAt(0), QDate(2001, 3, 13).addDays(59999));
    }

private:
    std::unique_ptr<WorkingFolderFixture> m_folder;
};

int main(int argc, char** argv)
{
    // The child that a test kills while it writes the index.
    const QByteArray folder = qgetenv("POD_INDEX_REBUILD_IN");
    if (!folder.isEmpty()) {
        QCoreApplication app(argc, argv);
        QDir::setCurrent(QString::fromLocal8Bit(folder));
        SyncSearchIndex(
            DefaultStorePath,
            [](qint64 done, qint64) {
                if (done > 0) {
                    std::printf("batch\n");
                    std::fflush(stdout);
                }
                return true;
            },
            true);
        return 0;
    }
    QApplication app(argc, argv);
    TestSearchIndex test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchindex.moc"
