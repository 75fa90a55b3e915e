#include "store/SearchCandidates.h"

#include "store/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Every column a search reads, in SearchedColumn order, and whether each holds the stored form
// of a text. The matching is done by the caller, not by LIKE: the stored form hides what the
// user reads, and LIKE knows neither accents nor literal "%" and "_".
const std::pair<const char*, bool> SearchedColumns[SearchedColumnCount] = {
    {"Pod_Date", false}, {"Pod_Title", true}, {"Pod_Disc", true}, {"Pod_Photo", false},
    {"Pod_Where", true}, {"Pod_When", true},  {"Pod_Who", true},  {"Pod_Related", true}};

const QString AllColumnsStatement =
    u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo, Pod_Where, Pod_When, Pod_Who, "
    u"Pod_Related, rowid from POD"_s;
const QString PhotoNameStatement =
    u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo, rowid from POD"_s;

// The condition of the class comment on columns `firstColumn` up to `columns`; empty where
// every row passes.
QString candidateCondition(const QString& folded, int firstColumn, int columns)
{
    if (folded.isEmpty() || folded.contains(u'"') || folded.contains(u'\'') ||
        folded.contains(u'#'))
        return {};
    QStringList tests;
    for (int k = firstColumn; k < columns; ++k) {
        const QString column = QString::fromLatin1(SearchedColumns[k].first);
        QString test = u"%1 like ? escape '\\' or length(cast(%1 as blob)) <> length(%1)"_s;
        if (SearchedColumns[k].second)
            test += u" or (instr(%1, '#') > 0 and instr(replace(replace(replace(%1, '#034', ''), "
                    u"'#035', ''), '#039', ''), '#') > 0)"_s;
        tests << u'(' + test.arg(column) + u')';
    }
    return u" where "_s + tests.join(u" or "_s);
}

} // namespace

SearchCandidates::SearchCandidates(StoreConnection& connection, SearchKind kind,
                                   const QString& folded)
    : m_query(std::make_unique<QSqlQuery>(connection.database()))
{
    const bool fullText = kind == SearchKind::FullText;
    m_columns = fullText ? SearchedColumnCount : SearchedPhoto + 1;
    const QString condition = candidateCondition(folded, fullText ? 0 : SearchedPhoto, m_columns);
    m_query->setForwardOnly(true);
    if (!m_query->prepare((fullText ? AllColumnsStatement : PhotoNameStatement) + condition))
        ThrowStoreError(m_query->lastError());
    // One placeholder for each column the condition tests: the text anywhere, every character
    // standing for itself.
    QString pattern = folded;
    pattern.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    pattern = u'%' + pattern + u'%';
    for (int k = condition.count(u'?'); k > 0; --k)
        m_query->addBindValue(pattern);
    if (!m_query->exec())
        ThrowStoreError(m_query->lastError());
}

SearchCandidates::~SearchCandidates() = default;

bool SearchCandidates::next()
{
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid())
        ThrowStoreError(m_query->lastError());
    return false;
}

bool SearchCandidates::hasValue(SearchedColumn column) const
{
    return !m_query->isNull(column);
}

QString SearchCandidates::text(SearchedColumn column) const
{
    return m_query->value(column).toString();
}

qint64 SearchCandidates::rowId() const
{
    return m_query->value(m_columns).toLongLong();
}
