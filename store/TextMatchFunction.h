#pragma once

class QSqlDatabase;

// The name of an SQL function that the store adds to each of its connections:
//   pod_holds(needle, text1, text2, ...)
// is 1 when one of the texts holds the needle as it is written (character for character; a null
// text holds nothing), else 0. It answers what `instr(text, needle) > 0` answers for each text,
// several times faster over long texts.
inline constexpr char TextMatchFunctionName[] = "pod_holds";

// Adds the function to an open connection; false when the driver does not give its SQLite
// handle (then the statements that would use it are written with instr instead).
bool AddTextMatchFunction(const QSqlDatabase& db);
// Whether the function is on the connection.
bool HasTextMatchFunction(const QSqlDatabase& db);
