#include "store/TextMatchFunction.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>
#include <string_view>

namespace {

// UTF-8 is written so that a character's bytes never appear inside another character's: a
// byte-for-byte match of a whole needle is a match of its characters.
void holds(sqlite3_context* context, int count, sqlite3_value** values)
{
    const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    if (needle == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    const std::string_view wanted(needle, size_t(sqlite3_value_bytes(values[0])));
    for (int k = 1; k < count; ++k) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[k]));
        if (text == nullptr)
            continue;
        const std::string_view haystack(text, size_t(sqlite3_value_bytes(values[k])));
        if (haystack.find(wanted) != std::string_view::npos) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace

bool AddTextMatchFunction(const QSqlDatabase& db)
{
    // The driver's SQLite is the system's library, the one this program links as well.
    sqlite3* const handle = handleOf(db);
    const bool added =
        handle != nullptr &&
        sqlite3_create_function_v2(handle, TextMatchFunctionName, -1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   holds, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (added)
        db.driver()->setProperty("podTextMatch", true);
    return added;
}

bool HasTextMatchFunction(const QSqlDatabase& db)
{
    return db.driver() && db.driver()->property("podTextMatch").toBool();
}
